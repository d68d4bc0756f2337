// What the server tells the client of a remove once it has logged in: requests and notices about files and
// directories, with their names and reasons, its signals and its end. Whatever it says, the client's record shows every
// name in printable form.

#include "operation/remove/session/file_request_form.h"
#include "protocol/messages/file/file_request.h"
#include "protocol/messages/message_factory.h"
#include "tests/fuzz/drivers.h"
#include "tests/fuzz/envelopes.h"

namespace fuzz {
namespace {

/// Stands for the server: it takes the client's answers and targets, and ignores them.
class Server final : public Unheeding<InitiatorHandler> {
public:
    void add_target(const std::string&) override {}
    void close_targets() override {}
    void on_file_response(FileId, bool, bool, Reason) override {}
};

/// How long a client whose server has said all may take to end, and then to see that the server has gone.
constexpr std::chrono::milliseconds kEndPatience{20};

using _kiv::driver::remove::session::read_file_request;
using msg::KivpMultipleFileRequestMessage;
using msg::KivpSingleFileRequestMessage;
using Body = msg::_struct::body::KivpStructRemoveFileRequestExtensionBody;

/// What the server has asked and the client answered, so that the server can wait for the answers as a real one does
/// before it says what became of the entries.
class Exchange {
public:
    explicit Exchange(KivdrResponder& client) : client_(client) {}

    void ask(const FileRequest& request) {
        if (request.kind == FileRequest::Kind::kConfirmation)
            ++asked_;
        client_.on_file_request(request);
    }
    void take_answer() {
        const std::lock_guard lock(mutex_);
        ++answered_;
    }
    /// Gives up after a moment, since the client need not answer.
    void await_answers() {
        const auto deadline = std::chrono::steady_clock::now() + kAnswerPatience;
        while (std::chrono::steady_clock::now() < deadline && client_.is_running()) {
            {
                const std::lock_guard lock(mutex_);
                if (answered_ >= asked_)
                    return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    KivdrResponder& client() const noexcept { return client_; }

private:
    static constexpr std::chrono::milliseconds kAnswerPatience{5};

    KivdrResponder& client_;
    std::size_t asked_ = 0;
    std::mutex mutex_;
    std::size_t answered_ = 0;
};

/// Reads a message as the session does, and hands its requests on as the adapter does.
void deliver(ByteView wire, Exchange& exchange) {
    test::MemoryFilter stream(copy_of(wire));
    msg::KivpMessageHeader header;
    if (!header.read(stream))
        return;
    const msg::MessageRef<> message = read_message(header, stream);
    std::string buffer;
    KivdrResponder& client = exchange.client();
    if (const auto* single = dynamic_cast<const KivpSingleFileRequestMessage*>(message.get())) {
        exchange.ask(read_file_request(*single, client, buffer));
    } else if (const auto* multiple = dynamic_cast<const KivpMultipleFileRequestMessage*>(message.get())) {
        for (const auto& entry : *multiple)
            exchange.ask(read_file_request(entry, client, buffer));
    }
}

void play(Reader& input, Exchange& exchange) {
    std::string path;
    while (!input.at_end()) {
        const std::uint8_t code = input.byte() % (static_cast<std::uint8_t>(ServerCall::kFileMessage) + 1);
        switch (static_cast<ServerCall>(code)) {
        case ServerCall::kFileRequest: {
            const FileRequest request = file_request_of(input, path);
            if (request.kind != FileRequest::Kind::kConfirmation)
                exchange.await_answers();
            exchange.ask(request);
            break;
        }
        case ServerCall::kFileMessage:
            exchange.await_answers();
            deliver(input.bytes(input.u16()), exchange);
            break;
        default:
            if (code == static_cast<std::uint8_t>(Call::kRequestReceived))
                exchange.await_answers();
            call(code, input, exchange.client());
        }
    }
}

/// The message that would carry a recorded run's requests, with names that a hostile server might send: another
/// separator, bytes that are no UTF-8, and a control character.
Bytes carried(ByteView recorded) {
    Reader input(recorded);
    const Request request = request_of(input);
    Writer output;
    write_request(request, output);
    auto message = KivpMultipleFileRequestMessage::create();
    const auto flush = [&] {
        if (message->get_count() == 0)
            return;
        output.byte(static_cast<std::uint8_t>(ServerCall::kFileMessage));
        output.message(encode(*message));
        message = KivpMultipleFileRequestMessage::create();
    };
    std::string path;
    while (!input.at_end()) {
        const std::uint8_t code = input.byte();
        if (code != static_cast<std::uint8_t>(ServerCall::kFileRequest)) {
            // The common calls are all that is left, with a field of one byte at most but for a signal's.
            if (code == static_cast<std::uint8_t>(Call::kMessageEnd))
                flush();
            output.byte(code);
            if (code == static_cast<std::uint8_t>(Call::kSignal))
                output.u16(input.u16());
            else if (code != static_cast<std::uint8_t>(Call::kMessageEnd))
                output.byte(input.byte());
            continue;
        }
        const FileRequest entry = file_request_of(input, path);
        message->set_file_indicator_file_index(entry.file_id);
        if (entry.source_index != 0)
            message->set_source_indicator_source_index(entry.source_index);
        const bool confirmation = entry.kind == FileRequest::Kind::kConfirmation;
        message->set_remove_file_request_kind(confirmation ? Body::kConfirmation : Body::kNotification);
        message->add_remove_file_request_flags((entry.traits.directory ? Body::kDirectory : Body::kNonDirectory) |
                                               (entry.outcome.deleted ? Body::kRemoved : 0));
        if (entry.reason != 0)
            message->set_abort_reason(entry.reason);
        if (confirmation)
            message->set_remove_file_request_path('\\', bytes_of(path + "\\\xFF\x1B"));
        message->append_file_request();
    }
    flush();
    return std::move(output.bytes);
}

/// A terminal or a log that shows the record would obey a control character in it, C1 ones included, and one that
/// decodes it would take a broken sequence for whatever it liked: names that hold them are shown escaped.
void require_printable(std::string_view record) {
    constexpr char32_t kC1End = 0xA0;
    while (!record.empty()) {
        const auto lead = static_cast<unsigned char>(record.front());
        const int length = lead < 0x80                   ? 1
                           : lead >= 0xC2 && lead < 0xE0 ? 2
                           : lead >= 0xE0 && lead < 0xF0 ? 3
                           : lead >= 0xF0 && lead < 0xF5 ? 4
                                                         : 0;
        check(length != 0 && record.size() >= static_cast<std::size_t>(length), "the record is UTF-8");
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (int i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(record[static_cast<std::size_t>(i)]);
            check((next & 0xC0) == 0x80, "the record is UTF-8");
            code = code << 6 | (next & 0x3F);
        }
        check(code == '\n' || (code >= 0x20 && code != 0x7F && !(code >= 0x80 && code < kC1End)),
              "the record holds no control character");
        record.remove_prefix(static_cast<std::size_t>(length));
    }
}

}  // namespace

bool take(ByteView bytes) {
    const WithoutPrivileges unprivileged(tree());
    Reader input(bytes);
    const Request request = request_of(input);
    Surroundings side("client-record");
    auto record = side.open_record();

    DirectResponderLink link;
    Server server;
    link.peer = link.initiator = &server;
    link.on_fin_delivered = [] {};
    std::optional<Exchange> exchange;
    link.deliver = [&](FileResponse&) { exchange->take_answer(); };
    std::unique_ptr<KivdrResponder> client;
    try {
        client = KivdrLoader::load(std::make_unique<DirectSession>(side.properties, side.idle, request, nullptr, &link),
                                   {.outlog_handler = record.get()}, *side.converter)
                     .responder;
    } catch (const _kiv::driver::KivdException&) {
        return false;
    }
    User user;
    client->set_confirmation_handler(&user);
    exchange.emplace(*client);
    client->start();
    link.courier.start();
    try {
        play(input, *exchange);
    } catch (const zelt::_rt::ZeltException&) {
        // The adapter's refusal ends the session.
        client->abort(_kiv::reason::kProtocolInternalError, _kiv::driver::Driver::Notify::kNo);
    }
    // The server has said all, and its session goes.
    link.peer_finished = true;
    end(*client, *client, kEndPatience);
    link.courier.stop();
    client.reset();
    record.reset();
    require_printable(test::read_file(side.record));
    return true;
}

std::vector<Bytes> make_seeds() {
    std::vector<Bytes> seeds;
    for (RecordedRun& run : recorded_runs()) {
        seeds.push_back(carried(run.of_server));
        seeds.push_back(std::move(run.of_server));
    }
    return seeds;
}

}  // namespace fuzz
