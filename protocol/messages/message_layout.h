#pragma once

#include <array>
#include <concepts>
#include <string>

#include "protocol/codec/bundle.h"
#include "protocol/messages/message.h"
#include "runtime/core/strings.h"

namespace _kiv::proto::msg {

using _struct::Reserved;

/// One pass over the body of a message, which sizes, links, writes or reads it. A message lists its parts once, in
/// `lay_out`, so the four cannot disagree:
///
///     layout.preamble(flags_, Reserved{2}, file_index_);
///     layout.chain(response_, error_);
class MessageLayout {
public:
    enum class Pass { kSize, kLink, kWrite, kRead };

    /// Writing and reading need the filter.
    MessageLayout(Pass pass, const MessageTexts& texts, const KivpMessageHeader& header, std::uint8_t& first_body_type,
                  filter::KivpMessageIOFilter* filter = nullptr) noexcept
        : pass_(pass), texts_(texts), header_(header), first_body_type_(first_body_type), filter_(filter) {}

    bool is_writing() const noexcept { return pass_ == Pass::kWrite; }
    bool is_reading() const noexcept { return pass_ == Pass::kRead; }
    filter::KivpMessageIOFilter& filter() const noexcept { return *filter_; }

    /// The bytes counted by a sizing or a linking pass, or consumed so far by a reading one.
    std::size_t size() const noexcept { return size_; }
    /// Counts bytes that the message codes by itself.
    void count(std::size_t bytes) noexcept { size_ += bytes; }
    /// While reading: what the header's length leaves once `reserved` bytes are set aside. Throws
    /// `KivpMessageException` when it does not cover even those.
    std::size_t remaining(std::size_t reserved = 0) const;

    /// Replaces the usual log line should the stream end inside the preamble.
    void set_end_text(const char* text) noexcept { end_text_ = text; }

    /// The first body type and then these big-endian integers and `Reserved` bytes, coded in one piece.
    template <class... Field>
    void preamble(Field&&... fields) {
        std::array<std::uint8_t, kMaxPreambleSize> storage{};
        const auto bytes = zelt::MutableByteView(storage).first((1 + ... + width_of(fields)));
        if (is_reading())
            read_preamble(bytes);
        std::uint8_t* at = bytes.data();
        code_field(at, first_body_type_);
        (code_field(at, fields), ...);
        if (is_writing())
            filter_->write(bytes);
        count(bytes.size());
    }

    /// A structure without a body header.
    template <class Structure>
    void structure(Structure& value) {
        if (pass_ == Pass::kLink)
            value.prepare();
        switch (pass_) {
        case Pass::kSize:
        case Pass::kLink: return count(value.get_size());
        case Pass::kWrite: return value.write(*filter_);
        case Pass::kRead: return count(value.read(*filter_));
        }
    }

    /// A structure that only a flag of the peer's ends. The length of the whole message is an upper bound for it.
    template <class Structure>
    void open_ended_structure(Structure& value) {
        if (is_reading())
            count(value.read(*filter_, header_.get_message_length()));
        else
            structure(value);
    }

    /// The extension bodies, in the order in which they are sent. They are accepted in any order: a repeated one
    /// replaces the earlier, or is added where the holder is a list.
    template <class... Holder>
    void chain(Holder&... holders) {
        next_type_ = first_body_type_;
        if (is_reading()) {
            _struct::body::InPlaceBodies bodies(*filter_);
            while (next_type_ != _struct::body::body_type::kEnd) {
                if (!(accept(holders, bodies) || ...))
                    throw KivpMessageException(texts_.source, texts_.unknown_body);
            }
            bodies.settle();
        } else {
            (visit_holder(holders), ...);
            end_chain();
        }
    }

    /// Reads `length` bytes, taking memory only as they arrive: the length is the peer's word.
    Bytes read_payload(std::size_t length);
    /// Sizes or writes bytes that follow the preamble as they are.
    void put(ByteView bytes);

private:
    using Element = _struct::body::KivpStructExtensionBodyChainElement;

    static constexpr std::size_t kMaxPreambleSize = 12;

    static std::size_t width_of(Reserved reserved) noexcept { return reserved.count; }
    static std::size_t width_of(std::unsigned_integral auto field) noexcept { return sizeof field; }

    static void code_field(std::uint8_t*& at, Reserved reserved) noexcept { at += reserved.count; }
    template <std::unsigned_integral T>
    void code_field(std::uint8_t*& at, T& field) const noexcept {
        if (is_reading())
            field = zelt::load_big_endian<T>(at);
        else if (is_writing())
            zelt::store_big_endian(at, field);
        at += sizeof field;
    }

    template <class Holder>
    void visit_holder(Holder& holder) {
        if constexpr (requires { holder.for_each([](Element&) {}); }) {
            holder.for_each([&](Element& element) { visit(element); });
        } else if constexpr (_struct::ListMember<Holder>) {
            if (is_writing())
                return write_entries(holder);
            for (auto& entry : holder)
                visit(entry);
        } else if (holder && !is_empty_bundle(*holder)) {
            visit(*holder);
        }
    }

    /// A run without bodies writes nothing, so announcing it would make the peer misread what follows.
    template <class Member>
    static bool is_empty_bundle(const Member& member) {
        return std::derived_from<Member, _struct::body::BundleBase> && member.get_size() == 0;
    }

    /// Links, sizes or writes one element, as its own type. Only what was linked is written: the header's length knows
    /// nothing of a body added since.
    template <class Member>
    void visit(Member& element) {
        if (pass_ == Pass::kSize) {
            count(element.get_size());
        } else if (pass_ == Pass::kLink) {
            link(element.get_type());
            count(element.prepare());
            previous_ = &element;
        } else if (element.get_type() == next_type_) {
            element.write(*filter_);
            next_type_ = element.get_next_type();
        }
    }

    /// The same as visiting each entry while writing, with one writer that gathers them all.
    template <class List>
    void write_entries(List& list) {
        _struct::StructWriter writer(*filter_);
        for (const auto& entry : list) {
            if (entry.get_type() != next_type_)
                continue;
            entry.write(writer);
            next_type_ = entry.get_next_type();
        }
        writer.flush();
    }

    template <class Holder>
    bool accept(Holder& holder, _struct::body::InPlaceBodies& bodies) {
        if constexpr (_struct::ListMember<Holder>) {
            if (next_type_ != std::remove_reference_t<decltype(holder.back())>::kType)
                return false;
            read(holder.add(), bodies);
        } else if constexpr (_struct::OptionalMember<Holder>) {
            if (next_type_ != std::remove_reference_t<decltype(*holder)>::kType)
                return false;
            read(holder.emplace(), bodies);
        } else {
            if (next_type_ != Holder::kType)
                return false;
            read(holder.add_received(texts_.source), bodies);
        }
        return true;
    }

    void read_preamble(zelt::MutableByteView bytes);
    void link(std::uint8_t type);
    void end_chain();

    /// Bodies and bundles are read where they lie; any other element from the filter.
    template <class Member>
    void read(Member& element, _struct::body::InPlaceBodies& bodies) {
        if constexpr (std::derived_from<Member, _struct::body::KivpStructExtensionBody>)
            count(read_body(element, bodies));
        else if constexpr (requires { element.read(bodies); })
            count(element.read(bodies));
        else
            count(bodies.read_from_filter([&](filter::KivpMessageIOFilter& filter) { return element.read(filter); }));
        next_type_ = element.get_next_type();
    }

    Pass pass_;
    const MessageTexts& texts_;
    const KivpMessageHeader& header_;
    std::uint8_t& first_body_type_;
    filter::KivpMessageIOFilter* filter_;
    const char* end_text_ = nullptr;
    std::size_t size_ = 0;
    std::uint8_t next_type_ = 0;
    Element* previous_ = nullptr;
};

/// "[0x5581...][(nil)]": where each of these bodies is, for the investigation log.
template <class... Holder>
std::string address_fields(const Holder&... holders) {
    return (... + zelt::_rt::format_text("[%p]", static_cast<const void*>(find_member(holders))));
}

}  // namespace _kiv::proto::msg
