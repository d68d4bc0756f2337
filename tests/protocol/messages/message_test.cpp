#include <thread>
#include <vector>

#include "protocol/messages/transport_statistics.h"
#include "tests/protocol/messages/samples.h"
#include "tests/protocol/messages/wire.h"
#include "tests/support/captured_log.h"

namespace _kiv::proto::msg {
namespace {

using zelt::_rt::ZeltIllegalArgumentException;
using zelt::_rt::ZeltIllegalStateException;

void expect_bytes(KivpMessage& message, const std::string& hex) {
    EXPECT_EQ(to_hex(encode(message)), to_hex(from_hex(hex)));
}

TEST(MessageBytes, OfTheSessionsMessages) {
    expect_bytes(*sample::signal(), "13 12 00 80 01 00 00 10 00 00 00 7F 00 01 9F FD");
    expect_bytes(*KivpNopMessage::create(MessageLevel::kSession), "13120080 F1000010 00000000 00000000");
    expect_bytes(*sample::nop(), "13120000 F1000024 00000008 00030000 00000001 00000002 7E800000 00000001 9FFD0000");
    expect_bytes(*sample::compressed(), "13120080 FE00001F 00000006 00028071 00000000 00000000 00000000 010203");
    expect_bytes(*sample::secure(),
                 "13 12 00 80 FF 00 00 4C 00 00 00 06 00 02 40 21 00 00 00 05 00 00 00 00 00 00 00 10 " +
                     std::string(64, 'A') + std::string(32, 'B'));

    const auto request = KivpRequestMessage::create(MessageLevel::kSession);
    request->add_request_flags(KivpRequestMessage::kFin);
    request->set_operation_sequence(1);
    expect_bytes(*request, "13 12 00 80 83 00 00 14 00 00 00 07 00 01 00 01 00 01 00 00");

    const auto response = KivpResponseMessage::create(MessageLevel::kSession);
    response->add_status_flags(KivpResponseMessage::kFinal);
    response->set_operation_sequence(1);
    expect_bytes(*response, "13 12 00 80 A1 00 00 14 00 00 00 07 00 01 00 01 00 01 00 00");

    const auto hello = KivpHelloMessage::create(MessageLevel::kSession);
    hello->set_flags(0xF1);
    hello->set_application_type(0xA2);
    hello->set_packed_values(1, 0x41, 0x12);
    hello->add_session_options(0x01020304);
    hello->add_encoding(65001);
    expect_bytes(*hello,
                 "13120080 82000028 00000000 | 00 F1 00 A2 0412 0000 01020304 | 00000000 0000000000000000 | 0001 FDE9");
}

TEST(MessageBytes, OfTheFileMessages) {
    const auto requests = KivpMultipleFileRequestMessage::create();
    requests->set_file_indicator_file_index(1);
    requests->set_remove_file_request_kind(1);
    requests->set_remove_file_request_path('/', bytes_of("a"), 0x80);
    requests->append_file_request();
    expect_bytes(*requests,
                 "13 12 00 00 C2 00 00 2C 00 00 00 00 | 44 00 00 00 00 00 00 00 | 4D 00 00 01 00 00 00 01 |"
                 "00 03 00 02 01 80 00 00 2F 00 00 01 61 00 00 00");

    const auto responses = KivpMultipleFileResponseMessage::create();
    responses->set_file_index(42);
    responses->add_file_response_flags(KivpFileResponseMessage::kFailed);
    responses->set_error_code(0xA001);
    responses->append_file_response();
    expect_bytes(*responses, "13120000 E200003C 00000000 | 44000000 00000000 | 45000001 0000002A | 7F040003 0002" +
                                 std::string(36, '0') + "| 00000001 A0010000");

    const auto response = KivpSingleFileResponseMessage::create(42);
    response->set_flags(0x5A);
    response->add_file_response_flags(KivpFileResponseMessage::kSucceeded);
    expect_bytes(*response, "13120000 E1000024 00000000 | 00 5A 0000 0000002A 00 | 01" + std::string(28, '0'));

    expect_bytes(*KivpSingleFileRequestMessage::create(0x102), "13120000 C1000014 00000000 | 00000000 00000102");
    expect_bytes(*sample::single_text_block(), "13120000 D3000017 00000000 | 00 80 00 01 02 0304 0002 6869");
}

TEST(MessageBytes, OfAChallengeResponseOfEitherKind) {
    // The body's flag byte says the kind: 0x01 for the name in a HELLO, 0x02 for the answer in a REQUEST.
    for (const auto& [kind, flags] : {std::pair{ChallengeKind::kOne, "01"}, std::pair{ChallengeKind::kTwo, "02"}}) {
        SCOPED_TRACE(flags);
        const std::string body = std::string("00010002 ") + flags + "000000 0002 0001 6162 75 00";
        const auto request = KivpRequestMessage::create(MessageLevel::kSession);
        request->set_challenge_response(kind, bytes_of("ab"), bytes_of("u"));
        expect_bytes(*request, "13120080 83000020 00000000 | 09000000 | " + body);
        EXPECT_EQ(message_cast<KivpRequestMessage>(receive(encode(*request)))->is_challenge_response_kind_one(),
                  kind == ChallengeKind::kOne);

        const auto hello = KivpHelloMessage::create(MessageLevel::kSession);
        hello->set_challenge_response(kind, bytes_of("ab"), bytes_of("u"));
        EXPECT_THAT(to_hex(encode(*hello)), testing::EndsWith(to_hex(from_hex(body))));
        EXPECT_EQ(message_cast<KivpHelloMessage>(receive(encode(*hello)))->get_challenge_response_flag(),
                  kind == ChallengeKind::kOne);
    }
}

TEST(Message, TakesAJumboFrameFrom64KiBOnHoweverOftenItIsPrepared) {
    constexpr std::size_t kOverhead = 20;
    const auto envelope = KivpCompressedMessage::create_from_header({});
    envelope->set_payload(Bytes(0xFFFF - kOverhead));
    EXPECT_EQ(envelope->prepare(), 0xFFFFU);

    envelope->set_payload(Bytes(0x10000 - kOverhead));
    EXPECT_EQ(envelope->prepare(), 0x10004U);
    EXPECT_EQ(envelope->prepare(), 0x10004U);
    EXPECT_EQ(encode(*envelope).size(), 0x10004U);

    envelope->set_payload({});
    EXPECT_EQ(envelope->prepare(), kOverhead);
    EXPECT_THROW(KivpMessageHeader().set_message_length(0xFFFFFFFB), KivpMessageException);
}

TEST(Message, RefusesWhatItsClassDoesNotAccept) {
    const std::string negotiation_lead = std::string(24, '0') + "0000";
    EXPECT_EQ(refusal_of("13120080 81000040 00000000 7E000000" + negotiation_lead),
              "Unknown next message body on WelcomeMessage.");
    EXPECT_EQ(refusal_of("13120080 83000010 00000000 18000000"), "Unknown next message body on RequestMessage.");
    EXPECT_EQ(refusal_of("13120080 A1000010 00000000 05000000"), "Unknown next message body on ResponseMessage.");
    EXPECT_EQ(refusal_of("13120000 C1000014 00000000 44000000 00000000"),
              "Unknown next message body on KivpSingleFileRequestMessage.");
    EXPECT_EQ(refusal_of("13120000 C2000014 00000000 42000000 00000000"),
              "Unknown next message body on MultipleFileRequestMessage.");
    EXPECT_EQ(refusal_of("13120000 D3000015 00000000 50 00000000 00000000"), "");
    EXPECT_EQ(refusal_of("13120000 85000010 00000000 00000000"), "Unknown message.");
    EXPECT_EQ(refusal_of("13120000 03000010 00000000 00000000"), "Unknown message.");
}

TEST(Message, StopsReadingAChainSoonAfterItsStatedLength) {
    constexpr int kLinks = 20'000;
    const auto hello = sample::hello();
    const auto request = sample::request();
    const auto responses = sample::multiple_file_response();
    for (int i = 0; i < kLinks; ++i) {
        hello->set_attribute_string(bytes_of("attribute"));
        hello->append_application_attribute();
        request->set_x509_credential_encoded(bytes_of("certificate"));
        request->append_x509_credential();
        responses->append_file_response({});
    }
    for (const MessageRef<>& message : std::initializer_list<MessageRef<>>{hello, request, responses}) {
        EXPECT_TRUE(sent(message));

        KivpMessageHeader lie = message->get_header();
        const std::size_t header_length = lie.get_header_length();
        lie.link_extension_headers();
        lie.set_message_length(100);
        MemoryFilter body(encode(*message));
        body.position = header_length;
        EXPECT_THAT(thrown_by<KivpMessageException>([&] { read_message(lie, body); }).get_message(),
                    HasSubstr("does not cover"));
        EXPECT_LT(body.position, body.bytes.size() / 2);
    }
}

TEST(Message, MakesAnErrorOfTheCodecItsCause) {
    const auto error = thrown_by<KivpMessageException>(
        [] { receive(from_hex("13120080 83000018 00000000 14000000 00000002 00000000")); });
    EXPECT_EQ(error.get_source(), "_kiv::proto::msg::KivpRequestMessage");
    EXPECT_EQ(error.get_reason(), 0);
    EXPECT_THAT(error.clone()->what(),
                testing::ContainsRegex("^_kiv::proto::msg::KivpMessageException .* > .*KivpStructException"));
    EXPECT_THAT(KivpBadRawMessageException("here", "bad").clone()->what(),
                HasSubstr("KivpBadRawMessageException @ here"));
}

TEST(Message, SaysHowMuchOfAShortPreambleCame) {
    const test::CapturedLog log;
    EXPECT_THROW(receive(from_hex("13120080 A1000010 00000000 000000")), KivtIOException);
    EXPECT_THROW(receive(from_hex("13120000 D100001C 00000000")), KivtIOException);
    EXPECT_THAT(log.text(), HasSubstr("Unexpected end of stream (3 < 4)."));
    EXPECT_THAT(log.text(), HasSubstr("Unexpected end of stream at receiving DataChunk (p1)."));
}

TEST(Message, AcceptsBodiesInAnyOrderAndKeepsTheLastOfAKind) {
    const auto request = message_cast<KivpRequestMessage>(receive(
        from_hex("13120080 83000028 00000000 | 7E00FFFF | 14000001 11110000 | 7E000001 00030007 | 00000001 22220000")));
    EXPECT_EQ(request->get_abort_reason(), 0x2222);
    EXPECT_EQ(request->get_operation_id(), 7);
}

TEST(Message, WritesTheChainThatWasPrepared) {
    const auto request = KivpRequestMessage::create(MessageLevel::kSession);
    request->set_operation_id(1);
    const Bytes prepared = encode(*request);

    MemoryFilter filter;
    request->set_abort(0x9FFD);
    request->write(filter);
    EXPECT_EQ(filter.bytes, prepared);

    request->remove_operation_indicator();
    EXPECT_THROW(request->write(filter), KivpMessageException);
}

TEST(Message, TellsItsFilterOfEveryStep) {
    struct Recorder : MemoryFilter {
        void note(const char* step) { steps += step + std::to_string(bytes.size()) + " "; }
        void prepare_header(KivpMessageHeader&) override { note("header@"); }
        void end_header(bool end_of_stream) override { note(end_of_stream ? "end@" : "headed@"); }
        void begin_msg(KivpMessage&) override { note("body@"); }
        void end_msg() override { note("done@"); }
        std::string steps;
    } filter;

    const auto nop = KivpNopMessage::create(MessageLevel::kSession);
    nop->prepare();
    nop->write(filter);
    EXPECT_EQ(std::exchange(filter.steps, {}), "header@0 headed@12 body@12 done@16 ");
    receive(filter);
    receive(filter);
    EXPECT_EQ(filter.steps, "header@16 headed@16 body@16 done@16 header@16 end@16 ");
}

TEST(Envelope, RefusesALengthThatDoesNotCoverItsContent) {
    const char* const kShort[] = {
        "13120080 FE000013 00000000 00000000 00000000",
        "13120080 FF000013 00000000 00000000 00000000",
        "13120080 FF000018 00000000 00000000 00000005 01020304",
        "13120000 D100001D 00000000 00 00 0002 00000000 0000000000000000 6162",
    };
    for (const char* hex : kShort)
        EXPECT_THAT(refusal_of(hex), HasSubstr("does not cover")) << hex;
}

TEST(Envelope, TakesMemoryOnlyAsThePayloadArrives) {
    struct Measuring : MemoryFilter {
        using MemoryFilter::MemoryFilter;
        std::size_t read(zelt::MutableByteView buffer, filter::ReadPosition where) override {
            largest = std::max(largest, buffer.size());
            return MemoryFilter::read(buffer, where);
        }
        std::size_t largest = 0;
    } four_gigabytes(from_hex("13120080 FF00FFF0 00000001 0001FFFF 00000000 00000000 0102"));
    EXPECT_THROW(receive(four_gigabytes), KivtIOException);
    EXPECT_LT(four_gigabytes.largest, 1U << 20);

    Bytes payload(1'000'003);
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<std::uint8_t>(i % 251);
    const auto envelope = sample::secure();
    envelope->assign_payload(payload);
    const auto received = sent(envelope);
    EXPECT_TRUE(std::ranges::equal(received->get_payload(), payload));
    EXPECT_EQ(zelt::copy_of(received->get_mac()), Bytes(16, 0xBB));
    EXPECT_EQ(received->get_secure_sequence(), 5U);
    EXPECT_EQ(received->get_encoding_inner_type(), MessageType::kResponse);
}

TEST(Envelope, KeepsTheInnerTypeAndGivesItsMessageBackOnce) {
    MessageRef<> inner = KivpSingleDataChunkMessage::create(1);
    KivpMessageHeader header;
    header.set_inner_message_type(inner->get_message_type());
    const auto envelope = KivpSecureMessage::create_from_header(header, inner);
    EXPECT_TRUE(envelope->is_secure() && envelope->inner_is_data_chunk() && !envelope->is_data_chunk());
    EXPECT_EQ(&message_cast<EnvelopeMessage>(*envelope), envelope.get());
    EXPECT_EQ(envelope->take_inner_message(), inner);
    EXPECT_FALSE(envelope->take_inner_message());
}

TEST(Signal, IsOnlyMadeAroundASignalsHeader) {
    EXPECT_EQ(sent(sample::signal())->get_signal(), 0x9FFD);
    EXPECT_THROW(KivpSignalMessage::create_from_header(sample::nop()->get_header()), ZeltIllegalArgumentException);
}

TEST(MessageRef, DeletesItsMessageWithTheLastHandleOnWhicheverThread) {
    struct Counted final : TypedMessage<Counted, "Counted", MessageType::kNop> {
        explicit Counted(std::atomic<int>& deaths) : TypedMessage({}), deaths_(deaths) {}
        ~Counted() override { ++deaths_; }
        void lay_out(MessageLayout&) override {}
        std::atomic<int>& deaths_;
    };

    std::atomic<int> deaths = 0;
    MessageRef<> last = MessageRef<Counted>::make(deaths);
    {
        std::vector<std::jthread> threads;
        for (int i = 0; i < 4; ++i) {
            threads.emplace_back([held = last] {
                for (int round = 0; round < 1000; ++round)
                    EXPECT_EQ(message_cast<Counted>(MessageRef<>::share(*held)).get(), held.get());
            });
        }
    }
    // Neither a class beside its own, even of the same type, nor a base that it lacks.
    EXPECT_THROW(message_cast<KivpNopMessage>(last), ZeltIllegalStateException);
    EXPECT_THROW(message_cast<EnvelopeMessage>(last), ZeltIllegalStateException);
    EXPECT_EQ(deaths, 0);
    last = nullptr;
    EXPECT_EQ(deaths, 1);
}

TEST(TransportStatistics, PrintsItsByteCounts) {
    KivpTransportStatistics statistics;
    statistics.set({.tx_bytes = 5'000'000'000, .rx_bytes = 2});
    testing::internal::CaptureStdout();
    statistics.print();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Transport statistics : tx/rx 5000000000 bytes/2 bytes\n");
    EXPECT_EQ(statistics.get_rx_limit(), -1);
}

}  // namespace
}  // namespace _kiv::proto::msg
