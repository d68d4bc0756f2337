#include "engines/ws/link.h"

#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/un.h>

#include <array>
#include <memory>

#include "engines/ws/libwebsockets.h"
#include "engines/ws/tls_client.h"
#include "runtime/core/exception.h"
#include "runtime/core/strings.h"

namespace _kiv::ws {
namespace {

using zelt::Descriptor;

constexpr char kSource[] = "_kiv::ws::Link";

constexpr char kProtocol[] = "ws_api";
/// Without it the library would offer HTTP/2 as well.
constexpr char kHttpVersion[] = "http/1.1";
constexpr unsigned kReadSize = 65'536;
/// The connection, the bell, and the library's own few. Its default is a table of every descriptor there could be.
constexpr unsigned kDescriptorLimit = 8;
/// It is for the caller to say how long a handshake may take.
constexpr unsigned kNoTimeout = 7 * 24 * 60 * 60;
/// Given none, the library looks for a proxy in the environment; given an empty one, it logs an error.
constexpr char kNoProxy[] = ":0";
/// No pings: the session watches for silence, and a peer that is not reading could not answer them.
constexpr lws_retry_bo_t kNoKeepAlive{};

static_assert(Stream::kHeadroom >= LWS_PRE);

/// Making and destroying a context touches globals of the library.
std::mutex context_mutex;

struct ContextDeleter {
    void operator()(lws_context* context) const noexcept {
        const std::lock_guard lock(context_mutex);
        lws_context_destroy(context);
    }
};

/// The library closes what it is given, at a time of its choosing.
int duplicate(int descriptor) {
    const int copy = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        fail(errno, "No descriptor for the WebSocket library");
    return copy;
}

std::optional<Cipher> cipher_of(lws* link) {
    const SSL* const session = lws_get_ssl(link);
    const SSL_CIPHER* const cipher = session ? SSL_get_current_cipher(session) : nullptr;
    if (!cipher)
        return std::nullopt;
    std::array<char, 256> buffer{};
    SSL_CIPHER_description(cipher, buffer.data(), buffer.size());
    std::string description = buffer.data();
    zelt::_rt::zelt_chomp(description);
    return Cipher{SSL_CIPHER_get_name(cipher), std::move(description)};
}

/// Whether the peer has reset the connection or it has failed otherwise; one that has only been closed can still take
/// what is sent.
bool has_failed(int connection) {
    pollfd state{.fd = connection, .events = 0, .revents = 0};
    return poll(&state, 1, 0) != 0 && (state.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
}

/// Something for the library to connect to.
///
/// Its proxy code knows only Basic and hides the challenge, so we make the connection ourselves; but as a client it
/// cannot adopt one. It is therefore sent to this listener, which accepts nobody, and once it is connected, and before
/// it has sent a byte, our connection takes the place of its descriptor.
class Decoy {
public:
    Decoy() : listener_(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_un name{};
        name.sun_family = AF_UNIX;
        auto* const any = reinterpret_cast<sockaddr*>(&name);
        socklen_t size = sizeof name;
        // Bound without a name, it gets a free one in the abstract namespace.
        if (!listener_ || bind(listener_.get(), any, sizeof name.sun_family) != 0 || listen(listener_.get(), 1) != 0 ||
            getsockname(listener_.get(), any, &size) != 0)
            fail(errno, "No listener for the WebSocket library");
        address_ = std::string("+@") + &name.sun_path[1];
    }

    /// In the library's notation.
    const char* address() const noexcept { return address_.c_str(); }

private:
    const Descriptor listener_;
    std::string address_;
};

/// One context of the library, with one connection in it.
class Link {
public:
    /// `settings` has what differs between the two sides.
    Link(const LinkEnds& ends, lws_context_creation_info settings);
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    void connect(const Address& server, const Decoy& decoy, bool secure);
    void accept();
    /// False when the handshakes did not succeed.
    bool run();

    const std::string& complaint() const noexcept { return complaint_; }

private:
    static int dispatch(lws* link, lws_callback_reasons reason, void* user, void* data, std::size_t size) noexcept;
    /// False to close the connection.
    bool handle(lws* link, lws_callback_reasons reason, const void* data, std::size_t size);
    bool replace_decoy(lws* link);
    void follow_demand();
    bool write();
    void send_frame();
    void end() noexcept;

    const LinkEnds& ends_;
    const std::array<lws_protocols, 2> protocols_{
        {{kProtocol, dispatch, 0, kReadSize, 0, nullptr, Stream::kMaxPayload}, {}}};
    lws* open_link_ = nullptr;
    bool at_decoy_ = false;
    bool was_open_ = false;
    bool ended_ = false;
    zelt::Bytes frame_;
    std::string complaint_ = "The WebSocket handshake failed";
    // Last, since it calls back while it is destroyed.
    std::unique_ptr<lws_context, ContextDeleter> context_;
    lws_vhost* host_ = nullptr;
};

Link::Link(const LinkEnds& ends, lws_context_creation_info settings) : ends_(ends) {
    const int on = 1;
    setsockopt(ends.connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    fcntl(ends.connection, F_SETFL, fcntl(ends.connection, F_GETFL) | O_NONBLOCK);

    settings.options |= LWS_SERVER_OPTION_EXPLICIT_VHOSTS;
    settings.user = this;
    settings.protocols = protocols_.data();
    settings.uid = settings.gid = -1;
    settings.alpn = kHttpVersion;
    settings.http_proxy_address = kNoProxy;
    settings.fd_limit_per_thread = kDescriptorLimit;
    settings.pt_serv_buf_size = kReadSize;
    settings.timeout_secs = settings.timeout_secs_ah_idle = kNoTimeout;
    settings.retry_and_idle_policy = &kNoKeepAlive;
    {
        const std::lock_guard lock(context_mutex);
        context_.reset(lws_create_context(&settings));
        host_ = context_ ? lws_create_vhost(context_.get(), &settings) : nullptr;
    }
    if (!host_)
        fail(EINVAL, "The WebSocket library could not be set up");
    if (!lws_adopt_descriptor_vhost(host_, LWS_ADOPT_RAW_FILE_DESC, {.filefd = duplicate(ends.bell.descriptor())},
                                    kProtocol, nullptr))
        fail(ENOMEM, "The WebSocket library did not take the event descriptor");
}

void Link::connect(const Address& server, const Decoy& decoy, bool secure) {
    const std::string authority = server.authority();
    lws_client_connect_info request{};
    request.context = context_.get();
    request.vhost = host_;
    request.address = decoy.address();
    request.port = server.port;
    request.host = authority.c_str();
    request.path = "/";
    request.protocol = kProtocol;
    request.alpn = kHttpVersion;
    request.ssl_connection = LCCSCF_HTTP_NO_FOLLOW_REDIRECT;
    // `TlsClient` checks the name; the library would cut an IPv6 address at its first colon.
    if (secure)
        request.ssl_connection |= LCCSCF_USE_SSL | LCCSCF_SKIP_SERVER_CERT_HOSTNAME_CHECK;
    at_decoy_ = true;
    if (!lws_client_connect_via_info(&request))
        end();
}

void Link::accept() {
    if (!lws_adopt_socket_vhost(host_, duplicate(ends_.connection)))
        end();
}

bool Link::run() {
    while (!ended_ && lws_service(context_.get(), 0) >= 0) {
    }
    return was_open_;
}

int Link::dispatch(lws* link, lws_callback_reasons reason, void* /*user*/, void* data, std::size_t size) noexcept {
    // When the handshake that the library sends as a client connects fails, it frees the link and then still tells of
    // it with this reason, which is of no interest here.
    if (reason == LWS_CALLBACK_SERVER_NEW_CLIENT_INSTANTIATED)
        return 0;
    // The library asks a few things outside any connection.
    lws_context* const context = link ? lws_get_context(link) : nullptr;
    if (!context)
        return 0;
    try {
        return static_cast<Link*>(lws_context_user(context))->handle(link, reason, data, size) ? 0 : -1;
    } catch (...) {
        zelt::_rt::report_current_exception(kSource);
        return -1;
    }
}

bool Link::handle(lws* link, lws_callback_reasons reason, const void* data, std::size_t size) {
    switch (reason) {
    case LWS_CALLBACK_WSI_CREATE: return !std::exchange(at_decoy_, false) || replace_decoy(link);
    case LWS_CALLBACK_HTTP: lws_return_http_status(link, HTTP_STATUS_BAD_REQUEST, nullptr); return false;
    case LWS_CALLBACK_ESTABLISHED:
    case LWS_CALLBACK_CLIENT_ESTABLISHED:
        open_link_ = link;
        was_open_ = true;
        ends_.on_open(cipher_of(link));
        return true;
    case LWS_CALLBACK_RAW_RX_FILE:
        ends_.bell.silence();
        follow_demand();
        return true;
    case LWS_CALLBACK_RECEIVE:
    case LWS_CALLBACK_CLIENT_RECEIVE:
        if (!ends_.stream.deliver({static_cast<const std::uint8_t*>(data), size}))
            lws_rx_flow_control(link, 0);
        return true;
    case LWS_CALLBACK_SERVER_WRITEABLE:
    case LWS_CALLBACK_CLIENT_WRITEABLE: return write();
    case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
        if (data)
            complaint_.append(": ").append(static_cast<const char*>(data));
        end();
        return true;
    case LWS_CALLBACK_WSI_DESTROY: end(); return true;
    default: return true;
    }
}

bool Link::replace_decoy(lws* link) {
    // The library sends its handshake before it returns from connecting, and cannot take its failure there; so a
    // connection that has failed already is left out, and the handshake goes to the decoy while the link ends.
    if (has_failed(ends_.connection) || dup3(ends_.connection, lws_get_socket_fd(link), O_CLOEXEC) < 0)
        end();
    return !ended_;
}

void Link::follow_demand() {
    const Stream::Demand demand = ends_.stream.demand();
    if (demand.stop)
        end();
    if (!open_link_)
        return;
    lws_rx_flow_control(open_link_, demand.read ? 1 : 0);
    if (demand.write || demand.close)
        lws_callback_on_writable(open_link_);
}

/// The library calls for this only when the frame before has left whole.
bool Link::write() {
    if (!open_link_)
        return false;
    // Asked first: nothing is queued after the close, so an empty queue is then empty for good.
    const bool closing = ends_.stream.demand().close;
    if (ends_.stream.take_frame(frame_)) {
        if (closing)
            lws_callback_on_writable(open_link_);
        send_frame();
        return true;
    }
    if (closing) {
        lws_close_reason(std::exchange(open_link_, nullptr), LWS_CLOSE_STATUS_NORMAL, nullptr, 0);
        ends_.stream.set_drained();
    }
    return !closing;
}

void Link::send_frame() {
    // Closing at a failure would drop what the peer has sent before it went. The reads will find the end.
    const std::size_t size = frame_.size() - Stream::kHeadroom;
    if (lws_write(open_link_, &frame_[Stream::kHeadroom], size, LWS_WRITE_BINARY) < 0)
        shutdown(ends_.connection, SHUT_WR);
}

void Link::end() noexcept {
    open_link_ = nullptr;
    ended_ = true;
    // One of the library's timers may have brought us here, on its way into `poll`.
    ends_.bell.ring();
}

}  // namespace

void run_client_link(const LinkEnds& ends, const Address& server, const std::optional<WsTlsOptions>& tls) {
    lws_context_creation_info settings{};
    settings.port = CONTEXT_PORT_NO_LISTEN;
    std::optional<TlsClient> tls_client;
    if (tls) {
        settings.options = LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
        settings.provided_client_ssl_ctx = tls_client.emplace(*tls, server.host).context();
    }

    const Decoy decoy;
    Link link(ends, settings);
    link.connect(server, decoy, tls.has_value());
    if (link.run())
        return;
    if (tls_client && tls_client->objection())
        refuse_connection(EKEYREJECTED,
                          "The certificate of " + server.host + " was refused: " + tls_client->objection());
    if (tls_client && !tls_client->failure().empty())
        refuse_connection(EPROTO, "The TLS handshake with " + server.host + " failed: " + tls_client->failure());
    // The caller stopped waiting, at its time-out or a signal: the server has not spoken wrongly.
    if (ends.stream.demand().stop)
        fail(ECANCELED, "The connection was given up");
    fail(EPROTO, link.complaint());
}

void run_server_link(const LinkEnds& ends, const WsServerOptions& options) {
    lws_context_creation_info settings{};
    settings.port = CONTEXT_PORT_NO_LISTEN_SERVER;
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> unused(nullptr, SSL_CTX_free);
    if (!options.certificate_file.empty()) {
        // Or the library makes a client's context of its own, reads the system's certificates into it, and leaks it.
        unused.reset(SSL_CTX_new(TLS_client_method()));
        settings.provided_client_ssl_ctx = unused.get();
        settings.options = LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
        settings.ssl_cert_filepath = options.certificate_file.c_str();
        settings.ssl_private_key_filepath = options.key_file.c_str();
    }

    Link link(ends, settings);
    link.accept();
    if (link.run())
        return;
    // The server stopped waiting, at its time-out: a client that says nothing has not spoken wrongly, and nothing was
    // cancelled that the error's text could name.
    if (ends.stream.demand().stop)
        refuse_connection(ECANCELED, "The WebSocket handshake was given up");
    fail(EPROTO, link.complaint());
}

}  // namespace _kiv::ws
