/*
 * Joins a client and a server in one process through two direct links and runs one removal at a
 * time between them. prepare tears down the previous pair, loads both sides and wires each link's
 * callbacks to the other side; start sets them going, and finish waits for both to end and returns
 * the client's reason. On the way the callbacks note questions, paths and reasons for the tests to
 * check.
 */
#include "tests/operation/remove/driver/remove_fixture.h"

#include "tests/support/eventually.h"

namespace test {
namespace {

constexpr std::uint16_t kUtf8CodePage = 65001;

std::unique_ptr<zelt_log_handler> fresh_output(const std::string& path) {
    // Drops the record of the previous run, so that lines() sees the current run alone.
    unlink(path.c_str());
    return zelt_log_handler_new(path.c_str());
}

}  // namespace

RemoveFixture::RemoveFixture(_kiv::proto::version::Version peer) : converter_("UTF-8", kUtf8CodePage) {
    properties_.set_peer_proto_ver(peer);
    properties_.set_curdir(tree_.path());
    properties_.set_home_dir(tree_ / "home");
}

RemoveFixture::~RemoveFixture() {
    disconnect();
}

void RemoveFixture::disconnect() {
    if (!server_link_)
        return;
    // Both couriers stop before either side is destroyed, because their deliveries call into
    // server_ and client_. Before the first prepare there are no links and nothing to do.
    server_link_->courier.stop();
    client_link_->courier.stop();
    server_.reset();
    client_.reset();
}

void RemoveFixture::make(const Lines& names) const {
    for (const std::string& name : names)
        name.ends_with('/') ? tree_.make_dir(name) : tree_.write(name);
}

void RemoveFixture::add_root(const std::string& name, bool may_delete) {
    properties_.add_docroot({name, tree_ / name, {.read = true, .remove = may_delete}});
}

void RemoveFixture::benchmark(std::uint32_t file_count) {
    properties_.set_sess_opts(_kiv::proto::session_option::kNoApplicationIO);
    properties_.set_noaio({.file_count = file_count});
}

Reason RemoveFixture::run(Request request) {
    prepare(std::move(request));
    start();
    return finish();
}

void RemoveFixture::prepare(Request request) {
    // Must come first: emplace below destroys the old links, which the old sessions and couriers
    // still use. user_ and on_request_ are kept, so a test may set them once for several runs.
    disconnect();
    questions_.clear();
    paths_sent_.clear();
    last_reason_sent_ = 0;
    client_output_ = fresh_output(records_ / "client");
    server_output_ = fresh_output(records_ / "server");
    DirectInitiatorLink& server_link = server_link_.emplace();
    DirectResponderLink& client_link = client_link_.emplace();

    // Called once for each side with just one of the two links set; the server is taken from the
    // initiator member of the result, the client from the responder member.
    const auto load = [&](DirectInitiatorLink* initiator, DirectResponderLink* responder, zelt_log_handler& output) {
        return KivdrLoader::load(std::make_unique<DirectSession>(properties_, handler_, request, initiator, responder),
                                 {.outlog_handler = &output}, converter_);
    };
    server_ = load(&server_link, nullptr, *server_output_).initiator;
    client_ = load(nullptr, &client_link, *client_output_).responder;
    client_->set_confirmation_handler(this);

    server_link.peer = client_.get();
    server_link.on_fin_delivered = [this] { client_link_->peer_finished = true; };
    server_link.deliver = [this](SentRequest& sent) {
        FileRequest& entry = sent.request;
        entry.path = sent.path;
        // Runs before the notes below are taken, so they show the entry as the client gets it.
        if (on_request_)
            on_request_(entry);
        if (entry.kind == FileRequest::Kind::kConfirmation)
            paths_sent_.emplace_back(entry.path);
        // A later entry without a reason does not clear an earlier one, so a refusal in the middle
        // of a run can still be seen at its end.
        if (entry.reason != 0)
            last_reason_sent_ = entry.reason;
        client_->on_file_request(entry);
    };
    client_link.peer = client_link.initiator = server_.get();
    client_link.on_fin_delivered = [this] { server_link_->peer_finished = true; };
    client_link.deliver = [this](FileResponse& response) {
        // Reason 0 is passed on as a success; any other value is passed on as a failure together
        // with the reason itself.
        server_->on_file_response(response.file_id, response.reason == 0, response.reason != 0, response.reason);
    };
}

void RemoveFixture::start() {
    client_->start();
    server_->start();
    // The couriers start last, so that nothing is delivered to a side that has not been started.
    server_link_->courier.start();
    client_link_->courier.start();
}

Reason RemoveFixture::finish() {
    EXPECT_TRUE(eventually([&] { return !server_->is_running() && !client_->is_running(); }));
    server_->join();
    client_->join();
    EXPECT_EQ(client_link_->open_pauses, 0);
    return client_->get_result_reason();
}

Lines RemoveFixture::lines(bool with_ids, const char* side) const {
    Lines result = lines_of(records_.read(side));
    for (std::string& line : result) {
        if (!with_ids)
            line.erase(std::string_view("OK 0000 FR").size(), std::string_view(" 00000001").size());
    }
    return result;
}

auto RemoveFixture::handle_confirmation(const Question& question) -> Response {
    const char* kind = question.is_entering_directory() ? "enter " : question.is_leaving_directory() ? "leave " : "";
    // Gives texts such as "leave ./locked/ (protected)"; a plain file has no word in front.
    questions_.push_back(kind + question.get_path() + (question.is_write_protected() ? " (protected)" : ""));
    return interaction::KivdrRemoveConfirmationEventResponse::create(!user_ || user_(question));
}

}  // namespace test
