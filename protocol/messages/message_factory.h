#pragma once

// The one place that turns a received header into a message of its class:
//
//     KivpMessageHeader header;
//     if (!header.read(filter))
//         return end_of_stream;
//     if (!is_expected(header.get_kind()))
//         throw ...;
//     MessageRef<> message = read_message(header, filter);

#include "protocol/messages/message.h"

namespace _kiv::proto::msg {

/// An empty message of the class that the header announces. Throws `KivpMessageException` ("Unknown message.") for
/// `MessageKind::kUnknown`.
MessageRef<> create_message(const KivpMessageHeader& header);

/// The same, with its body read.
MessageRef<> read_message(const KivpMessageHeader& header, filter::KivpMessageIOFilter& filter);

}  // namespace _kiv::proto::msg
