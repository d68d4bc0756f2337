#include "operation/remove/session/session_initiator.h"

#include <gmock/gmock.h>

#include "protocol/base/exception.h"
#include "protocol/messages/file/file_response.h"

namespace _kiv::driver::remove::session {
namespace {

using proto::msg::KivpFileResponseMessage;
using proto::msg::KivpMultipleFileResponseMessage;
using testing::InSequence;

class Handler : public InitiatorHandler {
public:
    MOCK_METHOD(void, notify_req_module_finished, (std::uint8_t), (override));
    MOCK_METHOD(void, on_req_received, (bool), (override));
    MOCK_METHOD(void, on_req_sent, (bool), (override));
    MOCK_METHOD(void, on_signal_received, (Reason), (override));
    MOCK_METHOD(void, on_signal_sent, (Reason), (override));
    MOCK_METHOD(void, on_signal_failed, (Reason), (override));
    MOCK_METHOD(void, on_transport_lost, (), (override));
    MOCK_METHOD(void, notify_block_size, (std::uint32_t), (override));
    MOCK_METHOD(void, on_file_message_end, (), (override));
    MOCK_METHOD(void, add_target, (const std::string&), (override));
    MOCK_METHOD(void, close_targets, (), (override));
    MOCK_METHOD(void, on_file_response, (FileId, bool, bool, Reason), (override));
};

/// Answers with these flags for the files 1, 2 and so on, the refusals for reason 0x2001.
proto::msg::MessageRef<KivpMultipleFileResponseMessage> answers(std::initializer_list<std::uint8_t> flags) {
    auto message = KivpMultipleFileResponseMessage::create();
    FileId file_id = 0;
    for (const std::uint8_t flag : flags) {
        message->append_file_response([&](KivpMultipleFileResponseMessage::Entry& answer) {
            answer.set_file_indicator_file_index(++file_id);
            answer.add_file_response_flags(flag);
            if (flag & KivpFileResponseMessage::kFailed)
                answer.set_error_error_code(0x2001);
        });
    }
    return message;
}

// The driver works through a message's answers at its end, so none of them may count when one of them is malformed.
TEST(SessionInitiator, HandsOnAMessagesAnswersOnlyWhenEachSaysYesOrNo) {
    constexpr std::uint8_t kYes = KivpFileResponseMessage::kSucceeded;
    constexpr std::uint8_t kNo = KivpFileResponseMessage::kFailed;
    KivdrSessionInitiator adapter({});
    Handler handler;
    adapter.bind_driver(handler);
    {
        const InSequence in_order;
        EXPECT_CALL(handler, on_file_response(1, true, false, 0));
        EXPECT_CALL(handler, on_file_response(2, false, true, 0x2001));
        EXPECT_CALL(handler, on_file_response(3, false, true, 0x2001));
        EXPECT_CALL(handler, on_file_message_end());
    }
    adapter.message_received(*answers({kYes, kNo, kYes | kNo}));
    testing::Mock::VerifyAndClearExpectations(&handler);

    EXPECT_CALL(handler, on_file_response).Times(0);
    EXPECT_CALL(handler, on_file_message_end).Times(0);
    EXPECT_THROW(adapter.message_received(*answers({kYes, 0, kNo})), proto::KivpException);
}

}  // namespace
}  // namespace _kiv::driver::remove::session
