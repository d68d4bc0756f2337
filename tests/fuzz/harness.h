#pragma once

// What a fuzzing target is: the two functions that it defines, and the help that it gets.

#include <string_view>
#include <vector>

#include "runtime/core/bytes.h"
#include "tests/support/temp_dir.h"

namespace fuzz {

using zelt::Bytes;
using zelt::bytes_of;
using zelt::ByteView;
using zelt::copy_of;
using zelt::text_of;

/// Hands the input, which is not empty, to the reader under test. True when it got all the way through; false, or a
/// `ZeltException`, when it was refused. Any other exception is a fault.
bool take(ByteView input);

/// Small inputs that `take` accepts. They are made afresh and not kept, so they may hold private keys.
std::vector<Bytes> make_seeds();

/// Reports a fault unless what is claimed holds.
void require(bool holds, const char* claim);

/// A folder for the life of the process.
const test::TempDir& folder();

/// For the targets whose input begins with a byte that says how to take the rest.
inline Bytes with_mode(unsigned mode, ByteView rest) {
    Bytes input{static_cast<std::uint8_t>(mode)};
    zelt::append(input, rest);
    return input;
}

}  // namespace fuzz
