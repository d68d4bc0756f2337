#pragma once

#include <memory>
#include <string>

#include "transport/statistics/default_listener.h"

namespace _kiv::transport {

/// Decides when a connection is sampled. One thread uses it, while others keep the counters running.
class TransportRecorder : public util::KivuStatisticsRecorder {
public:
    void start_recording(std::chrono::seconds interval, const util::KivuStatisticsRecorderParameters& parameters) final;
    std::chrono::seconds get_interval() const final { return interval_; }
    Result record(bool force) final;

    /// Where the listener puts the samples. Throws `ZeltIllegalStateException` before `start_recording`.
    virtual std::string get_path() const = 0;
    /// Stops recording and lets go of the listener.
    void reset() noexcept;

protected:
    explicit TransportRecorder(const char* source) noexcept : source_(source) {}

    /// True when the listener wants samples.
    virtual bool attach_listener(const util::KivuStatisticsRecorderParameters& parameters) = 0;
    virtual void detach_listener() noexcept = 0;
    virtual void take_sample(const SampleTime& time, bool force) = 0;

private:
    SampleTime time_of_sample(std::chrono::microseconds elapsed) const;

    const char* source_;
    Clock::time_point last_time_ = Clock::now();
    std::chrono::seconds interval_{1};
    bool enabled_ = false;
};

/// Hands copies of a connection's live statistics to the application's listener or, without one, to the statistics
/// file. `Traits` has what differs between the transports; `TcpStatisticsTraits` is the pattern.
template <class Traits>
class StatisticsRecorder final : public ipc::RefusesTransfer<Traits::kRecorderName>, public TransportRecorder {
public:
    using Statistics = typename Traits::Statistics;
    using Listener = StatisticsListener<Statistics>;

    explicit StatisticsRecorder(const Statistics& live) : TransportRecorder(Traits::kRecorderName.text), live_(live) {}

    std::string get_path() const override { return listener().get_path(); }

private:
    bool attach_listener(const util::KivuStatisticsRecorderParameters& parameters) override {
        listener_ = dynamic_cast<Listener*>(Traits::listener_of(parameters));
        if (!listener_) {
            owned_listener_ = std::make_unique<StatisticsDefaultListener<Traits>>();
            listener_ = owned_listener_.get();
        }
        return listener_->setup(parameters, live_.get_description());
    }

    void detach_listener() noexcept override {
        listener_ = nullptr;
        owned_listener_.reset();
    }

    void take_sample(const SampleTime& time, bool force) override {
        const Statistics sample = live_;
        listener().on_statistics(time, sample, previous_, force);
        previous_ = sample;
    }

    Listener& listener() const {
        if (!listener_)
            throw zelt::_rt::ZeltIllegalStateException(Traits::kRecorderName.text);
        return *listener_;
    }

    const Statistics& live_;
    Statistics previous_;
    std::unique_ptr<Listener> owned_listener_;
    Listener* listener_ = nullptr;
};

}  // namespace _kiv::transport
