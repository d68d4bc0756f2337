#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "product/services/ipc/shared_data.h"

namespace _kiv::proto::security {

/// The creation masks that a serving process takes on with a user's identity. Masks that differ for files and for
/// directories are split into the bits they share, which become the process's umask, and the bits that each adds.
class KivpPrivilegeSeparationUmask
    : public ipc::RefusesTransfer<"_kiv::proto::security::KivpPrivilegeSeparationUmask"> {
public:
    KivpPrivilegeSeparationUmask() = default;
    explicit KivpPrivilegeSeparationUmask(mode_t mask) noexcept { set_umask(mask); }
    KivpPrivilegeSeparationUmask(mode_t file_mask, mode_t dir_mask) noexcept { set_umasks(file_mask, dir_mask); }

    /// One mask for both; the extra bits are dropped.
    void set_umask(mode_t mask) noexcept;
    /// The extra bits stay.
    void set_common_umask(mode_t mask) noexcept { common_ = mask; }
    void set_umasks(mode_t file_mask, mode_t dir_mask) noexcept;
    void clear() noexcept { common_ = file_ = dir_ = std::nullopt; }

    bool has_umask() const noexcept { return common_.has_value(); }
    bool has_umask_for_file() const noexcept { return file_.has_value(); }
    bool has_umask_for_dir() const noexcept { return dir_.has_value(); }
    bool is_common_only() const noexcept { return !file_ && !dir_; }

    // A mask that is not set raises `ZeltIllegalStateException`.
    mode_t get_umask() const;
    mode_t get_umask_for_file() const;
    mode_t get_umask_for_dir() const;

    std::string to_string() const;

private:
    std::optional<mode_t> common_;
    std::optional<mode_t> file_;
    std::optional<mode_t> dir_;
};

}  // namespace _kiv::proto::security
