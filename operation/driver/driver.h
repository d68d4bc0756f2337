#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/session/paths/driver_exception.h"
#include "protocol/session/paths/string_converter.h"

namespace _kiv::driver {

class KivdEvent {
public:
    virtual ~KivdEvent() = default;
};

class KivdEventListener {
public:
    virtual ~KivdEventListener() = default;
};

/// How much time a driver has spent on converting paths.
class DriverStatistics {
public:
    struct Timing {
        std::uint64_t count = 0;
        std::chrono::nanoseconds time{};
    };

    virtual ~DriverStatistics() = default;
    /// One line on standard output.
    virtual void print() const = 0;

    Timing conversion;  ///< To the transfer encoding.
    Timing inversion;

protected:
    void print_as(const char* role) const;
};

class KivdInitiatorStatistics : public DriverStatistics {
public:
    void print() const override { print_as("Initiator"); }
};

class KivdResponderStatistics : public DriverStatistics {
public:
    void print() const override { print_as("Responder"); }
};

/// One side of an operation, as its end point drives it: started, asked whether it runs, perhaps aborted, then joined.
class Driver {
public:
    using Conversion = KivdStringConverter::Conversion;
    /// Whether an abort drops the messages that are still queued, so that the peer hears of it first.
    enum class Notify : bool { kNo, kYes };

    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;
    virtual ~Driver() = default;

    virtual void start() = 0;
    /// From any thread.
    virtual void abort(Reason reason, Notify notify) = 0;
    virtual void join() = 0;
    virtual bool is_running() = 0;
    /// Returns when `is_running` turns false, or the time is up.
    virtual void wait_while_running(std::chrono::nanoseconds timeout) = 0;
    virtual Reason get_result_reason() const = 0;

    // As the converter's `convert` and `invert`. Each direction is for one thread at a time.
    proto::KivpString to_transfer_string(std::string_view text, Conversion conversion = Conversion::kStrict);
    std::string from_transfer_string(zelt::ByteView bytes, Conversion conversion = Conversion::kStrict);
    /// Without a copy where none is needed: the result points into `text`, or into `buffer`.
    zelt::ByteView to_transfer_bytes(std::string_view text, Conversion conversion, proto::KivpString& buffer);
    /// The same the other way: the result points into `bytes`, or into `buffer`.
    std::string_view from_transfer_text(zelt::ByteView bytes, Conversion conversion, std::string& buffer);

    /// Whether the texts travel in UTF-16 or UTF-32, where a byte is no character.
    bool has_wide_transfer() const { return converter().is_wide_transfer(); }
    /// The bytes of a code unit of the transfer encoding.
    std::size_t transfer_unit_size() const { return converter().transfer_unit_size(); }

    /// Fills in the two timings, once the runners have been joined.
    void get_statistics(DriverStatistics& statistics) const noexcept;

protected:
    Driver(const char* source, const KivdStringConverter* converter) noexcept
        : source_(source), converter_(converter) {}

private:
    const KivdStringConverter& converter() const;

    const char* source_;
    const KivdStringConverter* converter_;
    DriverStatistics::Timing conversion_;
    DriverStatistics::Timing inversion_;
};

/// The side that walks the targets and acts on the files. The converter is borrowed.
class KivdInitiator : public Driver {
protected:
    explicit KivdInitiator(const KivdStringConverter* converter) noexcept
        : Driver("_kiv::driver::KivdInitiator", converter) {}
};

/// The side that supplies the targets and answers for each file. The converter is borrowed.
class KivdResponder : public Driver {
protected:
    explicit KivdResponder(const KivdStringConverter* converter) noexcept
        : Driver("_kiv::driver::KivdResponder", converter) {}
};

}  // namespace _kiv::driver
