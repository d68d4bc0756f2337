#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "operation/driver/session/session_adapter.h"

namespace test {

/// An adapter with two queues of answers, as an initiator has two of requests.
class Adapter final : public _kiv::driver::_session::KivdSessionAdapter {
public:
    using Message = _kiv::proto::msg::KivpMessage;
    using Result = _kiv::proto::DriverResult;

    explicit Adapter(Options options = {}) : KivdSessionAdapter("test::Adapter", options) {
        set_queues(requests_, _kiv::proto::msg::MessageKind::kFileResponse, {&answers_[0], &answers_[1]});
    }

    using KivdSessionAdapter::set_max_messages_once;
    using KivdSessionAdapter::set_max_size_once;

    bool answer(std::uint32_t file_id, int queue = 0) {
        return offer([&] { return answers_[queue].create_resp_msg(file_id, 0); });
    }

    /// Answers the ids in turn until the queue refuses one, and tells how many went. `kUnanswerable` throws.
    std::size_t answer_each(std::span<const std::uint32_t> file_ids) {
        return offer_each(file_ids, [&](std::uint32_t file_id) {
            if (file_id == kUnanswerable)
                throw zelt::_rt::ZeltIllegalStateException("test::Adapter");
            return answers_[0].create_resp_msg(file_id, 0);
        });
    }
    static constexpr std::uint32_t kUnanswerable = 0xFFFF'FFFF;

    Result message_sent(Message&) override { return Result::kDone; }
    Result message_send_failed(Message&) override { return Result::kDone; }
    Result message_received(Message&) override { return Result::kDone; }
    void event_received(const _kiv::proto::evt::KivpEvent&) override {}

private:
    void on_transport_lost() override { throw zelt::_rt::ZeltIllegalStateException("test::Adapter"); }

    _kiv::driver::_session::q::KivdRequestMessageQueue requests_;
    _kiv::driver::_session::q::KivdSimpleFileResponseMessageQueue answers_[2];
};

}  // namespace test
