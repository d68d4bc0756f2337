#include "product/services/statistics_recorder.h"

#include <unistd.h>

#include "product/services/file.h"
#include "product/services/system.h"
#include "runtime/core/strings.h"

namespace _kiv::util {
namespace {

using _rt::KivFile;
using _rt::KivSystem;
using zelt::io::ZeltIOException;

constexpr char kSource[] = "_kiv::util::KivuStatisticsRecorderDefaultParameters";

KivFile resolve(const std::string& location) {
    const bool anchored = location.starts_with('/') || location.starts_with("./");
    return KivFile(KivFile(anchored ? location : "./" + location).get_absolute_path());
}

}  // namespace

std::string KivuStatisticsRecorderDefaultParameters::get_statistics_path(std::string_view kind,
                                                                         StatisticsNaming naming) const {
    const std::string ending = name_ending(kind, naming);
    if (location_.empty())
        return "./" + (multi_run_ ? multi_run_id_ + '.' : ".kiv") + ".statistics" + ending;

    const KivFile location = resolve(location_);
    const auto directory = multi_run_ ? location.clone() : location.get_parent_file();
    if (!directory || !directory->mkdirs())
        throw ZeltIOException(kSource, "Creating a parent directory for statistics as a file was failed.");
    const std::string base_name = multi_run_ ? multi_run_id_ + ".statistics" : location.get_name();
    return KivFile(directory->get_path(), base_name + ending).get_path();
}

std::string KivuStatisticsRecorderDefaultParameters::name_ending(std::string_view kind, StatisticsNaming naming) const {
    std::string ending = '.' + std::string(kind);
    if (!naming.no_suffix && !suffix_.empty())
        ending += '.' + suffix_;

    const bool is_root = geteuid() == 0 && getegid() == 0;
    if (naming.per_user && KivSystem::is_service_mode() && KivSystem::is_per_user_statistics() && !is_root)
        ending += zelt::_rt::format_text(".%u_%u", geteuid(), getegid());
    return ending;
}

std::optional<zelt_rotation_params> StatisticsLogSettings::get_rotation() const {
    using Kind = zelt_rotation_params::Kind;
    zelt_rotation_params rotation;
    if ((rolling_by_size || rolling_by_date) &&
        !zelt_rotation_params_set(rotation, rolling_by_size ? Kind::kSize : Kind::kDate,
                                  static_cast<std::int64_t>(rolling_size), backups, date_pattern))
        return std::nullopt;
    return rotation;
}

}  // namespace _kiv::util
