// cc.Console's script commands over a real loopback connection, replies only
// on the console's own connections, and the refused wait.
#include "input_fixture.h"

#include "2d/Director.h"
#include "base/Console.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <lua.hpp>

#include <chrono>
#include <string>
#include <thread>

namespace {

// Gives a connected descriptor that the caller closes, or -1 after closing the socket itself.
int connectTo(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    // Limits each recv() to five seconds, so a missing reply fails the test instead of hanging it.
    timeval timeout{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    return fd;
}

// Pops what it pushed, so it can be polled in a loop without growing the Lua stack.
bool globalSet(lua_State* L, const char* name)
{
    lua_getglobal(L, name);
    const bool set = !lua_isnil(L, -1);
    lua_pop(L, 1);
    return set;
}

TEST_F(InputTest, ConsoleCommandsReplyOnTheirOwnConnections)
{
    cc::Console* console = cc::Director::getInstance()->getConsole();
    // Port 0 lets the system choose a free port, so the test cannot collide with one in use.
    // getListenPort() tells the client which it was.
    ASSERT_TRUE(console->listenOnTCP(0));
    // A connected pair the console did not open. The script tries to send to pair[0], and whatever
    // got through would be readable at pair[1].
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    lua_pushinteger(L, pair[0]);
    lua_setglobal(L, "foreign_fd");

    ASSERT_TRUE(run(R"(
        local console = cc.Director:getInstance():getConsole()
        got = nil
        local result = console:addCommand({name = "hello", help = "says hello"}, function(fd, args)
          got = {fd = fd, args = args}
          console:send(fd, "reply:" .. args .. "\n")
          console:send(foreign_fd, "never")
        end)
        expect_true(rawequal(result, console), "addCommand returns the console")
        expect_true(rawequal(console:addCommand(5, print), console), "a command that is no table adds nothing")
        console:addCommand({name = "quiet"}, print)
        test_done()
    )", "commands"));
    ASSERT_NE(console->getCommand("quiet"), nullptr);
    EXPECT_EQ(console->getCommand("quiet")->help, "") << "a table without help: empty help";
    EXPECT_EQ(console->getCommand("hello")->help, "says hello");

    const int client = connectTo(console->getListenPort());
    ASSERT_GE(client, 0);
    const std::string line = "hello big world\n";
    ASSERT_EQ(send(client, line.data(), line.size(), 0), static_cast<ssize_t>(line.size()));
    // The handler runs from the main loop, so frames must be stepped for the command to take
    // effect. With 500 rounds of at least 10 ms the wait lasts five seconds or more before the
    // test gives up.
    for (int i = 0; i < 500 && !globalSet(L, "got"); ++i) {
        cc::Director::getInstance()->mainLoop(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(globalSet(L, "got")) << "the command ran on the main thread";
    char buffer[64] = {};
    const ssize_t n = recv(client, buffer, sizeof buffer - 1, 0);
    // A failed or closed read gives an empty string here, so the comparison fails instead of
    // converting -1 to a huge length. The expected text also shows that the command name is
    // removed and the inner space kept.
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0), "reply:big world\n");
    EXPECT_TRUE(run(R"(
        expect_eq(got.args, "big world", "argument text")
        expect_eq(type(got.fd), "number", "descriptor")
        test_done()
    )", "received"));
    // This socket has no receive timeout, so without MSG_DONTWAIT the expected silence would block
    // forever.
    char other = 0;
    EXPECT_EQ(recv(pair[1], &other, 1, MSG_DONTWAIT), -1) << "nothing was sent on a foreign descriptor";

    // A steady clock is unaffected by changes to the system time. The limit of 10 s leaves a slow
    // machine plenty of room and is still well under the 30 s asked for.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(run(R"(
        local console = cc.Director:getInstance():getConsole()
        console:wait(30)
        console:wait({})
        local wrong = "%s has wrong number of arguments: %d, was expecting %d"
        expect_error(function() console:wait() end, wrong:format("cc.Console:wait", 0, 1), "wait count")
        expect_error(function() console:send(1) end, wrong:format("cc.Console:send", 1, 2), "send count")
        expect_error(function() console:addCommand({}) end, wrong:format("cc.Console:addCommand", 1, 2), "count")
        expect_error(function() cc.Console.wait(cc.Node:create(), 1) end,
          "cc.Console:wait: self is not a valid cc.Console object", "receiver")
        test_done()
    )", "wait"));
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(waited, 10.0) << "wait never sleeps for its seconds: the script took " << waited
                            << " s, with a wait of 30 s";

    close(client);
    close(pair[0]);
    close(pair[1]);
    // The console comes from the shared Director, so the listener and the commands would otherwise
    // stay in place for later tests.
    console->stop();
    console->delCommand("hello");
    console->delCommand("quiet");
}

} // namespace
