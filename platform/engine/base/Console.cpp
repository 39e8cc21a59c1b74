/*
 * Serves a line-based command console over TCP. listenOnTCP or listenOnFileDescriptor hands a
 * listening socket to startServing, which starts one thread; there loop polls the sockets, accepts
 * clients, gathers their bytes into lines and runs the matching commands. Replies and log text go
 * out through send, addressed by a client id rather than a socket. _commandsMutex guards both
 * command tables and _clientsMutex the client map; stop joins the thread before it closes what the
 * thread was using.
 */
#include "base/Console.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "base/ListenSocket.h"

namespace cc {

struct Console::Client {
    int socket = -1;
    bool loopback = false;
    std::string pending; // bytes after the last complete line
};

namespace {

bool isLoopbackPeer(const sockaddr_storage& peer)
{
    if (peer.ss_family == AF_INET) {
        const auto* in4 = reinterpret_cast<const sockaddr_in*>(&peer);
        return (ntohl(in4->sin_addr.s_addr) >> 24) == 127;
    }
    if (peer.ss_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&peer);
        if (IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr))
            return true;
        return IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr) && in6->sin6_addr.s6_addr[12] == 127;
    }
    return false;
}

std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

} // namespace

Console::Console()
{
    addCommand({"help", "Print this message.", [this](int fd, const std::string&) {
                    std::string text = "\nAvailable commands:\n";
                    // This lock is still held when send takes _clientsMutex, so code holding
                    // _clientsMutex must not go on to lock _commandsMutex, or the two could
                    // deadlock.
                    std::lock_guard<std::mutex> lock(_commandsMutex);
                    for (const auto& entry : _commands)
                        text += "\t" + entry.first + " - " + entry.second.help + "\n";
                    send(fd, text);
                }});
}

Console::~Console()
{
    stop();
}

void Console::addCommand(const Command& command)
{
    std::lock_guard<std::mutex> lock(_commandsMutex);
    _commands[command.name] = command;
}

void Console::delCommand(const std::string& name)
{
    std::lock_guard<std::mutex> lock(_commandsMutex);
    _commands.erase(name);
}

const Console::Command* Console::getCommand(const std::string& name) const
{
    // The lock covers the lookup only. The result points into the map, so it may be used only
    // until that command is deleted.
    std::lock_guard<std::mutex> lock(_commandsMutex);
    auto it = _commands.find(name);
    return it == _commands.end() ? nullptr : &it->second;
}

void Console::setBindAddress(const std::string& address)
{
    // Read when listenOnTCP opens its socket, so a change does not move a server already running.
    _bindAddress = address;
}

bool Console::listenOnTCP(int port)
{
    if (_running)
        return false;
    const network::ListenSocket listener = network::openListenSocket(_bindAddress, port, 16);
    if (listener.socket < 0)
        return false;
    if (!startServing(listener.socket, listener.port))
        return false;
    cc::log("Console: listening on %s : %d", listener.address.c_str(), listener.port);
    return true;
}

bool Console::listenOnFileDescriptor(int fd)
{
    if (_running || fd < 0)
        return false;
    int listening = 0;
    socklen_t size = sizeof listening;
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    // Only a socket already in the listening state is taken. A descriptor refused here stays open
    // and remains the caller's; past this point the console owns it.
    if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening
        || getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return false;
    const int port = local.ss_family == AF_INET6 ? ntohs(reinterpret_cast<const sockaddr_in6*>(&local)->sin6_port)
                                                 : ntohs(reinterpret_cast<const sockaddr_in*>(&local)->sin_port);
    return startServing(fd, port);
}

// Takes the listening socket (closed here on failure) and starts the thread.
bool Console::startServing(int listenSocket, int port)
{
    if (pipe2(_wake, O_CLOEXEC) != 0) {
        ::close(listenSocket);
        return false;
    }
    // These fields and the wake pipe are set before the thread starts, because loop reads them
    // from its first pass.
    _listenSocket = listenSocket;
    _port = port;
    _running = true;
    _thread = std::thread(&Console::loop, this);
    return true;
}

bool Console::isIpv6Server() const
{
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    return _running && getsockname(_listenSocket, reinterpret_cast<sockaddr*>(&local), &length) == 0
           && local.ss_family == AF_INET6;
}

void Console::addSubCommand(const std::string& cmdName, const Command& subCmd)
{
    std::lock_guard<std::mutex> lock(_commandsMutex);
    _subCommands[cmdName][subCmd.name] = subCmd;
}

Console::Command* Console::getSubCommand(const std::string& cmdName, const std::string& subCmdName)
{
    std::lock_guard<std::mutex> lock(_commandsMutex);
    auto command = _subCommands.find(cmdName);
    if (command == _subCommands.end())
        return nullptr;
    auto sub = command->second.find(subCmdName);
    return sub == command->second.end() ? nullptr : &sub->second;
}

void Console::delSubCommand(const std::string& cmdName, const std::string& subCmdName)
{
    std::lock_guard<std::mutex> lock(_commandsMutex);
    auto command = _subCommands.find(cmdName);
    if (command != _subCommands.end())
        command->second.erase(subCmdName);
}

void Console::log(const char* buf)
{
    if (!buf)
        return;
    // The ids are copied first because send locks _clientsMutex itself and a std::mutex cannot be
    // locked twice by one thread. A client that closes in between only makes its send return
    // false.
    std::vector<int> ids;
    {
        std::lock_guard<std::mutex> lock(_clientsMutex);
        for (const auto& entry : _clients)
            ids.push_back(entry.first);
    }
    for (int id : ids)
        send(id, buf);
}

void Console::stop()
{
    if (!_running)
        return;
    const char byte = 0;
    // The byte makes the pipe readable, which ends loop. An interrupted write is repeated, since
    // without the byte the join could wait forever.
    while (::write(_wake[1], &byte, 1) < 0 && errno == EINTR) {
    }
    _thread.join();
    std::vector<int> ids;
    {
        std::lock_guard<std::mutex> lock(_clientsMutex);
        for (const auto& entry : _clients)
            ids.push_back(entry.first);
    }
    // With the thread joined, nothing is reading these clients any more, so they can be closed
    // from here.
    for (int id : ids)
        closeClient(id);
    ::close(_listenSocket);
    ::close(_wake[0]);
    ::close(_wake[1]);
    _listenSocket = _wake[0] = _wake[1] = -1;
    _port = 0;
    _running = false;
}

bool Console::send(int fd, const std::string& data)
{
    // The lock is kept while sending: closeClient closes the socket under the same lock, so the
    // descriptor cannot be closed and reused by the system halfway through.
    std::lock_guard<std::mutex> lock(_clientsMutex);
    auto it = _clients.find(fd);
    return it != _clients.end() && network::sendAll(it->second->socket, data.data(), data.size());
}

bool Console::isConnection(int fd) const
{
    std::lock_guard<std::mutex> lock(_clientsMutex);
    return _clients.count(fd) != 0;
}

bool Console::isLoopbackClient(int fd) const
{
    std::lock_guard<std::mutex> lock(_clientsMutex);
    auto it = _clients.find(fd);
    return it != _clients.end() && it->second->loopback;
}

void Console::loop()
{
    for (;;) {
        // Slot 0 is the wake pipe and slot 1 the listening socket, so the client ids[i] is at
        // fds[i + 2]. Both lists are rebuilt on each pass and must be filled in the same order.
        std::vector<pollfd> fds{{_wake[0], POLLIN, 0}, {_listenSocket, POLLIN, 0}};
        std::vector<int> ids;
        {
            std::lock_guard<std::mutex> lock(_clientsMutex);
            for (const auto& entry : _clients) {
                fds.push_back({entry.second->socket, POLLIN, 0});
                ids.push_back(entry.first);
            }
        }
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[0].revents)
            return;
        // A client accepted now is not in ids yet; it is first polled on the next pass.
        if (fds[1].revents)
            acceptClient();
        for (size_t i = 0; i < ids.size(); ++i) {
            // Any event counts, hang-ups and errors included: recv then reports the end or the
            // failure, and the client is closed.
            if (!fds[i + 2].revents)
                continue;
            Client* client;
            {
                std::lock_guard<std::mutex> lock(_clientsMutex);
                auto it = _clients.find(ids[i]);
                if (it == _clients.end())
                    continue;
                client = it->second;
            }
            if (!readClient(ids[i], *client))
                closeClient(ids[i]);
        }
    }
}

void Console::acceptClient()
{
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    const int socket = accept4(_listenSocket, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    if (socket < 0)
        return;
    // A peer that stops reading cannot hold a sender for long.
    timeval timeout{5, 0};
    setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    auto* client = new Client();
    client->socket = socket;
    client->loopback = isLoopbackPeer(peer);
    std::lock_guard<std::mutex> lock(_clientsMutex);
    // Ids only count up and are independent of descriptor numbers, so a late send to a closed
    // client does not reach a newer one that got the same descriptor.
    _clients[_nextId++] = client;
}

// Only the console's thread reads a client and only it closes one, so the
// client stays valid here without the lock.
bool Console::readClient(int id, Client& client)
{
    char buffer[4096];
    const ssize_t got = ::recv(client.socket, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR)
        return true;
    // Zero means that the peer has closed its side.
    if (got <= 0)
        return false;
    client.pending.append(buffer, size_t(got));
    size_t start = 0;
    // One read may hold several lines or only part of one: "help\nver" runs "help" and keeps "ver"
    // until its line break arrives.
    for (size_t end; (end = client.pending.find('\n', start)) != std::string::npos; start = end + 1)
        runLine(id, client.pending.substr(start, end - start));
    client.pending.erase(0, start);
    // The limit applies to the unfinished line left over; when that grows past it, false makes
    // loop close the client.
    return client.pending.size() <= kMaxLineBytes;
}

void Console::runLine(int id, const std::string& text)
{
    const std::string line = trimmed(text);
    if (line.empty())
        return;
    const size_t space = line.find_first_of(" \t");
    const std::string name = line.substr(0, space);
    std::string args = space == std::string::npos ? std::string() : trimmed(line.substr(space));
    // The callback is copied out and called after the lock is released, because a command may lock
    // _commandsMutex itself, as help does.
    std::function<void(int, const std::string&)> callback;
    {
        std::lock_guard<std::mutex> lock(_commandsMutex);
        auto it = _commands.find(name);
        if (it != _commands.end())
            callback = it->second.callback;
        auto subs = _subCommands.find(name);
        if (subs != _subCommands.end()) {
            const size_t subSpace = args.find_first_of(" \t");
            // A matching subcommand with a callback takes precedence over the command, and its
            // name is removed from the arguments. For "a b c", subcommand "b" of "a" gets "c";
            // without such a subcommand, "a" gets "b c".
            auto sub = subs->second.find(args.substr(0, subSpace));
            if (sub != subs->second.end() && sub->second.callback) {
                callback = sub->second.callback;
                args = subSpace == std::string::npos ? std::string() : trimmed(args.substr(subSpace));
            }
        }
    }
    if (callback)
        callback(id, args);
    else
        send(id, "Unknown command " + name + ". Type 'help' for options\n");
}

void Console::closeClient(int id)
{
    Client* client = nullptr;
    {
        std::lock_guard<std::mutex> lock(_clientsMutex);
        auto it = _clients.find(id);
        if (it == _clients.end())
            return;
        client = it->second;
        // Erasing and closing under one lock means send either finds the client with an open
        // socket or does not find it at all.
        _clients.erase(it);
        ::close(client->socket);
    }
    delete client;
}

} // namespace cc
