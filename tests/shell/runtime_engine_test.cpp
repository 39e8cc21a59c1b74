// The runtime engine: the search paths it puts in front when it takes the
// configuration, the runtime chosen by the entry file's extension and the
// runtime table; the player's single instance and its data classes.
#include "ProjectConfig/ConfigJsonReader.h"
#include "platform/FileUtils.h"
#include "platform/PlayerMenuItem.h"
#include "platform/PlayerTask.h"
#include "platform/win32/PlayerWin.h"
#include "runtime/RuntimeEngine.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The search paths and the writable path belong to the one FileUtils of the process, so a change
// would leak into later tests. The constructor copies both and the destructor puts them back, even
// when a failed ASSERT leaves the test early. Declare it before the first change, or it keeps the
// changed state.
class SearchPathsKeeper {
public:
    SearchPathsKeeper()
        : _paths(cc::FileUtils::getInstance()->getOriginalSearchPaths()),
          _writable(cc::FileUtils::getInstance()->getWritablePath())
    {
    }
    ~SearchPathsKeeper()
    {
        cc::FileUtils::getInstance()->setSearchPaths(_paths);
        cc::FileUtils::getInstance()->setWritablePath(_writable);
    }

private:
    // Held by value: a reference to the engine's list would change along with it.
    std::vector<std::string> _paths;
    std::string _writable;
};

} // namespace

TEST(RuntimeEngineTest, SearchPathsPutUploadFolderFirstSearchPathsAndProjectInFront)
{
    SearchPathsKeeper keep;
    cc::FileUtils* files = cc::FileUtils::getInstance();
    files->setSearchPaths({"x/"});
    // Read before the configuration is set, because afterwards index 0 is the upload folder. The
    // expected list ends with this resolved form, not with the "x/" that was put in.
    const std::string earlier = files->getSearchPaths().at(0); // "x/" below the resource root
    files->setWritablePath("/tmp/writable/");
    ProjectConfig config;
    config.setProjectDir("/tmp/game/");
    config.setFirstSearchPaths({"a/", "b/"});

    RuntimeEngine::getInstance()->setProjectConfig(config);
    const std::vector<std::string> expected{"/tmp/writable/debugruntime/", "a/", "b/", "/tmp/game/", earlier};
    EXPECT_EQ(files->getOriginalSearchPaths(), expected);
    EXPECT_EQ(RuntimeEngine::getResolvedProjectDir(), "/tmp/game/");

    // A second configuration builds on the list as it is now: the four
    // entries are inserted again in front.
    RuntimeEngine::getInstance()->setProjectConfig(config);
    const std::vector<std::string>& again = files->getOriginalSearchPaths();
    // From five entries the list grows to nine. This has to be an ASSERT: the iterators at begin()
    // + 4 below need at least four entries.
    ASSERT_EQ(again.size(), expected.size() + 4);
    EXPECT_EQ(std::vector<std::string>(again.begin(), again.begin() + 4),
              std::vector<std::string>(expected.begin(), expected.begin() + 4));
}

TEST(RuntimeEngineTest, EmptyProjectDirectoryMeansTheProgramsFolder)
{
    SearchPathsKeeper keep;
    cc::FileUtils::getInstance()->setSearchPaths({});
    RuntimeEngine::getInstance()->setProjectConfig(ProjectConfig());
    // /proc/self/exe links to the running test binary. parent_path leaves no slash at the end, and
    // the resolved directory is expected without one too.
    const std::string folder = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    EXPECT_EQ(RuntimeEngine::getResolvedProjectDir(), folder);
    // Index 0 is the upload folder; with no first search paths the project directory follows
    // directly at 1.
    EXPECT_EQ(cc::FileUtils::getInstance()->getOriginalSearchPaths().at(1), folder);
}

TEST(RuntimeEngineTest, RuntimeIsChosenByTheEntryExtension)
{
    SearchPathsKeeper keep;
    RuntimeEngine* engine = RuntimeEngine::getInstance();
    ProjectConfig config;
    config.setProjectDir("/tmp/game/");
    const struct {
        const char* entry;
        const char* launchEvent;
        bool studioRuntime;
    } cases[] = {
        {"scene.csb", "ccs", true},
        {"readme", "ccs", true},             // no extension: nothing changes
        {"data/config.json", "ccs", true},   // ".json" is no ".js"
        {"src/main.lua", "lua", false},      // no Lua runtime here
        {"a.csd", "ccs", true},
        {"old.js/notes", "ccs", true},       // the dot belongs to a folder
        {"app.jsc", "js", false},
    };
    // All rows go through the same engine, so one row could affect the next: "a.csd" after the Lua
    // row shows that ccs and its runtime come back after a choice that had no runtime.
    for (const auto& c : cases) {
        config.setScriptFile(c.entry);
        engine->setProjectConfig(config);
        engine->selectRuntimeByEntry();
        EXPECT_EQ(engine->getLaunchEvent(), c.launchEvent) << c.entry;
        // The launch event and the runtime are separate results: "app.jsc" sets the event to "js"
        // and still leaves getRuntime null.
        EXPECT_EQ(engine->getRuntime() != nullptr, c.studioRuntime) << c.entry;
        EXPECT_EQ(ConfigJsonReader::getInstance()->getEntryFile(), c.entry)
            << "entry handed to the project-file reader relative to the project";
    }
}

TEST(RuntimeEngineTest, ATakenTypeKeepsItsRuntime)
{
    SearchPathsKeeper keep;
    RuntimeEngine* engine = RuntimeEngine::getInstance();
    ProjectConfig config;
    config.setScriptFile("scene.csb");
    engine->setProjectConfig(config);
    engine->selectRuntimeByEntry();
    RuntimeProtocol* first = engine->getRuntime();
    ASSERT_NE(first, nullptr);

    // The capture spans just addRuntime, whose refusal shows in the log. GetCapturedStdout ends
    // it; without that call the later output of the test program would stay hidden.
    testing::internal::CaptureStdout();
    engine->addRuntime(RuntimeCCSImpl::create(), kRuntimeCcs);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("RuntimeEngine already has Runtime type 4."), std::string::npos) << log;
    // Choosing again after the refused addRuntime makes the comparison cover the table's entry;
    // the same pointer as before means that the second runtime did not replace the first.
    engine->selectRuntimeByEntry();
    EXPECT_EQ(engine->getRuntime(), first);
}

TEST(RuntimeEngineTest, ReplaceAllScansOnAfterEachReplacement)
{
    // In memory this is a\b\\c, six characters with three backslashes. Each is replaced by itself,
    // so the neighbouring pair becomes two slashes.
    std::string text = "a\\b\\\\c";
    EXPECT_EQ(replaceAll(text, "\\", "/"), "a/b//c");
    // The replacement contains the searched text. Scanning on behind it turns two letters into
    // four and stops; scanning from its start would find a new "a" without end.
    std::string grow = "aa";
    EXPECT_EQ(replaceAll(grow, "a", "aa"), "aaaa");
}

TEST(RuntimeEngineTest, BindAddressIsTheLocalAddressWhenSet)
{
    ConfigJsonReader::getInstance()->setBindAddress("10.0.0.5");
    EXPECT_EQ(getLocalIpAddress(), "10.0.0.5");
    ConfigJsonReader::getInstance()->setBindAddress("");
}

namespace {

// A menu item with no real menu behind it: the setters write the inherited fields and do nothing
// more. The defaults test calls none of them, so it sees the values the base class starts with.
class TestMenuItem : public player::PlayerMenuItem {
public:
    void setTitle(const std::string& title) override { _title = title; }
    void setEnabled(bool enabled) override { _isEnabled = enabled; }
    void setChecked(bool checked) override { _isChecked = checked; }
    void setShortcut(const std::string& shortcut) override { _shortcut = shortcut; }
};

class TestTask : public player::PlayerTask {
public:
    // The name and path given here are the ones the defaults test reads back. No process is
    // started, since run() does nothing but return false.
    TestTask() : PlayerTask("build", "/bin/true", "-v") {}
    bool run() override { return false; }
    void stop() override {}
    void runInTerminal() override {}
};

} // namespace

TEST(PlayerTest, OnePlayerPerProcess)
{
    // Holds only if no earlier test left a player behind, so a test that makes one has to purge
    // it.
    EXPECT_EQ(player::PlayerProtocol::getInstance(), nullptr);
    // An invented handle is enough, because the test just compares it with what getWindowHandle
    // returns and does nothing with a window.
    player::PlayerWin* player = player::PlayerWin::createWithHwnd(reinterpret_cast<HWND>(0x1234));
    EXPECT_EQ(player::PlayerProtocol::getInstance(), player);
    EXPECT_EQ(player->getReferenceCount(), 1u);
    EXPECT_EQ(player->getWindowHandle(), reinterpret_cast<HWND>(0x1234));

    // The local variable named player does not get in the way: a name before :: is looked up among
    // namespaces and types, not variables.
    player::PlayerSettings settings;
    settings.values[2] = 9;
    player->setPlayerSettings(settings);
    EXPECT_EQ(player->getPlayerSettings().values[2], 9);

    // The count was 1, so the local pointer must not be used after this call.
    player::PlayerProtocol::purgeInstance();
    EXPECT_EQ(player::PlayerProtocol::getInstance(), nullptr);
    player::PlayerProtocol::purgeInstance(); // nothing to destroy
}

TEST(PlayerTest, NewMenuItemAndTaskDefaults)
{
    TestMenuItem item;
    EXPECT_TRUE(item.isEnabled());
    EXPECT_FALSE(item.isChecked());
    EXPECT_FALSE(item.isGroup());
    EXPECT_EQ(item.getOrder(), 0);
    EXPECT_EQ(item.getShortcut(), "");

    TestTask task;
    EXPECT_TRUE(task.isIdle());
    EXPECT_FALSE(task.isRunning() || task.isCompleted());
    EXPECT_EQ(task.getOutput(), "");
    EXPECT_EQ(task.getLifetime(), 0.0f);
    // A task that has not run reports 0 as well, so the code says nothing without isCompleted.
    EXPECT_EQ(task.getResultCode(), 0);
    EXPECT_EQ(task.getName(), "build");
    EXPECT_EQ(task.getExecutePath(), "/bin/true");
}
