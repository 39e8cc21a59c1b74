// A program that ends while secure sockets are still connecting, started by
// the network tests: `websocket_exit_child URL COUNT exit|return` makes COUNT
// sockets to URL, gives the network thread time to be busy with them, then
// calls exit(0) with the sockets alive, or returns from main once they are
// destroyed. Either way the process must end with status 0.
//
// The race with OpenSSL's exit clean-up is not left to chance: an exit
// handler registered before anything touches OpenSSL runs after its
// clean-up, and there the process must be down to the threads it started
// with (listed by the kernel in /proc/self/task). A network thread still
// alive then ends the program with status 3.
#include "network/WebSocket.h"

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Ignorer : cc::network::WebSocket::Delegate {
    void onOpen(cc::network::WebSocket*) override {}
    void onMessage(cc::network::WebSocket*, const cc::network::WebSocket::Data&) override {}
    void onClose(cc::network::WebSocket*) override {}
    void onError(cc::network::WebSocket*, const cc::network::WebSocket::ErrorCode&) override {}
};

int threadCount()
{
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks))
            count += entry->d_name[0] != '.';
        closedir(tasks);
    }
    return count;
}

int threadsAtStart = 0;

void checkNoThreadLeft()
{
    const int left = threadCount();
    if (left > threadsAtStart) {
        std::fprintf(stderr, "%d threads still run after the exit clean-up (%d at start)\n", left, threadsAtStart);
        std::fflush(stderr);
        _exit(3);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    threadsAtStart = threadCount();
    std::atexit(checkNoThreadLeft);
    Ignorer ignorer;
    std::vector<std::unique_ptr<cc::network::WebSocket>> sockets;
    for (int i = std::atoi(argv[2]); i > 0; --i) {
        sockets.push_back(std::make_unique<cc::network::WebSocket>());
        sockets.back()->init(ignorer, argv[1]);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (std::strcmp(argv[3], "exit") == 0)
        std::exit(0);
    return 0;
}
