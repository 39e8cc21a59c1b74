#include "base/Console.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "base/Director.h"
#include "base/Scheduler.h"

namespace cc {

Console::~Console()
{
    *_alive = false;
    stop();
}

void Console::addCommand(const Command& command) { _commands[command.name] = command; }

const Console::Command* Console::getCommand(const std::string& name) const
{
    auto it = _commands.find(name);
    return it == _commands.end() ? nullptr : &it->second;
}

void Console::delCommand(const std::string& name) { _commands.erase(name); }

bool Console::listenOnTCP(int port)
{
    if (_running)
        return false;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    const int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, _bindAddress.c_str(), &address.sin_addr) != 1 ||
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0 ||
        pipe(_wakeFds) != 0) {
        close(fd);
        log("Console: cannot listen on %s:%d", _bindAddress.c_str(), port);
        return false;
    }
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    _port = ntohs(address.sin_port);
    _listenFd = fd;
    _running = true;
    _thread = std::thread([this] { serve(); });
    return true;
}

void Console::stop()
{
    if (!_running)
        return;
    _running = false;
    const char wake = 0;
    (void)!write(_wakeFds[1], &wake, 1);
    _thread.join();
    close(_listenFd);
    close(_wakeFds[0]);
    close(_wakeFds[1]);
    _listenFd = _wakeFds[0] = _wakeFds[1] = -1;
    std::lock_guard<std::mutex> lock(_connectionsMutex);
    for (int fd : _connections)
        close(fd);
    _connections.clear();
}

bool Console::isConnection(int fd) const
{
    std::lock_guard<std::mutex> lock(_connectionsMutex);
    return _connections.count(fd) > 0;
}

void Console::runLine(int fd, const std::string& line)
{
    const size_t space = line.find(' ');
    const std::string name = line.substr(0, space);
    const std::string args = space == std::string::npos ? std::string() : line.substr(space + 1);
    const Command* command = getCommand(name);
    if (command && command->callback)
        command->callback(fd, args);
}

void Console::serve()
{
    std::map<int, std::string> pending; // partial lines per connection
    while (_running) {
        std::vector<pollfd> fds{{_listenFd, POLLIN, 0}, {_wakeFds[0], POLLIN, 0}};
        for (const auto& entry : pending)
            fds.push_back({entry.first, POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0)
            continue;
        if (fds[1].revents)
            break;
        if (fds[0].revents & POLLIN) {
            const int client = accept(_listenFd, nullptr, nullptr);
            if (client >= 0) {
                std::lock_guard<std::mutex> lock(_connectionsMutex);
                _connections.insert(client);
                pending[client];
            }
        }
        for (size_t i = 2; i < fds.size(); ++i) {
            if (!fds[i].revents)
                continue;
            const int client = fds[i].fd;
            char buffer[512];
            const ssize_t n = recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) {
                pending.erase(client);
                std::lock_guard<std::mutex> lock(_connectionsMutex);
                if (_connections.erase(client))
                    close(client);
                continue;
            }
            std::string& text = pending[client];
            text.append(buffer, static_cast<size_t>(n));
            for (size_t end; (end = text.find('\n')) != std::string::npos; text.erase(0, end + 1)) {
                std::string line = text.substr(0, end);
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                // Lines queued before the console went are dropped (both
                // run on the main thread).
                std::shared_ptr<bool> alive = _alive;
                Director::getInstance()->getScheduler()->performFunctionInMainThread([this, alive, client, line] {
                    if (*alive)
                        runLine(client, line);
                });
            }
        }
    }
}

} // namespace cc
