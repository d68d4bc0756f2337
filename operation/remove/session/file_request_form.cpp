#include "operation/remove/session/file_request_form.h"

#include <algorithm>

#include "protocol/session/paths/driver_exception.h"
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

/// What the peer's conversion cannot read is kept as the bytes that came, which are shown as bytes.
std::string_view received_path(zelt::ByteView bytes, Driver& converter, std::string& buffer) try {
    return converter.from_transfer_text(bytes, Driver::Conversion::kBytesKept, buffer);
} catch (const KivdException&) {
    return zelt::text_of(bytes);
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
        request.path = received_path(form.get_remove_file_request_path(), converter, buffer);
        if (const std::uint8_t separator = form.get_remove_file_request_path_type(); separator != kSeparator) {
            if (request.path.data() != buffer.data())
                buffer.assign(request.path);
            zelt::_rt::zelt_replace_char_by_slash(buffer, static_cast<char>(separator));
            request.path = buffer;
        }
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
