#include "protocol/session/properties/env_modifiers.h"

#include <cerrno>
#include <cstdlib>
#include <optional>

#include "runtime/core/printable.h"
#include "runtime/core/std/log.h"
#include "runtime/core/std/users.h"

namespace _kiv::proto {
namespace {

using _kiv::driver::remove::interaction::printable;
using zelt::_rt::ZeltIllegalStateException;
using Modifier = KivpEnvironmentVariableModifier;

constexpr char kSource[] = "_kiv::proto::KivpEnvironmentVariableModifierSet";
constexpr char kPerformer[] = "_kiv::proto::KivpSessionPrivilegeSeparationManager";

std::uint16_t error_of(int call_result) noexcept {
    return call_result == 0 ? 0 : static_cast<std::uint16_t>(errno);
}

std::optional<Modifier> perform(const Modifier& command) {
    const char* const name = command.name.c_str();
    Modifier result{command.command, command.overwrite, command.name};
    switch (command.command) {
    case Modifier::Command::kSet:
        result.error_code = error_of(setenv(name, command.value.c_str(), command.overwrite));
        zelt_log_debug(kPerformer, "perform_env_modifier setenv error=%u, name=%s, value=%s", result.error_code,
                       printable(name).c_str(), printable(command.value).c_str());
        return result;
    case Modifier::Command::kUnset:
        result.error_code = error_of(unsetenv(name));
        zelt_log_debug(kPerformer, "perform_env_modifier unsetenv error=%u, name=%s", result.error_code,
                       printable(name).c_str());
        return result;
    case Modifier::Command::kGet:
        result.value = zelt_getenv_copy(command.name).value_or("");
        zelt_log_debug(kPerformer, "perform_env_modifier getenv name=%s, value=%s", printable(name).c_str(),
                       printable(result.value).c_str());
        return result;
    }
    zelt_log_info(kPerformer, "Unknown command of environment variable modifier.");
    return std::nullopt;
}

}  // namespace

void KivpEnvironmentVariableModifierSet::init(Content content) {
    const std::lock_guard lock(mutex_);
    if (initialized_)
        throw ZeltIllegalStateException(kSource);
    initialized_ = true;
    response_ = content == Content::kResponses;
    zelt_log_debug(kSource, "init done.");
}

void KivpEnvironmentVariableModifierSet::add(Modifier modifier) {
    const auto lock = lock_initialized();
    if (fixed_)
        throw ZeltIllegalStateException(kSource);
    const Modifier& added = modifiers_.add(std::move(modifier));
    zelt_log_debug(kSource, "add done cmd=%u, resp=%d, ow=%d, errorCode=%u, %s, %s",
                   static_cast<unsigned>(added.command), response_, added.overwrite, added.error_code,
                   printable(added.name).c_str(), printable(added.value).c_str());
}

void KivpEnvironmentVariableModifierSet::fix() {
    const auto lock = lock_initialized();
    fixed_ = true;
    zelt_log_debug(kSource, "fix done.");
}

void KivpEnvironmentVariableModifierSet::rewind() {
    const auto lock = lock_initialized();
    modifiers_.rewind();
}

bool KivpEnvironmentVariableModifierSet::has_next() const {
    const auto lock = lock_initialized();
    return modifiers_.has_next();
}

Modifier KivpEnvironmentVariableModifierSet::next() {
    const auto lock = lock_initialized();
    if (!modifiers_.has_next())
        throw ZeltIllegalStateException(kSource);
    return modifiers_.next();
}

bool KivpEnvironmentVariableModifierSet::has_entries() const {
    const std::lock_guard lock(mutex_);
    return !modifiers_.empty();
}

bool KivpEnvironmentVariableModifierSet::is_initialized() const {
    const std::lock_guard lock(mutex_);
    return initialized_;
}

bool KivpEnvironmentVariableModifierSet::is_fixed() const {
    const std::lock_guard lock(mutex_);
    return fixed_;
}

bool KivpEnvironmentVariableModifierSet::is_response() const {
    const std::lock_guard lock(mutex_);
    return response_;
}

void KivpEnvironmentVariableModifierSet::clear() {
    const std::lock_guard lock(mutex_);
    initialized_ = fixed_ = response_ = false;
    modifiers_.clear();
}

void KivpEnvironmentVariableModifierSet::clear_entries() {
    const std::lock_guard lock(mutex_);
    modifiers_.clear();
}

std::unique_lock<std::mutex> KivpEnvironmentVariableModifierSet::lock_initialized() const {
    std::unique_lock lock(mutex_);
    if (!initialized_)
        throw ZeltIllegalStateException(kSource);
    return lock;
}

void perform_env_modifier(KivpEnvironmentVariableModifierSet& commands, KivpEnvironmentVariableModifierSet& results) {
    if (!commands.is_fixed() || commands.is_response())
        return;
    results.init(KivpEnvironmentVariableModifierSet::Content::kResponses);
    for (commands.rewind(); commands.has_next();) {
        if (std::optional<Modifier> result = perform(commands.next()))
            results.add(std::move(*result));
    }
    results.fix();
}

}  // namespace _kiv::proto
