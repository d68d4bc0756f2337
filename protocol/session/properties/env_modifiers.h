#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "product/services/ipc/shared_data.h"
#include "runtime/core/cursor_list.h"

namespace _kiv::proto {

/// A client's command for the environment of the process that serves it, or the result of one.
struct KivpEnvironmentVariableModifier {
    /// Other values are carried, but not performed.
    enum class Command : std::uint8_t { kSet = 1, kUnset = 2, kGet = 3 };

    Command command = {};
    bool overwrite = false;
    std::string name = {};
    std::string value = {};
    std::uint16_t error_code = 0;  ///< In a result: the `errno` of a command that failed.

    bool operator==(const KivpEnvironmentVariableModifier&) const = default;
};

/// The commands or the results of one session. A set is initialized, filled and then fixed; a call out of that order
/// throws `ZeltIllegalStateException`. Thread-safe, but there is one cursor for all readers.
class KivpEnvironmentVariableModifierSet final
    : public ipc::RefusesTransfer<"_kiv::proto::KivpEnvironmentVariableModifierSet"> {
public:
    using Modifier = KivpEnvironmentVariableModifier;
    enum class Content { kCommands, kResponses };

    void init(Content content);
    void add(Modifier modifier);
    void fix();

    void rewind();
    bool has_next() const;
    Modifier next();

    bool has_entries() const;
    bool is_initialized() const;
    bool is_fixed() const;
    bool is_response() const;

    void clear();
    void clear_entries();

private:
    std::unique_lock<std::mutex> lock_initialized() const;

    mutable std::mutex mutex_;
    bool initialized_ = false;
    bool fixed_ = false;
    bool response_ = false;
    zelt::CursorList<Modifier> modifiers_;
};

/// Applies fixed commands to this process's environment, and fixes their results. No other thread may be using the
/// environment.
void perform_env_modifier(KivpEnvironmentVariableModifierSet& commands, KivpEnvironmentVariableModifierSet& results);

}  // namespace _kiv::proto
