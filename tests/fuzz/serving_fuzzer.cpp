// What a client that has logged in tells the server of a remove: its options and targets, in the request and after it,
// its answers about each entry, and its signals. Whatever it says, nothing outside the served root may go.

#include "tests/fuzz/drivers.h"

namespace fuzz {
namespace {

/// Stands for the client: it takes the server's requests and counts the confirmations among them.
class Client final : public Unheeding<ResponderHandler> {
public:
    explicit Client(Confirmations& asked) : asked_(asked) {}

    void on_file_request(const FileRequest& request) override {
        if (request.kind == FileRequest::Kind::kConfirmation)
            asked_.add(request.file_id);
    }
    void on_file_message_broken() noexcept override {}

private:
    Confirmations& asked_;
};

/// How long a server whose client has said all may take to end, and then to see that the client has gone.
constexpr std::chrono::milliseconds kEndPatience{20};

/// How long an answer waits for the request that it answers, which the server may never make.
constexpr std::chrono::milliseconds kAnswerPatience{5};

std::optional<FileId> asked_for(Confirmations& asked, std::size_t index, KivdrInitiator& server) {
    const auto deadline = std::chrono::steady_clock::now() + kAnswerPatience;
    std::optional<FileId> file_id;
    while (!(file_id = asked.at(index)) && server.is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    return file_id;
}

/// An answer as the adapter passes it on: a refusal when the message says so, else an acceptance without a reason.
void answer(InitiatorHandler& server, FileId file_id, bool refused, Reason reason) {
    server.on_file_response(file_id, !refused, refused, refused ? reason : _kiv::reason::kNone);
}

void play(Reader& input, KivdrInitiator& server, Confirmations& asked) {
    while (!input.at_end()) {
        const std::uint8_t code = input.byte() % (static_cast<std::uint8_t>(ClientCall::kAnswerById) + 1);
        switch (static_cast<ClientCall>(code)) {
        case ClientCall::kTarget: server.add_target(server.from_transfer_string(bytes_of(input.text()))); break;
        case ClientCall::kTargetsEnd: server.close_targets(); break;
        case ClientCall::kAnswer: {
            const std::uint8_t index = input.byte();
            const bool refused = (input.byte() & 1) != 0;
            const Reason reason = input.u16();
            if (const std::optional<FileId> file_id = asked_for(asked, index, server))
                answer(server, *file_id, refused, reason);
            break;
        }
        case ClientCall::kAnswerById: {
            const FileId file_id = input.u32();
            const bool refused = (input.byte() & 1) != 0;
            answer(server, file_id, refused, input.u16());
            break;
        }
        default: call(code, input, server);
        }
    }
}

}  // namespace

bool take(ByteView bytes) {
    const WithoutPrivileges unprivileged(tree());
    Reader input(bytes);
    Request request = request_of(input);
    tree().make();
    Surroundings side("server-record");
    tree().serve_from_root(side.properties);
    const auto record = side.open_record();

    DirectInitiatorLink link;
    Confirmations asked;
    Client client(asked);
    link.peer = &client;
    link.on_fin_delivered = [] {};
    link.deliver = [&](SentRequest& sent) {
        sent.request.path = sent.path;
        client.on_file_request(sent.request);
    };
    std::unique_ptr<KivdrInitiator> server;
    try {
        // The targets of the request come in the client's encoding, as the operation reads them.
        for (std::string& target : request.targets)
            target = side.converter->invert(bytes_of(target));
        server = KivdrLoader::load(std::make_unique<DirectSession>(side.properties, side.idle, request, &link, nullptr),
                                   {.outlog_handler = record.get()}, *side.converter)
                     .initiator;
    } catch (const _kiv::driver::KivdException&) {
        // A target that could never be served refuses the request.
        tree().require_untouched();
        return false;
    }
    server->start();
    link.courier.start();
    try {
        play(input, *server, asked);
    } catch (const zelt::_rt::ZeltException&) {
        // The adapter's refusal ends the session.
        server->abort(_kiv::reason::kProtocolInternalError, _kiv::driver::Driver::Notify::kNo);
    }
    // The client has said all, and its session goes.
    link.peer_finished = true;
    end(*server, *server, kEndPatience);
    link.courier.stop();
    tree().require_untouched();
    return true;
}

std::vector<Bytes> make_seeds() {
    std::vector<Bytes> seeds;
    for (RecordedRun& run : recorded_runs())
        seeds.push_back(std::move(run.of_client));
    return seeds;
}

}  // namespace fuzz
