#include "operation/remove/initiator/driver.h"

namespace _kiv::driver::remove {
namespace {

constexpr char kSource[] = "_kiv::driver::remove::KivdInitiator";

}  // namespace

std::unique_ptr<KivdrInitiator> KivdrInitiator::create(std::unique_ptr<RemoveSession> session,
                                                       const DriverSettings& settings,
                                                       const KivdStringConverter& converter) {
    return zelt::_rt::translate_bad_alloc(kSource, [&] {
        std::unique_ptr<KivdrInitiator> driver(new KivdrInitiator(std::move(session), converter));
        driver->wire(settings, converter);
        return driver;
    });
}

KivdrInitiator::KivdrInitiator(std::unique_ptr<RemoveSession> session, const KivdStringConverter& converter)
    : RemoveDriverBase(kSource, std::move(session), converter) {}

void KivdrInitiator::wire(const DriverSettings& settings, const KivdStringConverter& converter) {
    manager_.setup(*session_, settings, converter);
    add_runner(remover_);
    add_runner(requester_);
    add_runner(finder_);
    finder_.connect(requester_);
    requester_.connect(finder_.get_module_state(), remover_.get_module_state());
    remover_.connect(requester_);
    finder_.setup_targets();

    // Last, so that the adapter never knows of a driver whose set-up has failed.
    InitiatorLink* link = session_->attach_initiator(*this, *this);
    if (!link)
        throw zelt::_rt::ZeltNullPointerException(kSource);
    manager_.set_link(*link);
    manager_.loaded();
}

void KivdrInitiator::get_statistics(KivdrInitiatorStatistics& statistics) const {
    Driver::get_statistics(statistics);
    statistics.counts = manager_.get_counts();
}

void KivdrInitiator::add_target(const std::string& target) {
    if (await_wiring())
        finder_.add_target(target);
}

void KivdrInitiator::close_targets() {
    if (await_wiring())
        finder_.close_targets();
}

void KivdrInitiator::on_file_response(FileId file_id, bool accepted, bool refused, Reason reason) {
    if (accepted == refused)
        throw zelt::_rt::ZeltRuntimeException(kSource,
                                              "The input flags are invalid. Both ack and err are true or Neither.");
    // A no without a reason is still a no.
    if (refused && reason == reason::kNone)
        reason = reason::kRemovalDeclined;
    if (await_wiring())
        requester_.on_file_response(file_id, accepted ? reason::kNone : reason);
}

void KivdrInitiator::on_file_message_end() {
    // Once for the whole message, and only a runner that has something to do: on few cores the woken one takes the
    // core at once. The requester's own queues wake it, so an answer matters to it only when it may end a stream.
    const initiator::KivdriFileRequester::Answered answered = requester_.take_answered();
    if (answered.accepted)
        remover_.wake();
    if (answered.settled)
        requester_.wake();
}

void KivdrInitiator::notify_block_size(std::uint32_t size) {
    if (await_wiring())
        requester_.notify_block_size(size);
}

}  // namespace _kiv::driver::remove
