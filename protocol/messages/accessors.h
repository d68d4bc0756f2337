#pragma once

// The accessor patterns of the codec, and the few more that messages need. Getters of an absent body answer 0, false
// or an empty view and create nothing; setters create the body first. None of them refreshes the encoded length.

#include <utility>

#include "protocol/codec/body.h"
#include "protocol/messages/exception.h"

namespace _kiv::proto::msg {

namespace body = _struct::body;

using _struct::Boxed;
using _struct::clear_bits;
using _struct::ensure_member;
using _struct::EntryList;
using _struct::find_member;
using _struct::FlagByte;
using _struct::has_bits;
using _struct::set_bits;
using zelt::Bytes;
using zelt::ByteView;

/// The member for changing it, or null when it is absent.
template <class Holder>
auto* find_mutable_member(Holder& holder) {
    return find_member(holder) ? &ensure_member(holder) : nullptr;
}

/// Makes the entry at the cursor current. Throws `KivpMessageException` at the end of the list.
template <class Entry>
Entry& next_entry(EntryList<Entry>& list, zelt::_rt::Origin origin, const char* end_text = "") {
    if (!list.has_next())
        throw KivpMessageException(origin, end_text);
    return list.next(origin);
}

}  // namespace _kiv::proto::msg

// clang-format off

/// Asks a member about one of its entries.
#define KIV_GET_AT(name, member, operation)                                           \
    auto name(std::size_t index) const {                                              \
        const auto* found = find_member(member);                                      \
        return found ? found->operation(index) : decltype(found->operation(index)){}; \
    }

/// Changes a member only when it is there.
#define KIV_DO_IF_PRESENT(name, member, operation)                                    \
    void name() {                                                                     \
        if (auto* found = find_mutable_member(member))                                \
            found->operation();                                                       \
    }
#define KIV_SET_IF_PRESENT(name, member, operation, Type)                             \
    void name(Type value) {                                                           \
        if (auto* found = find_mutable_member(member))                                \
            found->operation(value);                                                  \
    }

/// Takes a buffer out of a member; an absent one gives an empty buffer.
#define KIV_TAKE(name, member, operation)                                             \
    auto name() {                                                                     \
        auto* found = find_mutable_member(member);                                    \
        return found ? found->operation() : decltype(found->operation()){};           \
    }

/// Setters whose refusal by the codec becomes a `KivpMessageException` in the name of the message's `kSource`.
#define KIV_SET_CHECKED(name, member, operation, Type)                                \
    void name(Type value) {                                                           \
        translate_codec_error(kSource, [&] { ensure_member(member).operation(value); }); \
    }
#define KIV_SET_TYPED_CHECKED(name, member, operation)                                \
    void name(std::uint8_t type, ::zelt::ByteView bytes) {                            \
        translate_codec_error(kSource, [&] { ensure_member(member).operation(type, bytes); }); \
    }

/// The same for a question about an entry that may not be there.
#define KIV_GET_AT_CHECKED(name, member, operation)                                   \
    auto name(std::size_t index) const {                                              \
        const auto* found = find_member(member);                                      \
        using Result = decltype(found->operation(index));                             \
        return found ? translate_codec_error(kSource, [&] { return found->operation(index); }) : Result{}; \
    }

// clang-format on
