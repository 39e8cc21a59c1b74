// The game protocol: message bytes, request frames, response decoding with
// and without gzip, and both directions against protoc as an independent
// peer built from the same schema.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "data.pb.h"
#include "gamenet/GameNetSettings.h"
#include "gamenet/QelNetData.h"
#include "gamenet_support.h"

using namespace gamenet_test;

namespace {

// The five values a decoded response must show. The encoding test also uses it as the source of
// the fields it sets.
struct Response {
    int msgId;
    int code;
    std::string data;
    bool isCompress;
    std::string msg;
};

// Data is compared as hex, so a mismatch prints readable bytes and zero bytes stay visible.
void expectResponse(const QelNetDataReceive& got, const Response& want)
{
    EXPECT_EQ(got.getMsgId(), want.msgId);
    EXPECT_EQ(got.getCode(), want.code);
    EXPECT_EQ(hex(got.getData()), hex(want.data));
    EXPECT_EQ(got.getIsCompress(), want.isCompress);
    EXPECT_EQ(got.getMsg(), want.msg);
}

// The payload's real size and the stated length are passed separately because they may disagree.
// The caller owns the result and must call release on it.
QelNetDataReceive* receive(const std::string& payload, int length)
{
    return new QelNetDataReceive(payload.data(), payload.size(), length);
}

// Restores the inflation cap.
struct InflateCapGuard {
    // Read when the guard is built, so the guard must come before the first change of the cap.
    size_t saved = gamenet::maxInflatedBytes();
    ~InflateCapGuard() { gamenet::setMaxInflatedBytes(saved); }
};

} // namespace

TEST(GameProtocolMessages, WorkedLayoutsEncodeAndParseBack)
{
    struct {
        int msgId;
        std::string data;
        // Worked by hand: 1001 is 7 * 128 + 105, so its low seven bits with the continuation bit
        // give E9 and the rest gives 07. A negative id is widened to 64 bits first and takes ten
        // bytes.
        const char* wire;
    } requests[] = {
        {1001, "abc", "08 E9 07 12 03 61 62 63"},
        {-1, "", "08 FF FF FF FF FF FF FF FF FF 01 12 00"},
    };
    for (const auto& row : requests) {
        SCOPED_TRACE(row.wire);
        KeshRequest request;
        request.set_msgid(row.msgId);
        request.set_data(row.data);
        EXPECT_EQ(hex(request.SerializeAsString()), row.wire);
        KeshRequest parsed;
        EXPECT_TRUE(parsed.ParseFromString(bytes(row.wire)));
        EXPECT_EQ(parsed.msgid(), row.msgId);
        EXPECT_EQ(parsed.data(), row.data);
    }

    struct {
        Response fields;
        // Tells an absent msg from an empty one, as the getter returns "" for both.
        bool hasMsg;
        const char* wire;
    } responses[] = {
        {{1001, -2, "", false, ""}, false, "08 E9 07 10 03 1A 00 20 00"},
        {{7, 0, "hi", true, "ok"}, true, "08 07 10 00 1A 02 68 69 20 01 2A 02 6F 6B"},
        {{1, -1, "", false, ""}, false, "08 01 10 01 1A 00 20 00"},
    };
    for (const auto& row : responses) {
        SCOPED_TRACE(row.wire);
        KeshResponse response;
        response.set_msgid(row.fields.msgId);
        response.set_code(row.fields.code);
        response.set_data(row.fields.data);
        response.set_iscompress(row.fields.isCompress);
        if (row.hasMsg)
            response.set_msg(row.fields.msg);
        EXPECT_EQ(hex(response.SerializeAsString()), row.wire);
        KeshResponse parsed;
        EXPECT_TRUE(parsed.ParseFromString(bytes(row.wire)));
        EXPECT_EQ(parsed.has_msg(), row.hasMsg);
        EXPECT_EQ(parsed.code(), row.fields.code);
        EXPECT_EQ(parsed.msg(), row.fields.msg);
    }
    // The names have no package in front, which is how protoc is given them in the peer tests
    // below.
    EXPECT_EQ(KeshRequest().GetTypeName(), "KeshRequest");
    EXPECT_EQ(KeshResponse().GetTypeName(), "KeshResponse");
}

TEST(QelNetDataSend, BuildsBigEndianFrames)
{
    // The four length bytes count the message without themselves. For 1001 and "abc" that is 3
    // bytes of id field and 5 of data field, so 8; for -1 and no data it is 11 + 2 = 13, or 0D.
    struct {
        int msgId;
        std::string data;
        const char* frame;
    } rows[] = {
        {1001, "abc", "00 00 00 08 08 E9 07 12 03 61 62 63"},
        {1, "", "00 00 00 04 08 01 12 00"},
        {-1, "", "00 00 00 0D 08 FF FF FF FF FF FF FF FF FF 01 12 00"},
        {5, bytes("61 00 62 00"), "00 00 00 08 08 05 12 04 61 00 62 00"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.frame);
        QelNetDataSend send(row.msgId, row.data);
        EXPECT_EQ(hex(send.convert2chars()), row.frame);
    }

    // Tag and 3-byte id, tag, 2-byte length and 300 bytes: 307 = 0x133.
    QelNetDataSend large(0x12345, std::string(300, 'x'));
    const std::string frame = large.convert2chars();
    // Fatal on a mismatch, because the lines below cut the frame at byte 4. A length of 0x133
    // fills two of the length bytes, so swapped bytes would show.
    ASSERT_EQ(frame.size(), 4u + 307u);
    EXPECT_EQ(hex(frame.substr(0, 4)), "00 00 01 33");
    KeshRequest parsed;
    ASSERT_TRUE(parsed.ParseFromString(frame.substr(4)));
    EXPECT_EQ(parsed.msgid(), 0x12345);
    EXPECT_EQ(parsed.data(), std::string(300, 'x'));
}

TEST(QelNetDataReceive, DecodesWhateverTheByteOrderAndLength)
{
    // Id 7, code 0, data "hi", flag false and msg "ok" in 14 bytes. The first 10 end just before
    // msg, and 13 end inside it, which is what the rows with a shorter length rely on.
    const std::string full = "08 07 10 00 1A 02 68 69 20 00 2A 02 6F 6B";
    const Response hiOk{7, 0, "hi", false, "ok"};
    const Response none{0, 0, "", false, ""};
    // Kept apart from 0 and -1, which rows pass as real lengths.
    const int kAll = -1000; // stands for the payload's own size
    struct {
        const char* name;
        std::string payload;
        // The length handed to the decoder. One below the payload's size cuts it, 0 or less
        // decodes nothing, and 4096 is held to the bytes that exist.
        int length;
        // Codes are zigzag encoded here too, so 10 04 in a payload is expected as 2 and 10 03 as
        // -2.
        Response want;
    } rows[] = {
        {"ascending", full, kAll, hiOk},
        {"descending", "2A 02 6F 6B 20 00 1A 02 68 69 10 00 08 07", kAll, hiOk},
        {"repeated field: last wins", "08 01 " + full, kAll, hiOk},
        {"unknown varint and bytes fields skipped", "08 07 48 05 10 00 52 02 AA BB 1A 02 68 69 20 00 2A 02 6F 6B",
         kAll, hiOk},
        {"known number, other wire type skipped", "0A 01 FF " + full, kAll, hiOk},
        {"no msg", "08 E9 07 10 03 1A 00 20 00", kAll, {1001, -2, "", false, ""}},
        {"negative id and code", "08 FF FF FF FF FF FF FF FF FF 01 10 01 1A 00 20 00", kAll, {-1, -1, "", false, ""}},
        {"zero bytes kept", "08 02 10 00 1A 04 00 61 00 62 20 00", kAll, {2, 0, bytes("00 61 00 62"), false, ""}},
        {"length cuts before msg", full, 10, {7, 0, "hi", false, ""}},
        {"length 0", full, 0, none},
        {"negative length", full, -1, none},
        {"length beyond the payload", full, 4096, hiOk},
        // A response that does not parse keeps the fields decoded whole
        // before the first cut one; the cut field and all after it keep
        // their defaults.
        {"missing required isCompress", "08 07 10 04 1A 02 68 69", kAll, {7, 2, "hi", false, ""}},
        {"truncated inside data", "08 07 10 04 1A 05 68 69", kAll, {7, 2, "", false, ""}},
        {"bytes field cut short", "08 07 10 04 1A 64 61 62 63", kAll, {7, 2, "", false, ""}},
        {"malformed varint", "08 FF FF FF FF FF FF FF FF FF FF", kAll, none},
        {"varint cut short", "08 FF FF", kAll, none},
        {"id cut short after a whole code", "10 04 08 FF FF", kAll, {0, 2, "", false, ""}},
        {"data length past the end", "08 01 10 01 1A FF FF FF 0F 61 62 63 20 01", kAll, {1, -1, "", false, ""}},
        {"tag cut short", "08 07 10 04 1A 02 68 69 A0", kAll, {7, 2, "hi", false, ""}},
        {"whole response cut inside msg", full, 13, {7, 0, "hi", false, ""}},
        {"flag whole, then msg cut", "08 07 10 00 1A 02 68 69 20 00 2A 05 6F", kAll, {7, 0, "hi", false, ""}},
        {"compressed flag on plain data", "08 07 10 00 1A 02 68 69 20 01", kAll, {7, 0, "", true, ""}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string payload = bytes(row.payload);
        // Held and released through the base class, so the object is also destroyed by way of
        // cc::Ref.
        cc::Ref* object = receive(payload, row.length == kAll ? int(payload.size()) : row.length);
        expectResponse(*static_cast<QelNetDataReceive*>(object), row.want);
        object->release();
    }
}

// A response that does not parse says in one line which field failed and
// why, and nothing else says it again; one that parses says nothing.
TEST(QelNetDataReceive, AResponseThatDoesNotParseSaysWhichFieldAndWhy)
{
    const struct {
        // A tag is the field number times 8 plus the wire type: 22 is field 4 with type 2, 1B is
        // field 3 with type 3, and 0E is field 1 with type 6.
        const char* payload;
        const char* said;  // after "QelNetDataReceive: response does not parse (N bytes): "
    } rows[] = {
        {"08 07 10 00 1A 02 68 69 22 01 31", "field 4: wire type 2 where a varint is expected (required isCompress, skipped)"},
        {"08 07 10 04 1A 02 68 69", "field 4: missing (required isCompress)"},
        {"10 00 1A 00 20 00", "field 1: missing (required msgId)"},
        {"08 07 10 04 1A 05 68 69", "field 3: 5 bytes announced, 2 left"},
        {"08 FF FF", "field 1: the varint is cut short or longer than 10 bytes"},
        {"08 FF FF FF FF FF FF FF FF FF FF", "field 1: the varint is cut short or longer than 10 bytes"},
        {"08 07 10 04 1A 02 68 69 A0", "byte 8: the tag is cut short or longer than 10 bytes"},
        {"08 07 00 10 00", "byte 2: tag 0 names no field (field numbers start at 1)"},
        {"08 07 1B 1C 10 00", "field 3: wire type 3 (a group), which these messages never hold"},
        {"08 07 0E", "field 1: wire type 6 is no wire type"},
        {"08 07 10 00 1A 00 20 00 2A", "field 5: its length is cut short"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.payload);
        const std::string payload = bytes(row.payload);
        // Both streams are captured before decoding starts: the decoder's line belongs on stdout,
        // and stderr is where the protobuf runtime would repeat the complaint.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        receive(payload, int(payload.size()))->release();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the protobuf runtime's own line";
        // Compared whole with its newline, so a second line or a wrong byte count fails.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "QelNetDataReceive: response does not parse (" +
                                                             std::to_string(payload.size()) + " bytes): " +
                                                             row.said + "\n");
    }
    // Bytes that are skipped are no reason for a line. The second payload opens with field 1 in
    // the wrong wire type before the right one, and the third carries the optional field 5 as a
    // varint (28 05) and an unknown field 9 (48 05).
    for (const char* good : {"08 07 10 00 1A 02 68 69 20 00 2A 02 6F 6B", "0A 01 FF 08 07 10 00 1A 00 20 00",
                             "08 07 10 00 1A 00 20 00 28 05 48 05"}) {
        SCOPED_TRACE(good);
        const std::string payload = bytes(good);
        testing::internal::CaptureStdout();
        receive(payload, int(payload.size()))->release();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "a response that parses says nothing";
    }
}

TEST(QelNetDataReceive, InflatesGzipDataWithinTheCap)
{
    std::string plain;
    // The explicit length 6 keeps the zero byte after "chunk", so the text shows whether inflation
    // stops at zeros. It comes to 1690 bytes: 200 times 6 and 490 digits.
    for (int i = 0; i < 200; ++i)
        plain += std::string("chunk\0", 6) + std::to_string(i);
    KeshResponse response;
    response.set_msgid(42);
    response.set_code(-3);
    response.set_data(gzip(plain));
    response.set_iscompress(true);
    const std::string payload = response.SerializeAsString();

    QelNetDataReceive inflated(payload.data(), payload.size(), int(payload.size()));
    // The flag stays true after inflation; it tells how the data travelled, not what getData
    // returns.
    expectResponse(inflated, {42, -3, plain, true, ""});

    InflateCapGuard guard;
    // One byte short of the inflated size. The data comes out empty, not cut at the cap, while the
    // id, the code and the flag survive.
    gamenet::setMaxInflatedBytes(plain.size() - 1);
    QelNetDataReceive overCap(payload.data(), payload.size(), int(payload.size()));
    expectResponse(overCap, {42, -3, "", true, ""});

    // The cap itself is still allowed. It stays at this value for the broken stream below, so that
    // failure cannot come from the size.
    gamenet::setMaxInflatedBytes(plain.size());
    QelNetDataReceive atCap(payload.data(), payload.size(), int(payload.size()));
    EXPECT_EQ(atCap.getData(), plain);

    // The gzip magic followed by a broken stream.
    std::string broken = gzip(plain);
    // Half the stream keeps the gzip header but loses the end, and what could be inflated up to
    // there must not be handed out.
    broken.resize(broken.size() / 2);
    response.set_data(broken);
    const std::string brokenPayload = response.SerializeAsString();
    QelNetDataReceive truncated(brokenPayload.data(), brokenPayload.size(), int(brokenPayload.size()));
    expectResponse(truncated, {42, -3, "", true, ""});
}

namespace {

// Given to protoc as its import folder, which lets the command name data.proto without a path.
const std::string kProtoFolder = std::string(DORVANE_SOURCE_DIR) + "/runtime-src/classes/gamenet";

// Runs protoc with --encode or --decode of a message type over a file.
std::string runProtoc(const TempFolder& folder, const std::string& mode, const std::string& input)
{
    const std::string in = folder.file("in");
    const std::string out = folder.file("out");
    // The input goes through a file because the shell redirects it into protoc. Both files are
    // overwritten by each call, so the result is read before the next one.
    writeFile(in, input);
    const std::string command = std::string(PROTOC_EXECUTABLE) + " " + mode + " -I " + kProtoFolder +
                                " data.proto < " + in + " > " + out;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return readFile(out);
}

// Bytes as a protobuf text-format string literal.
std::string textLiteral(const std::string& data)
{
    std::string out = "\"";
    char escape[8];
    // Each byte is escaped, quotes and backslashes included. Always writing three octal digits
    // keeps a digit that follows from being read as part of the escape: a zero byte is \000.
    for (unsigned char byte : data) {
        std::snprintf(escape, sizeof escape, "\\%03o", byte);
        out += escape;
    }
    return out + "\"";
}

} // namespace

TEST(GameProtocolPeer, DecodesResponsesThatProtocEncoded)
{
    TempFolder folder;
    // The count of 9 takes in the zero byte between the two words.
    const std::string plain = std::string("peer\0data", 9);
    struct {
        const char* name;
        std::string text;
        Response want;
    } rows[] = {
        {"plain", "msgId: -5 code: -300 data: " + textLiteral(plain) + " isCompress: false msg: \"hello\"",
         {-5, -300, plain, false, "hello"}},
        {"fields in reverse", "msg: \"x\" isCompress: false data: \"\" code: 2147483647 msgId: 2147483647",
         {2147483647, 2147483647, "", false, "x"}},
        {"gzip", "msgId: 9 code: 0 data: " + textLiteral(gzip(plain)) + " isCompress: true",
         {9, 0, plain, true, ""}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string payload = runProtoc(folder, "--encode=KeshResponse", row.text);
        // A response has required fields, so a valid one is never empty; an empty result means
        // protoc failed, and decoding it would only add misleading mismatches.
        if (payload.empty()) {
            ADD_FAILURE() << "the payload is not encoded";
            continue;
        }
        QelNetDataReceive got(payload.data(), payload.size(), int(payload.size()));
        expectResponse(got, row.want);
    }
}

TEST(GameProtocolPeer, ProtocDecodesOurRequests)
{
    TempFolder folder;
    QelNetDataSend send(-7, std::string("x\0y", 3));
    const std::string frame = send.convert2chars();
    // Each byte is made unsigned before it is widened, or one of 80 and above would fill the upper
    // bits with ones. Here the id takes 11 bytes and the data 5, so the length is 16.
    const uint32_t length = (uint32_t(uint8_t(frame[0])) << 24) | (uint32_t(uint8_t(frame[1])) << 16) |
                            (uint32_t(uint8_t(frame[2])) << 8) | uint32_t(uint8_t(frame[3]));
    ASSERT_EQ(length, frame.size() - 4);
    // protoc gets the message without its four length bytes, which are not part of the protobuf
    // encoding. It prints the zero byte as \000.
    EXPECT_EQ(runProtoc(folder, "--decode=KeshRequest", frame.substr(4)), "msgId: -7\ndata: \"x\\000y\"\n");
}
