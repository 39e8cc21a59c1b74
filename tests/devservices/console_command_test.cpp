// The engine console and the runtime's "sendrequest" command on loopback:
// replies in their frame, each command's reply, requests that get none,
// replies that never reach a reused connection, and the folder and shutdown
// commands kept to loopback connections.
#include "dev_support.h"

#include "2d/Director.h"
#include "ProjectConfig/ConfigJsonReader.h"
#include "base/Console.h"
#include "platform/FileUtils.h"
#include "runtime/ConsoleCommand.h"
#include "runtime/FileServer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

using namespace devtest;

namespace {

// Asks without waiting, because the timeout is 0. A connection closed by the peer also counts as
// readable, so the caller goes on to read and finds the end there.
bool readable(int socket)
{
    pollfd fd{socket, POLLIN, 0};
    return poll(&fd, 1, 0) > 0;
}

// Runs the console command on ephemeral ports for each test.
class ConsoleCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        upload = freshUploadFolder();
        // Start's load of the file information begins from an empty record.
        std::ofstream(FileServer::getInstance()->getFileInfoPath()) << "{}";
        // The reader is shared by the whole program and keeps values from earlier tests, so ports
        // and address are all set again before start().
        ConfigJsonReader* reader = ConfigJsonReader::getInstance();
        reader->setConsolePort(devtest::freePort());
        reader->setUploadPort(devtest::freePort());
        reader->setBindAddress("");
        ConsoleCommand::getInstance()->start();
        console = cc::Director::getInstance()->getConsole();
        // Fatal checks in SetUp skip the test body, so no test runs without a listening console
        // and a connected client.
        ASSERT_GT(console->getListenPort(), 0);
        client = connectLoopback(console->getListenPort());
        ASSERT_GE(client, 0);
    }
    void TearDown() override
    {
        // Also runs when SetUp failed. The client is then still -1, and close just returns an
        // error for it.
        close(client);
        ConsoleCommand::purge();
        FileServer::getInstance()->stop();
    }

    // The newline ends a console command. The fatal assertion needs a void function and leaves
    // just this helper, not the test that called it.
    void sendLine(int socket, const std::string& line)
    {
        const std::string text = line + "\n";
        ASSERT_EQ(::send(socket, text.data(), text.size(), 0), ssize_t(text.size()));
    }
    // One framed reply: pumps frames until it arrives, checks the frame and
    // returns the JSON text.
    std::string reply(int socket)
    {
        // Replies are sent from the main loop, which runs on this thread, so waiting has to run
        // frames. A plain blocking read would wait for a reply that is never produced.
        if (!pumpUntil([&] { return readable(socket); }))
            return "<no reply>";
        std::string head;
        // Reads the header one byte at a time up to the colon, so that no byte of the JSON is
        // consumed with it. An empty read ends the loop instead of spinning on a closed
        // connection.
        while (head.empty() || head.back() != ':') {
            const std::string byte = readSome(socket, 1);
            if (byte.empty())
                return "<closed>";
            head += byte;
        }
        EXPECT_EQ(head[0], '\x01');
        // Skips the marker byte; stoul then stops at the colon. A header of \x01, "62" and ":"
        // gives 62, the number of bytes still to read.
        const size_t length = std::stoul(head.substr(1));
        return readSome(socket, length);
    }
    std::string request(const std::string& json)
    {
        sendLine(client, "sendrequest " + json);
        return reply(client);
    }

    // Path of the upload folder. File names are appended to it directly, so it has to end with a
    // separator.
    std::string upload;
    // Belongs to the Director and is not deleted here.
    cc::Console* console = nullptr;
    int client = -1;
};

} // namespace

TEST_F(ConsoleCommandTest, RepliesAreFramedWithTheirLength)
{
    sendLine(client, R"(sendrequest {"cmd":"getversion","seq":7})");
    ASSERT_TRUE(pumpUntil([&] { return readable(client); }));
    const std::string text = R"({"cmd":"getversion","seq":7,"body":{"version":"2.0"},"code":0})";
    ASSERT_EQ(text.size(), 62u);
    // The header takes 4 bytes: the marker, two digits and the colon. The literal is split after
    // \x01 because a hex escape would otherwise take in the digits that follow.
    EXPECT_EQ(readSome(client, 4 + 62), "\x01" "62:" + text);
}

TEST_F(ConsoleCommandTest, CommandsAndTheirReplies)
{
    // The entry file and the address are what getEntryfile and getIP report below. The address is
    // changed after the console has started, so the open connection is not affected.
    ConfigJsonReader::getInstance()->setEntryFile("src/main.lua");
    ConfigJsonReader::getInstance()->setBindAddress("127.0.0.1");
    // A seq comes back as it was sent, whether number, string or array, and is left out if the
    // request had none. The unknown command, reload and precompile answer without a code. A
    // missing or non-text path gives code 0 and no body.
    const struct {
        const char* request;
        const char* reply;
    } cases[] = {
        {R"({"cmd":"getplatform"})", R"({"cmd":"getplatform","body":{"platform":"WIN32"},"code":0})"},
        {R"({"cmd":"unknown","seq":"x"})", R"({"cmd":"unknown","seq":"x"})"},
        {R"({"cmd":"getEntryfile","seq":[1]})", R"({"cmd":"getEntryfile","seq":[1],"body":{"entryfile":"src/main.lua"},"code":0})"},
        {R"({"cmd":"getIP"})", R"({"cmd":"getIP","body":{"IP":"127.0.0.1"},"code":0})"},
        {R"({"cmd":"usewritablepath"})", R"({"cmd":"usewritablepath","code":0})"},
        {R"({"cmd":"workdir"})", R"({"cmd":"workdir","code":0})"},
        {R"({"cmd":"writablePath","path":5})", R"({"cmd":"writablePath","code":0})"},
        {R"({"cmd":"remove"})", R"({"cmd":"remove","code":0})"},
        {R"({"cmd":"reload","seq":1})", R"({"cmd":"reload","seq":1})"},
        {R"({"cmd":"precompile"})", R"({"cmd":"precompile"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        EXPECT_EQ(request(c.request), c.reply);
    }
    ConfigJsonReader::getInstance()->setBindAddress("");
}

TEST_F(ConsoleCommandTest, RequestsThatAreNotObjectsWithACommandGetNoReply)
{
    // Nesting deeper than the JSON reader's limit fails to parse instead of
    // using up the stack.
    const std::string deep(500000, '[');
    // The same depth inside an object that begins with a valid command, so a reply here would mean
    // that a request was run although its parse failed.
    const std::string deepSeq = R"({"cmd":"getIP","seq":)" + std::string(300000, '[');
    // The lines have to stay below Console::kMaxLineBytes: the console closes the connection on a
    // longer one, and the valid request at the end would then get no reply.
    for (const std::string& bad : {std::string("not json"), std::string("[1,2]"), std::string(R"({"seq":1})"),
                                   std::string(R"({"cmd":3})"), std::string(), deep, deepSeq})
        sendLine(client, "sendrequest " + bad);
    // The first reply that arrives is the one of the valid request.
    EXPECT_EQ(request(R"({"cmd":"usewritablepath"})"), R"({"cmd":"usewritablepath","code":0})");
}

TEST_F(ConsoleCommandTest, RemoveDeletesUploadedFilesAndTheirRecords)
{
    FileServer* server = FileServer::getInstance();
    // Of the recorded names just a.lua exists as a file. b.lua has a record without a file, which
    // shows that the record goes even when there is nothing to delete.
    std::ofstream(upload + "a.lua") << "a";
    server->recordFileTime("a.lua", 1);
    server->recordFileTime("b.lua", 2);
    server->recordFileTime("keep.lua", 3);
    std::filesystem::create_directories(upload + "dir");
    // A link out of the folder is removed itself; its target stays.
    const std::string outside = writableFolder() + "outside.txt";
    std::ofstream(outside) << "outside";
    std::filesystem::create_symlink(outside, upload + "link");

    // The body lists the names that were not removed: 1 for the absent b.lua and for the
    // directory, 2 for the path leading out of the folder. The removed a.lua and link are not
    // listed, and the number 7 is passed over.
    EXPECT_EQ(request(R"({"cmd":"remove","files":["a.lua","b.lua","../outside.txt","link",7,"dir"]})"),
              R"({"cmd":"remove","body":{"b.lua":1,"../outside.txt":2,"dir":1},"code":0})");
    EXPECT_FALSE(std::filesystem::exists(upload + "a.lua"));
    EXPECT_FALSE(std::filesystem::is_symlink(upload + "link"));
    // Covers both ways to reach the outside file: through the link and through the "../" path.
    EXPECT_TRUE(std::filesystem::exists(outside));

    // The records of both names are gone; asking twice gives the same body.
    const std::string info = R"({"cmd":"getfileinfo","body":{"keep.lua":"3"},"code":0})";
    EXPECT_EQ(request(R"({"cmd":"getfileinfo"})"), info);
    EXPECT_EQ(request(R"({"cmd":"getfileinfo"})"), info);
}

TEST_F(ConsoleCommandTest, FolderCommandsOnTheLoopbackConsole)
{
    // Both folders are settings of the whole process, so they are saved first and put back at the
    // end. The checks in between are non-fatal, so the restore is reached even when one fails.
    cc::FileUtils* files = cc::FileUtils::getInstance();
    const std::string root = files->getDefaultResourceRootPath();
    const std::string writable = files->getWritablePath();
    EXPECT_EQ(request(R"({"cmd":"workdir","path":"/tmp/work/"})"),
              R"({"cmd":"workdir","body":{"path":"/tmp/work/"},"code":0})");
    EXPECT_EQ(files->getDefaultResourceRootPath(), "/tmp/work/");
    EXPECT_EQ(request(R"({"cmd":"writablePath","path":"/tmp/w/"})"),
              R"({"cmd":"writablePath","body":{"path":"/tmp/w/"},"code":0})");
    EXPECT_EQ(files->getWritablePath(), "/tmp/w/");
    files->setDefaultResourceRootPath(root);
    files->setWritablePath(writable);
}

TEST_F(ConsoleCommandTest, AReplyNeverReachesAConnectionThatReusedTheDescriptor)
{
    const int asking = connectLoopback(console->getListenPort());
    sendLine(asking, R"(sendrequest {"cmd":"getversion"})");
    // No frame runs during these waits, so the reply to the first connection stays queued while
    // its socket is closed and a new one is accepted.
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // queued for the main thread
    close(asking);
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the console closed its end
    // The system hands out the lowest free descriptor number, so the console's end of this
    // connection is likely to get the number of the one just closed.
    const int next = connectLoopback(console->getListenPort());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Gives the queued reply its chance to go out. If it were sent by descriptor number alone, it
    // would arrive on the new connection.
    for (int i = 0; i < 5; ++i)
        cc::Director::getInstance()->mainLoop(1.0f / 60);
    sendLine(next, R"(sendrequest {"cmd":"getplatform"})");
    // The first frame read must answer getplatform; a stray getversion reply would be read here in
    // its place.
    EXPECT_EQ(reply(next), R"({"cmd":"getplatform","body":{"platform":"WIN32"},"code":0})");
    close(next);
}

TEST_F(ConsoleCommandTest, UnknownLinesHelpAndOverlongLines)
{
    sendLine(client, "nosuch thing");
    // The console's own answers are plain text without the marker and length, so they are read by
    // their known size and not with reply().
    const std::string unknown = "Unknown command nosuch. Type 'help' for options\n";
    EXPECT_EQ(readSome(client, unknown.size()), unknown);
    sendLine(client, "help");
    const std::string entry = "\tsendrequest - send command to runtime.Args[json format]\n";
    std::string help;
    // The length of the whole help text is not known here, so it is read byte by byte until the
    // wanted entry has appeared. An empty read ends the search, and the check below then fails.
    while (help.find(entry) == std::string::npos) {
        const std::string more = readSome(client, 1);
        if (more.empty())
            break;
        help += more;
    }
    EXPECT_NE(help.find(entry), std::string::npos);

    // Passes the limit without a newline, so the console has to act on the length alone. It may
    // close while bytes are still being sent, and MSG_NOSIGNAL turns the resulting SIGPIPE into an
    // error return.
    const std::string line(cc::Console::kMaxLineBytes + 10, 'x');
    ::send(client, line.data(), line.size(), MSG_NOSIGNAL);
    EXPECT_EQ(readSome(client, 0).find("Unknown"), std::string::npos); // closed, nothing run
}

TEST(ConsoleGuard, FolderCommandsFromAnotherMachineAreRefused)
{
    // A connection through this machine's own non-loopback address stands
    // for a remote tool.
    std::string address;
    // Stays null if the query fails; the loop then finds nothing and the test is skipped.
    ifaddrs* list = nullptr;
    getifaddrs(&list);
    for (ifaddrs* entry = list; entry && address.empty(); entry = entry->ifa_next) {
        // An interface may have no address, so the pointer is tested before its family is read.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        const auto* in4 = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        // In host order the first octet is the top byte, and 127 there marks the loopback range.
        if ((ntohl(in4->sin_addr.s_addr) >> 24) != 127) {
            char text[INET_ADDRSTRLEN];
            address = inet_ntop(AF_INET, &in4->sin_addr, text, sizeof text);
        }
    }
    freeifaddrs(list);
    if (address.empty())
        GTEST_SKIP() << "no non-loopback IPv4 address on this machine";

    freshUploadFolder();
    ConfigJsonReader* reader = ConfigJsonReader::getInstance();
    reader->setConsolePort(devtest::freePort());
    reader->setUploadPort(devtest::freePort());
    // The console listens on the chosen address, so a connection to it has a non-loopback address
    // at both ends.
    reader->setBindAddress(address);
    ConsoleCommand::getInstance()->start();
    cc::Console* console = cc::Director::getInstance()->getConsole();
    const int remote = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(uint16_t(console->getListenPort()));
    inet_pton(AF_INET, address.c_str(), &target.sin_addr);
    ASSERT_EQ(connect(remote, reinterpret_cast<sockaddr*>(&target), sizeof target), 0);
    // Limits each read to 5 seconds, so a missing reply fails the test instead of hanging it.
    timeval timeout{5, 0};
    setsockopt(remote, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);

    // Taken before the command is sent, to show afterwards that the refused folder was not
    // applied.
    const std::string root = cc::FileUtils::getInstance()->getDefaultResourceRootPath();
    const std::string line = "sendrequest {\"cmd\":\"workdir\",\"path\":\"/tmp/evil/\"}\n";
    ::send(remote, line.data(), line.size(), 0);
    ASSERT_TRUE(pumpUntil([&] { return readable(remote); }));
    const std::string text = R"({"cmd":"workdir","code":1})";
    // The refusal is code 1 without a body. Its 26 bytes follow a 4-byte header, which makes 30 in
    // all.
    EXPECT_EQ(readSome(remote, 4 + text.size()), "\x01" "26:" + text);
    EXPECT_EQ(cc::FileUtils::getInstance()->getDefaultResourceRootPath(), root);

    // This test has no fixture, so it undoes its own setup: the shared reader must not keep the
    // address, and the console command and file server must not stay running.
    close(remote);
    reader->setBindAddress("");
    ConsoleCommand::purge();
    FileServer::getInstance()->stop();
}
