#include "operation/remove/responder/driver.h"

#include "runtime/core/scope_exit.h"

namespace _kiv::driver::remove {
namespace {

constexpr char kSource[] = "_kiv::driver::remove::KivdrResponder";

using Insertion = responder::KivdrrManager::Insertion;

}  // namespace

std::unique_ptr<KivdrResponder> KivdrResponder::create(std::unique_ptr<RemoveSession> session,
                                                       const DriverSettings& settings,
                                                       const KivdStringConverter& converter) {
    return zelt::_rt::translate_bad_alloc(kSource, [&] {
        std::unique_ptr<KivdrResponder> driver(new KivdrResponder(std::move(session), converter));
        driver->wire(settings, converter);
        return driver;
    });
}

KivdrResponder::KivdrResponder(std::unique_ptr<RemoveSession> session, const KivdStringConverter& converter)
    : RemoveDriverBase(kSource, std::move(session), converter) {}

void KivdrResponder::wire(const DriverSettings& settings, const KivdStringConverter& converter) {
    manager_.setup(*session_, settings, converter);
    if (!session_->get_request().are_targets_sent())
        add_runner(supplier_.emplace(manager_, session_->get_request()));
    add_runner(monitor_);
    add_runner(file_responder_);

    ResponderLink* link = session_->attach_responder(*this, *this);
    if (!link)
        throw zelt::_rt::ZeltNullPointerException(kSource);
    manager_.set_link(*link);
    manager_.loaded();
}

void KivdrResponder::get_statistics(KivdrResponderStatistics& statistics) const {
    Driver::get_statistics(statistics);
    statistics.counts = manager_.get_counts();
}

void KivdrResponder::on_file_request(const FileRequest& request) {
    // Whatever is not a notification is dealt with after those before it, as every request is dealt with in its turn.
    if (request.kind != FileRequest::Kind::kNotification)
        settle_notifications();
    if (request.kind == FileRequest::Kind::kUnknown)
        throw KivdException(kSource);
    if (!await_wiring())
        return;
    if (request.kind == FileRequest::Kind::kConfirmation)
        on_confirmation_request(request);
    else
        notifications_.push_back({request.file_id, request.outcome, request.reason});
}

void KivdrResponder::on_confirmation_request(const FileRequest& request) {
    const FileId file_id = request.file_id;
    auto [outcome, file] = manager_.create_file(request.source_index, file_id, request.path, request.traits);
    switch (outcome) {
    case Insertion::kInserted: return file_responder_.offer_request(std::move(file), request.reason, lines_);
    case Insertion::kTaken: return refuse(file_id, reason::kUnknownFileId);
    case Insertion::kFull:
        zelt_log_info(kSource, "File map full (%u).", file_id);
        return refuse(file_id, reason::kFileMapFull);
    }
}

void KivdrResponder::settle_notifications() {
    if (notifications_.empty())
        return;
    const zelt::ScopeExit clear([&] {
        notifications_.clear();
        notified_.clear();
    });
    manager_.find_files(notifications_, notified_, &Notification::file_id);
    for (std::size_t index = 0; index < notifications_.size(); ++index)
        on_notification(notifications_[index], std::move(notified_[index]));
}

void KivdrResponder::on_notification(const Notification& notification, responder::FilePointer&& file) {
    if (!file || file->get_file_state() != FileState::kAccepted)
        return refuse(notification.file_id, reason::kUnknownFileId);

    file->set_outcome(notification.outcome);
    monitor_.offer_notification(std::move(file), notification.reason, lines_);
}

void KivdrResponder::refuse(FileId file_id, Reason reason) {
    // This thread is the one that makes room, so it cannot wait for any; and without the answer the peer would hang.
    if (!manager_.get_link().offer_file_response(file_id, reason))
        manager_.abort(reason);
}

void KivdrResponder::on_file_message_end() {
    settle_notifications();
    manager_.write_lines(lines_);
    file_responder_.hand_over();
    monitor_.hand_over();
}

void KivdrResponder::on_file_message_broken() noexcept {
    try {
        manager_.write_lines(lines_);
    } catch (const std::exception& failure) {
        // Only the signal of the abort that a lost line brings can fail here, and the abort holds without it.
        zelt_log_info(kSource, "The abort after a lost result line was not signalled (%s).", failure.what());
    }
}

void KivdrResponder::notify_req_module_finished(std::uint8_t module_number) {
    RemoveDriverBase::notify_req_module_finished(module_number);
    if (module_number == kFileRequesterModule)
        mark_done();
}

void KivdrResponder::on_req_received(bool fin) {
    if (fin)
        mark_done();
    RemoveDriverBase::on_req_received(fin);
}

void KivdrResponder::on_req_sent(bool fin) {
    RemoveDriverBase::on_req_sent(fin);
    if (supplier_)
        supplier_->wake();
}

void KivdrResponder::notify_block_size(std::uint32_t size) {
    file_responder_.notify_block_size(size);
}

void KivdrResponder::mark_done() {
    file_responder_.mark_done();
    monitor_.mark_done();
}

}  // namespace _kiv::driver::remove
