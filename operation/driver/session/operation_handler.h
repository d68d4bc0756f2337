#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "operation/driver/node_sets.h"
#include "operation/driver/settings.h"
#include "protocol/session/operation/operation_handler.h"

namespace _kiv::driver::_session {

using proto::Reason;

/// What every operation adds to the session's handler: its option bits, the reason for refusing it, and the node's
/// listeners and handlers. A numbered operation has option bits of its own; one without a number uses the session's.
///
/// The latter's constructor clears the session's word, so it throws `ZeltIllegalStateException` once the peer's HELLO
/// has filled that: wiping "no disk I/O" there would turn a benchmark into the real thing.
class KivdSessionOperationHandler : public proto::KivpSessionOperationHandler {
public:
    /// Whether this side runs the initiator driver.
    virtual bool is_initiator() const noexcept = 0;

    void set_option(std::uint32_t bits, bool on);
    /// Whether all the bits are.
    bool is_option_set(std::uint32_t bits) const;
    bool is_resolve_enabled() const { return is_option_set(proto::session_option::kResolvePaths); }
    void set_session_option(std::uint32_t bits, bool on);

    // These two throw `ZeltIllegalStateException` for an operation without a number.
    std::uint32_t get_own_options() const;
    void set_own_options(std::uint32_t options);
    bool has_own_options(std::uint32_t bits) const noexcept { return (own_options_ & bits) == bits; }
    void add_own_options(std::uint32_t bits) noexcept { own_options_ |= bits; }
    void remove_own_options(std::uint32_t bits) noexcept { own_options_ &= ~bits; }

    Reason get_reason() const noexcept { return reason_; }
    void set_reason(Reason reason) noexcept { reason_ = reason; }
    /// Keeps the reason, unless a failed login is about to give the negotiation its own. True when the negotiation
    /// has failed, or is about to.
    bool set_reason_on_nego(Reason reason);
    /// Puts the kept reason, if any, into a negotiation message that carries none.
    void put_reason(proto::msg::KivpMessage& message) const;

    /// Sets of null members where none were given.
    node::KivnListeners& get_listeners() const noexcept { return *listeners_; }
    const node::KivnHandlers& get_handlers() const noexcept { return *handlers_; }

protected:
    /// The links must hold the properties.
    KivdSessionOperationHandler(Identity identity, Links links);
    /// For the side that asks for the operation. Either set may be null. Only a whole session goes without disk I/O:
    /// a numbered operation that asks for that on any other would be real, and is a `ZeltIllegalArgumentException`.
    KivdSessionOperationHandler(Identity identity, Links links, const RequestSettings& settings,
                                std::unique_ptr<node::KivnListeners> listeners,
                                std::unique_ptr<node::KivnHandlers> handlers);

private:
    std::atomic<Reason> reason_ = reason::kNone;
    std::uint32_t own_options_ = 0;
    std::unique_ptr<node::KivnListeners> listeners_ = std::make_unique<node::KivnListeners>();
    std::unique_ptr<node::KivnHandlers> handlers_ = std::make_unique<node::KivnHandlers>();
};

}  // namespace _kiv::driver::_session
