#pragma once

// An entry as a file request message carries it, both ways.

#include "operation/driver/driver.h"
#include "operation/remove/driver/file.h"
#include "protocol/messages/file/file_request.h"

namespace _kiv::driver::remove::session {

using FileRequestEntry = proto::msg::KivpMultipleFileRequestMessage::Entry;

// The path is only shown, since entries are removed by their id; it still reads back to the entry's own name, so that
// an answer is given to the entry that the question showed.

/// Each fills a new entry where the message keeps it. A path that does not fit throws `KivpStructException`, one that
/// the transfer encoding cannot carry `KivdException`.
void fill_confirmation(FileRequestEntry& entry, const KivdrFile& file, Reason reason, Driver& converter);
void fill_notification(FileRequestEntry& entry, const KivdrFile& file, Reason reason);

/// The request's path points into the entry or, where it had to be converted, into `buffer`.
FileRequest read_file_request(const FileRequestEntry& entry, Driver& converter, std::string& buffer);
FileRequest read_file_request(const proto::msg::KivpSingleFileRequestMessage& message, Driver& converter,
                              std::string& buffer);

}  // namespace _kiv::driver::remove::session
