// The console: the engine's development command server. It listens on
// 127.0.0.1 (or the bind address set), accepts connections on a worker
// thread and reads lines "name arguments"; each line runs its command's
// callback on the main thread (through the scheduler's main-thread queue)
// with the connection's descriptor and the argument text. Replies go back
// with the socket library's send on a connection the console holds.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "base/Ref.h"

namespace cc {

class Console : public Ref {
public:
    struct Command {
        using Callback = std::function<void(int fd, const std::string& args)>;
        std::string name;
        std::string help;
        Callback callback;
    };

    Console() = default;
    ~Console() override;

    // Replaces a command of the same name.
    void addCommand(const Command& command);
    const Command* getCommand(const std::string& name) const;
    void delCommand(const std::string& name);

    void setBindAddress(const std::string& address) { _bindAddress = address; }
    // Listens on the port (0: any free port; see getListenPort); false when
    // the socket cannot be bound or the console already listens.
    bool listenOnTCP(int port);
    int getListenPort() const { return _port; }
    void stop();

    // True while fd is a connection this console accepted and still holds.
    bool isConnection(int fd) const;
    // Runs the line's command as a connection's line would (main thread).
    void runLine(int fd, const std::string& line);

private:
    void serve();

    std::map<std::string, Command> _commands;
    std::string _bindAddress = "127.0.0.1";
    int _listenFd = -1;
    int _wakeFds[2] = {-1, -1};
    int _port = 0;
    std::thread _thread;
    std::atomic<bool> _running{false};
    mutable std::mutex _connectionsMutex;
    std::set<int> _connections;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace cc
