/*
 * Keeps a user's creation masks as a shared part and two extras, each optional, so an unset mask
 * differs from a mask of zero. The getters throw for an unset part, while to_string() prints it as
 * flag 0 and mask 0000.
 */
#include "auth/handlers/privilege_separation_umask.h"

#include "runtime/core/strings.h"

namespace _kiv::proto::security {
namespace {

constexpr char kSource[] = "_kiv::proto::security::KivpPrivilegeSeparationUmask";

mode_t value_of(const std::optional<mode_t>& mask) {
    if (!mask)
        throw zelt::_rt::ZeltIllegalStateException(kSource);
    return *mask;
}

}  // namespace

void KivpPrivilegeSeparationUmask::set_umask(mode_t mask) noexcept {
    clear();
    common_ = mask;
}

// File mask 0117 and directory mask 0022 give common 0002, file extra 0115 and directory extra
// 0020. Both extras are set even when zero, so is_common_only() is false afterwards, also for
// equal masks.
void KivpPrivilegeSeparationUmask::set_umasks(mode_t file_mask, mode_t dir_mask) noexcept {
    common_ = file_mask & dir_mask;
    file_ = file_mask & ~dir_mask;
    dir_ = dir_mask & ~file_mask;
}

mode_t KivpPrivilegeSeparationUmask::get_umask() const {
    return value_of(common_);
}

mode_t KivpPrivilegeSeparationUmask::get_umask_for_file() const {
    return value_of(file_);
}

mode_t KivpPrivilegeSeparationUmask::get_umask_for_dir() const {
    return value_of(dir_);
}

std::string KivpPrivilegeSeparationUmask::to_string() const {
    return zelt::_rt::format_text("ps_umask[%d:%04o, f=%d:%04o, d=%d:%04o]", has_umask(), common_.value_or(0),
                                  has_umask_for_file(), file_.value_or(0), has_umask_for_dir(), dir_.value_or(0));
}

}  // namespace _kiv::proto::security
