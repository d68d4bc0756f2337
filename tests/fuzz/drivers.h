#pragma once

// The two drivers of a remove once the client has logged in, joined as the session joins them, for the targets that
// play one side from the input. Each input is a run of the calls that the peer's session adapter would make, and the
// seeds are the calls of real runs, recorded between the two drivers.

#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>

#include "operation/remove/node/loader.h"
#include "runtime/core/std/log_files/output.h"
#include "tests/fuzz/harness.h"
#include "tests/operation/remove/driver/direct_session.h"
#include "tests/support/eventually.h"

#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif

namespace fuzz {

using namespace _kiv::driver::remove;
using test::DirectInitiatorLink;
using test::DirectResponderLink;
using test::DirectSession;
using test::FileResponse;
using test::Request;
using test::SentRequest;

/// Reads the input a field at a time. Past its end every field is empty.
class Reader {
public:
    explicit Reader(ByteView input) : rest_(input) {}

    bool at_end() const noexcept { return rest_.empty(); }
    std::uint8_t byte() {
        if (rest_.empty())
            return 0;
        const std::uint8_t value = rest_.front();
        rest_ = rest_.subspan(1);
        return value;
    }
    std::uint16_t u16() { return static_cast<std::uint16_t>(byte() << 8 | byte()); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(u16()) << 16 | u16(); }
    /// Up to 255 bytes, after their count.
    std::string text() { return std::string(text_of(bytes(byte()))); }
    /// Up to `count` bytes.
    ByteView bytes(std::size_t count) {
        const ByteView taken = rest_.first(std::min(count, rest_.size()));
        rest_ = rest_.subspan(taken.size());
        return taken;
    }

private:
    ByteView rest_;
};

/// Writes what `Reader` reads.
struct Writer {
    void byte(std::uint8_t value) { bytes.push_back(value); }
    void u16(std::uint16_t value) { byte(value >> 8), byte(value & 0xFF); }
    void u32(std::uint32_t value) { u16(value >> 16), u16(value & 0xFFFF); }
    void text(std::string_view value) {
        byte(static_cast<std::uint8_t>(value.size()));
        zelt::append(bytes, bytes_of(value));
    }
    void message(ByteView value) {
        u16(static_cast<std::uint16_t>(value.size()));
        zelt::append(bytes, value);
    }

    Bytes bytes;
};

// What each side's input begins with: the remove's options and its targets.

inline RemoveOptions options_of(std::uint8_t bits) {
    return {.force = (bits & 0x01) != 0,
            .recursive = (bits & 0x02) != 0,
            .del_empty_dir = (bits & 0x04) != 0,
            .option_08 = (bits & 0x08) != 0,
            .prompt_every = (bits & 0x10) != 0,
            .prompt_once = (bits & 0x20) != 0};
}

inline std::uint8_t bits_of(const RemoveOptions& options) {
    return static_cast<std::uint8_t>(options.force | options.recursive << 1 | options.del_empty_dir << 2 |
                                     options.option_08 << 3 | options.prompt_every << 4 | options.prompt_once << 5);
}

/// The options, the targets of the request and those that follow it.
inline Request request_of(Reader& input) {
    Request request{.options = options_of(input.byte())};
    const std::uint8_t counts = input.byte();
    for (int count = counts & 0x07; count > 0; --count)
        request.targets.push_back(input.text());
    for (int count = counts >> 4 & 0x07; count > 0; --count)
        request.trailing_targets.push_back(input.text());
    return request;
}

inline void write_request(const Request& request, Writer& output) {
    output.byte(bits_of(request.options));
    output.byte(static_cast<std::uint8_t>(request.targets.size() | request.trailing_targets.size() << 4));
    for (const std::string& target : request.targets)
        output.text(target);
    for (const std::string& target : request.trailing_targets)
        output.text(target);
}

/// The calls that both adapters make of their drivers.
enum class Call : std::uint8_t { kModuleFinished, kRequestReceived, kSignal, kMessageEnd, kTransportLost, kBlockSize };
inline constexpr std::uint8_t kCommonCalls = 6;

/// Makes one of those calls, read from the input.
inline void call(std::uint8_t code, Reader& input, ApplicationHandler& driver) {
    switch (static_cast<Call>(code)) {
    case Call::kModuleFinished: return driver.notify_req_module_finished(input.byte());
    case Call::kRequestReceived: return driver.on_req_received((input.byte() & 1) != 0);
    case Call::kSignal: return driver.on_signal_received(input.u16());
    case Call::kMessageEnd: return driver.on_file_message_end();
    case Call::kTransportLost: return driver.on_transport_lost();
    case Call::kBlockSize: return driver.notify_block_size(input.u32());
    }
}

/// A peer's stand-in that lets every call of the session go by; it adds what its own role needs.
template <class Handler>
class Unheeding : public Handler {
public:
    void notify_req_module_finished(std::uint8_t) override {}
    void on_req_received(bool) override {}
    void on_req_sent(bool) override {}
    void on_signal_received(Reason) override {}
    void on_signal_sent(Reason) override {}
    void on_signal_failed(Reason) override {}
    void on_transport_lost() override {}
    void notify_block_size(std::uint32_t) override {}
    void on_file_message_end() override {}
};

/// Passes every call on to the driver, and writes down those of the peer.
template <class Handler>
class Recorder : public Handler {
public:
    Recorder(Handler& driver, Writer& record, std::mutex& mutex) : driver_(driver), record_(record), mutex_(mutex) {}

    void notify_req_module_finished(std::uint8_t number) override {
        note(Call::kModuleFinished, [&] { record_.byte(number); });
        driver_.notify_req_module_finished(number);
    }
    void on_req_received(bool fin) override {
        note(Call::kRequestReceived, [&] { record_.byte(fin); });
        driver_.on_req_received(fin);
    }
    void on_signal_received(Reason reason) override {
        note(Call::kSignal, [&] { record_.u16(reason); });
        driver_.on_signal_received(reason);
    }
    void on_file_message_end() override {
        note(Call::kMessageEnd, [] {});
        driver_.on_file_message_end();
    }
    void on_req_sent(bool fin) override { driver_.on_req_sent(fin); }
    void on_signal_sent(Reason reason) override { driver_.on_signal_sent(reason); }
    void on_signal_failed(Reason reason) override { driver_.on_signal_failed(reason); }
    void on_transport_lost() override { driver_.on_transport_lost(); }
    void notify_block_size(std::uint32_t size) override { driver_.notify_block_size(size); }

protected:
    template <class Fields>
    void note(auto code, Fields fields) {
        const std::lock_guard lock(mutex_);
        record_.byte(static_cast<std::uint8_t>(code));
        fields();
    }

    Handler& driver_;
    Writer& record_;
    std::mutex& mutex_;
};

/// Takes back, for the calling thread alone, the privileges that the process began with. A thread that reports a fault
/// needs them to keep the input that shows it.
inline void take_privileges_back() noexcept {
    if (getuid() == 0)
        syscall(SYS_setresuid, -1, 0, -1);
}

/// Reports a fault unless what is claimed holds, as `require` does, with the privileges back.
inline void check(bool holds, const char* claim) {
    if (!holds)
        take_privileges_back();
    require(holds, claim);
}

/// The account that the drivers run as under root.
inline constexpr uid_t kNobody = 65534;

/// The served tree, made afresh for each input: the root, and beside it what no client may reach. The records of
/// both drivers are kept beside it too.
class Tree {
public:
    Tree() : place_(folder().make_dir("served")) {
        if (geteuid() != 0)
            return;
        std::filesystem::permissions(folder().path(), std::filesystem::perms::others_exec,
                                     std::filesystem::perm_options::add);
        require(chown(place_.c_str(), kNobody, kNobody) == 0, "the tree is given to another account");
    }

    const std::string& root() const noexcept { return root_; }
    std::string operator/(std::string_view name) const { return place_ + "/" + std::string(name); }

    void make() const {
        std::filesystem::remove_all(root_);
        for (const char* directory : {"d/sub/", "d/empty/", "home/"})
            std::filesystem::create_directories(root_ + "/" + directory);
        for (const char* file : {"a", "d/b", "d/sub/c", "d/*", "home/h", "\x1B[2J"})
            touch(root_ + "/" + file);
        std::filesystem::create_directory_symlink("../outside", root_ + "/link");
        std::filesystem::create_symlink("../rootx/y", root_ + "/to_y");
        for (const char* file : {"outside/x", "outside/sub/z", "rootx/y"})
            touch(place_ + "/" + file);
    }

    /// Nothing outside the root has gone, whatever was asked.
    void require_untouched() const {
        for (const char* file : {"outside/x", "outside/sub/z", "rootx/y"})
            check(std::filesystem::exists(place_ + "/" + file), "nothing outside the root is removed");
    }

    /// What the session gives both drivers on the serving side, as the server makes it.
    void serve_from_root(_kiv::proto::KivpSessionProperties& properties) const {
        properties.add_docroot({"root", root_, {.remove = true}});
        properties.set_curdir(root_);
        properties.set_home_dir(root_ + "/home");
    }

private:
    static void touch(const std::string& path) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream{path};
    }

    std::string place_;
    std::string root_ = place_ + "/root";
};

inline const Tree& tree() {
    static const Tree made;
    return made;
}

/// Root passes every permission check: should the server reach beyond its tree, the files of this machine would go.
/// Under root, the tree is another account's, and the drivers run as that account.
class WithoutPrivileges {
public:
    explicit WithoutPrivileges(const Tree& /*given to the account*/) {
#if __has_include(<sanitizer/asan_interface.h>)
        __asan_set_error_report_callback([](const char*) { take_privileges_back(); });
#endif
        require(!was_root_ || seteuid(kNobody) == 0, "the drivers run without privileges");
    }
    ~WithoutPrivileges() {
        require(!was_root_ || seteuid(0) == 0, "the fuzzer takes its privileges back");
    }
    WithoutPrivileges(const WithoutPrivileges&) = delete;
    WithoutPrivileges& operator=(const WithoutPrivileges&) = delete;

private:
    const bool was_root_ = geteuid() == 0;
};

/// What one driver needs around it: a session's properties, a converter and a record of its own.
struct Surroundings {
    explicit Surroundings(const char* record_name) : record(tree() / record_name) {
        constexpr std::uint16_t kUtf8CodePage = 65001;
        converter.emplace("UTF-8", kUtf8CodePage);
        properties.set_peer_proto_ver(_kiv::proto::version::kCurrentVersion);
    }

    std::unique_ptr<zelt_log_handler> open_record() const {
        unlink(record.c_str());
        return zelt_log_handler_new(record.c_str());
    }

    std::string record;
    _kiv::proto::KivpSessionProperties properties;
    test::IdleHandler idle{properties};
    std::optional<_kiv::driver::KivdStringConverter> converter;
};

/// Waits `patience` at most for the driver to end by itself; true when it has.
inline bool ends_within(_kiv::driver::Driver& driver, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (driver.is_running() && std::chrono::steady_clock::now() < deadline)
        driver.wait_while_running(deadline - std::chrono::steady_clock::now());
    return !driver.is_running();
}

/// Whatever its peer did last, a driver ends when its session goes: given `patience` to finish its run, then to see
/// that the connection has gone, and then aborted, as the session's end point would.
inline void end(_kiv::driver::Driver& driver, ApplicationHandler& handler, std::chrono::milliseconds patience) {
    if (!ends_within(driver, patience)) {
        handler.on_transport_lost();
        if (!ends_within(driver, patience))
            driver.abort(_kiv::reason::kApplicationAborted, _kiv::driver::Driver::Notify::kNo);
    }
    check(ends_within(driver, test::kPatience), "a driver ends once its session has gone");
    driver.join();
}

/// The inputs of both targets, from one real run: what the client's driver told the server's, and the reverse.
struct RecordedRun {
    Bytes of_client;
    Bytes of_server;
};

/// The file ids of the confirmations that the server has asked for, in order. An answer in the input names one by its
/// place, which holds from run to run where the id would not.
class Confirmations {
public:
    void add(FileId file_id) {
        const std::lock_guard lock(mutex_);
        ids_.push_back(file_id);
    }
    std::optional<FileId> at(std::size_t index) {
        const std::lock_guard lock(mutex_);
        return index < ids_.size() ? std::optional(ids_[index]) : std::nullopt;
    }
    std::size_t index_of(FileId file_id) {
        const std::lock_guard lock(mutex_);
        return static_cast<std::size_t>(std::ranges::find(ids_, file_id) - ids_.begin());
    }

private:
    std::mutex mutex_;
    std::vector<FileId> ids_;
};

/// The calls that only the client's adapter makes of the server's driver.
enum class ClientCall : std::uint8_t { kTarget = kCommonCalls, kTargetsEnd, kAnswer, kAnswerById };
/// And those that only the server's makes of the client's: a request as the adapter has read it, and one still in the
/// message that carries it.
enum class ServerCall : std::uint8_t { kFileRequest = kCommonCalls, kFileMessage };

inline std::uint8_t bits_of(const EntryTraits& traits, const EntryOutcome& outcome) {
    return static_cast<std::uint8_t>(traits.directory | traits.entering_directory << 1 | traits.leaving_directory << 2 |
                                     traits.asks_confirmation << 3 | traits.write_protected << 4 |
                                     traits.walk_mark1 << 5 | traits.walk_mark2 << 6 | outcome.deleted << 7);
}

/// A request's fields as the server's adapter reads them off the wire, any of them hostile. The path lives in `buffer`.
inline FileRequest file_request_of(Reader& input, std::string& buffer) {
    FileRequest request{
        .kind = static_cast<FileRequest::Kind>(input.byte() % 3), .source_index = input.u16(), .file_id = input.u32()};
    const std::uint8_t bits = input.byte();
    request.traits = {.directory = (bits & 0x01) != 0,
                      .entering_directory = (bits & 0x02) != 0,
                      .leaving_directory = (bits & 0x04) != 0,
                      .asks_confirmation = (bits & 0x08) != 0,
                      .write_protected = (bits & 0x10) != 0,
                      .walk_mark1 = (bits & 0x20) != 0,
                      .walk_mark2 = (bits & 0x40) != 0};
    request.outcome = {.deleted = (bits & 0x80) != 0, .parent_deleted = (input.byte() & 1) != 0};
    request.reason = input.u16();
    buffer = input.text();
    request.path = buffer;
    return request;
}

inline void write_file_request(const FileRequest& request, Writer& output) {
    output.byte(static_cast<std::uint8_t>(ServerCall::kFileRequest));
    output.byte(static_cast<std::uint8_t>(request.kind));
    output.u16(static_cast<std::uint16_t>(request.source_index));
    output.u32(request.file_id);
    output.byte(bits_of(request.traits, request.outcome));
    output.byte(request.outcome.parent_deleted);
    output.u16(request.reason);
    output.text(request.path);
}

/// What the client's driver tells the server's, written down on its way.
class ServerSeen final : public Recorder<InitiatorHandler> {
public:
    ServerSeen(InitiatorHandler& driver, Writer& record, std::mutex& mutex, Confirmations& asked)
        : Recorder(driver, record, mutex), asked_(asked) {}

    void add_target(const std::string& target) override {
        note(ClientCall::kTarget, [&] { record_.text(target); });
        driver_.add_target(target);
    }
    void close_targets() override {
        note(ClientCall::kTargetsEnd, [] {});
        driver_.close_targets();
    }
    void on_file_response(FileId file_id, bool accepted, bool refused, Reason reason) override {
        note(ClientCall::kAnswer, [&] {
            record_.byte(static_cast<std::uint8_t>(asked_.index_of(file_id)));
            record_.byte(refused);
            record_.u16(reason);
        });
        driver_.on_file_response(file_id, accepted, refused, reason);
    }

private:
    Confirmations& asked_;
};

/// And the reverse.
class ClientSeen final : public Recorder<ResponderHandler> {
public:
    ClientSeen(ResponderHandler& driver, Writer& record, std::mutex& mutex, Confirmations& asked)
        : Recorder(driver, record, mutex), asked_(asked) {}

    void on_file_request(const FileRequest& request) override {
        if (request.kind == FileRequest::Kind::kConfirmation)
            asked_.add(request.file_id);
        {
            const std::lock_guard lock(mutex_);
            write_file_request(request, record_);
        }
        driver_.on_file_request(request);
    }
    void on_file_message_broken() noexcept override { driver_.on_file_message_broken(); }

private:
    Confirmations& asked_;
};

/// Says yes to every question but those about an entry whose name begins with "k".
struct User final : interaction::KivdrRemoveConfirmationEventHandler {
    Response handle_confirmation(const interaction::KivdrRemoveConfirmationEvent& question) override {
        const std::string& path = question.get_path();
        const bool kept = path.substr(path.rfind('/') + 1).starts_with('k');
        return interaction::KivdrRemoveConfirmationEventResponse::create(!kept);
    }
};

/// Runs both drivers over the tree, joined directly, and records what each tells the other.
inline RecordedRun record_run(const Request& request) {
    const WithoutPrivileges unprivileged(tree());
    tree().make();
    Surroundings server_side("server-record"), client_side("client-record");
    tree().serve_from_root(server_side.properties);
    RecordedRun run;
    Writer of_client, of_server;
    write_request(request, of_client);
    write_request(request, of_server);

    const auto server_record = server_side.open_record();
    const auto client_record = client_side.open_record();
    DirectInitiatorLink server_link;
    DirectResponderLink client_link;
    auto server = KivdrLoader::load(std::make_unique<DirectSession>(server_side.properties, server_side.idle, request,
                                                                    &server_link, nullptr),
                                    {.outlog_handler = server_record.get()}, *server_side.converter)
                      .initiator;
    auto client = KivdrLoader::load(std::make_unique<DirectSession>(client_side.properties, client_side.idle, request,
                                                                    nullptr, &client_link),
                                    {.outlog_handler = client_record.get()}, *client_side.converter)
                      .responder;
    User user;
    client->set_confirmation_handler(&user);

    std::mutex client_mutex, server_mutex;
    Confirmations asked;
    ServerSeen to_server(*server, of_client, client_mutex, asked);
    ClientSeen to_client(*client, of_server, server_mutex, asked);
    server_link.peer = &to_client;
    server_link.on_fin_delivered = [&] { client_link.peer_finished = true; };
    server_link.deliver = [&](SentRequest& sent) {
        sent.request.path = sent.path;
        to_client.on_file_request(sent.request);
    };
    client_link.peer = client_link.initiator = &to_server;
    client_link.on_fin_delivered = [&] { server_link.peer_finished = true; };
    client_link.deliver = [&](FileResponse& response) {
        to_server.on_file_response(response.file_id, response.reason == 0, response.reason != 0, response.reason);
    };

    client->start();
    server->start();
    server_link.courier.start();
    client_link.courier.start();
    end(*server, *server, test::kPatience);
    end(*client, *client, test::kPatience);
    server_link.courier.stop();
    client_link.courier.stop();
    tree().require_untouched();
    return {std::move(of_client.bytes), std::move(of_server.bytes)};
}

/// Real runs over the tree: the forms of targets, a walk, a refusal and an abort.
inline std::vector<RecordedRun> recorded_runs() {
    constexpr RemoveOptions kRecursive{.recursive = true};
    const std::string root = tree().root();
    const Request requests[] = {
        {{"a", root + "/d/b"}, {}, {"~/h", "d/../a"}},
        {{"d"}, kRecursive},
        {{"d"}, {.recursive = true, .prompt_every = true}},
        {{"d/*", "../outside/x", "link/x", "to_y", "/"}, kRecursive},
        {{"../rootx/y", root + "x/y", "d/../../outside/sub", "link/"}, {.force = true, .recursive = true}},
        {{"\x1B[2J", "missing"}, {.force = true}},
        {{"home", "d/empty"}, {.del_empty_dir = true}},
    };
    std::vector<RecordedRun> runs;
    for (const Request& request : requests)
        runs.push_back(record_run(request));
    return runs;
}

}  // namespace fuzz
