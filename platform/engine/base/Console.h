// The console: the engine's line-based development command server. Real: a
// TCP listener (127.0.0.1 unless a bind address is set) on its own thread,
// a table of named commands called with the rest of the line, "help", and
// replies sent to the connection that asked. Simplified: no built-in
// commands besides "help", no log forwarding.
//
// A command's callback runs on the console's thread and receives the
// connection's id, which is never reused within the process, so a reply sent
// later (from the main thread) reaches the asking connection or nothing.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "base/Ref.h"

namespace cc {

class Console : public Ref {
public:
    struct Command {
        std::string name;
        std::string help;
        std::function<void(int fd, const std::string& args)> callback;
    };

    // Longest command line; a longer one closes its connection.
    static constexpr size_t kMaxLineBytes = 1u << 20;

    Console();
    ~Console() override;

    // A command of the same name is replaced.
    void addCommand(const Command& command);
    void delCommand(const std::string& name);
    // The command of that name, or null; valid until it is replaced or deleted.
    const Command* getCommand(const std::string& name) const;

    // Sub-commands: a line "name sub rest" runs the sub-command of the
    // command "name" with "rest" when one is filed (the command itself
    // otherwise). Kept per command name; deleting a command keeps them.
    void addSubCommand(const std::string& cmdName, const Command& subCmd);
    void addSubCommand(Command& cmd, const Command& subCmd) { addSubCommand(cmd.name, subCmd); }
    Command* getSubCommand(const std::string& cmdName, const std::string& subCmdName);
    Command* getSubCommand(const Command& cmd, const std::string& subCmdName)
    {
        return getSubCommand(cmd.name, subCmdName);
    }
    void delSubCommand(const std::string& cmdName, const std::string& subCmdName);
    void delSubCommand(Command& cmd, const std::string& subCmdName) { delSubCommand(cmd.name, subCmdName); }

    // Sends the text to every open connection.
    void log(const char* buf);

    // Numeric address to listen on; empty means 127.0.0.1.
    void setBindAddress(const std::string& address);
    // Starts listening (port 0: any free one) and the console's thread.
    bool listenOnTCP(int port);
    // Serves a socket that is already listening; the console closes it on stop.
    bool listenOnFileDescriptor(int fd);
    // Whether the listening socket is an IPv6 one.
    bool isIpv6Server() const;
    // Closes every connection and joins the thread.
    void stop();
    bool isRunning() const { return _running; }
    int getListenPort() const { return _port; }

    // Sends to the connection with this id; false when it is gone or the send
    // fails. Thread-safe.
    bool send(int fd, const std::string& data);
    // True while the id names a connection the console holds.
    bool isConnection(int fd) const;
    // True when the connection's peer is a loopback address.
    bool isLoopbackClient(int fd) const;

private:
    struct Client;
    void loop();
    void acceptClient();
    // False when the connection ended or must close.
    bool readClient(int id, Client& client);
    void runLine(int id, const std::string& line);
    void closeClient(int id);
    bool startServing(int listenSocket, int port);

    std::string _bindAddress;
    int _listenSocket = -1;
    int _port = 0;
    int _wake[2] = {-1, -1};
    std::atomic<bool> _running{false};
    std::thread _thread;

    mutable std::mutex _commandsMutex;
    std::map<std::string, Command> _commands;
    std::map<std::string, std::map<std::string, Command>> _subCommands;

    mutable std::mutex _clientsMutex;
    std::map<int, Client*> _clients; // by id
    int _nextId = 1;
};

} // namespace cc
