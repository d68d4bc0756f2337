#pragma once

#include <algorithm>
#include <optional>
#include <utility>

#include <gtest/gtest.h>

#include "protocol/base/message_io_filter.h"

namespace test {

/// A byte stream in memory: reads hand out what was given or written, and then the stream ends.
class MemoryFilter : public _kiv::proto::msg::filter::KivpMessageIOFilter {
public:
    explicit MemoryFilter(zelt::Bytes content = {}) : bytes(std::move(content)) {}

    void write(zelt::ByteView more) override { zelt::append(bytes, more); }

    std::size_t read(zelt::MutableByteView buffer, _kiv::proto::msg::filter::ReadPosition) override {
        const std::size_t count = std::min(buffer.size(), unread());
        std::copy_n(bytes.data() + position, count, buffer.data());
        position += count;
        return count;
    }

    std::size_t unread() const { return bytes.size() - position; }

    zelt::Bytes bytes;
    std::size_t position = 0;
};

/// A message that is held in memory, as an envelope holds it once opened: structures read their fields where they lie,
/// and write them into the room that is left for the message.
class InPlaceFilter : public MemoryFilter {
public:
    static constexpr std::size_t kRoom = 256 * 1024;

    using MemoryFilter::MemoryFilter;

    std::optional<zelt::ByteView> read_in_place(std::size_t count) override {
        const zelt::ByteView taken = zelt::ByteView(bytes).subspan(position, std::min(count, unread()));
        position += taken.size();
        return taken;
    }
    std::optional<zelt::ByteView> peek_in_place() override { return zelt::ByteView(bytes).subspan(position); }

    zelt::MutableByteView room() override {
        space_.resize(kRoom);
        return zelt::MutableByteView(space_).subspan(used_);
    }
    void commit(std::size_t count) override {
        ASSERT_LE(count, kRoom - used_);
        zelt::append(bytes, zelt::ByteView(space_).subspan(used_, count));
        used_ += count;
    }
    void write(zelt::ByteView more) override {
        ASSERT_LE(more.size(), room().size());
        std::ranges::copy(more, room().begin());
        commit(more.size());
    }

private:
    zelt::Bytes space_;
    std::size_t used_ = 0;
};

/// Room for a few bytes at a time, so that structures outgrow it and their fields fall across its end.
class NarrowRoomFilter : public MemoryFilter {
public:
    static constexpr std::size_t kRoom = 5;

    zelt::MutableByteView room() override {
        space_.resize(used_ + kRoom);
        return zelt::MutableByteView(space_).subspan(used_);
    }
    void commit(std::size_t count) override {
        ASSERT_LE(count, kRoom);
        zelt::append(bytes, zelt::ByteView(space_).subspan(used_, count));
        used_ += count;
    }

private:
    zelt::Bytes space_;
    std::size_t used_ = 0;
};

}  // namespace test
