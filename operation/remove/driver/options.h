#pragma once

#include <cstdint>

namespace _kiv::driver::remove {

/// The number of a remove among the protocol's applications, among its operations, and among a server's records.
inline constexpr std::uint8_t kRemoveType = 2;

/// How a remove was asked for. Both sides see the same options.
struct RemoveOptions {
    bool force = false;  ///< Never ask; it beats both ways of prompting.
    bool recursive = false;
    bool del_empty_dir = false;
    bool option_08 = false;  ///< Travels with the request, but means nothing here.
    bool prompt_every = false;
    bool prompt_once = false;  ///< Ask until the first yes.

    friend bool operator==(const RemoveOptions&, const RemoveOptions&) = default;
};

}  // namespace _kiv::driver::remove
