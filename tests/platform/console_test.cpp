// The console's command table over a real loopback connection: sub-commands,
// the log sent to every connection, serving a socket the caller opened, and
// the bindings' results for the forms without a Lua value.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "base/Console.h"
#include "base/RefPtr.h"
#include "script_state.h"

namespace {

// Opens a blocking TCP connection to the given loopback port, in host byte order. The caller owns
// the returned descriptor and must close it; on failure the socket is closed here and -1 comes
// back.
int connectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads until the text holds `expected`, or a minute passes (a guard against
// a reply that never comes: a loaded machine may take seconds).
std::string readUntil(int fd, const std::string& expected)
{
    // TCP may deliver one reply in several pieces, so the pieces are gathered here and the search
    // runs over the whole text. What arrives after the expected part in the same read is returned
    // too and will not be seen by a later call.
    std::string text;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (text.find(expected) == std::string::npos && std::chrono::steady_clock::now() < end) {
        // The short 50 ms wait brings the loop back to its deadline check even when nothing
        // arrives; without it recv could block past the minute.
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0)
            continue;
        char buffer[512];
        // Zero means the peer closed the connection and a negative value is an error. Both end the
        // loop with the text so far, so callers search the result again to learn whether the reply
        // came.
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        text.append(buffer, static_cast<size_t>(got));
    }
    return text;
}

// A partial send fails the assertion as well as an error does. ASSERT leaves only this helper, not
// the calling test. MSG_NOSIGNAL makes a closed peer an error result instead of a SIGPIPE that
// would end the process.
void sendLine(int fd, const std::string& line)
{
    ASSERT_EQ(::send(fd, line.data(), line.size(), MSG_NOSIGNAL), static_cast<ssize_t>(line.size()));
}

TEST(ConsoleCommands, SubCommandsRunWithTheRestOfTheLine)
{
    cc::RefPtr<cc::Console> console;
    console = new cc::Console();
    console->release();
    // The handlers receive the descriptor of the connection that sent the line, so the answer goes
    // back to that client. They capture the RefPtr by reference, which must therefore outlive the
    // serving; stop() at the end of the test comes before it is destroyed.
    console->addCommand({"echo", "Echo.", [&](int fd, const std::string& args) { console->send(fd, "echo:" + args + "\n"); }});
    console->addSubCommand("echo", {"twice", "Twice.", [&](int fd, const std::string& args) {
                                        console->send(fd, "twice:" + args + args + "\n");
                                    }});
    ASSERT_NE(console->getCommand("echo"), nullptr);
    EXPECT_EQ(console->getCommand("absent"), nullptr);
    ASSERT_NE(console->getSubCommand("echo", "twice"), nullptr);
    EXPECT_EQ(console->getSubCommand("echo", "absent"), nullptr);
    EXPECT_EQ(console->getSubCommand(*console->getCommand("echo"), "twice")->name, "twice");
    // Port 0 lets the system pick a free port, so parallel runs do not collide; getListenPort()
    // then tells the client where to connect.
    ASSERT_TRUE(console->listenOnTCP(0));
    EXPECT_FALSE(console->isIpv6Server());

    const int client = connectTo(console->getListenPort());
    ASSERT_GE(client, 0);
    // The first word after the command picks the sub-command and is removed: "twice" receives "ab"
    // and answers "twice:abab".
    sendLine(client, "echo twice ab\n");
    EXPECT_NE(readUntil(client, "twice:abab\n").find("twice:abab\n"), std::string::npos);
    // "once" names no sub-command, so the parent command runs with the whole rest of the line.
    sendLine(client, "echo once\n");
    EXPECT_NE(readUntil(client, "echo:once\n").find("echo:once\n"), std::string::npos);
    // After the removal the same word is an ordinary argument again, so the parent receives "twice
    // x" in full.
    console->delSubCommand("echo", "twice");
    sendLine(client, "echo twice x\n");
    EXPECT_NE(readUntil(client, "echo:twice x\n").find("echo:twice x\n"), std::string::npos);

    // The log reaches every open connection.
    const int second = connectTo(console->getListenPort());
    ASSERT_GE(second, 0);
    // connect() can succeed while the connection still waits in the kernel's queue. The answer to
    // "help" proves that the console is already serving this client, so the log line below cannot
    // be sent too early for it.
    sendLine(second, "help\n");
    ASSERT_NE(readUntil(second, "echo - Echo.").find("echo - Echo."), std::string::npos);
    console->log("note\n");
    EXPECT_NE(readUntil(client, "note\n").find("note\n"), std::string::npos);
    EXPECT_NE(readUntil(second, "note\n").find("note\n"), std::string::npos);
    ::close(client);
    ::close(second);
    console->stop();
}

TEST(ConsoleCommands, ServesASocketTheCallerOpened)
{
    cc::RefPtr<cc::Console> console;
    console = new cc::Console();
    console->release();
    // A descriptor that is no socket and a socket that does not listen are both refused. After the
    // refusal the same console can still take a proper listener, as the steps below show.
    EXPECT_FALSE(console->listenOnFileDescriptor(-1));
    const int unbound = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_FALSE(console->listenOnFileDescriptor(unbound)) << "not listening";
    ::close(unbound);

    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    // sin_port stays 0 from the initialisation, so bind picks a free port. The console has to find
    // it from the socket, which is why getListenPort() is checked to be above 0.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    ASSERT_TRUE(console->listenOnFileDescriptor(listener));
    EXPECT_GT(console->getListenPort(), 0);
    const int client = connectTo(console->getListenPort());
    ASSERT_GE(client, 0);
    sendLine(client, "nothing\n");
    EXPECT_NE(readUntil(client, "Unknown command").find("Unknown command nothing"), std::string::npos);
    ::close(client);
    console->stop();
}

// For lookups the bindings hand back the name they were given, and the calls that only act return
// the console itself for chaining. An argument of the wrong type gets the count error too, hence
// "2, was expecting 2". The script works on the director's own console, so it must end with stop()
// to leave nothing listening.
TEST(ConsoleCommands, BindingsOfTheFormsWithoutALuaValue)
{
    lua_State* L = lua_harness::scriptState();
    EXPECT_TRUE(lua_harness::runString(L, R"(
        local console = cc.Director:getInstance():getConsole()
        expect_eq(tolua.type(console), "cc.Console", "the director's console")
        expect_eq(console:getCommand("help"), "help", "getCommand returns its argument")
        expect_eq(console:getSubCommand("help", "sub"), "sub", "getSubCommand returns its last argument")
        expect_error(function() console:addSubCommand("a", "b") end,
          "cc.Console:addSubCommand has wrong number of arguments: 2, was expecting 2 \n", "addSubCommand")
        expect_error(function() console:delSubCommand({}, "b") end,
          "cc.Console:delSubCommand has wrong number of arguments: 2, was expecting 2 \n", "delSubCommand table")
        expect_true(rawequal(console:delSubCommand("help", "sub"), console), "delSubCommand returns self")
        expect_true(rawequal(console:log("text"), console), "log returns self")
        expect_eq(console:listenOnTCP(0), true, "listening")
        expect_eq(console:isIpv6Server(), false, "IPv4 loopback")
        expect_eq(console:listenOnFileDescriptor(-1), false, "no such socket")
        expect_true(rawequal(console:stop(), console), "stop returns self")
        test_done()
    )", "console"));
}

} // namespace
