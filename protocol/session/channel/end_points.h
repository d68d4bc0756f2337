#pragma once

// The end points whose making depends on a session's settings, on either side. Without properties the end point is
// made all the same, so that it has the connection when the session refuses to be made.

#include <memory>

#include "protocol/session/properties/session_properties.h"
#include "transport/tx_ctrl_end_point.h"

namespace _kiv::proto {

inline std::unique_ptr<transport::KivtTxCtrlEndPoint> make_xarn_end_point(int handle,
                                                                          const KivpSessionProperties* properties) {
    return transport::KivtTxCtrlEndPoint::create_xarn(
        handle, properties ? properties->get_connection_settings().xarn.creation_value() : 0);
}

inline std::unique_ptr<transport::KivtTxCtrlEndPoint> make_ws_end_point(int slot,
                                                                        const KivpSessionProperties* properties) {
    const bool secure = properties && !properties->get_connection_settings().ws.plain;
    return transport::KivtTxCtrlEndPoint::create_ws(slot, secure);
}

}  // namespace _kiv::proto
