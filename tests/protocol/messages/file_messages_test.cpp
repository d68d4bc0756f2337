#include "product/services/system.h"
#include "tests/protocol/messages/samples.h"
#include "tests/protocol/messages/wire.h"
#include "tests/support/started_system.h"

namespace _kiv::proto::msg {
namespace {

TEST(MultipleMessage, IsWalkedFromItsFirstEntryToItsEnd) {
    const auto responses = sent(sample::multiple_file_response());
    EXPECT_EQ(responses->get_file_index(), 0U);
    ASSERT_TRUE(responses->has_next());
    responses->next();
    EXPECT_TRUE(responses->has_file_response_flags(KivpFileResponseMessage::kSucceeded));
    EXPECT_FALSE(responses->has_error());
    responses->next();
    EXPECT_EQ(thrown_by<KivpMessageException>([&] { responses->next(); }).get_message(),
              "Already reached to the end of the iterator.");
    EXPECT_EQ(responses->get_file_index(), 42U);
    EXPECT_EQ(responses->get_error_code(), 0xA001);

    responses->append_file_response();
    EXPECT_EQ(responses->get_count(), 2U);
    responses->rewind();
    EXPECT_EQ(responses->next().get_file_indicator_file_index(), 41U);
}

TEST(MultipleMessage, KnowsItsLengthAfterEveryAppend) {
    const auto requests = KivpMultipleFileRequestMessage::create();
    for (std::uint32_t index = 0; index < 3000; ++index) {
        KivpMultipleFileRequestMessage::Entry request;
        request.set_file_indicator_file_index(index);
        request.set_remove_file_request_path('/', bytes_of("/tmp/a"));
        requests->append_file_request(std::move(request));
        ASSERT_EQ(requests->get_encoded_length(), 20 + 32 * (index + 1));
    }

    requests->next();
    requests->set_abort_reason(0xA001);
    requests->append_file_request();
    requests->set_remove_file_request_kind(2);
    requests->append_file_request();
    constexpr std::uint32_t kLength = 20 + 32 * 3000 + 8 + 24;
    EXPECT_EQ(requests->get_encoded_length(), kLength);
    EXPECT_EQ(encode(*requests).size(), kLength + 4);
    EXPECT_EQ(sent(requests)->get_count(), 3001U);
}

// The stated length is the peer's word: it sizes nothing, and one that says too little is borne as it always was.
TEST(MultipleMessage, IsReadWholeWhateverItsLengthSays) {
    const auto requests = KivpMultipleFileRequestMessage::create();
    for (std::uint32_t index = 1; index <= 3; ++index) {
        requests->set_file_indicator_file_index(index);
        requests->set_remove_file_request_kind(2);
        requests->append_file_request();
    }
    const Bytes bytes = encode(*requests);
    for (const std::uint32_t length : {0U, 8U, static_cast<std::uint32_t>(bytes.size() - 4), 0xFFFFFFU}) {
        SCOPED_TRACE(length);
        Bytes stated = bytes;
        zelt::store_big_endian(&stated[4], (std::uint32_t{stated[4]} << 24) | length);
        const auto received = message_cast<KivpMultipleFileRequestMessage>(receive(stated));
        ASSERT_EQ(received->get_count(), 3U);
        EXPECT_EQ(received->next().get_file_indicator_file_index(), 1U);
    }
}

TEST(MultipleMessage, KeepsNothingOfAnEntryThatItsFillRefuses) {
    const auto fill_path = [](std::uint32_t index, std::string path) {
        return [index, path](KivpMultipleFileRequestMessage::Entry& request) {
            request.set_file_indicator_file_index(index);
            request.set_remove_file_request_path('/', bytes_of(path));
        };
    };
    const auto requests = KivpMultipleFileRequestMessage::create();
    requests->append_file_request(fill_path(1, "/tmp/a"));
    const std::uint32_t length = requests->get_encoded_length();
    EXPECT_THROW(requests->append_file_request(fill_path(2, std::string(0x10000, 'a'))), _struct::KivpStructException);
    EXPECT_EQ(requests->get_count(), 1U);
    EXPECT_EQ(requests->get_encoded_length(), length);
    requests->append_file_request(fill_path(3, "/tmp/b"));

    const auto expected = KivpMultipleFileRequestMessage::create();
    for (const auto& [index, path] : {std::pair{1U, "/tmp/a"}, std::pair{3U, "/tmp/b"}}) {
        KivpMultipleFileRequestMessage::Entry request;
        request.set_file_indicator_file_index(index);
        request.set_remove_file_request_path('/', bytes_of(path));
        expected->append_file_request(std::move(request));
    }
    EXPECT_EQ(to_hex(encode(*requests)), to_hex(encode(*expected)));
    EXPECT_EQ(sent(requests)->get_count(), 2U);
}

TEST(MultipleMessage, IsAsGoodAsNewOnceCleared) {
    const auto blocks = sent(sample::multiple_text_block());
    blocks->next();
    blocks->clear_text_blocks();
    EXPECT_EQ(blocks->get_encoded_length(), 20U);
    blocks->set_text_block_text(bytes_of("new"));
    blocks->append_text_block();
    EXPECT_EQ(blocks->get_encoded_length(), encode(*blocks).size());
    EXPECT_EQ(text_of(blocks->next().get_text_block_text()), "new");
}

// A remove's messages as they go out: the entries follow each other through one writer, whatever room the filter
// leaves for them, and each member of an entry announces the next.
TEST(MultipleMessage, WritesTheEntriesOfARemoveWhateverRoomTheFilterHas) {
    using Request = _struct::body::KivpStructRemoveFileRequestExtensionBody;
    const auto requests = KivpMultipleFileRequestMessage::create();
    requests->append_file_request([](KivpMultipleFileRequestMessage::Entry& request) {
        request.set_file_indicator_file_index(7);
        request.set_remove_file_request_kind(Request::kConfirmation);
        request.set_remove_file_request_path('/', bytes_of("d/f"), Request::kNonDirectory);
    });
    requests->append_file_request([](KivpMultipleFileRequestMessage::Entry& request) {
        request.set_file_indicator_file_index(8);
        request.set_remove_file_request_kind(Request::kNotification);
        request.add_remove_file_request_flags(Request::kRemoved);
        request.set_abort_reason(0xA001);
    });
    const auto responses = KivpMultipleFileResponseMessage::create();
    responses->set_file_index(7);
    responses->add_file_response_flags(KivpFileResponseMessage::kSucceeded);
    responses->append_file_response();
    responses->set_file_index(8);
    responses->add_file_response_flags(KivpFileResponseMessage::kFailed);
    responses->set_error_code(0xA002);
    responses->append_file_response();

    const struct {
        KivpMessage& message;
        const char* body;
    } cases[] = {
        {*requests,
         "44 00000000000000 | 4D 00 00 01 00000007 | 44 01 00 02 01 80 00 00 2F 00 00 03 64 2F 66 00 "
         "| 4D 00 00 01 00000008 | 7E 04 00 02 02 02 00 00 00 00 00 00 00 00 00 00 | 00 00 00 01 A0 01 00 00"},
        {*responses,
         "44 00000000000000 | 45 00 00 01 00000007 | 44 04 00 03 00 01 000000000000 0000000000000000 00000000 "
         "| 45 00 00 01 00000008 | 7F 04 00 03 00 02 000000000000 0000000000000000 00000000 | 00 00 00 01 A0 02 00 00"},
    };
    for (const auto& [message, body] : cases) {
        SCOPED_TRACE(body);
        message.prepare();
        const auto written = [&](auto&& filter) {
            message.write(filter);
            return to_hex(ByteView(filter.bytes).subspan(message.get_header().get_header_length()));
        };
        EXPECT_EQ(written(MemoryFilter()), to_hex(from_hex(body)));
        EXPECT_EQ(written(test::InPlaceFilter()), to_hex(from_hex(body)));
        EXPECT_EQ(written(test::NarrowRoomFilter()), to_hex(from_hex(body)));
    }
}

TEST(MultipleFileRequest, KeepsAbortsAndSizesWithTheirFiles) {
    const auto requests = sent(sample::multiple_file_request());
    requests->next();
    EXPECT_EQ(text_of(requests->get_remove_file_request_path()), "gone");
    EXPECT_EQ(requests->get_abort_reason(), 0xA001);
    EXPECT_FALSE(requests->KivpMessage::has_abort());
    requests->next();
    EXPECT_FALSE(requests->has_abort() || requests->has_remove_file_request());

    EXPECT_EQ(requests->get_total_file_size(), 100U);
    requests->append_file_request();
    requests->set_file_request_file_size(5'000'000'000);
    requests->append_file_request();
    EXPECT_EQ(requests->get_total_file_size(), 5'000'000'100U);
}

TEST(MultipleFileRequest, IsNotSentWithAnEntryThatAsksNothing) {
    const auto requests = KivpMultipleFileRequestMessage::create();
    requests->set_file_indicator_file_index(1);
    EXPECT_THROW(requests->set_remove_file_request_path('/', Bytes(0x10001, 'a')), KivpMessageException);
    requests->remove_remove_file_request();
    requests->append_file_request();
    EXPECT_TRUE(thrown_by<KivpMessageException>([&] { requests->prepare(); }).has_cause());
}

TEST(FileRequest, PutsTheFieldsOfATransferWhereTheBodyHasThem) {
    const auto request = KivpSingleFileRequestMessage::create(1);
    request->set_file_request_attribute(4, bytes_of("DD"));
    request->set_file_request_path(0x11, bytes_of("A"));
    request->set_file_request_path2(0x22, bytes_of("PPP"), 0x40);
    request->set_file_request_extra(bytes_of("SS"));
    request->set_file_request_file_time(9);
    EXPECT_EQ(
        to_hex(encode(*request)),
        to_hex(from_hex("13120000 C1000034 00000000 | 42000000 00000001 | 00000004 00 66 04 01 22 11 0001 0003 0002"
                        "0000000000000009 41 505050 5353 4444")));

    const auto received = sent(request);
    EXPECT_EQ(text_of(received->get_file_request_attribute()), "DD");
    EXPECT_EQ(text_of(received->get_file_request_path()), "A");
    EXPECT_EQ(text_of(received->get_file_request_path2()), "PPP");
    EXPECT_EQ(text_of(received->get_file_request_extra()), "SS");
    EXPECT_TRUE(received->has_file_request_path2_option2() && !received->has_file_request_path2_option1());
}

TEST(SingleFileRequest, ReadsAModeAndDirectoriesAndSendsThemOn) {
    const std::string hex =
        "13120000 C100003C 00000000 | 41000000 00000001 | 46000001 12340000 |"
        "46030002 00000001 00000000 61000000 | 00030002 00000001 00000000 62000000";
    const auto request = message_cast<KivpSingleFileRequestMessage>(receive(from_hex(hex)));
    request->clear_file_request_file_size();
    request->remove_file_resume_request_flags(1);
    request->next_directory_request();
    request->next_directory_request();
    EXPECT_THROW(request->next_directory_request(), KivpMessageException);
    EXPECT_EQ(text_of(request->get_current_directory_request_path()), "b");
    EXPECT_EQ(to_hex(encode(*request)), to_hex(from_hex(hex)));
}

TEST(SingleDataChunk, SendsItsDataBehindTheBodiesWithoutCopyingIt) {
    const test::StartedSystem system;
    body::DataBuffer data(static_cast<std::uint8_t*>(_kiv::_rt::KivSystem::allocate(4)));
    const std::uint8_t* const block = data.get();
    std::ranges::copy(bytes_of("data"), data.get());

    const auto chunk = KivpSingleDataChunkMessage::create(7);
    chunk->assign_data_chunk_info(0x40, {'i'});
    chunk->set_data_chunk_data(8, 4, std::move(data));
    chunk->set_source_info_source_id(6);
    EXPECT_EQ(
        to_hex(encode(*chunk)),
        to_hex(from_hex(
            "13120000 D1000029 00000000 | 48 40 0001 00000007 0000000000000008 | 00000001 00000006 | 69 64617461")));

    const auto received = sent(chunk);
    EXPECT_EQ(text_of(received->get_data_chunk_info()), "i");
    EXPECT_EQ(text_of(received->get_data_chunk_data()), "data");
    EXPECT_EQ(chunk->release_data_chunk_data().get(), block);
}

}  // namespace
}  // namespace _kiv::proto::msg
