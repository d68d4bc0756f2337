#pragma once

#include <cstdlib>
#include <random>

namespace test {

/// How often a test of random mishaps goes round. KIV_TEST_ROUNDS asks for a longer hunt than every build can afford.
inline int rounds(int usually) {
    const char* asked = std::getenv("KIV_TEST_ROUNDS");
    return asked ? std::atoi(asked) : usually;
}

/// From 0 to below `limit`. No seed would repeat a run, whose threads race; a test says what it drew when it fails.
inline std::size_t random_below(std::size_t limit) {
    thread_local std::mt19937 generator(std::random_device{}());
    return std::uniform_int_distribution<std::size_t>(0, limit - 1)(generator);
}

}  // namespace test
