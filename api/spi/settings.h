#pragma once

// The settings that travel from the configuration through a command to its end point, each family written once: the
// configuration key that gives it, the unit of that key, and its accessors in the command and in the node. Each layer
// copies a family by a loop over its table; a setting that is in the table cannot be forgotten on the way.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>

#include "kiv/command/command_properties.h"
#include "operation/endpoints/initiator_properties.h"

namespace kiv::_spi {

using Command = command::KivCommandProperties;
using Node = _kiv::node::KivnInitiatorProperties;

/// A switch that means the same at every layer.
struct Switch {
    std::string_view key;
    bool (Command::*get)() const;
    void (Command::*set)(bool);
    const bool& (Node::*get_node)() const;
    void (Node::*set_node)(bool);

    void copy(const Command& from, Node& to) const { (to.*set_node)((from.*get)()); }
};

/// The checks of the server's certificate that a session may skip.
inline constexpr Switch kCertificateChecks[] = {
    {"IgnoreCertificateCNInvalid", &Command::is_ignore_certificate_cn_invalid,
     &Command::set_ignore_certificate_cn_invalid, &Node::get_ignore_certificate_cn_invalid,
     &Node::set_ignore_certificate_cn_invalid},
    {"IgnoreCertificateDateInvalid", &Command::is_ignore_certificate_date_invalid,
     &Command::set_ignore_certificate_date_invalid, &Node::get_ignore_certificate_date_invalid,
     &Node::set_ignore_certificate_date_invalid},
    {"IgnoreUnknownCA", &Command::is_ignore_unknown_ca, &Command::set_ignore_unknown_ca, &Node::get_ignore_unknown_ca,
     &Node::set_ignore_unknown_ca},
    {"IgnoreRevocation", &Command::is_ignore_revocation, &Command::set_ignore_revocation, &Node::get_ignore_revocation,
     &Node::set_ignore_revocation},
};

/// The same checks of the certificate of a secure WebSocket's server, all of which one command-line option skips.
inline constexpr Switch kWebSocketCertificateChecks[] = {
    {"WSSIgnoreCertificateCNInvalid", &Command::is_wss_ignore_certificate_cn_invalid,
     &Command::set_wss_ignore_certificate_cn_invalid, &Node::get_wss_ignore_certificate_cn_invalid,
     &Node::set_wss_ignore_certificate_cn_invalid},
    {"WSSIgnoreCertificateDateInvalid", &Command::is_wss_ignore_certificate_date_invalid,
     &Command::set_wss_ignore_certificate_date_invalid, &Node::get_wss_ignore_certificate_date_invalid,
     &Node::set_wss_ignore_certificate_date_invalid},
    {"WSSIgnoreUnknownCA", &Command::is_wss_ignore_unknown_ca, &Command::set_wss_ignore_unknown_ca,
     &Node::get_wss_ignore_unknown_ca, &Node::set_wss_ignore_unknown_ca},
    {"WSSIgnoreRevocation", &Command::is_wss_ignore_revocation, &Command::set_wss_ignore_revocation,
     &Node::get_wss_ignore_revocation, &Node::set_wss_ignore_revocation},
};

}  // namespace kiv::_spi
