// The project file reader: defaults, member types, errors and screen sizes.
#include "ProjectConfig/ConfigJsonReader.h"
#include "base/JsonText.h"
#include "TestSupport.h"
#include "platform/FileUtils.h"

#include <functional>
#include <vector>
#include <rapidjson/error/error.h>

namespace {

// Non-default values for every field, written as a valid project file.
const char kKnownValues[] = R"({"init_cfg": {"width": 400, "height": 300, "name": "Known", "isLandscape": false,
    "entry": "known.lua", "consolePort": 7001, "debugPort": 7002, "uploadPort": 7003, "isWindowTop": true}})";

} // namespace

// The reader is a process-wide singleton, so it is destroyed on both sides of a test: before, to
// drop what another test left, and after, to leave nothing behind. The folder is a member and
// therefore outlives TearDown.
class ConfigReader : public testing::Test {
protected:
    void SetUp() override { ConfigJsonReader::destroyInstance(); }
    void TearDown() override { ConfigJsonReader::destroyInstance(); }

    // Creates a new reader on the first call after destroyInstance. Fetch it again after each
    // destroy, as a pointer kept from before would dangle.
    ConfigJsonReader* reader() { return ConfigJsonReader::getInstance(); }
    // Overwrites the same config.json on every call but keeps the reader, so successive reads
    // layer on one instance. The tests use this to load known values first and then see what a
    // second file changes.
    void read(const std::string& text) { reader()->readConfig(_dir.write("config.json", text)); }

    TempFolder _dir;
};

// The first half checks a reader that was given no file. As first use looks for "config.json" on
// the search paths, these defaults hold only while no such file with other values is in reach.
TEST_F(ConfigReader, DefaultsAndAFullFile)
{
    // The default size has its larger side as the height, unlike a pair read from a file, which is
    // stored larger side first.
    EXPECT_EQ(reader()->getInitViewSize().width, 750);
    EXPECT_EQ(reader()->getInitViewSize().height, 1500);
    EXPECT_EQ(reader()->getInitViewName(), ConfigJsonReader::kDefaultViewName);
    EXPECT_TRUE(reader()->isLandscape());
    EXPECT_FALSE(reader()->isWindowTop());
    EXPECT_EQ(reader()->getConsolePort(), 6010);
    EXPECT_EQ(reader()->getUploadPort(), 6020);
    EXPECT_EQ(reader()->getDebugPort(), 1024);
    EXPECT_EQ(reader()->getEntryFile(), "");

    read(kKnownValues);
    EXPECT_EQ(reader()->getInitViewSize().width, 400);
    EXPECT_EQ(reader()->getInitViewSize().height, 300);
    EXPECT_EQ(reader()->getInitViewName(), "Known");
    EXPECT_FALSE(reader()->isLandscape());
    EXPECT_TRUE(reader()->isWindowTop());
    EXPECT_EQ(reader()->getEntryFile(), "known.lua");
    EXPECT_EQ(reader()->getConsolePort(), 7001);
    EXPECT_EQ(reader()->getDebugPort(), 7002);
    EXPECT_EQ(reader()->getUploadPort(), 7003);
    EXPECT_TRUE(reader()->getDocument().IsObject());
}

// A pair counts only if both members are whole numbers of at least 0; otherwise the earlier size
// stays. The known values set isLandscape to false, so 720 by 1280 becoming 1280 by 720 shows that
// the ordering does not depend on that flag. Zero is accepted: 0 by 10 is stored as 10 by 0.
TEST_F(ConfigReader, SizeIsTakenAsAPairLargerSideFirst)
{
    const struct {
        const char* init;
        float width, height;
    } cases[] = {
        {R"({"width": 720, "height": 1280})", 1280, 720},
        {R"({"width": 1280, "height": 720})", 1280, 720},
        {R"({"width": 720})", 400, 300},
        {R"({"height": 720})", 400, 300},
        {R"({"width": -1, "height": 720})", 400, 300},
        {R"({"width": 720.5, "height": 1280})", 400, 300},
        {R"({"width": "720", "height": 1280})", 400, 300},
        {R"({"width": 0, "height": 10})", 10, 0},
    };
    for (const auto& c : cases) {
        // Starting over with 400 by 300 makes a kept size recognisable: it differs from the
        // default 750 by 1500 and from the sizes in the cases. Without the reset, a rejected pair
        // would show the size of the case before it.
        ConfigJsonReader::destroyInstance();
        read(kKnownValues);
        read(std::string(R"({"init_cfg": )") + c.init + "}");
        EXPECT_EQ(reader()->getInitViewSize().width, c.width) << c.init;
        EXPECT_EQ(reader()->getInitViewSize().height, c.height) << c.init;
    }
}

TEST_F(ConfigReader, WrongMemberTypesAreIgnoredOneAtATime)
{
    using Check = std::function<void(ConfigJsonReader*)>;
    // Each file holds one bad member next to a good one, which must still apply.
    const struct {
        // Raw JSON text, spliced behind "entry" in the same init_cfg object.
        const char* member;
        // Checks that the bad member left the value from kKnownValues, not the default: a rejected
        // port must read 7001, not 6010.
        Check kept;
    } cases[] = {
        {R"("name": 5)", [](ConfigJsonReader* r) { EXPECT_EQ(r->getInitViewName(), "Known"); }},
        {R"("isLandscape": "yes")", [](ConfigJsonReader* r) { EXPECT_FALSE(r->isLandscape()); }},
        {R"("isWindowTop": 1)", [](ConfigJsonReader* r) { EXPECT_TRUE(r->isWindowTop()); }},
        {R"("consolePort": 0)", [](ConfigJsonReader* r) { EXPECT_EQ(r->getConsolePort(), 7001); }},
        {R"("consolePort": -5)", [](ConfigJsonReader* r) { EXPECT_EQ(r->getConsolePort(), 7001); }},
        {R"("consolePort": "7000")", [](ConfigJsonReader* r) { EXPECT_EQ(r->getConsolePort(), 7001); }},
        {R"("debugPort": 1.5)", [](ConfigJsonReader* r) { EXPECT_EQ(r->getDebugPort(), 7002); }},
        {R"("uploadPort": null)", [](ConfigJsonReader* r) { EXPECT_EQ(r->getUploadPort(), 7003); }},
        {R"("width": [1], "height": 2)", [](ConfigJsonReader* r) { EXPECT_EQ(r->getInitViewSize().width, 400); }},
    };
    // The good "entry" must change to "next.lua" while the bad member beside it is dropped, so one
    // wrong member does not discard the whole object. Ports of 0 and -5 have the right type but
    // are refused for their range.
    for (const auto& c : cases) {
        ConfigJsonReader::destroyInstance();
        read(kKnownValues);
        read(std::string(R"({"init_cfg": {"entry": "next.lua", )") + c.member + "}}");
        EXPECT_EQ(reader()->getEntryFile(), "next.lua") << c.member;
        c.kept(reader());
    }
    // Continues on the reader left by the last round, where the entry is already "next.lua". Here
    // the roles are swapped: the entry is bad and the port is good.
    read(R"({"init_cfg": {"entry": 3, "consolePort": 7000}})");
    EXPECT_EQ(reader()->getEntryFile(), "next.lua");
    EXPECT_EQ(reader()->getConsolePort(), 7000);
    // An init_cfg that is not an object is skipped as a whole, so the 7000 read just before
    // remains.
    read(R"({"init_cfg": "not an object"})");
    EXPECT_EQ(reader()->getConsolePort(), 7000);
}

TEST_F(ConfigReader, WrongTypesAndUnknownKeysAreSaidInOneLineAndTheValueKept)
{
    const std::string path = _dir.path() + "/config.json";
    // What each file says, one line per entry.
    const struct {
        const char* text;
        // The messages in the order they are logged, without the file path in front and the
        // newline behind, which the loop adds. One fault can give two lines: "widht" is reported
        // as an unknown key, and then "height" is reported as lacking its partner.
        std::vector<std::string> said;
    } cases[] = {
        {R"({"init_cfg": {"width": "480", "height": 320}})",
         {R"("init_cfg" "width" is a string, expected a whole number of at least 0: ignored, and so is "height" )"
          R"((width and height are taken only as a pair): the size keeps its value)"}},
        {R"({"init_cfg": {"height": 320}})",
         {R"("init_cfg" has no "width": "height" is ignored (width and height are taken only as a pair): )"
          R"(the size keeps its value)"}},
        {R"({"init_cfg": {"width": -1, "height": true}})",
         {R"("init_cfg" "width" is the number -1, expected a whole number of at least 0: ignored, and so is )"
          R"("height" (width and height are taken only as a pair): the size keeps its value)",
          R"("init_cfg" "height" is a boolean, expected a whole number of at least 0: ignored, and so is )"
          R"("width" (width and height are taken only as a pair): the size keeps its value)"}},
        {R"({"init_cfg": {"widht": 480, "height": 320}})",
         {R"("init_cfg" has no key "widht" (its keys: width, height, name, isLandscape, entry, consolePort, )"
          R"(debugPort, uploadPort, isWindowTop): ignored)",
          R"("init_cfg" has no "width": "height" is ignored (width and height are taken only as a pair): )"
          R"(the size keeps its value)"}},
        {R"({"init_cfg": {"isLandscape": "yes"}})",
         {R"("init_cfg" "isLandscape" is a string, expected true or false: ignored, the value before it is kept)"}},
        {R"({"init_cfg": {"consolePort": 0}})",
         {R"("init_cfg" "consolePort" is the number 0, expected a whole number above 0: ignored, the value before )"
          R"(it is kept)"}},
        {R"({"init_cfg": {"width": 720.5, "height": 1280}})",
         {R"("init_cfg" "width" is the number 720.5, expected a whole number of at least 0: ignored, and so is )"
          R"("height" (width and height are taken only as a pair): the size keeps its value)"}},
        {R"({"init_cfg": [1]})",
         {R"("config" "init_cfg" is an array, expected an object: ignored, the value before it is kept)"}},
        {R"({"simulator_screen_size": [{"title": "Pad", "width": 1, "heigth": 2}]})",
         {R"("simulator_screen_size" has no key "heigth" (its keys: title, width, height): ignored)"}},
    };
    for (const auto& c : cases) {
        ConfigJsonReader::destroyInstance();
        read(kKnownValues);
        // Capturing starts after the known values are read, so the output belongs to the case's
        // file alone. The whole text is compared, and an additional line would fail the case.
        CapturedOutput output;
        read(c.text);
        std::string said;
        for (const std::string& line : c.said)
            said += path + ": " + line + "\n";
        EXPECT_EQ(output.take(), said) << c.text;
        EXPECT_EQ(reader()->getInitViewSize().width, 400) << c.text;
        EXPECT_EQ(reader()->getConsolePort(), 7001) << c.text;
    }
    // The capture in the loop ends with each round. This matters because GoogleTest allows one
    // capture of standard output at a time.
    CapturedOutput output;
    read(kKnownValues);
    EXPECT_EQ(output.take(), "") << "a file of known keys and types says nothing";
}

TEST_F(ConfigReader, SyntaxErrorIsLoggedAndChangesNothing)
{
    read(kKnownValues);
    CapturedOutput output;
    std::string path = _dir.write("bad.json", "{\"init_cfg\": {\"consolePort\": 9000},\n  }");
    reader()->readConfig(path);
    EXPECT_EQ(output.take(), "read json file " + path + " failed because of " +
                                 std::to_string(rapidjson::kParseErrorObjectMissName) +
                                 ": Missing a name for object member. at line 2, column 3\n");
    EXPECT_EQ(reader()->getConsolePort(), 7001);
    // A failed parse must leave a usable document behind, not an empty or half-built one.
    EXPECT_TRUE(reader()->getDocument().HasMember("init_cfg"));
}

TEST_F(ConfigReader, NestingBeyondTheLimitIsLoggedAsAParseFailure)
{
    // A member nested so that the file's depth is exactly n.
    const auto nested = [](size_t n) {
        // The outer object is one level and the arrays add n - 1. For n = 3 the member is "deep":
        // [[]], which is two arrays inside the object, so depth 3.
        return R"({"init_cfg": {"consolePort": 9000}, "deep": )" + std::string(n - 1, '[') + std::string(n - 1, ']') +
               "}";
    };
    read(kKnownValues);
    // The first two cases pin the limit from both sides: a depth equal to kJsonMaxDepth is read,
    // one more is refused. The others go far beyond it, once with arrays and once with objects,
    // and must come back as a logged failure too.
    const struct {
        std::string text;
        bool applied;
    } cases[] = {
        {nested(cc::kJsonMaxDepth), true},
        {nested(cc::kJsonMaxDepth + 1), false},
        {std::string(300000, '[') + std::string(300000, ']'), false},
        {[] {
             // Builds {"a":{"a": ... 0}} with 300000 objects around the number.
             std::string text;
             for (int i = 0; i < 300000; ++i)
                 text += "{\"a\":";
             return text + "0" + std::string(300000, '}');
         }(),
         false},
    };
    for (const auto& c : cases) {
        ConfigJsonReader::destroyInstance();
        read(kKnownValues);
        CapturedOutput output;
        const std::string path = _dir.write("deep.json", c.text);
        reader()->readConfig(path);
        // Stops at the line number because the column depends on the case. The check below is a
        // "starts with" test: rfind from position 0 can match only at the start.
        const std::string failed = "read json file " + path + " failed because of " +
                                   std::to_string(rapidjson::kParseErrorTermination) + ": values nested too deeply at line 1";
        const std::string logged = output.take();
        if (c.applied)
            EXPECT_EQ(logged, "") << c.text.size();
        else
            EXPECT_EQ(logged.rfind(failed, 0), 0u) << logged.substr(0, 200);
        // In the nested texts the port comes before "deep", so 9000 has been parsed by the time
        // the limit is hit. It must still not be applied, and 7001 stays.
        EXPECT_EQ(reader()->getConsolePort(), c.applied ? 9000 : 7001) << c.text.size();
    }
}

// Valid JSON whose top level is no object is ignored without a log line, as are an empty and a
// missing file. This differs from a syntax error, which is logged.
TEST_F(ConfigReader, NonObjectTopLevelEmptyAndMissingFilesChangeNothingSilently)
{
    read(kKnownValues);
    // The array holds a well-formed init_cfg, so a reader that looked inside it would show port
    // 9000.
    for (const char* text : {"[{\"init_cfg\": {\"consolePort\": 9000}}]", "\"text\"", "5", ""}) {
        CapturedOutput output;
        read(text);
        EXPECT_EQ(output.take(), "") << text;
        EXPECT_EQ(reader()->getConsolePort(), 7001) << text;
        // The document must still be the object from the earlier read, not the array, string or
        // number just parsed.
        EXPECT_TRUE(reader()->getDocument().IsObject()) << text;
    }
    CapturedOutput output;
    reader()->readConfig(_dir.path() + "/missing.json");
    EXPECT_EQ(output.take(), "");
    EXPECT_EQ(reader()->getEntryFile(), "known.lua");
}

// Only the first and last entries are complete and well typed. The ones between are skipped
// without leaving a gap, so "Tablet" is at index 1.
TEST_F(ConfigReader, ScreenSizesAreAppendedAndNeverCleared)
{
    const char file[] = R"({"simulator_screen_size": [
        {"title": "Phone", "width": 640, "height": 960},
        {"title": "No height", "width": 640},
        {"title": 7, "width": 1, "height": 2},
        {"title": "Negative", "width": -1, "height": 2},
        "not an object",
        {"title": "Tablet", "width": 768, "height": 1024}]})";
    read(file);
    ASSERT_EQ(reader()->getScreenSizeCount(), 2);
    EXPECT_EQ(reader()->getScreenSize(0).title, "Phone");
    EXPECT_EQ(reader()->getScreenSize(1).width, 768);
    EXPECT_EQ(reader()->getScreenSize(1).height, 1024);
    // Reading the same file again adds its two good entries once more, with no check for
    // duplicates: 2 + 2 = 4.
    read(file);
    EXPECT_EQ(reader()->getScreenSizeCount(), 4);
    // A single object in place of the array adds nothing, even though its members would make a
    // good entry.
    read(R"({"simulator_screen_size": {"title": "x", "width": 1, "height": 1}})");
    EXPECT_EQ(reader()->getScreenSizeCount(), 4);
}

TEST_F(ConfigReader, EmptyPathReadsConfigJsonThroughTheSearchPaths)
{
    _dir.write("config.json", R"({"init_cfg": {"entry": "found.lua"}})");
    // The directory must change before the first reader() call, since creating the reader is what
    // triggers the read. As a local, this is undone before the fixture's folder goes.
    ScopedCwd cwd(_dir.path());
    // Drops cached lookups so that "config.json" is searched for anew from the changed directory.
    cc::FileUtils::getInstance()->purgeCachedEntries();
    EXPECT_EQ(reader()->getEntryFile(), "found.lua"); // first use reads "config.json"
    // Purged again so that no later test is led to a path in this temporary folder.
    cc::FileUtils::getInstance()->purgeCachedEntries();
}

// A port of 0 or below is ignored and the default stays, the same range rule as for ports in a
// file.
TEST_F(ConfigReader, SettersKeepOnlyPositivePorts)
{
    reader()->setConsolePort(0);
    reader()->setUploadPort(-1);
    reader()->setDebugPort(9229);
    EXPECT_EQ(reader()->getConsolePort(), 6010);
    EXPECT_EQ(reader()->getUploadPort(), 6020);
    EXPECT_EQ(reader()->getDebugPort(), 9229);
    // The setter does not reorder the sides: 300 by 900 keeps its height of 900, where the same
    // pair in a file would become 900 by 300.
    reader()->setInitViewSize(cc::Size(300, 900));
    EXPECT_EQ(reader()->getInitViewSize().height, 900); // stored unchanged
}
