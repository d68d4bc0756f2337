#pragma once

// The two forms in which every family of file messages comes: one item, or any number of them.

#include <algorithm>
#include <concepts>
#include <optional>

#include "protocol/messages/message_layout.h"

namespace _kiv::proto::msg {

/// A message with one item. Accessors that both forms have find it as `content_`.
template <class Base, class Content>
class SingleMessage : public Base {
public:
    using Base::Base;

protected:
    Content content_;
};

/// A message about one file, whose index travels in the preamble. No bit of its flags byte has a meaning.
template <class Base, class Content>
class SingleFileMessage : public SingleMessage<Base, Content>, public FlagByte {
public:
    using SingleFileMessage::SingleMessage::SingleMessage;

    static auto create(const KivpMessageHeader& header, std::uint32_t file_index) {
        auto message = Base::create_from_header(header);
        message->set_file_index(file_index);
        return message;
    }
    /// With a new header, at the operation's level.
    static auto create(std::uint32_t file_index) {
        return create(KivpMessageHeader::create(MessageLevel::kOperation), file_index);
    }

    KIV_FIELD(std::uint32_t, get_file_index, set_file_index, file_index_);

protected:
    void lay_out_preamble(MessageLayout& layout) { layout.preamble(flags_, Reserved{2}, file_index_); }

    std::uint32_t file_index_ = 0;
};

/// A message that is a list of entries. Its accessors work on a current entry: setters start a new one, which is sent
/// only once it has been appended, and `next` makes a listed one current. Iterating as a range changes nothing.
template <class Base, class Item>
class MultipleMessage : public Base {
public:
    using Entry = Item;

    using Base::Base;

    static auto create() { return Base::create(MessageLevel::kOperation); }

    std::uint32_t get_count() const noexcept final { return static_cast<std::uint32_t>(content_.size()); }

    void rewind() noexcept { content_.rewind(); }
    bool has_next() const noexcept { return content_.has_next(); }
    /// Throws `KivpMessageException` at the end.
    Entry& next() {
        listed_size_.reset();
        return next_entry(content_, Base::kSource, "Already reached to the end of the iterator.");
    }

    auto begin() const noexcept { return content_.begin(); }
    auto end() const noexcept { return content_.end(); }

    /// Makes room for this many entries at once, so that none is moved as the message fills.
    void reserve(std::size_t count) { content_.reserve(count); }

protected:
    /// Lists the current entry, unless there is none or it is listed already, and tells whether it did.
    bool append_current() {
        const std::size_t count = content_.size();
        content_.append_current();
        if (content_.size() == count)
            return false;
        count_last_entry();
        return true;
    }

    void append(Entry&& entry) {
        content_.add(std::move(entry));
        count_last_entry();
    }

    /// Has `fill` put a new entry together where it is kept, and lists it. Should `fill` throw, nothing of the entry is
    /// left behind.
    template <std::invocable<Entry&> Fill>
    void append(Fill&& fill) {
        Entry& entry = content_.add();
        try {
            fill(entry);
        } catch (...) {
            content_.remove_last();
            throw;
        }
        count_last_entry();
    }

    void delete_entries() noexcept {
        content_.clear();
        listed_size_.reset();
    }

    /// Makes the message as good as new.
    void clear_entries() noexcept {
        delete_entries();
        this->reset_coding();
    }

    EntryList<Entry> content_;

private:
    static constexpr std::size_t kPreambleSize = 8;

    void lay_out(MessageLayout& layout) final {
        layout.preamble(Reserved{kPreambleSize - 1});
        if (layout.is_reading())
            reserve_received();
        layout.chain(content_);
    }

    /// Room for as many entries as the stated length can hold, so that none is moved as they are read: every entry
    /// takes at least one unit of it. The length is the peer's word, so beyond the most that a sender puts in one
    /// message the list grows as the entries arrive.
    void reserve_received() {
        constexpr std::size_t kMostReserved = 1024;
        const std::size_t fitting = this->header_.get_message_length() / body::KivpStructExtensionBody::kUnit;
        content_.reserve(std::min(fitting, kMostReserved));
    }

    /// A queue asks for the length after every append, so it is a running total.
    void count_last_entry() {
        if (listed_size_) {
            *listed_size_ += content_.back().get_size();
        } else {
            listed_size_ = 0;
            for (const Entry& entry : content_)
                *listed_size_ += entry.get_size();
        }
        this->keep_encoded_length(this->header_.get_header_length() + kPreambleSize + *listed_size_);
    }

    /// Unknown whenever a listed entry may have changed.
    std::optional<std::size_t> listed_size_;
};

}  // namespace _kiv::proto::msg
