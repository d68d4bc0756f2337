#include "protocol/session/evt/event_handler.h"

#include "protocol/session/channel/pause_handler.h"
#include "protocol/session/channel/primary_channel.h"
#include "runtime/core/std/log.h"

namespace _kiv::proto {
namespace {

using transport::KivtThroughputBasedOptimizer;
using zelt::_rt::report_current_exception;
using zelt::_rt::ZeltException;

constexpr char kSource[] = "_kiv::proto::KivpSessionEventHandler";

}  // namespace

KivpSessionEventHandler::KivpSessionEventHandler(ChannelHost& host)
    : SessionThread({kSource, "Starting a thread for handling events in a session was failed. "}), host_(host) {}

void KivpSessionEventHandler::run() {
    zelt_log_debug(kSource, "run...");
    try {
        while (!is_stop_requested() && !host_.can_close_transport()) {
            const bool performed = perform_next_evt();
            measure_performance();
            if (optimizer_.perform_usize_evt()) {
                notify_usize_evt(header_size_, "notify_usize_header_evt");
                notify_usize_evt(content_size_, "notify_usize_content_evt");
            }
            if (!performed)
                wakeup_.wait_for(filter::kLongestWait);
        }
    } catch (const ZeltException& failure) {
        report_exception(kSource, "An exception occurred in performing an event. ", failure);
    } catch (...) {
        report_current_exception(kSource);
    }
    set_run_done();
    zelt_log_debug(kSource, "run done.");
}

void KivpSessionEventHandler::join() {
    wake();
    SessionThread::join();
}

bool KivpSessionEventHandler::perform_next_evt() {
    std::unique_ptr<evt::KivpEvent> event = host_.take_driver_event();
    if (!event)
        return false;
    perform_evt(*event);
    host_.give_driver_event(std::move(event));
    return true;
}

void KivpSessionEventHandler::perform_evt(const evt::KivpEvent& event) {
    const auto id = static_cast<unsigned>(event.get_id());
    const auto direction = static_cast<unsigned>(event.get_direction());
    if (event.get_direction() != evt::Direction::kToSession)
        zelt_log_info(kSource, "Unexpected direction of the given event being performed (id=%u, dir=%u).", id,
                      direction);
    else if (const auto* size = dynamic_cast<const evt::KivpTxUnitSizeEvent*>(&event))
        perform_usize_evt(*size);
    else if (const auto* setup = dynamic_cast<const evt::KivpTxUnitSizeSetupEvent*>(&event))
        perform_usize_setup_evt(*setup);
    else if (const auto* pause = dynamic_cast<const evt::KivpPauseEvent*>(&event))
        perform_pause_evt(*pause);
    else
        zelt_log_info(kSource, "Unknown event was received (id=%u, dir=%u).", id, direction);
}

void KivpSessionEventHandler::perform_usize_evt(const evt::KivpTxUnitSizeEvent& event) {
    optimizer_.notify_unit_size(event.get_size(), event.get_type());
    if (auto* const bonding = host_.get_bonding_filter(); bonding && event.get_type() == evt::UnitSizeType::kContent)
        bonding->set_block_size(event.get_size());
    zelt_log_debug(kSource, "perform_usize_evt done (size=%u, type=%u, notified_to_optimizer).", event.get_size(),
                   static_cast<unsigned>(event.get_type()));
}

void KivpSessionEventHandler::perform_usize_setup_evt(const evt::KivpTxUnitSizeSetupEvent& event) {
    optimizer_.set_unit_size(event.get_minimum(), event.get_maximum(), event.get_type());
    zelt_log_debug(kSource, "perform_usize_setup_evt done (min=%u, max=%u, type=%u, notified_to_optimizer).",
                   event.get_minimum(), event.get_maximum(), static_cast<unsigned>(event.get_type()));
}

void KivpSessionEventHandler::perform_pause_evt(const evt::KivpPauseEvent& event) {
    if (event.is_pause())
        host_.get_pause_handler().pause(PauseSide::kLocal);
    else
        host_.get_pause_handler().unpause(PauseSide::kLocal);
}

void KivpSessionEventHandler::measure_performance() {
    transport::RecentThroughput recent;
    if (const transport::KivtEndPoint* transport = host_.get_primary_channel().find_transport())
        recent = transport->get_send_channel_throughput(KivtThroughputBasedOptimizer::kMeasurementWindow);
    optimizer_.set_performance(recent.covered, recent.bits_per_second);
}

void KivpSessionEventHandler::notify_usize_evt(evt::KivpTxUnitSizeEvent& last, const char* step) {
    const std::uint32_t size = optimizer_.get_unit_size(last.get_type());
    if (size == 0 || size == last.get_size())
        return;
    zelt_log_debug(kSource, "%s done (size=%u).", step, size);
    last.set(size, last.get_type());
    host_.give_unit_size_event(last);
}

}  // namespace _kiv::proto
