#include <cstdio>

#include "protocol/codec/file/file_fin.h"
#include "protocol/codec/file/request_bundle.h"
#include "protocol/codec/file/response.h"
#include "protocol/codec/file/sync.h"
#include "protocol/codec/negotiation/algorithms.h"
#include "protocol/codec/negotiation/attributes.h"
#include "protocol/codec/negotiation/key_exchange.h"
#include "protocol/codec/negotiation/session_properties.h"
#include "protocol/codec/negotiation/version.h"
#include "protocol/codec/operation/path.h"
#include "protocol/codec/operation/text_block.h"
#include "protocol/codec/utility.h"
#include "tests/protocol/codec/wire.h"
#include "tests/support/captured_log.h"

namespace _kiv::proto::msg::_struct::body {
namespace {

template <class... Kind>
void expect_all_refuse(const std::string& hex) {
    const auto check = [&]<class One>(One*) { EXPECT_TRUE(refuses<One>(hex)) << One::kSource; };
    (check(static_cast<Kind*>(nullptr)), ...);
}

TEST(BodyFrame, RefusesALengthBelowTheFixedFields) {
    expect_all_refuse<KivpStructBlockCipherExtensionBody, KivpStructMessageDigestExtensionBody,
                      KivpStructApplicationAttributeExtensionBody, KivpStructFileStatExtensionBody,
                      KivpStructFileSyncRequestExtensionBody, KivpStructFileSyncResponseExtensionBody,
                      KivpStructDestinationExtensionBody, KivpStructSourceExtensionBody,
                      KivpStructFileIndicatorExtensionBody, KivpStructRemoveFileRequestExtensionBody>("00 00 00 00" +
                                                                                                      zeros(32));
    expect_all_refuse<KivpStructChallengeExtensionBody, KivpStructChallengeResponseExtensionBody,
                      KivpStructKeyExchangeResponseExtensionBody, KivpStructFileRequestExtensionBody,
                      KivpStructRemoveFileRequestExtensionBody, KivpStructDirectoryRequestExtensionBody,
                      KivpStructFileResponseExtensionBody, KivpStructFileFinExtensionBody,
                      KivpStructTextBlockExtensionBody>("00 00 00 01" + zeros(32));
}

TEST(BodyFrame, TreatsSurplusLengthAsEachBodyMust) {
    const std::string hex = "00 00 00 04" + zeros(28);
    expect_all_refuse<KivpStructFinExtensionBody, KivpStructOperationIndicatorExtensionBody,
                      KivpStructOperationOptionsExtensionBody, KivpStructOperationModuleControlExtensionBody,
                      KivpStructProtocolVersionExtensionBody, KivpStructFileIndicatorExtensionBody,
                      KivpStructSourceIndicatorExtensionBody, KivpStructFileOperationExtensionBody,
                      KivpStructDestinationExtensionBody, KivpStructDestinationListExtensionBody,
                      KivpStructPathExtensionBody, KivpStructTextBlockExtensionBody,
                      KivpStructFileResponseExtensionBody, KivpStructFileFinExtensionBody>(hex);

    // These drop the surplus.
    decode<KivpStructRemoveFileRequestExtensionBody>(hex);
    decode<KivpStructChallengeExtensionBody>(hex);
    decode<KivpStructFileSyncResponseExtensionBody>(hex);

    // These never look at the length.
    const std::string one_unit = "00 00 00 04" + zeros(4);
    decode<KivpStructAbortExtensionBody>(one_unit);
    decode<KivpStructErrorExtensionBody>(one_unit);
    decode<KivpStructModeExtensionBody>(one_unit);
    decode<KivpStructKeyExchangeExtensionBody>(one_unit);
    decode<KivpStructBlockCipherResponseExtensionBody>(one_unit);
    decode<KivpStructMessageDigestResponseExtensionBody>(one_unit);
    decode<KivpStructFileResumeRequestExtensionBody>(one_unit);
    decode<KivpStructFileResumeSpecExtensionBody>(one_unit + zeros(8));
}

/// Reads the body with the pad count that its padding has, and refuses it with any other.
template <class Body>
void expect_only_its_own_pad_count(const std::string& pad_count, const std::string& rest) {
    SCOPED_TRACE(Body::kSource);
    decode<Body>("00 " + pad_count + rest);
    for (const std::string other : {"00", "01", "07"}) {
        if (other != pad_count) {
            EXPECT_TRUE(refuses<Body>("00 " + other + rest)) << "pad count " << other;
        }
    }
}

TEST(BodyFrame, RefusesAPadCountThatDisagreesWithThePadding) {
    expect_only_its_own_pad_count<KivpStructDestinationExtensionBody>("06", "00 02  00 00 00 02 2F 61" + zeros(6));
    expect_only_its_own_pad_count<KivpStructFileFinExtensionBody>(
        "06", "00 03  0000000000000005 02 03 61 62 63 64" + zeros(6));
    expect_only_its_own_pad_count<KivpStructTextBlockExtensionBody>("02", "00 02  00 00 00 00 00 00 00 02 68 69 00 00");
    expect_only_its_own_pad_count<KivpStructSessionPropertiesResponseExtensionBody>(
        "00", "00 02  00 01 00 00 00 00 00 00 00 00 00 02");
    expect_only_its_own_pad_count<KivpStructProtocolVersionExtensionBody>("00", "00 01  C0 00 11 12");
}

TEST(BodyFrame, RefusesAFieldThatReachesBeyondItsBody) {
    const std::string more = zeros(64);
    EXPECT_TRUE(refuses<KivpStructRemoveFileRequestExtensionBody>("00 00 00 02  01 80 00 00 2F 00 00 05" + more));
    EXPECT_TRUE(refuses<KivpStructDirectoryRequestExtensionBody>("00 00 00 02  00 00 00 02 00 00 00 03" + more));
    EXPECT_TRUE(refuses<KivpStructFileRequestExtensionBody>("00 00 00 02  00 01" + more));
    EXPECT_TRUE(refuses<KivpStructFileSyncRequestExtensionBody>("00 00 00 02  00 80 00 08" + more));
    EXPECT_TRUE(refuses<KivpStructFileStatExtensionBody>("00 00 00 02  80 00 00 00 01 00 00 05" + more));
    EXPECT_TRUE(refuses<KivpStructApplicationAttributeExtensionBody>("00 00 00 01  01 07 00 01" + more));
    EXPECT_TRUE(refuses<KivpStructBlockCipherExtensionBody>("00 00 00 01  C0 00 00 01" + more));
    EXPECT_TRUE(refuses<KivpStructKeyExchangeResponseExtensionBody>("00 00 00 02  80 09 00 05" + more));
    EXPECT_TRUE(refuses<KivpStructChallengeExtensionBody>("00 00 00 02  00 00 00 00 00 03 00 02" + more));
    EXPECT_EQ(thrown_by([&] {
                  read_from<KivpStructDestinationExtensionBody>(from_hex("00 00 00 01  00 00 00 01" + more));
              }).get_message(),
              "Insufficient length to read at a structure of destination extention body.");
}

TEST(BodyFrame, SaysWhatWasWrong) {
    const test::CapturedLog log;
    EXPECT_TRUE(refuses<KivpStructTextBlockExtensionBody>("00 03 00 02" + zeros(12)));
    EXPECT_TRUE(refuses<KivpStructFileFinExtensionBody>("00 02 00 03" + zeros(20)));
    EXPECT_TRUE(refuses<KivpStructFileIndicatorExtensionBody>("00 00 00 02"));
    EXPECT_TRUE((refuses<KivpStructRemoveFileRequestExtensionBody, KivtIOException>("00 06 00 03  01 81")));
    for (const char* line : {"Unexpected padding in reading data chunk.", "Unexpected size to read (10 < 8).",
                             "Internal error.", "Unexpected end of stream ("})
        EXPECT_THAT(log.text(), HasSubstr(line));

    const auto flagged = thrown_by<KivpStructException>(
        [] { read_from<KivpStructAbortExtensionBody>(from_hex("8E 00 00 01 00 00 00 00")); });
    EXPECT_EQ(flagged.get_message(), "Invalid next message body type.");
    EXPECT_THROW(KivpStructFileResponseExtensionBundle().set_next_type(0x80), KivpStructException);
}

TEST(BodyFrame, NeverSendsAPathCutShort) {
    KivpStructRemoveFileRequestExtensionBody request;
    const Bytes longest(65528 - 12, 'a');
    request.set_path('/', longest);
    for (const std::size_t length : {longest.size() + 1, std::size_t{65536 + 4}})
        EXPECT_THROW(request.set_path('/', Bytes(length, 'b')), KivpStructException);
    EXPECT_EQ(text_of(decode<KivpStructRemoveFileRequestExtensionBody>(written(request)).get_path()), text_of(longest));

    KivpStructDestinationExtensionBody destination;
    destination.set_path(Bytes(65528 - 8));
    EXPECT_THROW(destination.set_path(Bytes(65528 - 7)), KivpStructException);
    EXPECT_THROW(destination.set_path(Bytes(65536 + 4)), KivpStructException);
}

TEST(BodyFrame, RefusesToSendABodyThatGrewTooLarge) {
    KivpStructSessionEnvironmentModifierExtensionBody body;
    body.set_modifier_name(Bytes(40000));
    body.set_modifier_value(Bytes(40000));
    MemoryFilter filter;
    EXPECT_THROW(body.update_length(), KivpStructException);
    EXPECT_THROW(body.write(filter), KivpStructException);
    EXPECT_TRUE(filter.bytes.empty());
}

TEST(BodyFrame, KeepsStringsOfEveryLengthAroundItsBuffers) {
    KivpStructRemoveFileRequestExtensionBody reused;
    for (std::size_t length = 0; length < 1100; ++length) {
        Bytes path(length);
        for (std::size_t i = 0; i < length; ++i)
            path[i] = static_cast<std::uint8_t>(i * 7 + length);
        KivpStructDirectoryRequestExtensionBody request;
        request.set_path(path);
        request.set_attribute(1, bytes_of("tail"));
        const auto received = decode<KivpStructDirectoryRequestExtensionBody>(written(request));
        ASSERT_EQ(text_of(received.get_path()), text_of(path));
        ASSERT_EQ(text_of(received.get_attribute()), "tail");

        // A path request holds short paths in itself and long ones apart, and sends each the same way; it is set over
        // a longer and a shorter path first.
        reused.set_path('/', Bytes(1100 - length, 'x'));
        reused.set_path('/', Bytes(length / 2, 'y'));
        reused.set_path('/', path);
        const std::size_t content = 12 + length;
        const std::size_t padding = KivpStructExtensionBody::padding_for(content);
        const std::size_t units = (content + padding) / 8;
        char header[48];
        std::snprintf(header, sizeof header, "00 %02zX %04zX  00 00 00 00 2F 00 %04zX", padding, units, length);
        Bytes expected = from_hex(header);
        zelt::append(expected, path);
        expected.resize(content + padding);
        ASSERT_EQ(to_hex(written(reused)), to_hex(expected));
        ASSERT_EQ(text_of(decode<KivpStructRemoveFileRequestExtensionBody>(expected).get_path()), text_of(path));
    }
}

TEST(BodyFrame, TracesItsFieldsOnTheInvestigationChannel) {
    static std::string lines;
    zelt::_std::LogWriterTable writers;
    writers.fill([](const zelt::_std::LogRecord& record) { lines += std::string(record.text) + "|"; });
    zelt_ilog_set_writers(&writers);
    zelt_ilog_set_level(zelt::_std::LogLevel::kDebug);
    zelt_ilog_enable();
    written(decode<KivpStructRemoveFileRequestExtensionBody>("7E 03 00 02 01 81 00 01 2F 00 00 01 61 00 00 00"));
    zelt_ilog_set_level(zelt::_std::LogLevel::kInfo);
    zelt_ilog_set_writers(nullptr);
    // The structure is read through a stream and in place, and written so and into a narrow room.
    const std::string read_line = "[7e][0002][01][81][01][2f][0001]|";
    const std::string write_line = "[7e][0002][01][81][01][2f][0001]...[PAD(3)]|";
    EXPECT_EQ(lines, read_line + read_line + write_line + write_line + write_line);
}

TEST(SizeCode, NamesThePowersOfTwoFrom8To1024) {
    EXPECT_EQ(KivpStructUtility::to_size_code(8), 0);
    EXPECT_EQ(KivpStructUtility::to_size_code(12), 0);
    EXPECT_EQ(KivpStructUtility::to_size_code(64), 3);
    EXPECT_EQ(KivpStructUtility::to_size_code(1024), 7);
    for (const std::size_t size : {0U, 4U, 24U, 1025U, 2048U})
        EXPECT_THROW(KivpStructUtility::to_size_code(size), ZeltIllegalArgumentException) << size;
}

}  // namespace

}  // namespace _kiv::proto::msg::_struct::body
