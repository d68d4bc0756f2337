#pragma once

#include <memory>

#include "protocol/base/message_io_filter.h"
#include "transport/socket/socket_wrapper.h"

namespace _kiv::transport {

/// The byte channel under an end point: it owns the connection's socket, and is the filter through which messages
/// write themselves to it and read themselves from it.
class KivtTxCtrlEndPointUtil final : public ipc::RefusesTransfer<"_kiv::transport::KivtEndPointUtil">,
                                     public proto::msg::filter::KivpMessageIOFilter {
public:
    explicit KivtTxCtrlEndPointUtil(std::unique_ptr<SocketWrapper> socket) : socket_(std::move(socket)) {}

    SocketWrapper& socket() const noexcept { return *socket_; }

    void write(zelt::ByteView bytes) override { socket_->send(bytes); }
    std::size_t read(zelt::MutableByteView buffer, proto::msg::filter::ReadPosition position) override {
        return socket_->receive(buffer, position == proto::msg::filter::ReadPosition::kMessageStart);
    }

    std::int64_t get_xarn_creation_value() const {
        if (const std::optional<std::int64_t> value = socket_->get_xarn_creation_value())
            return *value;
        throw zelt::_rt::ZeltIllegalStateException("_kiv::transport::KivtEndPointUtil");
    }

private:
    const std::unique_ptr<SocketWrapper> socket_;
};

}  // namespace _kiv::transport
