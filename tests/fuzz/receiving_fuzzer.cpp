// What the server tells the client of a remove once it has logged in: requests and notices about files and
// directories, with their names and reasons, its signals and its end. Whatever it says, the client's record shows every
// name in printable form.

#include "tests/fuzz/drivers.h"

namespace fuzz {
namespace {

/// Stands for the server: it takes the client's answers and targets, and ignores them.
class Server final : public InitiatorHandler {
public:
    void add_target(const std::string&) override {}
    void close_targets() override {}
    void on_file_response(FileId, bool, bool, Reason) override {}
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

/// How long a client whose server has said all may take to end, and then to see that the server has gone.
constexpr std::chrono::milliseconds kEndPatience{20};

void play(Reader& input, ResponderHandler& client) {
    std::string path;
    while (!input.at_end()) {
        const std::uint8_t code = input.byte() % (static_cast<std::uint8_t>(ServerCall::kFileRequest) + 1);
        if (static_cast<ServerCall>(code) == ServerCall::kFileRequest)
            client.on_file_request(file_request_of(input, path));
        else
            call(code, input, client);
    }
}

/// A terminal or a log that shows the record would obey a control character in it.
void require_printable(const std::string& record) {
    for (const char c : record) {
        const auto byte = static_cast<unsigned char>(c);
        require(byte == '\n' || (byte >= 0x20 && byte != 0x7F), "the record holds no control character");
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
    link.deliver = [](FileResponse&) {};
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
    client->start();
    link.courier.start();
    try {
        play(input, *client);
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
    for (RecordedRun& run : recorded_runs())
        seeds.push_back(std::move(run.of_server));
    return seeds;
}

}  // namespace fuzz
