// The upload protocol's messages by their wire bytes, and the upload server
// on loopback: files whole and in parts, compressed and not, the answers and
// the file-information record; hostile paths and sizes refused with nothing
// written outside the upload folder; connections that end or misbehave.
#include "dev_support.h"

#include "base/ListenSocket.h"
#include "runtime/FileServer.h"
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>

using namespace devtest;
using runtime::FileSendComplete;
using runtime::FileSendProtos;

namespace {

// Shares its name with zlib's function, hence the leading :: on the call inside. The buffer starts
// at the worst-case size from compressBound; zlib then stores the real length in the same
// variable, and the string is cut to it.
std::string compress(const std::string& text)
{
    uLongf length = compressBound(uLong(text.size()));
    std::string out(length, '\0');
    ::compress(reinterpret_cast<Bytef*>(&out[0]), &length, reinterpret_cast<const Bytef*>(text.data()),
               uLong(text.size()));
    out.resize(length);
    return out;
}

// A listening server and one connected tool; stopped at the end.
class UploadServerTest : public ::testing::Test {
protected:
    // The server is one instance for the whole process, so each test empties the folder and puts
    // back the default limits that an earlier test may have lowered. Port 0 lets the system
    // choose, and the tool connects to the port the server reports.
    void SetUp() override
    {
        folder = freshUploadFolder();
        server = FileServer::getInstance();
        server->setLimits(UploadLimits());
        ASSERT_TRUE(server->listenOnTCP(0));
        tool = connectLoopback(server->getListenPort());
        ASSERT_GE(tool, 0);
    }
    void TearDown() override
    {
        server->stop();
        // The descriptor is still -1 if SetUp stopped at a failed listen or connect, since
        // TearDown runs in that case too.
        if (tool >= 0)
            close(tool);
    }

    // A failed ASSERT here leaves only this helper, not the calling test, which carries on with
    // the failure recorded.
    void send(const std::string& bytes) { ASSERT_EQ(::send(tool, bytes.data(), bytes.size(), 0), ssize_t(bytes.size())); }
    // The header takes its body size from the same string that is sent after it, so frames built
    // here are consistent. Tests that need a mismatch or compression call uploadFrame themselves.
    void upload(const std::string& path, int part, int parts, const std::string& body, uint64_t time = 0)
    {
        send(uploadFrame(header(path, part, parts, body, time), body));
    }
    FileSendComplete answer()
    {
        // EXPECT instead of ASSERT, because a function that returns a value cannot leave through a
        // fatal check. When no answer comes, the test goes on with whatever the message holds.
        FileSendComplete result;
        EXPECT_TRUE(readAnswer(tool, result)) << "no answer";
        return result;
    }

    std::string folder;
    FileServer* server = nullptr;
    int tool = -1;
};

} // namespace

TEST(UploadMessages, WireBytes)
{
    FileSendComplete done;
    done.set_file_path("a.lua");
    done.set_outcome(FileSendComplete::RESULT_DONE);
    done.set_error_code(0);
    // Each tag is the field number times 8 plus the wire type: 0x0A is field 1 with a length, here
    // 5, while 0x10 and 0x18 are the numbers 2 and 3. That makes 7 + 2 + 2 = 11 bytes. The length
    // is passed explicitly because the text contains zero bytes.
    EXPECT_EQ(done.SerializeAsString(), std::string("\x0A\x05" "a.lua" "\x10\x00\x18\x00", 11));
    EXPECT_EQ(done.GetTypeName(), "runtime.FileSendComplete");

    // A negative error code is a ten-byte varint.
    done.set_error_code(-1);
    // The value is widened to 64 bits, which takes ten groups of 7 bits. They replace the single
    // byte of the 0, so the message grows from 11 to 20 bytes.
    EXPECT_EQ(done.SerializeAsString().size(), 11u - 1u + 10u);

    FileSendProtos full = header("p", 1, 1, "xyz", 77);
    full.set_check_mode(FileSendProtos::VERIFY_MD5);
    full.set_check_value("c");
    full.set_raw_size(5);
    const std::string bytes = full.SerializeAsString();
    // Fields in number order, each after its tag.
    EXPECT_EQ(bytes, std::string("\x0A\x01p\x10\x01\x18\x01\x20\x03\x28\x00\x30\x4D\x38\x02\x42\x01"
                                 "c\x48\x05",
                                 20));
    // Compression 0 puts a zero byte inside the header; the rest still parses.
    FileSendProtos parsed;
    ASSERT_TRUE(parsed.ParseFromString(bytes));
    EXPECT_EQ(parsed.raw_size(), 5u);
    EXPECT_EQ(parsed.file_time(), 77u);
}

TEST(UploadMessages, MissingFieldsAndUnknownEnumValues)
{
    FileSendProtos partial;
    partial.set_file_path("a");
    partial.set_part_index(1);
    partial.set_part_count(1);
    partial.set_body_size(0);
    FileSendProtos parsed;
    EXPECT_TRUE(parsed.ParsePartialFromString(partial.SerializePartialAsString()));
    EXPECT_TRUE(parsed.has_body_size());
    // Parsing partially succeeds although compression is missing, so completeness has to be asked
    // for separately.
    EXPECT_FALSE(parsed.IsInitialized());

    // Value 2 in field 5 is skipped: compression stays unset and reads 0.
    std::string bytes = partial.SerializePartialAsString() + std::string("\x28\x02", 2);
    // 0x28 is field 5 as a number (5 * 8 + 0). Since COMPRESS_NONE is 0 as well, only
    // has_compression() tells an unset field from one sent as 0.
    ASSERT_TRUE(parsed.ParsePartialFromString(bytes));
    EXPECT_FALSE(parsed.has_compression());
    EXPECT_EQ(parsed.compression(), FileSendProtos::COMPRESS_NONE);
}

TEST(UploadListener, LoopbackUnlessAnAddressIsGiven)
{
    cc::network::ListenSocket listener = cc::network::openListenSocket("", 0, 1);
    ASSERT_GE(listener.socket, 0);
    EXPECT_EQ(listener.address, "127.0.0.1");
    // Port 0 was asked for; the result carries the port really bound.
    EXPECT_GT(listener.port, 0);
    close(listener.socket);
    // An address that cannot be used shows as a negative socket, so there is nothing to close.
    EXPECT_LT(cc::network::openListenSocket("not-an-address", 0, 1).socket, 0);
}

TEST_F(UploadServerTest, WholeFileIsWrittenAnsweredAndRecorded)
{
    upload("src/a.lua", 1, 1, "print(1)\n", 1700000000123ull);
    const FileSendComplete reply = answer();
    EXPECT_EQ(reply.file_path(), "src/a.lua");
    EXPECT_EQ(reply.outcome(), FileSendComplete::RESULT_DONE);
    EXPECT_EQ(reply.error_code(), 0);
    EXPECT_EQ(readFile(folder + "src/a.lua"), "print(1)\n");
    EXPECT_EQ(server->getTransferFileName(), "src/a.lua");

    std::string recorded;
    // The value is copied out inside the callback, and FindMember is used because rapidjson's
    // operator[] asserts on a missing key. Times are kept as decimal text, not as JSON numbers.
    server->readFileInfo([&](const rapidjson::Value& info) {
        auto member = info.FindMember("src/a.lua");
        if (member != info.MemberEnd())
            recorded = member->value.GetString();
    });
    EXPECT_EQ(recorded, "1700000000123");

    // An empty file is created empty and answered.
    upload("empty.txt", 1, 1, "");
    EXPECT_EQ(answer().outcome(), FileSendComplete::RESULT_DONE);
    // The file's existence is checked by itself because readFile gives the same result for a
    // missing file as for an empty one.
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "empty.txt"));
    EXPECT_EQ(std::filesystem::file_size(folder + "empty.txt"), 0u);

    // The record is saved whole through a temporary file.
    server->saveFileInfo(0);
    rapidjson::Document saved;
    saved.Parse(readFile(server->getFileInfoPath()).c_str());
    ASSERT_TRUE(saved.IsObject());
    EXPECT_STREQ(saved["src/a.lua"].GetString(), "1700000000123");
    // This upload left file_time out of its header, yet the file still gets an entry, with time 0.
    EXPECT_STREQ(saved["empty.txt"].GetString(), "0");
    EXPECT_FALSE(std::filesystem::exists(server->getFileInfoPath() + ".tmp"));
}

TEST_F(UploadServerTest, PartsTruncateThenAppendAndOnlyTheFirstIsAnswered)
{
    std::filesystem::create_directories(folder + "res");
    // The old content is longer than the 13 bytes uploaded below, so its tail would show if the
    // first part did not truncate. The temporary stream closes at the end of the statement, which
    // puts the text on disk before the upload.
    std::ofstream(folder + "res/big.bin") << "old content that is longer than the new one";

    const std::string second = "-two-";
    // The body size is the compressed length, while raw_size is the inflated one, 5. Compression
    // belongs to a part: the ones before and after this are plain.
    FileSendProtos compressed = header("res/big.bin", 2, 3, compress(second));
    compressed.set_compression(FileSendProtos::COMPRESS_ZLIB);
    compressed.set_raw_size(second.size());

    upload("res/big.bin", 1, 3, "one");
    send(uploadFrame(compressed, compress(second)));
    upload("res/big.bin", 3, 3, "three");
    upload("next.txt", 1, 1, "n"); // its answer follows the first file's one
    EXPECT_EQ(answer().file_path(), "res/big.bin");
    // If part 2 or 3 were answered, that answer would come here and name big.bin. Waiting for this
    // one also matters for the next check, as the later parts give no signal of their own.
    EXPECT_EQ(answer().file_path(), "next.txt");
    EXPECT_EQ(readFile(folder + "res/big.bin"), "one-two-three");
}

TEST_F(UploadServerTest, StrayBytesBeforeAFrameAreSkippedInTwelves)
{
    // Twelve is the length of the marker "RuntimeSend:", so the real frame starts at a multiple of
    // twelve.
    send(std::string(12, 'x'));
    upload("a.txt", 1, 1, "a");
    EXPECT_EQ(answer().file_path(), "a.txt");
    EXPECT_EQ(readFile(folder + "a.txt"), "a");
}

TEST_F(UploadServerTest, FailedInflationDropsTheFilesLaterParts)
{
    const std::string text(1000, 'z');
    // The body size is right and only raw_size is wrong, so the frame can be read whole and the
    // error comes from inflating 1000 bytes into room for 10.
    FileSendProtos first = header("c.txt", 1, 2, compress(text));
    first.set_compression(FileSendProtos::COMPRESS_ZLIB);
    first.set_raw_size(10); // too small
    send(uploadFrame(first, compress(text)));
    const FileSendComplete reply = answer();
    EXPECT_EQ(reply.outcome(), FileSendComplete::RESULT_INFLATE_FAILED);
    EXPECT_EQ(reply.error_code(), Z_BUF_ERROR);

    upload("c.txt", 2, 2, "tail");    // dropped without an answer
    upload("d.txt", 1, 1, "d");
    // The first answer after the failure names d.txt, which shows that the second part of c.txt
    // was dropped silently.
    EXPECT_EQ(answer().file_path(), "d.txt");
    EXPECT_FALSE(std::filesystem::exists(folder + "c.txt"));
}

TEST_F(UploadServerTest, HostilePathsAreRefusedAndNothingIsWrittenOutside)
{
    TempFolder outside;
    const std::string victim = outside.write("victim.txt", "keep");
    // The links lie inside the upload folder but lead out of it, so a check of the path's text
    // alone would let them pass.
    std::filesystem::create_directory_symlink(outside.path(), folder + "linkdir");
    std::filesystem::create_symlink(victim, folder + "linkfile");

    // Covers absolute paths, climbing with either slash, a drive letter, an embedded zero byte and
    // links to a folder and to a file. The zero-byte name needs its length of 12, or the string
    // would end after "nul".
    const std::string paths[] = {
        "/tmp/abs.txt",
        "../escape.txt",
        "a/../../escape.txt",
        "C:/drive.txt",
        "a\\..\\..\\escape.txt",
        std::string("nul\0byte.txt", 12),
        "linkdir/victim.txt",
        "linkdir/new.txt",
        "linkfile",
        "",
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        // The whole list goes over one connection, so a refused upload must still have its 5-byte
        // body consumed for the next frame to be found.
        upload(path, 1, 1, "owned");
        const FileSendComplete reply = answer();
        EXPECT_EQ(reply.outcome(), FileSendComplete::RESULT_OPEN_FAILED);
        EXPECT_NE(reply.error_code(), 0);
    }
    // Two of the paths lead to this file, one through the linked folder and one through the linked
    // file.
    EXPECT_EQ(readFile(victim), "keep");
    EXPECT_FALSE(std::filesystem::exists(outside.file("new.txt")));
    // The folder ends in a slash, so the first parent_path() only strips that and the second one
    // climbs: "/w/up/" gives "/w/up", then "/w", where "../escape.txt" would land.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder).parent_path().parent_path() / "escape.txt"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/abs.txt"));

    // A safe path still works on the same connection.
    upload("ok/fine.txt", 1, 1, "fine");
    EXPECT_EQ(answer().outcome(), FileSendComplete::RESULT_DONE);
}

TEST_F(UploadServerTest, OversizeBodiesAreDiscardedWithAnError)
{
    UploadLimits limits;
    limits.maxBodyBytes = 1024;
    limits.maxRawBytes = 4096;
    server->setLimits(limits);

    upload("huge.bin", 1, 1, std::string(5000, 'h'));
    FileSendComplete reply = answer();
    EXPECT_EQ(reply.outcome(), FileSendComplete::RESULT_RECEIVE_FAILED);
    EXPECT_EQ(reply.error_code(), EFBIG);

    // A small compressed body that claims a huge inflated size.
    FileSendProtos bomb = header("bomb.bin", 1, 1, compress("x"));
    bomb.set_compression(FileSendProtos::COMPRESS_ZLIB);
    // 2^40 bytes against a limit of 4096. The body itself is a few bytes, well under 1024, so only
    // the claimed size can cause the refusal.
    bomb.set_raw_size(1ull << 40);
    send(uploadFrame(bomb, compress("x")));
    reply = answer();
    EXPECT_EQ(reply.file_path(), "bomb.bin");
    EXPECT_EQ(reply.error_code(), EFBIG);

    // The stream stays aligned: the next frame is served.
    upload("small.txt", 1, 1, "s");
    EXPECT_EQ(answer().file_path(), "small.txt");
    EXPECT_FALSE(std::filesystem::exists(folder + "huge.bin"));
    EXPECT_FALSE(std::filesystem::exists(folder + "bomb.bin"));
}

TEST_F(UploadServerTest, HeadersThatAreNotCompleteCloseTheConnection)
{
    FileSendProtos partial;
    partial.set_file_path("p.txt");
    partial.set_part_index(1);
    // The header lacks the part count and the body size. Without the latter nothing tells where
    // the next frame would begin, so the connection cannot go on.
    send(uploadFrame(partial, ""));
    EXPECT_EQ(readSome(tool, 0), ""); // closed by the server, no answer
    EXPECT_FALSE(std::filesystem::exists(folder + "p.txt"));
}

TEST_F(UploadServerTest, ClosedConnectionEndsTheReadLoopAndStopReturns)
{
    upload("a.txt", 1, 1, "a");
    EXPECT_EQ(answer().outcome(), FileSendComplete::RESULT_DONE);
    // Ends only the sending direction: the server sees the end of the stream, while the descriptor
    // stays valid for TearDown to close.
    shutdown(tool, SHUT_WR);
    server->stop(); // joins all three threads
    EXPECT_EQ(server->getListenPort(), 0);
    // The server can listen again afterwards.
    ASSERT_TRUE(server->listenOnTCP(0));
}

TEST(UploadServer, AConnectionClosedInsideAFrameEndsItsReadLoop)
{
    freshUploadFolder();
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    // The header announces 100 bytes of body but only 40 follow.
    const std::string frame = uploadFrame(header("cut.txt", 1, 1, std::string(100, 'c')), std::string(40, 'c'));
    ASSERT_EQ(write(pair[1], frame.data(), frame.size()), ssize_t(frame.size()));
    // Closed before the server reads, so it finds the buffered bytes and then the end of the
    // stream. The call below runs on the test's own thread, and its return is the proof that the
    // loop ended.
    close(pair[1]);
    FileServer::getInstance()->serveConnection(pair[0]); // returns: the body never completes
    close(pair[0]);
    EXPECT_FALSE(std::filesystem::exists(FileServer::getInstance()->getWritePath() + "cut.txt"));
}

TEST(UploadServer, StopWakesAThreadWaitingForItsConnection)
{
    freshUploadFolder();
    FileServer* server = FileServer::getInstance();
    ASSERT_TRUE(server->listenOnTCP(0));
    // No client has connected, so the server is still waiting for one. If stop() did not wake that
    // wait, the test would hang here.
    server->stop();
    EXPECT_EQ(server->getListenPort(), 0);
}

TEST(UploadServer, FileInformationLoadsFromDiskAndStartsEmptyWhenMalformed)
{
    const std::string folder = freshUploadFolder();
    FileServer* server = FileServer::getInstance();
    std::ofstream(server->getFileInfoPath()) << R"({"x.lua":"12"})";
    server->loadFileInfo();
    size_t members = 0;
    server->readFileInfo([&](const rapidjson::Value& info) { members = info.MemberCount(); });
    EXPECT_EQ(members, 1u);
    // Takes the entry out of the shared server's record again, so it cannot count in the checks
    // below.
    server->removeFileInfo("x.lua");

    // Malformed, or nested deeper than the JSON reader's limit.
    for (const std::string& text : {std::string("[not an object"), R"({"a":)" + std::string(500000, '[')}) {
        std::ofstream(server->getFileInfoPath()) << text;
        // Puts an entry in memory first, so that a count of 0 after loading shows the old record
        // was replaced, not kept, when the text cannot be parsed.
        server->recordFileTime("y.lua", 1);
        server->loadFileInfo();
        server->readFileInfo([&](const rapidjson::Value& info) {
            EXPECT_TRUE(info.IsObject());
            EXPECT_EQ(info.MemberCount(), 0u);
        });
    }
}
