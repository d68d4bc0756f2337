#include <functional>
#include <vector>

#include "tests/protocol/messages/samples.h"
#include "tests/protocol/messages/wire.h"
#include "tests/support/captured_log.h"

namespace _kiv::proto::msg {
namespace {

struct Case {
    const char* name;
    std::function<MessageRef<>()> make;
    std::uint8_t type;
    MessageKind kind;
    /// The bytes between the header and the first body.
    std::size_t lead;
    std::vector<int> chain;
};

void PrintTo(const Case& tested, std::ostream* out) {
    *out << tested.name;
}

using enum MessageKind;

const Case kCases[] = {
    {"Welcome", sample::welcome, 0x01, kWelcome, 22, {8, 18, 18, 16}},
    {"Hello", sample::hello, 0x02, kHello, 28, {6, 7, 9, 10, 12, 14, 17, 17, 126, 19, 25, 25, 29}},
    {"Request", sample::request, 0x03, kRequest, 4, {5,  81, 6,  9,  18, 16, 126, 19, 80, 20,
                                                     65, 83, 21, 22, 25, 25, 23,  23, 23, 27}},
    {"Response",
     sample::response,
     0x21,
     kResponse,
     4,
     {2, 8, 11, 13, 15, 17, 17, 127, 126, 19, 25, 25, 26, 23, 23, 27, 6, 28}},
    {"Signal", sample::signal, 0, kSignal, 0, {}},
    {"Nop", sample::nop, 0x71, kNop, 4, {126}},
    {"Compressed", sample::compressed, 0x7E, kCompressed, 8, {}},
    {"Secure", sample::secure, 0x7F, kSecure, 8, {}},
    {"SingleFileRequest",
     sample::single_file_request,
     0x41,
     kFileRequest,
     8,
     {78, 66, 77, 82, 84, 85, 86, 126, 75, 87, 88}},
    {"MultipleFileRequest",
     sample::multiple_file_request,
     0x42,
     kFileRequest,
     8,
     {68, 78, 77, 126, 68, 66, 75, 87, 70, 88}},
    {"SingleFileResponse", sample::single_file_response, 0x61, kFileResponse, 24, {127, 76, 87}},
    {"MultipleFileResponse", sample::multiple_file_response, 0x62, kFileResponse, 8, {68, 69, 68, 69, 127}},
    {"SingleSyncRequest", sample::single_sync_request, 0x43, kFileSyncRequest, 8, {73}},
    {"MultipleSyncRequest", sample::multiple_sync_request, 0x44, kFileSyncRequest, 8, {68, 73, 68, 73, 126}},
    {"SingleSyncResponse", sample::single_sync_response, 0x63, kFileSyncResponse, 8, {127}},
    {"MultipleSyncResponse", sample::multiple_sync_response, 0x64, kFileSyncResponse, 8, {68, 74, 127, 68, 74}},
    {"SingleDataChunk", sample::single_data_chunk, 0x51, kDataChunk, 16, {72, 67, 79}},
    {"MultipleDataChunk", sample::multiple_data_chunk, 0x52, kDataChunk, 8, {71, 72, 67, 79, 71}},
    {"SingleTextBlock", sample::single_text_block, 0x53, kTextBlock, 11, {}},
    {"MultipleTextBlock", sample::multiple_text_block, 0x54, kTextBlock, 8, {80, 80}},
};

/// Follows the chain by the bodies' own headers alone.
std::vector<int> chain_in(ByteView body, std::size_t lead) {
    std::vector<int> types;
    std::size_t at = lead;
    for (int type = body.empty() ? 0 : body[0]; type != 0;) {
        types.push_back(type);
        type = body[at];
        at += 8 * (body[at + 2] * 256U + body[at + 3]);
    }
    return types;
}

class EveryMessage : public testing::TestWithParam<Case> {
protected:
    /// Keeps a line for every cut out of the test's output.
    const test::CapturedLog log_;
    const MessageRef<> message_ = GetParam().make();
    const Bytes bytes_ = encode(*message_);
};

TEST_P(EveryMessage, StatesItsLengthAndChainsItsBodiesInOrder) {
    const KivpMessageHeader& header = message_->get_header();
    EXPECT_EQ(header.get_message_length(), bytes_.size());
    EXPECT_EQ(message_->get_encoded_length(), header.get_message_length());
    EXPECT_EQ(chain_in(ByteView(bytes_).subspan(header.get_header_length()), GetParam().lead), GetParam().chain);
}

/// Each test reads from a stream, and from a filter that holds the message in memory as an opened envelope does.
template <class Test>
void from_either_filter(Test test) {
    test(static_cast<MemoryFilter*>(nullptr));
    test(static_cast<test::InPlaceFilter*>(nullptr));
}

TEST_P(EveryMessage, ComesBackAsItWasSentAndLeavesTheNextOneAlone) {
    from_either_filter([&]<class Filter>(Filter*) {
        Filter filter(bytes_);
        filter.write(bytes_);
        const MessageRef<> received = receive(filter);
        received->read(filter);
        EXPECT_EQ(filter.position, bytes_.size());

        EXPECT_EQ(static_cast<int>(received->get_message_type()), GetParam().type);
        EXPECT_EQ(received->get_kind(), GetParam().kind);
        EXPECT_EQ(received->get_count(), message_->get_count());
        EXPECT_EQ(received->get_encoded_length(), message_->get_encoded_length());
        EXPECT_EQ(to_hex(encode(*received)), to_hex(bytes_));

        EXPECT_TRUE(receive(filter));
        EXPECT_FALSE(receive(filter));
    });
}

TEST_P(EveryMessage, IsAnIOErrorWhereverItIsCut) {
    from_either_filter([&]<class Filter>(Filter*) {
        for (std::size_t length = 1; length < bytes_.size(); ++length)
            EXPECT_THROW(receive<Filter>(zelt::copy_of(ByteView(bytes_).first(length))), KivtIOException) << length;
    });
}

TEST_P(EveryMessage, SurvivesDamageToAnyByte) {
    from_either_filter([&]<class Filter>(Filter*) {
        for (std::size_t at = 0; at < bytes_.size(); ++at) {
            for (const int value : {0x00, 0x11, 0x7F, 0xFF}) {
                Bytes damaged = bytes_;
                damaged[at] = static_cast<std::uint8_t>(value);
                try {
                    receive<Filter>(damaged)->get_encoded_length();
                } catch (const KivpMessageException&) {
                } catch (const KivtIOException&) {
                } catch (const zelt::_rt::ZeltIllegalArgumentException&) {
                    // The codec's word for an impossible identifier size or option type.
                }
            }
        }
    });
}

INSTANTIATE_TEST_SUITE_P(, EveryMessage, testing::ValuesIn(kCases), testing::PrintToStringParamName());

}  // namespace
}  // namespace _kiv::proto::msg
