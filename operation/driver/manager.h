#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "operation/driver/files/access_rights_token.h"
#include "operation/driver/files/document_roots.h"
#include "operation/driver/module_state.h"
#include "operation/driver/properties.h"
#include "product/services/protocol_version.h"
#include "protocol/session/paths/driver_exception.h"
#include "runtime/core/wakeup.h"

namespace _kiv::driver {

class KivdStringConverter;

/// The shared state of one driver: whether it is loaded, why it ended, and what it knows of its session. The driver
/// owns it and wires it while it is loading; from then on the runners and the session's threads all use it.
class KivdManager {
public:
    enum class LoadState : std::uint8_t { kUnloaded = 1, kLoading, kLoaded, kUnloading };

    KivdManager() = default;
    KivdManager(const KivdManager&) = delete;
    KivdManager& operator=(const KivdManager&) = delete;
    virtual ~KivdManager() = default;

    // In this order, and round again; any other throws `KivdException`.
    void load();
    void loaded();
    void unload();
    void unloaded();
    LoadState get_load_state() const noexcept { return load_state_; }
    bool is_loading() const noexcept { return load_state_ == LoadState::kLoading; }
    bool is_loaded() const noexcept { return load_state_ == LoadState::kLoaded; }
    bool is_unloading() const noexcept { return load_state_ == LoadState::kUnloading; }
    bool is_unloaded() const noexcept { return load_state_ == LoadState::kUnloaded; }
    /// For a call of the session that may overtake the wiring. Waits only while loading, and returns `is_loaded`.
    bool wait_until_loaded(std::chrono::nanoseconds timeout = std::chrono::seconds{3});

    // The wiring. All are borrowed, and the getters throw `ZeltIllegalStateException` for what is missing.
    /// The properties are set up already.
    void setup(_session::KivdSessionDriver& session_driver, const KivdProperties& properties);
    void set_string_converter(const KivdStringConverter& converter) noexcept { converter_ = &converter; }
    _session::KivdSessionDriver& require_session_driver() const;
    const KivdStringConverter& get_string_converter() const;
    const KivdProperties& get_driver_properties() const;

    /// Ends the operation from this side, and has the peer told. False when it was aborted before. Throws
    /// `ZeltIllegalArgumentException` for the reason 0.
    bool abort(Reason reason);
    // Keep the reason and send nothing more; the second also raises `notify_failed`. The reason 0 does nothing.
    void fail(Reason reason);
    void fail_and_notify(Reason reason);
    /// Whether anything has ended the operation early.
    bool is_aborted() const noexcept { return result_reason_ != reason::kNone || abort_reason_ != reason::kNone; }
    /// The same from the first step of an abort on, while `is_aborted` waits until its signal has been offered: for
    /// what may not begin once the operation is ending, such as a question to the user.
    bool is_abort_begun() const noexcept { return abort_begun_ || is_aborted(); }

    // Each keeps its first reason that is not 0. A first local or fail reason also becomes the result, if that is free.
    void set_result_reason_once(Reason reason);
    void set_local_reason_once(Reason reason);
    void set_fail_reason_once(Reason reason);
    /// What the operation came to: without a result of its own, the reason of an abort that cut it short.
    Reason get_result_reason() const noexcept;
    Reason get_abort_reason() const noexcept { return abort_reason_; }
    Reason get_local_reason() const noexcept { return local_reason_; }
    Reason get_fail_reason() const noexcept { return fail_reason_; }

    /// An override calls the base first.
    virtual void notify_fin_received() { fin_received_ = true; }
    virtual void notify_fin_sent() { fin_sent_ = true; }
    bool is_fin_received() const noexcept { return fin_received_; }
    bool is_fin_sent() const noexcept { return fin_sent_; }

    // To the operation's listeners. Of completion and failure only one is reported: see `test_and_set_notified`.
    virtual void notify_begin() = 0;
    virtual void notify_completed() = 0;
    /// 0: failed, with the reason that is kept already. Any other reason is kept, though completion was reported.
    virtual void notify_failed(Reason reason) = 0;
    virtual void notify_signal(Reason) {}
    /// True for the first caller.
    bool test_and_set_notified() noexcept { return !notified_.exchange(true); }

    /// A runner has finished or seen the abort; the manager stops its state. False when the peer knows no module
    /// notices, so that the runner has to see to the closing of the adapter.
    virtual bool on_module_finished(std::uint8_t module_number, PerformCode code, KivdModuleState& state) = 0;
    /// Whether the peer's version has the notice that a module has finished.
    bool get_timeout_monitor_support() const noexcept { return timeout_monitor_support_; }

    // For the runners, which are woken when the manager is loaded and when the operation ends early.
    void add_runner(zelt::Wakeup& wakeup);
    void remove_runner(zelt::Wakeup& wakeup);
    /// For any other change that several runners may be waiting for, such as the end of a module.
    void wake_runners();

    // What `setup` has learnt. User and home are the serving side's, and empty on the client.
    const std::string& get_user() const noexcept { return user_; }
    const std::string& get_home_dir() const noexcept { return home_dir_; }
    const std::string& get_curdir() const noexcept { return curdir_; }
    proto::version::Version get_peer_proto_ver() const noexcept { return peer_version_; }
    const std::string& get_transport_text() const noexcept { return transport_text_; }
    const std::string& get_local_address() const noexcept { return local_address_; }
    const std::string& get_foreign_address() const noexcept { return foreign_address_; }
    const std::string& get_user_text() const noexcept { return user_text_; }
    std::uint64_t get_init_header_block_size() const { return get_driver_properties().get_init_header_block_size(); }
    std::uint64_t get_max_header_block_size() const { return get_driver_properties().get_max_header_block_size(); }
    bool has_access_rights_token() const noexcept { return token_.has_value(); }
    const KivdAccessRightsToken& require_access_rights_token() const;

    // As the session driver's.
    const KivdDocumentRoots& get_document_roots() const;
    AccessStatus check_access(const _rt::KivFile& file, AccessType access, PathForm form) const;
    AccessStatus check_write_access(const _rt::KivFile& file, PathForm form) const;
    AccessStatus check_same_root(const _rt::KivFile& first, const _rt::KivFile& second, PathForm form) const;

protected:
    /// Offers the signal. It runs with the manager locked, before any runner can see the abort and close the adapter.
    virtual void do_abort(Reason reason) = 0;
    /// Tells the adapter that no more messages follow.
    virtual void do_fail() = 0;

private:
    void change_load_state(LoadState from, LoadState to, const char* text);
    void keep_first(std::atomic<Reason>& kept, Reason reason);
    void determine_dirs();

    std::mutex mutex_;
    std::condition_variable load_state_changed_;
    std::atomic<LoadState> load_state_ = LoadState::kUnloaded;
    std::atomic<bool> fin_received_ = false;
    std::atomic<bool> fin_sent_ = false;
    std::atomic<bool> notified_ = false;
    std::atomic<Reason> result_reason_ = reason::kNone;
    std::atomic<Reason> abort_reason_ = reason::kNone;
    std::atomic<bool> abort_begun_ = false;
    std::atomic<Reason> local_reason_ = reason::kNone;
    std::atomic<Reason> fail_reason_ = reason::kNone;
    /// The abort's reason, unless it came when both sides had finished.
    std::atomic<Reason> cut_short_by_ = reason::kNone;

    std::mutex runners_mutex_;
    std::vector<zelt::Wakeup*> runners_;

    _session::KivdSessionDriver* session_driver_ = nullptr;
    const KivdStringConverter* converter_ = nullptr;
    const KivdProperties* properties_ = nullptr;
    std::optional<KivdAccessRightsToken> token_;
    proto::version::Version peer_version_ = 0;
    bool timeout_monitor_support_ = false;
    std::string user_;
    std::string home_dir_;
    std::string curdir_;
    std::string transport_text_;
    std::string local_address_;
    std::string foreign_address_;
    std::string user_text_;
};

}  // namespace _kiv::driver
