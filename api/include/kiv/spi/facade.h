#pragma once

// The forwarding that commands and terminal operations share. An operation that finds no provider throws
// `ZeltIllegalStateException` in the name of the class that it belongs to.

#include <cstdint>
#include <memory>
#include <utility>

#include "kiv/exception.h"
#include "kiv/spi/operation_spi.h"

namespace kiv::_spi {

/// Owns a provider and runs its one operation: by `execute`, or by `prepare`, any number of `poll`s and
/// `execute_prepared`, on one thread. `abort` and `stop` may come from any thread at any time, but nothing may overlap
/// `release` or the destruction.
template <zelt::_rt::TypeText Name>
class OperationFacade {
public:
    OperationFacade() = default;
    explicit OperationFacade(std::unique_ptr<KivOperationSpi> provider) noexcept : provider_(std::move(provider)) {}
    OperationFacade(const OperationFacade&) = delete;
    OperationFacade& operator=(const OperationFacade&) = delete;
    /// Waits for the operation's threads.
    virtual ~OperationFacade() = default;

    /// Connects and runs the operation to its end. A failure is not thrown: it is in the reason and the exit status.
    void execute() { provider().execute(); }
    /// Connects and starts the operation. A failure finishes it, and is thrown as well.
    void prepare() { provider().prepare(); }
    /// True while the prepared operation runs.
    bool poll() { return provider().poll(); }
    void execute_prepared() { provider().execute_prepared(); }

    bool is_finished() const { return provider().is_finished(); }
    /// 0 for success; 71 no connection, 72 no login, 73 transport failure, 79 negotiation failed, 91 set-up failed,
    /// 99 aborted, 189 not begun because the record could not be written, 90 anything else.
    std::uint8_t get_exit_status() const { return provider().get_exit_status(); }
    Reason get_reason() const { return provider().get_reason(); }

    /// Returns at once. An operation that has not started yet never will.
    void abort(Reason reason) { provider().abort(reason, {}); }
    /// As `abort`, but waits for a running operation to end and closes its session.
    void stop(Reason reason) { provider().stop(reason, {}); }

    void ensure_provider() const { provider(); }
    /// Destroys the provider.
    void release() noexcept { provider_.reset(); }

protected:
    KivOperationSpi& provider(zelt::_rt::Origin origin = Name.text) const {
        if (!provider_)
            throw zelt::_rt::ZeltIllegalStateException(origin);
        return *provider_;
    }

private:
    std::unique_ptr<KivOperationSpi> provider_;
};

/// The facade of one kind of operation. It sees the base's provider as a `Spi`, and keeps no pointer of its own.
template <zelt::_rt::TypeText Name, class Base, class Spi>
class TypedFacade : public Base {
public:
    TypedFacade() = default;
    explicit TypedFacade(std::unique_ptr<Spi> provider) noexcept : Base(std::move(provider)) {}

    void ensure_provider() const { typed_provider(); }

protected:
    Spi& typed_provider() const { return static_cast<Spi&>(this->provider(Name.text)); }
};

/// Adds the operation's own listeners. Set them before it runs; they are borrowed.
template <zelt::_rt::TypeText Name, class Base, class Spi>
class ReportingFacade : public TypedFacade<Name, Base, Spi> {
public:
    using TypedFacade<Name, Base, Spi>::TypedFacade;

    void set_event_listener(typename Spi::EventListener* listener) {
        this->typed_provider().set_event_listener(listener);
    }
    /// Null drops the output, where no call at all leaves it to the result file.
    void set_output_listener(typename Spi::OutputListener* listener) {
        this->typed_provider().set_output_listener(listener);
    }
};

template <zelt::_rt::TypeText Name, class Base, class Spi>
class InteractiveFacade : public ReportingFacade<Name, Base, Spi> {
public:
    using ReportingFacade<Name, Base, Spi>::ReportingFacade;

    /// Null declines every question, where no call at all leaves them to the terminal.
    void set_interaction_handler(typename Spi::InteractionHandler* handler) {
        this->typed_provider().set_interaction_handler(handler);
    }
};

}  // namespace kiv::_spi
