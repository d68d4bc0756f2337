#pragma once

// What is to be done with one file, for every operation but a transfer.

#include "protocol/codec/body.h"
#include "runtime/core/small_bytes.h"

namespace _kiv::proto::msg::_struct::body {

/// The five path requests have the same fields in three arrangements.
enum class PathLayout : std::uint8_t { kWithExtraFlags, kMakeDirectory, kChangeAttributes };

template <zelt::_rt::TypeText Name, std::uint8_t Type, PathLayout Layout>
class PathRequestBody : public Body<Name, Type, Length::kOpen, Trace::kPadOnWrite>, public FlagByte {
    static constexpr std::size_t kFixedSize = 12;

public:
    /// The longest path that a body can carry.
    static constexpr std::size_t kMaxPathLength = KivpStructExtensionBody::kMaxSize - kFixedSize;

    KIV_FIELD(std::uint8_t, get_kind, set_kind, kind_);
    bool is_kind(std::uint8_t kind) const noexcept { return kind_ == kind; }
    void clear_kind() noexcept { kind_ = 0; }

    /// The type is the character that separates the path's components. Throws `KivpStructException`, and keeps the
    /// earlier path, for one that does not fit a body.
    void set_path(std::uint8_t type, ByteView path) {
        this->store(path_, path);
        path_type_ = type;
    }
    std::uint8_t get_path_type() const noexcept { return path_type_; }
    KIV_STRING(get_path, get_path_length, path_);

    void clear() noexcept {
        flags_ = extra_flags_ = kind_ = path_type_ = 0;
        path_.clear();
    }

    std::size_t get_content_size() const noexcept final { return kFixedSize + path_.size(); }

protected:
    std::uint8_t extra_flags_ = 0;

private:
    void code(Fields& io) final {
        // Each arrangement's fixed fields in one call, which writes them in one piece.
        if constexpr (Layout == PathLayout::kWithExtraFlags)
            io(kind_, flags_, Reserved{1}, extra_flags_, path_type_, Reserved{1});
        else if constexpr (Layout == PathLayout::kMakeDirectory)
            io(kind_, flags_, Reserved{2}, path_type_, Reserved{1});
        else
            io(kind_, flags_, Reserved{1}, path_type_);

        const std::size_t length = io.length_of(path_);
        if constexpr (Layout == PathLayout::kChangeAttributes)
            io(Reserved{2});
        io.bytes(path_, length);
    }

    std::string trace_fields(Direction) const final {
        if constexpr (Layout == PathLayout::kWithExtraFlags)
            return hex_fields(kind_, flags_, extra_flags_, path_type_, path_);
        else
            return hex_fields(kind_, flags_, path_type_, path_);
    }

    std::uint8_t kind_ = 0;
    std::uint8_t path_type_ = 0;
    // Room for most paths, as a remove asks about each of its entries with one of these.
    zelt::SmallBytes<48> path_;
};

/// A path request with a second flags byte.
template <zelt::_rt::TypeText Name, std::uint8_t Type>
class ExtendedPathRequestBody : public PathRequestBody<Name, Type, PathLayout::kWithExtraFlags> {
public:
    KIV_FIELD(std::uint8_t, get_extra_flags, set_extra_flags, this->extra_flags_);
    KIV_BITS(std::uint8_t, has_extra_flags, add_extra_flags, remove_extra_flags, this->extra_flags_);
};

/// Sent twice for each entry by the side that removes it: to ask, with the path, and to tell the outcome, without.
class KivpStructRemoveFileRequestExtensionBody final
    : public ExtendedPathRequestBody<"RemoveFileRequest", body_type::kRemoveFileRequest> {
public:
    // Kinds.
    static constexpr std::uint8_t kConfirmation = 1;
    static constexpr std::uint8_t kNotification = 2;

    // Flags.
    static constexpr std::uint8_t kNonDirectory = 0x80;
    static constexpr std::uint8_t kDirectory = 0x40;
    static constexpr std::uint8_t kFinderProperty1 = 0x20;
    static constexpr std::uint8_t kFinderProperty2 = 0x10;
    static constexpr std::uint8_t kParentRemoved = 0x04;
    static constexpr std::uint8_t kRemoved = 0x02;
    static constexpr std::uint8_t kProtectedAndNotForced = 0x01;

    // Extra flags.
    static constexpr std::uint8_t kEnteringDirectory = 0x80;
    static constexpr std::uint8_t kLeavingDirectory = 0x40;
    static constexpr std::uint8_t kWriteProtected = 0x01;

    /// `entry_flags`, which say what the path names, are added to the flags.
    void set_path(std::uint8_t type, ByteView path, std::uint8_t entry_flags = 0) {
        PathRequestBody::set_path(type, path);
        add_flags(entry_flags);
    }
};

class KivpStructRenameFileRequestExtensionBody final
    : public ExtendedPathRequestBody<"RenameFileRequest", body_type::kRenameFileRequest> {};

class KivpStructLinkFileRequestExtensionBody final
    : public ExtendedPathRequestBody<"LinkFileRequest", body_type::kLinkFileRequest> {};

class KivpStructMakeDirectoryRequestExtensionBody final
    : public PathRequestBody<"MakeDirectoryRequest", body_type::kMakeDirectoryRequest, PathLayout::kMakeDirectory> {};

class KivpStructChangeFileAttributesRequestExtensionBody final
    : public PathRequestBody<"ChangeFileAttributesRequest", body_type::kChangeFileAttributesRequest,
                             PathLayout::kChangeAttributes> {};

/// A directory that goes with a file request.
class KivpStructDirectoryRequestExtensionBody final
    : public Body<"DirectoryRequest", body_type::kDirectoryRequest, Length::kOpen, Trace::kElided>,
      public FlagByte {
public:
    void set_path(ByteView path) { store(path_, path); }
    KIV_STRING(get_path, get_path_length, path_);

    void set_attribute(std::uint8_t type, ByteView attribute) {
        store(attribute_, attribute);
        attribute_type_ = type;
    }
    std::uint8_t get_attribute_type() const noexcept { return attribute_type_; }
    KIV_STRING(get_attribute, get_attribute_length, attribute_);

private:
    void code(Fields& io) override {
        io(flags_, Reserved{1});
        const std::size_t path_length = io.length_of(path_);
        io(attribute_type_, Reserved{1});
        const std::size_t attribute_length = io.length_of(attribute_);
        io.bytes(path_, path_length);
        io.bytes(attribute_, attribute_length);
    }
    std::string trace_fields(Direction) const override {
        return hex_fields(flags_, attribute_type_, attribute_, path_);
    }

    std::uint8_t attribute_type_ = 0;
    Bytes path_;
    Bytes attribute_;
};

}  // namespace _kiv::proto::msg::_struct::body
