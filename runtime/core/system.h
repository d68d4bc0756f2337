#pragma once

#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace zelt::_rt {

/// What the process knows of its surroundings: directory, user, environment, and a table of named texts. Thread-safe.
class ZeltSystem {
public:
    static ZeltSystem& get_instance();

    static std::string get_current_directory();
    /// From the user database, else from HOME; empty when neither knows. No name means the real user.
    static std::string get_home_directory(const std::string& user_name = {});
    /// From the user database, else from USER; empty when neither knows.
    static std::string get_user_name();
    /// A variable that was once found set keeps that value.
    static std::optional<std::string> get_env(const std::string& name);

    /// An existing entry is not replaced.
    static void put(const std::string& key, std::string text);
    static std::optional<std::string> get(const std::string& key);
    static std::optional<std::string> take(const std::string& key);
    /// Forgets the named texts and the cached environment.
    static void clear();

private:
    ZeltSystem() = default;

    std::mutex mutex_;
    std::unordered_map<std::string, std::string> environment_;
    std::unordered_map<std::string, std::string> texts_;
};

// Held around a prompt, so that it is written in one piece.
inline void zelt_flockfile() noexcept {
    flockfile(stdout);
}
inline void zelt_funlockfile() noexcept {
    funlockfile(stdout);
}

}  // namespace zelt::_rt
