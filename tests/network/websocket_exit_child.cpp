// A program that ends while secure sockets are still connecting, started by
// the network tests: `websocket_exit_child URL COUNT exit|return` makes COUNT
// sockets to URL, gives the network thread time to be busy with them, then
// calls exit(0) with the sockets alive, or returns from main once they are
// destroyed. Either way the process must end with status 0.
#include "network/WebSocket.h"

#include <chrono>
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

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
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
