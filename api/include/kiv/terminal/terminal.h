#pragma once

#include <cstdint>

#include "kiv/terminal/exception.h"
#include "kiv/terminal/operations.h"
#include "kiv/terminal/terminal_spi.h"

namespace kiv::terminal {

/// A connection to a server, on which operations run. Every call goes to a provider, which only a derived class can
/// bring and which outlives the terminal.
class KivTerminal {
public:
    KivTerminal() = default;
    virtual ~KivTerminal() = default;

    // Without a provider these do nothing, and give 0.
    virtual std::int32_t connect(const KivTerminalConnectProperties& properties) {
        return provider_ ? provider_->connect(properties) : 0;
    }
    virtual std::int32_t wait(std::int64_t microseconds) { return provider_ ? provider_->wait(microseconds) : 0; }
    virtual std::int32_t disconnect() { return provider_ ? provider_->disconnect() : 0; }
    bool is_connected() const { return provider_ && provider_->is_connected(); }

    // Without one these throw `ZeltIllegalStateException`.
    virtual bool poll() { return provider().poll(); }
    Reason get_reason() const { return provider().get_reason(); }
    std::int32_t abort(Reason reason) { return provider().abort(reason); }
    std::int32_t stop(Reason reason) { return provider().stop(reason); }
    void ensure_provider() const { provider(); }

    // No provider has these: they log an internal error and throw `ZeltRuntimeException`.
    virtual void reconnect() { zelt::_rt::throw_internal_error<zelt::_rt::ZeltRuntimeException>(kSource); }
    [[noreturn]] void reset() { zelt::_rt::throw_internal_error<zelt::_rt::ZeltRuntimeException>(kSource); }

protected:
    explicit KivTerminal(_spi::KivTerminalSpi& provider) noexcept : provider_(&provider) {}

private:
    static constexpr char kSource[] = "kiv::terminal::KivTerminal";

    _spi::KivTerminalSpi& provider() const {
        if (!provider_)
            throw zelt::_rt::ZeltIllegalStateException(kSource);
        return *provider_;
    }

    _spi::KivTerminalSpi* provider_ = nullptr;
};

}  // namespace kiv::terminal
