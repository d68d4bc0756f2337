#include "product/services/system.h"
#include "protocol/codec/file/data_chunk.h"
#include "protocol/codec/file/request_bundle.h"
#include "protocol/codec/file/response.h"
#include "protocol/codec/file/sync.h"
#include "tests/protocol/codec/wire.h"

namespace _kiv::proto::msg::_struct::body {
namespace {

using RemoveRequest = KivpStructRemoveFileRequestExtensionBody;
using RequestBundle = KivpStructFileRequestExtensionBundle;
using ResponseBundle = KivpStructFileResponseExtensionBundle;

TEST(FileRequestBundle, AsksBeforeARemovalAndReportsAfterIt) {
    RequestBundle question;
    question.set_file_indicator_file_index(42);
    question.set_remove_file_request_kind(RemoveRequest::kConfirmation);
    question.set_remove_file_request_path('/', bytes_of("/tmp/a"), RemoveRequest::kNonDirectory);
    question.add_remove_file_request_flags(RemoveRequest::kProtectedAndNotForced);
    question.add_remove_file_request_extra_flags(RemoveRequest::kWriteProtected);
    const auto asked = expect_wire(
        question, "4D 00 00 01 00 00 00 2A  00 06 00 03 01 81 00 01 2F 00 00 06 2F 74 6D 70 2F 61" + zeros(6));
    EXPECT_EQ(asked.get_file_indicator_file_index(), 42U);
    EXPECT_EQ(text_of(asked.get_remove_file_request_path()), "/tmp/a");
    EXPECT_FALSE(asked.has_abort());
    EXPECT_EQ(asked.get_file_request_digest_length(), 0U);
    EXPECT_EQ(asked.get_directory_requests_count(), 0U);
    EXPECT_FALSE(question.has_more_extra_options());
    EXPECT_THROW(question.next_directory_request(), KivpStructException);

    RequestBundle report;
    report.set_file_indicator_file_index(42);
    report.set_source_indicator_source_index(2);
    report.set_remove_file_request_kind(RemoveRequest::kNotification);
    report.add_remove_file_request_flags(RemoveRequest::kDirectory);
    report.set_abort_reason(reason::kPermissionDenied);
    expect_wire(report, "4E 00 00 01 00 00 00 2A  4D 00 00 01 00 00 00 02  7E 04 00 02 02 40" + zeros(10) +
                            "00 00 00 01 A0 03 00 00");
}

TEST(FileRequestBundle, LinksEveryMemberOfATransferRequest) {
    RequestBundle bundle;
    bundle.set_abort_reason(1);
    bundle.ensure_current_extra_options_transfer_options().set_options1(1);
    bundle.append_extra_options();
    for (int i = 0; i < 2; ++i) {
        bundle.set_current_directory_request_path(bytes_of("ab"));
        bundle.set_current_directory_request_attribute(7, bytes_of("x"));
        bundle.append_directory_request();
    }
    bundle.set_file_stat_specifier(1, bytes_of("abc"));
    bundle.set_file_stat_file_attribute(2, bytes_of("d"));
    bundle.set_file_stat_reserved(0x1234);
    bundle.add_file_resume_request_flags(0x80);
    bundle.set_remove_file_request_kind(1);  // Gives way to the FileRequest body.
    bundle.set_file_request_kind(9);
    bundle.set_file_request_digest(7, bytes_of("DD"));
    bundle.set_file_request_file_attribute(3, bytes_of("A"));
    bundle.set_file_request_path('/', bytes_of("PP"), KivpStructFileRequestExtensionBody::kPathSwitch1);
    bundle.set_file_request_second_path(bytes_of("SSS"));
    bundle.set_file_request_file_size(5);
    bundle.set_file_request_second_value(6);

    auto received = expect_wire(bundle,
                                "42 00 00 01 00 00 00 00"
                                "4B 00 00 05 09 A7 07 01 2F 03 00 01 00 02 00 03 0000000000000005 0000000000000006"
                                "41 50 50 53 53 53 44 44"
                                "57 00 00 01 80 00 00 00"
                                "46 02 00 03 A8 00 00 00 01 00 00 03 02 00 00 01 61 62 63 64 34 12 00 00"
                                "46 01 00 02 00 00 00 02 07 00 00 01 61 62 78 00"
                                "58 01 00 02 00 00 00 02 07 00 00 01 61 62 78 00"
                                "7E 00 00 02 01 00 00 00 00 01 00 00 00 00 00 00"
                                "00 00 00 01 00 01 00 00");
    received.next_directory_request();
    EXPECT_EQ(text_of(received.get_current_directory_request_attribute()), "x");
    received.append_directory_request();
    EXPECT_EQ(received.get_directory_requests_count(), 2U);
    EXPECT_THROW(received.get_current_extra_options_transfer_options(), ZeltIllegalStateException);

    const RequestBundle copy = received;
    received.clear();
    EXPECT_EQ(written(copy), written(bundle));
}

TEST(FileRequestBundle, NeedsOneRequestBody) {
    RequestBundle bundle;
    EXPECT_THROW(bundle.prepare(), KivpStructException);
    EXPECT_THROW(written(bundle), KivpStructException);
    EXPECT_TRUE(refuses<RequestBundle>("00 00 00 01 00 00 00 2A"));
    EXPECT_TRUE(refuses<RequestBundle>("46 00 00 01 00 00 00 2A"));

    // A resume request is accepted behind any request body, but sent only behind a transfer's.
    bundle = decode<RequestBundle>("4D 00 00 01 00 00 00 2A  4B 04 00 02" + zeros(12) + "44 00 00 01 80 00 00 00");
    EXPECT_EQ(bundle.get_next_type(), body_type::kFileIndicator);
    EXPECT_THROW(bundle.prepare(), KivpStructException);
}

TEST(FileRequestBundle, RefusesAMalformedMemberWhereItLiesAsFromAStream) {
    const std::string indicator = "4D 00 00 01 00 00 00 2A";
    const std::string request = "00 04 00 02  01 80 00 00 2F 00 00 00" + zeros(4);
    decode<RequestBundle>(indicator + request);
    const std::string cases[] = {
        "4D 00 00 02 00 00 00 2A" + zeros(8) + request,                  // an indicator of two units
        "CD 00 00 01 00 00 00 2A" + request,                             // a flagged chain byte
        "4D 04 00 01 00 00 00 2A" + request,                             // padding that is not there
        indicator + "00 04 00 00  01 80 00 00 2F 00 00 00" + zeros(4),   // a length below the header
        indicator + "00 00 00 02  01 80 00 00 2F 00 00 05" + zeros(16),  // a path beyond the body
    };
    for (const std::string& hex : cases) {
        SCOPED_TRACE(hex);
        const auto streamed = thrown_by<KivpStructException>([&] { read_from<RequestBundle>(from_hex(hex)); });
        const auto in_place =
            thrown_by<KivpStructException>([&] { read_from<RequestBundle, InPlaceFilter>(from_hex(hex)); });
        EXPECT_EQ(in_place.get_message(), streamed.get_message());
    }
}

TEST(Bundle, HandsItsNextTypeOnBeforeOrAfterItIsPrepared) {
    ResponseBundle before;
    ResponseBundle after;
    before.set_next_type(body_type::kFileIndicator);
    for (ResponseBundle* bundle : {&before, &after}) {
        bundle->set_error_error_code(1);
        bundle->prepare();
    }
    after.set_next_type(body_type::kFileIndicator);
    EXPECT_EQ(written(before), written(after));
    EXPECT_EQ(decode<ResponseBundle>(written(after)).get_next_type(), body_type::kFileIndicator);
}

template <class Request>
void expect_path_request(std::string_view hex) {
    Request request;
    request.set_kind(1);
    request.set_flags(2);
    request.set_path(3, bytes_of("path"));
    if constexpr (requires { request.set_extra_flags(4); })
        request.set_extra_flags(4);
    expect_wire(request, hex);
}

TEST(PathRequests, ComeInThreeLayouts) {
    expect_path_request<KivpStructRenameFileRequestExtensionBody>("00 00 00 02  01 02 00 04 03 00 00 04 70 61 74 68");
    expect_path_request<KivpStructLinkFileRequestExtensionBody>("00 00 00 02  01 02 00 04 03 00 00 04 70 61 74 68");
    expect_path_request<KivpStructMakeDirectoryRequestExtensionBody>(
        "00 00 00 02  01 02 00 00 03 00 00 04 70 61 74 68");
    expect_path_request<KivpStructChangeFileAttributesRequestExtensionBody>(
        "00 00 00 02  01 02 00 03 00 04 00 00 70 61 74 68");
}

TEST(FileResponseBundle, GivesTheReasonOfAFailure) {
    ResponseBundle bundle;
    bundle.set_file_indicator_file_index(42);
    bundle.add_file_response_flags(KivpStructFileResponse::kFailed);
    bundle.set_error_error_code(reason::kFileNotFound);
    const auto received =
        expect_wire(bundle, "45 00 00 01 00 00 00 2A  7F 04 00 03 00 02" + zeros(18) + "00 00 00 01 A0 01 00 00");
    EXPECT_FALSE(received.has_file_response_flags(KivpStructFileResponse::kSucceeded));
    EXPECT_EQ(received.get_error_error_code(), 0xA001);
    EXPECT_TRUE(refuses<ResponseBundle>("7F 00 00 01 00 00 00 2A  00 00 00 01 A0 01 00 00"));
}

TEST(FileResponseBundle, AcceptsItsOptionalMembersInAnyOrder) {
    const std::string start = "45 00 00 01 00 00 00 2A";
    const std::string record = " 04 00 03 00 01" + zeros(6) + "0000000000000009" + zeros(4);
    auto bundle = decode<ResponseBundle>(
        start + "4E" + record +
        "4C 00 00 01 00 00 00 01  4E 00 00 02 FFFFFFFF 0000000000001000  44 00 00 01 00 00 00 02");
    EXPECT_EQ(bundle.get_file_response_value64(), 9U);
    expect_wire(bundle, start + "4C" + record + "4E 00 00 02 00000000 0000000000001000  44 00 00 01 00 00 00 02");
}

TEST(FileStat, HasNoEmptyItems) {
    KivpStructFileStatExtensionBody stat;
    stat.set_destination(1, {});
    EXPECT_THROW(written(stat), KivpStructException);
    EXPECT_EQ(
        decode<KivpStructFileStatExtensionBody>("00 04 00 02  80 00 00 00 05 00 00 00" + zeros(4)).get_specifier_type(),
        0);
}

TEST(FileFin, SendsADigestOnlyForARealAlgorithm) {
    KivpStructFileFinExtensionBody fin;
    fin.set_file_fin_file_size(5);
    fin.set_file_fin_digest(1, bytes_of("abcd"));
    EXPECT_EQ(expect_wire(fin, "00 02 00 02  0000000000000005 00 00  00 00").get_file_fin_digest_length(), 0U);
    fin.set_file_fin_digest(2, bytes_of("abcd"));
    expect_wire(fin, "00 06 00 03  0000000000000005 02 03 61 62 63 64" + zeros(6));
    for (const std::size_t length : {0U, 257U})
        EXPECT_THROW(fin.set_file_fin_digest(2, Bytes(length)), KivpStructException);
}

TEST(FileSync, IsRequestedAndAnswered) {
    KivpStructFileSyncRequestExtensionBundle request;
    request.set_file_sync_request_path('/', bytes_of("a"));
    request.set_file_sync_request_sync_mode(2);
    request.set_abort_reason(1);
    expect_wire(request,
                "49 00 00 01 00 00 00 00  7E 06 00 02 2F 80 00 01 61 02" + zeros(6) + "00 00 00 01 00 01 00 00");
    EXPECT_TRUE(refuses<KivpStructFileSyncRequestExtensionBundle>("7E 00 00 01 00 00 00 00"));

    KivpStructFileSyncResponseExtensionBundle response;
    response.set_error_error_code(1);
    expect_wire(response, "4A 00 00 01 00 00 00 00  7F 04 00 01 00 00 00 00  00 00 00 01 00 01 00 00");
}

TEST(DataChunkSlice, DerivesTheLengthOfItsData) {
    DataBuffer data(static_cast<std::uint8_t*>(_kiv::_rt::KivSystem::allocate(3)));
    std::ranges::copy(from_hex("09 08 07"), data.get());
    KivpStructDataChunkSliceExtensionBundle bundle;
    bundle.set_slice_data_chunk_value32(7);
    bundle.assign_slice_data_chunk_info(1, from_hex("61 62"));
    bundle.assign_slice_data_chunk_data(0x100000002, 3, std::move(data));
    bundle.ensure_file_operation();
    bundle.set_source_info_source_id(4);

    auto received = expect_wire(bundle, "48 07 00 04  00  01 00 02 00000007 0000000100000002 61 62 09 08 07" +
                                            zeros(7) + "4F 00 00 01 00 00 00 04  00 04 00 01 00 00 00 00");
    EXPECT_EQ(to_hex(received.get_slice_data_chunk_data()), "090807");
    EXPECT_EQ(to_hex(received.take_slice_data_chunk_read_buffer()), "6162090807");

    EXPECT_TRUE(refuses<KivpStructDataChunkSliceExtensionBody>("00 07 00 03" + zeros(40)));
    EXPECT_TRUE(refuses<KivpStructDataChunkSliceExtensionBody>("00 00 00 03  00 00 01 2C" + zeros(400)));
    EXPECT_TRUE(refuses<KivpStructDataChunkSliceExtensionBody>("00 09 00 04" + zeros(28)));
}

TEST(DataChunk, TakesMemoryOnlyAsTheBytesArrive) {
    Bytes payload(3'000'000);
    for (std::size_t i = 0; i < payload.size(); i += 1000)
        payload[i] = static_cast<std::uint8_t>(i / 1000);
    KivpStructDataChunk chunk;
    MemoryFilter whole(payload);
    EXPECT_EQ(chunk.read_data(whole, payload.size()), payload.size());
    EXPECT_TRUE(chunk.take_read_buffer() == payload);

    MemoryFilter few(Bytes(100));
    EXPECT_THROW(chunk.read_data(few, 0xFFFFFF00), KivtIOException);
    EXPECT_LT(chunk.take_read_buffer().capacity(), payload.size());
}

}  // namespace

}  // namespace _kiv::proto::msg::_struct::body
