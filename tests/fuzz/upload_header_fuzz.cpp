// The upload server's reading of one connection: frames found after stray
// bytes, each header parsed, bodies read and inflated within small caps.
// The bytes arrive through a socket pair; queued packages are dropped after
// each input (the server does not listen, so nothing is written).
#include "runtime/FileServer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FileServer* server = FileServer::getInstance();
    static const bool ready = [server] {
        UploadLimits limits;
        limits.maxBodyBytes = 1 << 16;
        limits.maxRawBytes = 1 << 20;
        server->setLimits(limits);
        return true;
    }();
    (void)ready;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        std::abort();
    // The inputs (at most a few kilobytes) fit the socket's buffer.
    if (size > 0 && write(pair[0], data, size) != static_cast<ssize_t>(size))
        std::abort();
    shutdown(pair[0], SHUT_WR);
    server->serveConnection(pair[1]);
    server->stop();
    close(pair[0]);
    close(pair[1]);
    return 0;
}
