#include "runtime/core/system.h"

#include <unistd.h>

#include <array>

#include "runtime/core/exception.h"
#include "runtime/core/std/users.h"
#include "runtime/core/strings.h"

namespace zelt::_rt {
namespace {

constexpr char kSource[] = "zelt::_rt::ZeltSystem";

}  // namespace

ZeltSystem& ZeltSystem::get_instance() {
    static ZeltSystem instance;
    return instance;
}

std::string ZeltSystem::get_current_directory() {
    std::array<char, 8192> path{};
    if (!getcwd(path.data(), path.size()))
        throw ZeltStdException(kSource, ErrorCode{});
    return path.data();
}

std::string ZeltSystem::get_home_directory(const std::string& user_name) {
    if (const auto home = zelt_get_home_by_name(user_name))
        return *home;
    if (!user_name.empty() && !equals_ignore_case(get_env("USER").value_or(""), user_name))
        return {};
    return get_env("HOME").value_or("");
}

std::string ZeltSystem::get_user_name() {
    const auto name = zelt_get_current_user_name();
    return name ? *name : get_env("USER").value_or("");
}

std::optional<std::string> ZeltSystem::get_env(const std::string& name) {
    ZeltSystem& system = get_instance();
    const std::scoped_lock lock(system.mutex_);
    if (const auto cached = system.environment_.find(name); cached != system.environment_.end())
        return cached->second;
    auto value = zelt_getenv_copy(name);
    if (value)
        system.environment_.emplace(name, *value);
    return value;
}

void ZeltSystem::put(const std::string& key, std::string text) {
    ZeltSystem& system = get_instance();
    const std::scoped_lock lock(system.mutex_);
    system.texts_.emplace(key, std::move(text));
}

std::optional<std::string> ZeltSystem::get(const std::string& key) {
    ZeltSystem& system = get_instance();
    const std::scoped_lock lock(system.mutex_);
    const auto found = system.texts_.find(key);
    return found == system.texts_.end() ? std::nullopt : std::optional(found->second);
}

std::optional<std::string> ZeltSystem::take(const std::string& key) {
    ZeltSystem& system = get_instance();
    const std::scoped_lock lock(system.mutex_);
    auto entry = system.texts_.extract(key);
    return entry ? std::optional(std::move(entry.mapped())) : std::nullopt;
}

void ZeltSystem::clear() {
    ZeltSystem& system = get_instance();
    const std::scoped_lock lock(system.mutex_);
    system.environment_.clear();
    system.texts_.clear();
}

}  // namespace zelt::_rt
