#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include <gmock/gmock.h>

#include "protocol/base/transport_exception.h"
#include "protocol/codec/exception.h"
#include "tests/support/hex.h"
#include "tests/support/memory_filter.h"
#include "tests/support/thrown.h"

namespace _kiv::proto::msg::_struct {

using test::from_hex;
using test::InPlaceFilter;
using test::MemoryFilter;
using test::NarrowRoomFilter;
using test::thrown_by;
using test::to_hex;
using testing::HasSubstr;
using transport::io::KivtIOException;
using zelt::bytes_of;
using zelt::text_of;
using zelt::_rt::ZeltIllegalArgumentException;
using zelt::_rt::ZeltIllegalStateException;

inline std::string zeros(std::size_t count) {
    return " " + std::string(2 * count, '0') + " ";
}

/// The bytes of a structure, which are the same whether or not the filter has room for them.
template <class Structure>
zelt::Bytes written(const Structure& structure) {
    MemoryFilter streamed;
    structure.write(streamed);
    InPlaceFilter in_place;
    structure.write(in_place);
    EXPECT_EQ(to_hex(in_place.bytes), to_hex(streamed.bytes)) << "written in place";
    NarrowRoomFilter narrow;
    structure.write(narrow);
    EXPECT_EQ(to_hex(narrow.bytes), to_hex(streamed.bytes)) << "written in a narrow room";
    return streamed.bytes;
}

/// Reads a structure from a filter that streams and from one that holds the bytes in memory; it must take exactly these
/// bytes although more follow. Returns what was read from the first.
template <class Structure>
Structure decode(zelt::Bytes bytes) {
    const std::size_t size = bytes.size();
    bytes.resize(size + 16, 0xEE);
    InPlaceFilter in_place(bytes);
    Structure from_memory;
    EXPECT_EQ(from_memory.read(in_place), size) << "read in place";
    EXPECT_EQ(in_place.position, size) << "read in place";

    MemoryFilter filter(std::move(bytes));
    Structure structure;
    EXPECT_EQ(structure.read(filter), size);
    EXPECT_EQ(filter.position, size);
    return structure;
}

template <class Structure>
Structure decode(std::string_view hex) {
    return decode<Structure>(from_hex(hex));
}

template <class Structure, class Filter = MemoryFilter>
void read_from(zelt::Bytes bytes) {
    Filter filter(std::move(bytes));
    Structure().read(filter);
}

/// Whether the structure is refused with that exception, both from a stream and in place.
template <class Structure, class Exception = KivpStructException>
testing::AssertionResult refuses(std::string_view hex) {
    const auto refused = [&]<class Filter>(Filter*) {
        try {
            read_from<Structure, Filter>(from_hex(hex));
        } catch (const Exception&) {
            return true;
        }
        return false;
    };
    if (!refused(static_cast<MemoryFilter*>(nullptr)))
        return testing::AssertionFailure() << "It was accepted.";
    if (!refused(static_cast<InPlaceFilter*>(nullptr)))
        return testing::AssertionFailure() << "It was accepted in place.";
    return testing::AssertionSuccess();
}

/// Every shorter stream ends in an I/O error, and no damaged byte leads to anything worse than a refusal.
template <class Structure>
void expect_survives_damage(const zelt::Bytes& bytes) {
    const auto check = [&]<class Filter>(Filter*) {
        for (std::size_t at = 0; at < bytes.size(); ++at) {
            EXPECT_THROW((read_from<Structure, Filter>(zelt::copy_of(zelt::ByteView(bytes).first(at)))),
                         KivtIOException)
                << at;
            for (const int value : {0x00, 0x7F, 0xFF}) {
                zelt::Bytes damaged = bytes;
                damaged[at] = static_cast<std::uint8_t>(value);
                try {
                    read_from<Structure, Filter>(damaged);
                } catch (const KivpStructException&) {
                } catch (const KivtIOException&) {
                } catch (const ZeltIllegalArgumentException&) {
                }
            }
        }
    };
    check(static_cast<MemoryFilter*>(nullptr));
    check(static_cast<InPlaceFilter*>(nullptr));
}

/// Holds a structure to bytes that were worked out by hand, in both directions, and returns what was read from them.
template <class Structure>
Structure expect_wire(Structure& structure, std::string_view hex) {
    SCOPED_TRACE(hex);
    const zelt::Bytes expected = from_hex(hex);
    if constexpr (requires { structure.prepare(); })
        structure.prepare();
    EXPECT_EQ(structure.get_size(), expected.size());
    EXPECT_EQ(to_hex(written(structure)), to_hex(expected));
    expect_survives_damage<Structure>(expected);

    auto received = decode<Structure>(expected);
    EXPECT_EQ(to_hex(written(received)), to_hex(expected));
    return received;
}

}  // namespace _kiv::proto::msg::_struct
