#pragma once

#include "protocol/messages/message.h"

namespace _kiv::proto::msg {

/// Ends a session or an operation with a reason. It is all header: it has neither a type code nor a body.
class KivpSignalMessage final : public KivpMessage {
public:
    static MessageRef<KivpSignalMessage> create(Reason reason, MessageLevel level);
    /// Throws `ZeltIllegalArgumentException` unless the header has the signal code.
    static MessageRef<KivpSignalMessage> create_from_header(const KivpMessageHeader& header);

    explicit KivpSignalMessage(const KivpMessageHeader& header);

    KIV_GET(is_valid_signal, header_, has_signal_code);
    KIV_DO(mark_signal, header_, mark_signal);
    KIV_SET(set_signal, header_, set_signal, Reason);
    KIV_GET(get_signal, header_, get_signal);
    KIV_DO(clear_signal, header_, clear_signal);

private:
    void lay_out(MessageLayout&) override {}
    std::string trace_fields() const override { return {}; }
};

}  // namespace _kiv::proto::msg
