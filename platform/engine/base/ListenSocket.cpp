/*
 * Opens a TCP listening socket on a numeric address and moves exact byte counts over a connected
 * one. Opening resolves the address text, tries the resulting entries in turn until one both binds
 * and listens, then asks the system what was bound. The caller owns the returned descriptor; the
 * two transfer functions work on the descriptor they are given and do not close it.
 */
#include "base/ListenSocket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace cc::network {

namespace {
const char kLoopback[] = "127.0.0.1";
}

ListenSocket openListenSocket(const std::string& address, int port, int backlog)
{
    ListenSocket result;
    const std::string host = address.empty() ? kLoopback : address;
    const std::string service = std::to_string(port);
    addrinfo hints{};
    // The numeric flags keep getaddrinfo from asking a name server, so a host name such as
    // localhost fails here instead of blocking.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST | AI_NUMERICSERV;
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (const int error = getaddrinfo(host.c_str(), service.c_str(), &hints, &list)) {
        std::fprintf(stderr, "net_listen error for %s: %s\n", service.c_str(), gai_strerror(error));
        return result;
    }
    for (addrinfo* entry = list; entry; entry = entry->ai_next) {
        // Close-on-exec keeps a program started later from inheriting the listener and holding the
        // port.
        const int fd = ::socket(entry->ai_family, entry->ai_socktype | SOCK_CLOEXEC, entry->ai_protocol);
        if (fd < 0)
            continue;
        const int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (bind(fd, entry->ai_addr, entry->ai_addrlen) == 0 && listen(fd, backlog) == 0) {
            result.socket = fd;
            break;
        }
        ::close(fd);
    }
    freeaddrinfo(list);
    if (result.socket < 0) {
        std::perror("net_listen:");
        return result;
    }
    // With port 0 the system picks the port, so it has to be read back from the socket;
    // sockaddr_storage has room for either address family.
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    getsockname(result.socket, reinterpret_cast<sockaddr*>(&bound), &length);
    char text[INET6_ADDRSTRLEN] = {};
    if (bound.ss_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&bound);
        inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
        result.port = ntohs(in6->sin6_port);
    } else {
        const auto* in4 = reinterpret_cast<const sockaddr_in*>(&bound);
        inet_ntop(AF_INET, &in4->sin_addr, text, sizeof text);
        result.port = ntohs(in4->sin_port);
    }
    result.address = text;
    return result;
}

bool receiveAll(int socket, void* buffer, size_t length)
{
    auto* at = static_cast<char*>(buffer);
    while (length > 0) {
        const ssize_t got = ::recv(socket, at, length, 0);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the peer closed: the call fails even if earlier bytes already reached the
        // buffer.
        if (got <= 0)
            return false;
        at += got;
        length -= size_t(got);
    }
    return true;
}

bool sendAll(int socket, const void* buffer, size_t length)
{
    const auto* at = static_cast<const char*>(buffer);
    while (length > 0) {
        const ssize_t sent = ::send(socket, at, length, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        at += sent;
        length -= size_t(sent);
    }
    return true;
}

} // namespace cc::network
