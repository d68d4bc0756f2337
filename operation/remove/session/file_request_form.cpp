#include "operation/remove/session/file_request_form.h"

#include <algorithm>
#include <cstring>

#include "protocol/session/paths/driver_exception.h"
#include "runtime/core/printable.h"
#include "runtime/core/strings.h"

namespace _kiv::driver::remove::session {
namespace {

using Body = proto::msg::_struct::body::KivpStructRemoveFileRequestExtensionBody;

constexpr std::uint8_t kSeparator = '/';

constexpr std::uint8_t bit_if(bool on, std::uint8_t bit) {
    return on ? bit : 0;
}

void fill_entry(FileRequestEntry& entry, const KivdrFile& file, std::uint8_t kind, std::uint8_t own_flags,
                Reason reason) {
    const EntryTraits& traits = file.get_traits();
    entry.set_file_indicator_file_index(file.get_file_id());
    if (file.get_target_index() != 0)
        entry.set_source_indicator_source_index(file.get_target_index());
    entry.set_remove_file_request_kind(kind);
    entry.add_remove_file_request_flags(own_flags | (traits.directory ? Body::kDirectory : Body::kNonDirectory) |
                                        bit_if(traits.walk_mark1, Body::kFinderProperty1) |
                                        bit_if(traits.walk_mark2, Body::kFinderProperty2));
    entry.add_remove_file_request_extra_flags(bit_if(traits.entering_directory, Body::kEnteringDirectory) |
                                              bit_if(traits.leaving_directory, Body::kLeavingDirectory) |
                                              bit_if(traits.write_protected, Body::kWriteProtected));
    if (reason != reason::kNone)
        entry.set_abort_reason(reason);
}

zelt::ByteView carried_name(std::string_view name, Driver& converter, proto::KivpString& buffer) try {
    return converter.to_transfer_bytes(name, Driver::Conversion::kStrict, buffer);
} catch (const KivdException&) {
    return zelt::bytes_of(name);
}

/// A name that a narrow transfer encoding cannot carry goes as its bytes are, for the peer to show them as bytes: left
/// to the conversion, "notes\xFF" would become "notes" or "notes?", the name of another entry. Name by name, so that a
/// directory reads the same in the paths of all its entries.
proto::KivpString with_raw_names(const std::string& path, Driver& converter) {
    zelt::Bytes bytes;
    proto::KivpString buffer;
    for (auto first = path.begin(); first != path.end();) {
        const auto last = std::find(first + 1, path.end(), kSeparator);
        zelt::append(bytes, carried_name({first, last}, converter, buffer));
        first = last;
    }
    return proto::KivpString(bytes);
}

/// A name goes as the conversion writes it wherever it can. Bytes that are no UTF-8 go in UTF-16 and UTF-32 as the
/// conversion keeps them, since there raw bytes would run into the characters around them.
zelt::ByteView shown_path(const std::string& path, Driver& converter, proto::KivpString& buffer) try {
    return converter.to_transfer_bytes(path, Driver::Conversion::kBytesKept, buffer);
} catch (const KivdException&) {
    if (converter.has_wide_transfer())
        throw;
    buffer = with_raw_names(path, converter);
    return buffer.get_data();
}

/// A code unit of UTF-16 or UTF-32, `unit_size` bytes at `at`, in host order.
std::uint32_t unit_at(zelt::ByteView units, std::size_t at, std::size_t unit_size) {
    if (unit_size == sizeof(std::uint16_t)) {
        std::uint16_t unit;
        std::memcpy(&unit, units.data() + at, sizeof unit);
        return unit;
    }
    std::uint32_t unit;
    std::memcpy(&unit, units.data() + at, sizeof unit);
    return unit;
}

/// The bytes of the character with which `units` begin, or 0 where they begin with a unit that a name cannot hold: a
/// lone surrogate, a value beyond U+10FFFF, NUL, or a unit that the text cuts short.
std::size_t character_size(zelt::ByteView units, std::size_t unit_size) {
    constexpr std::uint32_t kSurrogates = 0xD800;
    constexpr std::uint32_t kLowSurrogates = 0xDC00;
    constexpr std::uint32_t kSurrogatesEnd = 0xE000;
    constexpr std::uint32_t kLastCodePoint = 0x10FFFF;
    if (units.size() < unit_size)
        return 0;
    const std::uint32_t unit = unit_at(units, 0, unit_size);
    if (unit == 0 || unit > kLastCodePoint)
        return 0;
    if (unit < kSurrogates || unit >= kSurrogatesEnd)
        return unit_size;
    const auto is_low = [](std::uint32_t next) { return next >= kLowSurrogates && next < kSurrogatesEnd; };
    const bool is_pair = unit_size == sizeof(std::uint16_t) && unit < kLowSurrogates && units.size() >= 2 * unit_size &&
                         is_low(unit_at(units, unit_size, unit_size));
    return is_pair ? 2 * unit_size : 0;
}

/// A name that the conversion refuses: each run of characters as the conversion reads it, and each unit that a name
/// cannot hold as its mark. So are the lone surrogates that stand for bytes that are no UTF-8: here those bytes could
/// make a character, and the name would read as another entry's. A run that this host's encoding cannot hold is
/// marked too.
void append_marked_name(std::string& path, zelt::ByteView name, std::size_t unit_size, Driver& converter) {
    const auto append_marks = [&](zelt::ByteView units) {
        for (std::size_t at = 0; at < units.size(); at += unit_size)
            interaction::append_unit_mark(path, units.subspan(at, std::min(unit_size, units.size() - at)), unit_size);
    };
    std::string buffer;
    const auto append_characters = [&](zelt::ByteView run) {
        if (run.empty())
            return;
        try {
            path += converter.from_transfer_text(run, Driver::Conversion::kStrict, buffer);
        } catch (const KivdException&) {
            append_marks(run);
        }
    };
    std::size_t run = 0;
    for (std::size_t at = 0; at < name.size();) {
        if (const std::size_t size = character_size(name.subspan(at), unit_size); size != 0) {
            at += size;
            continue;
        }
        append_characters(name.subspan(run, at - run));
        const std::size_t size = std::min(unit_size, name.size() - at);
        append_marks(name.subspan(at, size));
        run = at += size;
    }
    append_characters(name.subspan(run));
}

/// A path in UTF-16 or UTF-32 that is no text, as a server other than ours may send: a lone surrogate, a unit cut
/// short. Name by name, each that the conversion reads as it reads it and the others marked, so that the path is shown
/// as no other is, and a directory reads the same in the paths of all its entries.
std::string marked_path(zelt::ByteView units, std::uint8_t separator, std::size_t unit_size, Driver& converter) {
    std::string path;
    std::string buffer;
    for (std::size_t first = 0;;) {
        std::size_t last = first;
        while (units.size() - last >= unit_size && unit_at(units, last, unit_size) != separator)
            last += unit_size;
        // Bytes too few for a unit can only end the path, and belong to its last name.
        const bool is_last = units.size() - last < unit_size;
        const zelt::ByteView name = units.subspan(first, (is_last ? units.size() : last) - first);
        try {
            path += converter.from_transfer_text(name, Driver::Conversion::kBytesKept, buffer);
        } catch (const KivdException&) {
            append_marked_name(path, name, unit_size, converter);
        }
        if (is_last)
            return path;
        path += static_cast<char>(kSeparator);
        first = last + unit_size;
    }
}

/// In a narrow encoding, what the peer's conversion cannot read is kept as the bytes that came, which are shown as
/// bytes; in UTF-16 and UTF-32 bytes are no characters, and it is marked. The peer's separator becomes ours.
std::string_view received_path(zelt::ByteView bytes, std::uint8_t separator, Driver& converter, std::string& buffer) {
    std::string_view path;
    try {
        path = converter.from_transfer_text(bytes, Driver::Conversion::kBytesKept, buffer);
    } catch (const KivdException&) {
        if (const std::size_t unit_size = converter.transfer_unit_size(); unit_size != 1) {
            buffer = marked_path(bytes, separator, unit_size, converter);
            return buffer;
        }
        path = zelt::text_of(bytes);
    }
    if (separator == kSeparator)
        return path;
    if (path.data() != buffer.data())
        buffer.assign(path);
    zelt::_rt::zelt_replace_char_by_slash(buffer, static_cast<char>(separator));
    return buffer;
}

template <class Form>
FileRequest read_entry(const Form& form, FileId file_id, Driver& converter, std::string& buffer) {
    const auto flag = [&](std::uint8_t bit) { return form.has_remove_file_request_flags(bit); };
    const auto extra_flag = [&](std::uint8_t bit) { return form.has_remove_file_request_extra_flags(bit); };

    // Read into locals before any of the request is written, so that the flags are looked up once for all their bits.
    const EntryTraits traits{.directory = flag(Body::kDirectory),
                             .entering_directory = extra_flag(Body::kEnteringDirectory),
                             .leaving_directory = extra_flag(Body::kLeavingDirectory),
                             .asks_confirmation = flag(Body::kProtectedAndNotForced),
                             .write_protected = extra_flag(Body::kWriteProtected),
                             .walk_mark1 = flag(Body::kFinderProperty1),
                             .walk_mark2 = flag(Body::kFinderProperty2)};
    const EntryOutcome outcome{.deleted = flag(Body::kRemoved), .parent_deleted = flag(Body::kParentRemoved)};
    FileRequest request{.source_index = form.get_source_indicator_source_index(),
                        .file_id = file_id,
                        .traits = traits,
                        .outcome = outcome,
                        .reason = form.get_abort_reason()};
    if (form.is_remove_file_request_kind(Body::kNotification)) {
        request.kind = FileRequest::Kind::kNotification;
    } else if (form.is_remove_file_request_kind(Body::kConfirmation)) {
        request.kind = FileRequest::Kind::kConfirmation;
        request.path = received_path(form.get_remove_file_request_path(), form.get_remove_file_request_path_type(),
                                     converter, buffer);
    }
    return request;
}

}  // namespace

void fill_confirmation(FileRequestEntry& entry, const KivdrFile& file, Reason reason, Driver& converter) {
    const std::uint8_t flags = bit_if(file.get_traits().asks_confirmation, Body::kProtectedAndNotForced);
    fill_entry(entry, file, Body::kConfirmation, flags, reason);
    proto::KivpString buffer;
    entry.set_remove_file_request_path(kSeparator, shown_path(file.get_relative_path(), converter, buffer));
}

void fill_notification(FileRequestEntry& entry, const KivdrFile& file, Reason reason) {
    const EntryOutcome& outcome = file.get_outcome();
    fill_entry(entry, file, Body::kNotification,
               bit_if(outcome.deleted, Body::kRemoved) | bit_if(outcome.parent_deleted, Body::kParentRemoved), reason);
}

FileRequest read_file_request(const FileRequestEntry& entry, Driver& converter, std::string& buffer) {
    return read_entry(entry, entry.get_file_indicator_file_index(), converter, buffer);
}

FileRequest read_file_request(const proto::msg::KivpSingleFileRequestMessage& message, Driver& converter,
                              std::string& buffer) {
    return read_entry(message, message.get_file_index(), converter, buffer);
}

}  // namespace _kiv::driver::remove::session
