#pragma once

#include <chrono>
#include <thread>

namespace test {

/// Long enough for a sanitized build on a busy machine; a test that passes never waits it out.
inline constexpr std::chrono::seconds kPatience{60};

/// Waits until `condition` holds; false when it never does.
template <class Condition>
[[nodiscard]] bool eventually(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace test
