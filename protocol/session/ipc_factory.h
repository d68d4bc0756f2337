#pragma once

#include <memory>

namespace _kiv::proto {

class KivpSessionChannelHandler;
class KivpSessionNegotiationIntercepter;
class KivpSessionOperationHandler;

/// Makes the three parts of a session whose classes only its application knows, empty, for a process that is to fill
/// them from the inter-process stream. An application that moves its sessions between processes implements it.
class KivpSessionIPCFactory {
public:
    virtual ~KivpSessionIPCFactory() = default;

    virtual std::unique_ptr<KivpSessionChannelHandler> create_channel_handler() = 0;
    virtual std::unique_ptr<KivpSessionNegotiationIntercepter> create_interceptor() = 0;
    virtual std::unique_ptr<KivpSessionOperationHandler> create_operation_handler() = 0;
};

}  // namespace _kiv::proto
