// The TCP listen socket of the engine's development servers (the console and
// the simulator's upload server): a numeric address (127.0.0.1 when none is
// given) and a port (0: any free one), and exact reads and writes on a
// connection. Real sockets.
#pragma once

#include <cstddef>
#include <string>

namespace cc::network {

struct ListenSocket {
    int socket = -1;      // -1 when nothing could be bound
    std::string address;  // the bound address as text
    int port = 0;         // the bound port
};

// Creates, binds (SO_REUSEADDR) and listens. Failures are written to the
// standard error stream: "net_listen error for <port>: <reason>" when the
// address does not resolve, "net_listen:" with the system's reason when no
// address could be bound.
ListenSocket openListenSocket(const std::string& address, int port, int backlog);

// Receives or sends exactly `length` bytes (retrying interrupted and short
// calls); false on an error or a closed connection, which never count as
// data. Sending never raises SIGPIPE.
bool receiveAll(int socket, void* buffer, size_t length);
bool sendAll(int socket, const void* buffer, size_t length);

} // namespace cc::network
