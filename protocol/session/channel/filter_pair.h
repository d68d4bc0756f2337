#pragma once

#include <memory>

#include "protocol/session/hosts.h"

namespace _kiv::proto {

/// The two security filters of one channel: both, or neither while its messages travel in the clear.
struct SecurityFilterPair {
    /// For the session's decided cipher and its key, which it must have. `source` names the caller in exceptions.
    static SecurityFilterPair create(const char* source, const ChannelHost& host);

    std::unique_ptr<msg::filter::KivpMessageEncryptionFilter> encryption;
    std::unique_ptr<msg::filter::KivpMessageDecryptionFilter> decryption;
};

}  // namespace _kiv::proto
