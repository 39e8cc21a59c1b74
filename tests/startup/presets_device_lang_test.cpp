// Screen-size presets, device information, translations and the app event.
#include "AppEvent.h"
#include "DeviceInfo.h"
#include "LangTable.h"
#include "ProjectConfig/ScreenSizePresets.h"
#include "TestSupport.h"
#include "platform/FileUtils.h"
#include "win_iphlp.h"

// The expected indexes are positions in the preset list, so inserting or reordering presets
// changes them along with the count. Sides match in either order and fractions do not prevent a
// match: 960.7 by 640.2 finds index 1. A whole unit does: 641 by 1136 gives -1.
TEST(ScreenSizePresets, CheckScreenSizeMatchesEitherOrientation)
{
    auto* presets = ScreenSizePresets::getInstance();
    ASSERT_EQ(presets->getCount(), 14);
    EXPECT_EQ(presets->getInfo(13).title, "Android (1080x1920)");
    const struct {
        float width, height;
        int index;
    } cases[] = {
        {1136, 640, 2}, {640, 1136, 2}, {641, 1136, -1}, {960.7f, 640.2f, 1},
        {320, 480, 0},  {1920, 1080, 13}, {0, 0, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(presets->checkScreenSize(cc::Size(c.width, c.height)), c.index) << c.width << "x" << c.height;
}

TEST(DeviceInfo, LanguageFromThePreferredList)
{
    // Restores both variables at the end of the test. It saves a value on the first set of a name,
    // so unsetting LANGUAGE later does not overwrite the original.
    ScopedEnv env;
    // The first entry of the colon-separated list is taken, and its underscore becomes a hyphen.
    env.set("LANGUAGE", "zh_CN:en");
    EXPECT_EQ(DeviceInfo::readUILanguage(), "zh-CN");
    // LANGUAGE has to be gone before LC_ALL can decide. The ".UTF-8" part is then dropped, leaving
    // "de-AT".
    env.set("LANGUAGE", nullptr);
    env.set("LC_ALL", "de_AT.UTF-8");
    EXPECT_EQ(DeviceInfo::readUILanguage(), "de-AT");
}

TEST(DeviceInfo, GuidFromTheFirstWiredAdapter)
{
    TempFolder dir;
    // Writes one adapter as a folder of small files, laid out as under /sys/class/net. A
    // "wireless" subfolder is what marks it as wireless.
    auto device = [&dir](const std::string& name, int index, const std::string& address, bool wireless) {
        dir.write(name + "/address", address + "\n");
        dir.write(name + "/ifindex", std::to_string(index));
        dir.write(name + "/type", "1");
        if (wireless)
            dir.mkdirs(name + "/wireless");
    };
    // The root set below is process-wide, so it is put back however the test ends. Being declared
    // after dir, this is destroyed first, while the folder still exists.
    struct Restore {
        ~Restore() { win32::setNetClassRoot("/sys/class/net"); }
    } restore;
    win32::setNetClassRoot(dir.path());
    EXPECT_EQ(DeviceInfo::readUserGuid(), "guid-fixed-1234567890"); // no adapters

    device("wlan0", 2, "a0:b1:c2:d3:e4:f5", true);
    EXPECT_EQ(DeviceInfo::readUserGuid(), "guid-fixed-1234567890"); // wireless only

    // eth1 is written first but has index 4, so eth0 with index 3 must win. wlan0 has the lowest
    // index, 2, and is still passed over. The address comes back in upper case with hyphens for
    // colons.
    device("eth1", 4, "02:42:ac:11:00:02", false);
    device("eth0", 3, "08:00:27:1a:2b:3c", false);
    EXPECT_EQ(DeviceInfo::readUserGuid(), "08-00-27-1A-2B-3C");
}

// The table is a singleton that reads its file when created, so it is destroyed around each test.
// The purge keeps a cached path to the temporary folder from reaching later tests.
class LangTableTest : public testing::Test {
protected:
    void SetUp() override { LangTable::destroyInstance(); }
    void TearDown() override
    {
        LangTable::destroyInstance();
        cc::FileUtils::getInstance()->purgeCachedEntries();
    }
    // The table loaded from a folder holding the given "lang" text (none: no file).
    std::string load(const char* text)
    {
        if (text != nullptr)
            _dir.write("lang", text);
        // The directory and the purge must come before getInstance, which does the reading. load
        // does not destroy an existing table, so a second call needs destroyInstance first or
        // nothing is read. The table stays usable after the directory is restored.
        ScopedCwd cwd(_dir.path());
        cc::FileUtils::getInstance()->purgeCachedEntries();
        CapturedOutput output;
        LangTable::getInstance();
        return output.take();
    }
    TempFolder _dir;
};

TEST_F(LangTableTest, MissingFileLogsAndLabelsStay)
{
    EXPECT_EQ(load(nullptr), "[WARNING]:not find lang\n");
    EXPECT_EQ(LangTable::getInstance()->tr("de", "File"), "File");
}

TEST_F(LangTableTest, TranslatesKnownLabelsAndFallsBack)
{
    // The wrongly typed "Exit" and "fr" are not reported. Looking them up gives back the label
    // itself, just as for an absent language or label.
    EXPECT_EQ(load(R"({"zh-CN": {"File": "文件", "Exit": 3}, "fr": "not an object"})"), "");
    auto* table = LangTable::getInstance();
    EXPECT_EQ(table->tr("zh-CN", "File"), "文件");
    EXPECT_EQ(table->tr("en", "File"), "File");
    EXPECT_EQ(table->tr("zh-CN", "View"), "View");
    EXPECT_EQ(table->tr("zh-CN", "Exit"), "Exit");
    EXPECT_EQ(table->tr("fr", "File"), "File");
}

TEST_F(LangTableTest, ParseErrorIsLoggedAndLabelsStay)
{
    // A cut file, and one nested far deeper than any reader accepts.
    for (const std::string& text : {std::string("{\"zh-CN\": "), std::string(300000, '[') + std::string(300000, ']')}) {
        LangTable::destroyInstance();
        std::string log = load(text.c_str());
        // Only the start is compared, because the error details differ between the two texts.
        EXPECT_EQ(log.rfind("[WARNING]:read json file lang failed because of ", 0), 0u) << log;
        EXPECT_EQ(LangTable::getInstance()->tr("zh-CN", "File"), "File");
    }
}

TEST(AppEvent, CarriesNameKindAndData)
{
    AppEvent event("APP.EVENT.DROP", APP_EVENT_DROP);
    EXPECT_EQ(event.getEventName(), "APP.EVENT.DROP");
    // The engine's type is CUSTOM; the application's own kind is separate and read through
    // getEventType.
    EXPECT_EQ(event.getType(), cc::Event::Type::CUSTOM);
    EXPECT_EQ(event.getEventType(), 2);
    EXPECT_EQ(event.getDataString(), "");
    // Data and kind can be changed after construction, and setting the kind must leave the data
    // alone.
    event.setDataString("/home/u/file.png");
    event.setEventType(APP_EVENT_MENU);
    EXPECT_EQ(event.getDataString(), "/home/u/file.png");
    EXPECT_EQ(event.getEventType(), 1);
}
