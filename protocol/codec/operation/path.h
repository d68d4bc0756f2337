#pragma once

#include <vector>

#include "protocol/codec/body.h"

namespace _kiv::proto::msg::_struct::body {

/// One path behind its length, in the sender's encoding and without a terminator.
class KivpStructPath final : public ValueStructure<"Path", KivpStructPath> {
public:
    /// Flag: another path of the same list follows.
    static constexpr std::uint8_t kMoreFollow = 0x01;
    static constexpr std::size_t kHeaderSize = 4;

    KIV_BITS(std::uint8_t, has_path_flags, add_path_flags, remove_path_flags, flags_);
    void set_path_flags(std::uint8_t flags) noexcept { flags_ = flags; }
    KIV_STRING(get_path, get_path_length, path_);
    void set_path(ByteView path) { path_ = zelt::copy_of(checked_string(kSource, path)); }

    void code(Fields& io);

private:
    std::uint8_t flags_ = 0;
    Bytes path_;
};

/// An operation's only target.
class KivpStructDestinationExtensionBody final
    : public Body<"Destination", body_type::kDestination, Length::kPadded, Trace::kElided, Complaint::kNone,
                  "Insufficient length to read at a structure of destination extention body."> {
public:
    /// Throws `KivpStructException` for a path that does not fit a body.
    void set_path(ByteView path);
    KIV_GET(get_path_path, path_, get_path);
    KIV_GET(get_path_path_length, path_, get_path_length);

private:
    void code(Fields& io) override { io(path_); }
    std::string trace_fields(Direction) const override;

    KivpStructPath path_;
};

/// A path with a type tag.
class KivpStructPathExtensionBody final
    : public Body<"Path", body_type::kPath, Length::kPadded, Trace::kNone, Complaint::kNone,
                  "Insufficient length to read at a structure of path extention body."> {
public:
    void set_path(std::uint8_t type, ByteView path);
    std::uint8_t get_path_type() const noexcept { return type_; }
    KIV_GET(get_path_path, path_, get_path);
    KIV_GET(get_path_path_length, path_, get_path_length);

private:
    void code(Fields& io) override { io(flags_, type_, Reserved{2}, path_); }

    std::uint8_t flags_ = 0;
    std::uint8_t type_ = 0;
    KivpStructPath path_;
};

/// A body that holds as many paths as fit.
template <zelt::_rt::TypeText Name, std::uint8_t Type>
class PathListBody : public Body<Name, Type, Length::kPadded, Trace::kPadAlways>, public FlagByte {
public:
    /// Flag: no more paths follow in later messages.
    static constexpr std::uint8_t kComplete = 0x80;
    static constexpr std::uint8_t kHasPaths = 0x01;

    bool has_room_for(ByteView path) const noexcept {
        return get_content_size() + KivpStructPath::kHeaderSize + path.size() <= KivpStructExtensionBody::kMaxSize;
    }
    /// Throws `KivpStructException`, and leaves the list as it was, when there is no room.
    void add_path(ByteView path);

    std::size_t get_paths_count() const noexcept { return paths_.size(); }
    /// Throws `KivpStructException` beyond the end.
    std::size_t get_path_at_path_length(std::size_t index) const;
    /// Throws `std::out_of_range` beyond the end.
    ByteView get_path_checked(std::size_t index) const { return paths_.at(index).get_path(); }

    std::size_t get_content_size() const noexcept final { return kFixedSize + paths_size_; }
    void update_length() final;

private:
    static constexpr std::size_t kFixedSize = 8;

    void code(Fields& io) final;
    std::string trace_fields(Direction) const final;

    std::vector<KivpStructPath> paths_;
    std::size_t paths_size_ = 0;
};

extern template class PathListBody<"Source", body_type::kSource>;
extern template class PathListBody<"DestinationList", body_type::kDestinationList>;

class KivpStructSourceExtensionBody final : public PathListBody<"Source", body_type::kSource> {};

/// An operation's targets, when there are several.
class KivpStructDestinationListExtensionBody final
    : public PathListBody<"DestinationList", body_type::kDestinationList> {};

/// A 16-bit mode word in three parts: bits 12 to 15, 4 to 9 and 0 to 3.
class KivpStructModeExtensionBody final : public Body<"Mode", body_type::kMode, Length::kIgnored, Trace::kPlain> {
public:
    /// Adds to the bits that are set already.
    void set_mode_parts(std::uint8_t high, std::uint8_t middle, std::uint8_t low) noexcept {
        set_bits(mode_, static_cast<std::uint16_t>(high << kHighShift | (middle & kMiddleMask) << kMiddleShift |
                                                   (low & kLowMask)));
    }
    std::uint8_t get_mode_high() const noexcept { return static_cast<std::uint8_t>(mode_ >> kHighShift); }
    std::uint8_t get_mode_middle() const noexcept { return mode_ >> kMiddleShift & kMiddleMask; }
    std::uint8_t get_mode_low() const noexcept { return mode_ & kLowMask; }

private:
    static constexpr int kHighShift = 12;
    static constexpr int kMiddleShift = 4;
    static constexpr std::uint8_t kMiddleMask = 0x3F;
    static constexpr std::uint8_t kLowMask = 0x0F;

    void code(Fields& io) override { io(mode_, Reserved{2}); }
    std::string trace_fields(Direction direction) const override {
        return (direction == Direction::kRead ? "[00]" : "") + hex_fields(mode_);
    }

    std::uint16_t mode_ = 0;
};

}  // namespace _kiv::proto::msg::_struct::body
