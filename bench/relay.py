"""A distant network, on loopback."""

import contextlib
import queue
import socket
import threading
import time


def _in_background(work, *arguments):
    threading.Thread(target=work, args=arguments, daemon=True).start()


def _receive(source, line, delay):
    with contextlib.suppress(ConnectionError):
        while data := source.recv(1 << 18):
            line.put((time.monotonic() + delay, data))
    line.put((time.monotonic() + delay, b""))


def _deliver(line, destination):
    with contextlib.suppress(OSError):
        while True:
            due, data = line.get()
            time.sleep(max(0, due - time.monotonic()))
            if not data:
                destination.shutdown(socket.SHUT_WR)
                return
            destination.sendall(data)


def _accept(listener, port, round_trip):
    while True:
        client, _ = listener.accept()
        # A real network would take this long over TCP's own handshake.
        time.sleep(round_trip)
        server = socket.create_connection(("127.0.0.1", port))
        for source, destination in (client, server), (server, client):
            destination.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            line = queue.SimpleQueue()
            _in_background(_receive, source, line, round_trip / 2)
            _in_background(_deliver, line, destination)


def start_relay(port, round_trip):
    """Returns a port that leads to `port` with that round trip in seconds, and no limit on the rate."""
    listener = socket.create_server(("127.0.0.1", 0))
    _in_background(_accept, listener, port, round_trip)
    return listener.getsockname()[1]
