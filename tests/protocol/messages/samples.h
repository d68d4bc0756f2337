/*
 * Gives tests ready-made messages through plain functions that return references typed by concrete
 * class. Every call builds its message again, so a test may alter what it gets without affecting
 * another test. The typed result also lets sent() cast the decoded message back to the same class.
 * Including this header brings in the message class headers as well.
 */
#pragma once

// One message of every class, with every body that it can carry, filled in another order than that of the wire.

#include "protocol/messages/file/data_chunk.h"
#include "protocol/messages/file/file_request.h"
#include "protocol/messages/file/file_response.h"
#include "protocol/messages/file/file_sync.h"
#include "protocol/messages/file/text_block.h"
#include "protocol/messages/session/envelope.h"
#include "protocol/messages/session/hello.h"
#include "protocol/messages/session/nop.h"
#include "protocol/messages/session/request.h"
#include "protocol/messages/session/response.h"
#include "protocol/messages/session/signal.h"
#include "protocol/messages/session/welcome.h"

namespace _kiv::proto::msg::sample {

MessageRef<KivpWelcomeMessage> welcome();
MessageRef<KivpHelloMessage> hello();
MessageRef<KivpRequestMessage> request();
MessageRef<KivpResponseMessage> response();
MessageRef<KivpSignalMessage> signal();
MessageRef<KivpNopMessage> nop();
MessageRef<KivpCompressedMessage> compressed();
MessageRef<KivpSecureMessage> secure();
// The file messages come in pairs: the single form describes one item directly, while the multiple
// form collects entries through append calls and so holds more than one.
MessageRef<KivpSingleFileRequestMessage> single_file_request();
MessageRef<KivpMultipleFileRequestMessage> multiple_file_request();
MessageRef<KivpSingleFileResponseMessage> single_file_response();
MessageRef<KivpMultipleFileResponseMessage> multiple_file_response();
MessageRef<KivpSingleFileSyncRequestMessage> single_sync_request();
MessageRef<KivpMultipleFileSyncRequestMessage> multiple_sync_request();
MessageRef<KivpSingleFileSyncResponseMessage> single_sync_response();
MessageRef<KivpMultipleFileSyncResponseMessage> multiple_sync_response();
MessageRef<KivpSingleDataChunkMessage> single_data_chunk();
MessageRef<KivpMultipleDataChunkMessage> multiple_data_chunk();
MessageRef<KivpSingleTextBlockMessage> single_text_block();
MessageRef<KivpMultipleTextBlockMessage> multiple_text_block();

}  // namespace _kiv::proto::msg::sample
