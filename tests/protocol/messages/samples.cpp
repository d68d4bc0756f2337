/*
 * Builds one populated message for each message class, for the protocol tests to encode, decode
 * and inspect. Each function creates its message, fills it through setters and returns the
 * reference. Repeatable parts are staged: setters fill a current entry and an append call puts it
 * on the list, so values set without their append are not listed. Bodies shared by requests and
 * responses come from one template helper, and those shared by the two data chunk classes from
 * another. The tests compare against literals used here, so changing a value or an append order
 * means changing the expectations too.
 */
#include "tests/protocol/messages/samples.h"

namespace _kiv::proto::msg::sample {
namespace {

using zelt::bytes_of;

constexpr MessageLevel kSession = MessageLevel::kSession;

// Only the algorithm and the key text differ between calls; size and hash are the same in each
// result. A test that must tell two key exchanges apart therefore has to look at the key, as the
// hello test does with "first" and "second".
KeyExchangeValues key_named(std::uint8_t algorithm, std::string_view key) {
    return {.key_algorithm = algorithm,
            .key_bits = 256,
            .key = bytes_of(key),
            .hash_algorithm = 9,
            .hash = bytes_of("hash")};
}

// Works on any message class that has these setters, so requests and responses get identical
// bodies. It appends two extra option records, transfer options and then change attributes; the
// request sample adds a third after calling it. Tests step through the records in exactly that
// order.
template <class Message>
void add_operation_bodies(Message& message) {
    message.set_module_control_module_type(3);
    message.set_transfer_option5(55);
    message.append_transfer_options();
    message.set_change_attributes_path(bytes_of("changed"));
    message.append_change_attributes_options();
    // Each pass stages one attribute and appends it before the next id overwrites the staged
    // values. The multiplication is done in unsigned int, so id 1 carries 1000 and id 2 carries
    // 2000 without being cut to eight bits.
    for (const std::uint8_t id : {std::uint8_t{1}, std::uint8_t{2}}) {
        message.set_application_attribute_flags(id);
        message.set_application_attribute_u32(id * 1000U);
        message.append_application_attribute();
    }
    message.set_abort(0x9FFD);
    message.add_source_path(bytes_of("source"));
}

// Fills the parts that the single and the multiple data chunk have in common. It appends nothing:
// the multiple variant must still call append_data_chunk_slice to turn the staged values into a
// slice.
template <class Message>
void add_chunk(Message& message) {
    message.ensure_file_operation();
    // The sixteen characters go in as sixteen bytes of text; they are not parsed as hexadecimal
    // digits.
    message.set_file_fin(1234, 4, bytes_of("0123456789abcdef"));
    message.set_source_info_source_id(6);
    message.assign_data_chunk_info(0x40, zelt::copy_of(bytes_of("info")));
}

}  // namespace

// Carries two credentials that differ on purpose: "leaf" has flags and a signature, "issuer" has
// only its encoded form. A reader can thus check that the signature of the first does not leak
// into the second.
MessageRef<KivpWelcomeMessage> welcome() {
    auto message = KivpWelcomeMessage::create(kSession);
    message->add_key_exchange();
    message->add_credential_flags(KivpWelcomeMessage::Credential::kCertificate);
    message->set_credential_encoded(bytes_of("leaf"));
    message->set_credential_signature(1, bytes_of("signed"), bytes_of("signature"));
    message->append_credential();
    message->set_credential_encoded(bytes_of("issuer"));
    message->append_credential();
    // The kind is left at its default, which the welcome test expects to arrive as
    // ChallengeKind::kOne.
    message->set_challenge({.authentication_required = true});
    // Encodings keep the order in which they are added: 65001 is found at index 0 and 1200 at
    // index 1.
    message->add_encoding(65001);
    message->add_encoding(1200);
    message->set_session_buffer_size(1 << 20);
    return message;
}

// Offers two key exchanges, a secondary channel, two application attributes and a source. Because
// it has a source, set_destination is refused on this sample until remove_source has been called.
MessageRef<KivpHelloMessage> hello() {
    auto message = KivpHelloMessage::create(kSession);
    message->set_secondary_channel_value(2);
    // The text is exactly eight characters long, so keep that length when changing it.
    message->set_secondary_channel_data1(bytes_of("8 bytes."));
    message->set_secondary_channel_data2(bytes_of("encrypted"));
    message->set_secondary_channel_data3(bytes_of("mac"));
    for (const char* text : {"a", "b"}) {
        message->set_attribute_string(bytes_of(text));
        message->append_application_attribute();
    }
    message->set_lowest_version(0x10);
    message->set_abort(0x9008);
    // The second exchange is set before the first. The getters must still find "first" and
    // "second" in their own places, whatever the order of the calls.
    message->set_key_exchange_2(key_named(0x40, "second"));
    message->set_key_exchange(key_named(0x80, "first"));
    message->add_digest_algorithm(7);
    message->set_compressor_spec(0x80, 1);
    message->add_cipher_transformation(49);
    message->set_challenge_response(ChallengeKind::kOne, bytes_of("token"), bytes_of("user"));
    message->set_no_app_io_values(10, 20);
    message->add_source(bytes_of("source"));
    message->add_encoding(65001);
    return message;
}

// Besides the shared operation bodies, this holds a list of two destinations as well as a single
// destination path, which are separate setters and do not replace each other's values here.
MessageRef<KivpRequestMessage> request() {
    auto message = KivpRequestMessage::create(kSession);
    add_operation_bodies(*message);
    // This becomes the third extra options record, behind the two appended by
    // add_operation_bodies.
    message->set_remote_operation_flags(9);
    message->append_remote_operation_options();
    // The four bytes all differ, so a mistake in byte order would change the value read back.
    message->set_operation_options(0x01020304);
    message->set_fin_code(7);
    message->set_path('/', bytes_of("path"));
    message->set_mode(1, 2, 3);
    message->set_operation_id(1);
    message->set_text_block_text(bytes_of("text"));
    message->set_protocol_version_highest(0x12);
    message->add_key_exchange();
    message->set_x509_credential_encoded(bytes_of("certificate"));
    message->append_x509_credential();
    message->set_challenge_response(ChallengeKind::kTwo, bytes_of("token"));
    message->add_destination_list_path(bytes_of("one"));
    message->add_destination_list_path(bytes_of("two"));
    message->add_destination_list_flags(KivpRequestMessage::kLastTargets);
    message->set_destination_path(bytes_of("only"));
    return message;
}

// Stages and appends one secondary channel option and one environment modifier around the shared
// operation bodies. Tests that step through either list expect exactly one entry.
MessageRef<KivpResponseMessage> response() {
    auto message = KivpResponseMessage::create(kSession);
    message->set_secondary_channel_option_value1(874);
    message->append_secondary_channel_option();
    add_operation_bodies(*message);
    message->set_environment_modifier_command(1);
    message->set_environment_modifier_name(bytes_of("LANG"));
    message->append_environment_modifier();
    // Differs from the 0x12 that the tests find in the message header, so the two versions cannot
    // be confused when read back.
    message->set_protocol_version(0x11);
    message->set_error_code(0x9008);
    // Both places are filled, again in reverse. If only this second one were set, the receiver
    // would put it in the first place, since decoding fills the first free one.
    message->set_key_exchange2(key_named(0x40, "second"));
    message->set_key_exchange1(key_named(0x80, "first"));
    message->set_message_digest(5, 160);
    message->set_compressor(0x80, 1);
    message->set_block_cipher_transformation(49);
    message->set_challenge({.kind = ChallengeKind::kTwo}, bytes_of("query"));
    message->set_session_properties_value64(1 << 20);
    message->add_status_flags(KivpResponseMessage::kNegotiation);
    return message;
}

// The signal's reason is an argument of create, so there is no separate set_abort call as in other
// samples.
MessageRef<KivpSignalMessage> signal() {
    return KivpSignalMessage::create(0x9FFD, kSession);
}

// Created at operation level, unlike the other session messages here, which pass kSession.
MessageRef<KivpNopMessage> nop() {
    auto message = KivpNopMessage::create(MessageLevel::kOperation);
    message->set_flags(KivpNopMessage::kPause);
    message->set_abort(0x9FFD);
    message->set_message_sequence(1);
    message->set_message_sequence_aux(2);
    return message;
}

// The envelope takes its flags and inner type from the header, so both are set before
// create_from_header. The payload is three arbitrary bytes and no compressor has produced it; use
// this for the envelope's own encoding, not for unpacking.
MessageRef<KivpCompressedMessage> compressed() {
    KivpMessageHeader header = KivpMessageHeader::create(kSession);
    header.add_encoding_flags(KivpMessageHeader::kCompressed);
    header.set_encoding_inner_type(MessageType::kNop);
    auto message = KivpCompressedMessage::create_from_header(header);
    message->set_payload({1, 2, 3});
    return message;
}

// Like the compressed sample, but the header also gets a sequence number before the message is
// made from it. The 32 payload bytes and the 16 MAC bytes use different fill values, so that one
// cannot pass for the other in the encoded form.
MessageRef<KivpSecureMessage> secure() {
    KivpMessageHeader header = KivpMessageHeader::create(kSession);
    header.add_encoding_flags(KivpMessageHeader::kEncrypted);
    header.set_encoding_inner_type(MessageType::kResponse);
    header.set_secure_sequence(5);
    auto message = KivpSecureMessage::create_from_header(header);
    message->set_payload(Bytes(32, 0xAA));
    message->set_mac(Bytes(16, 0xBB));
    return message;
}

// Sets many kinds of request on one message, each path with its own text so that a mix-up shows.
// Only the extra options need an append; the file request itself is the message.
MessageRef<KivpSingleFileRequestMessage> single_file_request() {
    auto message = KivpSingleFileRequestMessage::create(0x102);
    message->add_current_extra_options_transfer_options1(0x8000);
    message->append_extra_options();
    message->set_file_stat_reserved(1);
    message->add_file_resume_request_flags(1);
    message->set_abort(0xA001);
    message->set_change_file_attributes_request_path('/', bytes_of("change"));
    message->set_link_file_request_path('/', bytes_of("link"));
    message->set_rename_file_request_path('/', bytes_of("rename"));
    message->set_make_directory_request_path('/', bytes_of("make"));
    message->set_remove_file_request_path('/', bytes_of("remove"));
    message->set_file_request_file_size(100);
    message->set_source_indicator_source_index(1);
    return message;
}

// Appends three entries in turn: a removal with file index 1, a directory request, and a file
// request with index 2. Each group of setters must stay ahead of its own append call.
MessageRef<KivpMultipleFileRequestMessage> multiple_file_request() {
    auto message = KivpMultipleFileRequestMessage::create();
    message->set_abort_reason(0xA001);
    message->set_remove_file_request_path('/', bytes_of("gone"), 0x80);
    message->set_source_indicator_source_index(1);
    message->set_file_indicator_file_index(1);
    message->append_file_request();

    message->add_current_extra_options_transfer_options1(0x8000);
    message->append_extra_options();
    message->set_current_directory_request_path(bytes_of("folder"));
    message->append_directory_request();
    message->set_file_stat_reserved(1);
    message->add_file_resume_request_flags(1);
    message->set_file_request_file_size(100);
    message->set_file_indicator_file_index(2);
    message->append_file_request();
    return message;
}

MessageRef<KivpSingleFileResponseMessage> single_file_response() {
    auto message = KivpSingleFileResponseMessage::create(42);
    message->set_file_stat_specifier(1, bytes_of("stat"));
    message->set_resume_spec_offset(8);
    message->set_error_code(0xA001);
    message->add_file_response_flags(KivpFileResponseMessage::kFailed);
    return message;
}

// The error code is set only for the second entry, index 42, after the succeeded entry 41 has been
// appended.
MessageRef<KivpMultipleFileResponseMessage> multiple_file_response() {
    auto message = KivpMultipleFileResponseMessage::create();
    message->set_file_index(41);
    message->add_file_response_flags(KivpFileResponseMessage::kSucceeded);
    message->append_file_response();
    message->set_file_index(42);
    message->add_file_response_flags(KivpFileResponseMessage::kFailed);
    message->set_error_code(0xA001);
    message->append_file_response();
    return message;
}

MessageRef<KivpSingleFileSyncRequestMessage> single_sync_request() {
    auto message = KivpSingleFileSyncRequestMessage::create(1);
    message->set_path('/', bytes_of("path"));
    message->set_sync_mode(5);
    return message;
}

// The first entry has a path, the second only an abort reason, so the two exercise different
// parts.
MessageRef<KivpMultipleFileSyncRequestMessage> multiple_sync_request() {
    auto message = KivpMultipleFileSyncRequestMessage::create();
    message->set_path('/', bytes_of("path"));
    message->append_file_sync_request();
    message->set_bundle_abort_reason(0xA001);
    message->append_file_sync_request();
    return message;
}

MessageRef<KivpSingleFileSyncResponseMessage> single_sync_response() {
    auto message = KivpSingleFileSyncResponseMessage::create(1);
    message->set_error_code(0xA001);
    return message;
}

// Here the first entry has the error code and the second only a file index.
MessageRef<KivpMultipleFileSyncResponseMessage> multiple_sync_response() {
    auto message = KivpMultipleFileSyncResponseMessage::create();
    message->set_error_code(0xA001);
    message->append_file_sync_response();
    message->set_file_index(2);
    message->append_file_sync_response();
    return message;
}

MessageRef<KivpSingleDataChunkMessage> single_data_chunk() {
    auto message = KivpSingleDataChunkMessage::create(7);
    add_chunk(*message);
    return message;
}

// The first slice carries everything from add_chunk, the second sets only its 32-bit value before
// it is appended.
MessageRef<KivpMultipleDataChunkMessage> multiple_data_chunk() {
    auto message = KivpMultipleDataChunkMessage::create();
    add_chunk(*message);
    message->append_data_chunk_slice();
    message->set_data_chunk_value32(2);
    message->append_data_chunk_slice();
    return message;
}

MessageRef<KivpSingleTextBlockMessage> single_text_block() {
    auto message = KivpSingleTextBlockMessage::create_from_header({});
    message->add_text_block_flags(0x80);
    message->set_text_block_value1(1);
    message->set_text_block_value2(2);
    message->set_text_block_text_length(0x0304);
    message->set_text_block_text(bytes_of("hi"));
    return message;
}

// One block is appended in each pass, so the message holds two, in the order of the list.
MessageRef<KivpMultipleTextBlockMessage> multiple_text_block() {
    auto message = KivpMultipleTextBlockMessage::create();
    for (const char* text : {"first", ""}) {
        message->set_text_block_text(bytes_of(text));
        message->append_text_block();
    }
    return message;
}

}  // namespace _kiv::proto::msg::sample
