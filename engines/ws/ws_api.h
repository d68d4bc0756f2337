#pragma once

// WebSocket connections (RFC 6455), plain or over TLS, as byte streams behind socket-like calls. Frame borders mean
// nothing. A call that fails returns -1 and sets `errno`; a handle that is not in use is EINVAL.
//
// Each connection has a thread of its own, and so cannot be used on the other side of a `fork`: a server forks first
// and calls `ws_socket_accept` in the child. Nothing is set up before the first connection.

#include <sys/socket.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "engines/ws/options.h"
#include "runtime/core/bytes.h"

/// The version of libwebsockets.
const char* ws_get_version() noexcept;
/// The version of this interface.
const char* ws_get_api_version() noexcept;

/// Has libwebsockets pass its lines of the levels in the mask to `emit`, from any thread, and not to standard error.
/// It has one buffer for them, so lines that two connections write at the same moment may come out mixed.
void ws_set_log_level(int level_mask, void (*emit)(int level, const char* line)) noexcept;

/// An unconnected client socket. EMFILE when all 128 are in use.
int ws_socket_new(WsClientOptions options);

/// Starts the connection and waits for it, without limit when `wait` is 0. After EINPROGRESS a further call goes on
/// waiting. `ask`, which may be empty, is called on this thread when a proxy wants credentials that its text lacks.
///
/// Beside the errors of `connect`: EKEYREJECTED when the server's certificate fails a check, EACCES when the proxy
/// refuses the credentials, EHOSTUNREACH for a name that is not found, EPROTO for an answer that is not the expected
/// one, EINVAL for settings that cannot be used, ETIMEDOUT when the last address or a later step took longer than the
/// options' time-out. The log says why.
int ws_socket_connect(int socket, const std::string& host, std::uint16_t port, const WsCredentialCallback& ask,
                      std::chrono::milliseconds wait = {});

/// The serving side: takes over a connection that a TCP listener has accepted, also when it fails, and answers the
/// client's handshakes. Gives a connected socket.
int ws_socket_accept(int descriptor, const WsServerOptions& options);

/// How many bytes were queued, which may be fewer than all. EAGAIN after the send time-out, EPIPE after the end.
ssize_t ws_socket_send(int socket, zelt::ByteView bytes);
/// How many bytes were delivered; 0 at the end of the stream. EAGAIN after the receive time-out.
ssize_t ws_socket_recv(int socket, zelt::MutableByteView buffer);

/// Ends the sends and receives that are blocked, and all later ones. What is queued still goes out.
int ws_socket_shutdown(int socket);
int ws_socket_add_ref(int socket);
/// Drops a reference. The last one delivers what is queued and ends the connection; the handle is free afterwards even
/// if the peer has stopped reading, which is ETIMEDOUT.
int ws_socket_close(int socket);

inline constexpr int kWsSendTimeout = 1001;     ///< A `timeval`; 0, as at first, is no limit.
inline constexpr int kWsReceiveTimeout = 1002;  ///< Likewise.
inline constexpr int kWsNonBlocking = 1003;     ///< An `std::int32_t`.

int ws_socket_setsockopt(int socket, int option, const void* value, socklen_t size);

/// The TCP connection under a connected socket, to the proxy if there is one. For queries only; open until the close.
int ws_socket_get_fd(int socket);
/// The port that the client asked for, which behind a proxy is not the peer port of the TCP connection. On the serving
/// side it is the local port.
int ws_socket_get_server_port(int socket);

// Nothing without TLS.
std::optional<std::string> ws_socket_get_cipher_name(int socket);
std::optional<std::string> ws_socket_get_cipher_desc(int socket);
