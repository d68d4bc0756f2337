#pragma once

// A remove with all its layers: a client and a server in this process, a TCP connection, and a tree on the disk.

#include <arpa/inet.h>

#include <functional>
#include <future>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "operation/endpoints/exception.h"
#include "operation/endpoints/utility.h"
#include "operation/remove/node/end_point.h"
#include "operation/remove/session/listeners.h"
#include "tests/support/captured_log.h"
#include "tests/support/eventually.h"
#include "tests/support/listening_socket.h"
#include "tests/support/session_pair.h"
#include "tests/support/thrown.h"

namespace test {

namespace node = _kiv::node;
namespace proto = _kiv::proto;
namespace reason = _kiv::reason;
namespace removal = _kiv::driver::remove;

using Texts = std::vector<std::string>;
using Question = removal::interaction::KivdrRemoveConfirmationEvent;

/// The user at the prompts, who says yes unless the test has other ideas.
struct User : removal::interaction::KivdrRemoveConfirmationEventHandler {
    Response handle_confirmation(const Question& question) override {
        asked.push_back(question.get_path());
        return removal::interaction::KivdrRemoveConfirmationEventResponse::create(answer(question));
    }

    std::function<bool(const Question&)> answer = [](const Question&) { return true; };
    Texts asked;
};

/// What two nodes need in common to agree on a session without a cipher, and to bundle their entries.
inline void set_common_settings(node::KivnProperties& properties) {
    properties.set_transport_char_encodings({"UTF8"});
    properties.set_acceptable_digest_methods({"SHA256"});
    properties.set_acceptable_crypt_methods({"PLAIN"});
    properties.set_transport_timeout(60);
    properties.set_init_header_block_size(4096);
    properties.set_max_header_block_size(1 << 20);
    properties.set_max_request_file_entry_at_once(50);
}

/// The server's directory and only document root is "root" in `disk`.
class WholeRemove : public testing::Test {
public:
    WholeRemove() {
        set_common_settings(serving);
        serving.set_home_from_docroot(true);
        serving.set_curdir_from_docroot(true);

        set_common_settings(request);
        request.set_host("127.0.0.1");
        request.set_port(listener.port);
        request.set_transport_name("sock");
        request.set_user_name(kUser);
        request.set_password(zelt::SecretText(kPassword));
        request.set_local_password_authentication(true);
        request.set_outlog_handler(result_file.get());
    }

    ~WholeRemove() override {
        if (HasFailure())
            std::cout << log.text();
    }

    /// Accepts one connection and serves it. The result is the server's reason for ending.
    void start_server() {
        serving.add_docroot_prop("root", root, {.remove = may_delete});
        server = std::async(std::launch::async, [this]() -> proto::Reason {
            const zelt::Descriptor connection = listener.accept();
            server_socket = connection.get();
            auto properties = node::KivnEndPointUtility::create_session_properties(serving);
            adjust_server(*properties);
            try {
                const auto point = node::KivnEndPointRemove::accept(serving, std::move(properties), open(connection));
                serve(*point);
                return point->get_result_reason();
            } catch (const node::KivnException& failure) {
                return reason_of(failure);
            }
        });
    }

    std::unique_ptr<node::KivnEndPointRemove> connect() {
        start_server();
        return node::KivnEndPointRemove::build_end_point(request, std::move(listeners),
                                                         node::KivnRemoveHandlers::create(&user));
    }

    /// The whole run, and the client's reason.
    proto::Reason remove(const Texts& targets) {
        for (const std::string& target : targets)
            request.add_target(target);
        try {
            const auto client = connect();
            client->run();
            server.wait();
            return client->get_result_reason();
        } catch (const node::KivnException& failure) {
            server.wait();
            return reason_of(failure);
        }
    }

    /// Below the root. "a/" is a directory and "a>b" a link to b; any other is a file.
    void plant(const Texts& entries) const {
        for (const std::string& entry : entries) {
            if (const std::size_t arrow = entry.find('>'); arrow != std::string::npos)
                disk.make_link("root/" + entry.substr(0, arrow), entry.substr(arrow + 1));
            else if (entry.ends_with('/'))
                disk.make_dir("root/" + entry);
            else
                disk.write("root/" + entry);
        }
    }

    Texts left() const { return disk.list("root"); }
    Texts lines() const { return lines_of(records.read("result")); }
    /// Without the file ids, which follow the order of a directory's listing.
    Texts lines_without_ids() const {
        Texts shortened = lines();
        for (std::string& line : shortened)
            line.erase(std::string_view("OK 0000 FR ").size(), std::string_view("00000001 ").size());
        return shortened;
    }

    static proto::Reason reason_of(const node::KivnException& failure) {
        const auto* cause = dynamic_cast<const proto::KivpException*>(&failure.get_cause());
        return cause ? cause->get_reason() : reason::kTransportFailed;
    }

    CapturedLog log;
    StartedSystem system;
    TempDir disk;
    TempDir records;
    const std::string root = disk.make_dir("root");
    const std::unique_ptr<zelt_log_handler> result_file = zelt_log_handler_new((records / "result").c_str());

    ListeningSocket listener;
    PasswordLogin login;
    node::KivnResponderProperties serving;
    bool may_delete = true;
    std::function<void(proto::KivpSessionProperties&)> adjust_server = [](auto&) {};
    std::function<void(node::KivnEndPointRemove&)> serve = [](auto& point) { point.run(); };
    std::atomic<int> server_socket = -1;

    node::KivnInitiatorRemoveProperties request;
    std::unique_ptr<node::KivnRemoveListeners> listeners;
    User user;

    std::future<proto::Reason> server;

private:
    node::KivnEndPointRemove::OpenSession open(const zelt::Descriptor& connection) {
        return [&](auto properties, auto& interceptor) {
            return proto::KivpServerSession::create_tcp(connection.get(),
                                                        proto::KivpSessionChannelDefaultHandler::create(),
                                                        std::move(properties), interceptor, {login});
        };
    }
};

}  // namespace test
