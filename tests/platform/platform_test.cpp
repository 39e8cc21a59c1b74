// The platform services behind the file utilities, image, task pool, GL view
// and utility bindings: ZIP extraction that refuses hostile entries, the
// plist writer, asynchronous results arriving on the main thread after a
// frame, task order, pixels, the screenshot, and the Lua scripts of this
// folder run in the script engine's state.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <lua.hpp>

#include "2d/Application.h"
#include "2d/Director.h"
#include "2d/headless/GLViewImpl.h"
#include "2d/Node.h"
#include "2d/Utils.h"
#include "base/AsyncTaskPool.h"
#include "base/Base64.h"
#include "base/ZipFile.h"
#include "platform/FileUtils.h"
#include "renderer/Image.h"
#include "script_state.h"
#include "temp_folder.h"
#include "zip_fixture.h"

namespace fs = std::filesystem;

namespace {

// Runs frames until done() holds (the workers need a moment), at most a
// minute: a guard against work that never ends, which a loaded machine may
// take seconds to do.
bool runFramesUntil(const std::function<bool()>& done)
{
    // The steady clock keeps the limit right even if the system time is changed during the run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        // Callbacks of finished work are delivered inside mainLoop, so the frame comes before the
        // check. At least one frame therefore runs even when done() holds from the start.
        cc::Director::getInstance()->mainLoop(1.0f / 60);
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Lists files and folders at every depth by their path relative to the folder. The result is
// sorted because directory iteration has no fixed order, so tests can compare whole lists.
std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

// Binary mode keeps each byte as stored. A file that cannot be opened gives an empty string, the
// same as an empty file.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The length is given because the text holds zero bytes: without it the string would end after "a"
// instead of having 6 bytes. Code that treats content as a C string fails the comparisons with it.
const std::string kBinary("a\0b\0\0c", 6);

TEST(ZipExtraction, HostileArchivesAreRefusedWhole)
{
    // The ways out of the folder tried here are a leading "..", a path that climbs only in sum
    // ("sub/../../" goes one level up), an absolute path, a backslash, a drive letter, and a
    // symbolic link that a later entry writes through. A harmless entry in front shows whether
    // anything is unpacked before the refusal.
    const std::vector<std::vector<ZipEntry>> hostile = {
        {{"good.txt", "x"}, {"../evil.txt", "escape"}},
        {{"good.txt", "x"}, {"sub/../../evil.txt", "escape"}},
        {{"/tmp/dorvane-absolute-evil.txt", "absolute"}},
        {{"good.txt", "x"}, {"..\\evil.txt", "backslash"}},
        {{"C:/evil.txt", "drive"}},
        {{"good.txt", "x"}, {"link", "/etc", true}, {"link/passwd", "through the link"}},
    };
    for (size_t i = 0; i < hostile.size(); ++i) {
        TempFolder folder;
        const std::string archive = folder.file("hostile.zip");
        ASSERT_TRUE(writeZip(archive, hostile[i])) << i;
        int calls = 0;
        // Starts as true so that the false expected below can only have come from the callback.
        bool result = true;
        // The refusal is reported twice: at once through the return value, and later through the
        // callback, which still comes exactly once.
        EXPECT_FALSE(cc::FileUtils::getInstance()->decompressZip(archive, [&](bool ok) {
            ++calls;
            result = ok;
        })) << i;
        EXPECT_EQ(calls, 0) << "the callback waits for the main thread";
        ASSERT_TRUE(runFramesUntil([&] { return calls > 0; })) << i;
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(result);
        // Only the archive itself may remain, so "good.txt" must not be left behind although its
        // own name is harmless.
        EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"hostile.zip"}) << i;
        EXPECT_FALSE(fs::exists("/tmp/dorvane-absolute-evil.txt"));
    }
}

TEST(ZipExtraction, ExtractsBesideTheArchiveKeepingEveryByte)
{
    TempFolder folder;
    const std::string archive = folder.file("pack.zip");
    // The entry ending in a slash is a folder. The zero bytes in a.bin show that sizes come from
    // the archive and not from a string's end.
    ASSERT_TRUE(writeZip(archive, {{"dir/", ""}, {"dir/a.bin", kBinary}, {"top.txt", "top"}}));
    bool result = false;
    int calls = 0;
    EXPECT_TRUE(cc::FileUtils::getInstance()->decompressZip(archive, [&](bool ok) {
        ++calls;
        result = ok;
    }));
    ASSERT_TRUE(runFramesUntil([&] { return calls > 0; }));
    EXPECT_TRUE(result);
    EXPECT_EQ(readFile(folder.file("dir/a.bin")), kBinary);
    EXPECT_EQ(readFile(folder.file("top.txt")), "top");

    // A link already in the folder does not carry a later archive out of it.
    TempFolder outside;
    // The entry name "out/escaped.txt" is harmless by itself; only the link on disk leads outside.
    // The check therefore has to look at the existing folders as well as at the names.
    fs::create_directory_symlink(outside.path(), folder.file("out"));
    const std::string second = folder.file("second.zip");
    ASSERT_TRUE(writeZip(second, {{"out/escaped.txt", "no"}}));
    // `result` is still true from the first archive, so the false expected below proves that this
    // callback ran and reported a failure.
    calls = 0;
    cc::FileUtils::getInstance()->decompressZip(second, [&](bool ok) {
        ++calls;
        result = ok;
    });
    ASSERT_TRUE(runFramesUntil([&] { return calls > 0; }));
    EXPECT_FALSE(result);
    EXPECT_FALSE(fs::exists(outside.file("escaped.txt")));
}

TEST(ZipExtraction, MissingOrBrokenArchivesReportFalse)
{
    TempFolder folder;
    // The file starts with the ZIP signature but has no directory, so looking at the first bytes
    // alone would not be enough to refuse it.
    const std::string broken = folder.write("broken.zip", "PK\3\4 not really");
    for (const std::string& path : {folder.file("missing.zip"), broken}) {
        int calls = 0;
        // A success adds 10 and a failure adds 1, so the single value 1 proves both one call and a
        // false result; two failures would give 2.
        EXPECT_FALSE(cc::FileUtils::getInstance()->decompressZip(path, [&](bool ok) { calls += ok ? 10 : 1; }));
        ASSERT_TRUE(runFramesUntil([&] { return calls > 0; }));
        EXPECT_EQ(calls, 1);
    }
    // An empty callback is never called.
    EXPECT_FALSE(cc::FileUtils::getInstance()->decompressZip(broken, nullptr));
    // The condition holds at once, so this runs just one frame, giving a wrongly queued empty
    // callback the chance to be called.
    runFramesUntil([] { return true; });
}

TEST(ZipFileInMemory, ListsAndReadsEntries)
{
    TempFolder folder;
    const std::string archive = folder.file("m.zip");
    ASSERT_TRUE(writeZip(archive, {{"one.lua", "return 1"}, {"two.bin", kBinary}}));
    const std::string bytes = readFile(archive);
    // The archive is opened over the string's own bytes. `bytes` is declared first and so
    // destroyed last, which keeps the buffer alive as long as the ZipFile.
    std::unique_ptr<cc::ZipFile> zip(cc::ZipFile::createWithBuffer(bytes.data(), static_cast<long>(bytes.size())));
    ASSERT_TRUE(zip);
    // The names form one walk in archive order: first, next, and an empty string once there are no
    // more.
    EXPECT_EQ(zip->getFirstFilename(), "one.lua");
    EXPECT_EQ(zip->getNextFilename(), "two.bin");
    EXPECT_EQ(zip->getNextFilename(), "");
    long size = 0;
    unsigned char* data = zip->getFileData("two.bin", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), static_cast<size_t>(size)), kBinary);
    // getFileData returns a malloc'ed block that belongs to the caller, so it is released with
    // free and not delete.
    std::free(data);
    // `size` still holds 6 from the entry above; the failed lookup has to set it to 0 besides
    // returning null.
    EXPECT_EQ(zip->getFileData("absent", &size), nullptr);
    EXPECT_EQ(size, 0);

    // A ZIP's directory stands at the end of the file, so the first half holds entry data but no
    // list of entries and cannot be opened.
    const std::string cut = bytes.substr(0, bytes.size() / 2);
    EXPECT_EQ(cc::ZipFile::createWithBuffer(cut.data(), static_cast<long>(cut.size())), nullptr);
    EXPECT_EQ(cc::ZipFile::createWithBuffer(nullptr, 10), nullptr);
}

TEST(PlistWriter, WritesEveryValueKindAndReplacesWhole)
{
    // The map is given with "b" before "a", yet the expected text has the keys in sorted order,
    // which makes the output the same for equal maps. A null value drops its key too, so "skipped"
    // is absent, and <, >, & and quotes are escaped in keys and strings alike.
    cc::ValueMap inner{{"flag", cc::Value(true)}, {"n", cc::Value(-3)}};
    cc::ValueMap map{{"b<&>", cc::Value(std::string("x & \"y\""))},
                     {"a", cc::Value(cc::ValueVector{cc::Value(1.5), cc::Value(std::string("s"))})},
                     {"c", cc::Value(inner)},
                     {"skipped", cc::Value()}};
    const std::string expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n"
                                 "<dict>\n"
                                 "    <key>a</key>\n    <array>\n        <real>1.5</real>\n"
                                 "        <string>s</string>\n    </array>\n"
                                 "    <key>b&lt;&amp;&gt;</key>\n    <string>x &amp; &quot;y&quot;</string>\n"
                                 "    <key>c</key>\n    <dict>\n        <key>flag</key>\n        <true/>\n"
                                 "        <key>n</key>\n        <integer>-3</integer>\n    </dict>\n"
                                 "</dict>\n</plist>\n";
    EXPECT_EQ(cc::FileUtils::plistTextOfMap(map), expected);

    TempFolder folder;
    // The file already has content, so the write must replace it whole: leftovers of "old" would
    // break the comparison.
    const std::string path = folder.write("out.plist", "old");
    EXPECT_TRUE(cc::FileUtils::getInstance()->writeToFile(map, path));
    EXPECT_EQ(readFile(path), expected);
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"out.plist"}) << "no temporary file left";
    // Missing parent folders are not created; the write just returns false.
    EXPECT_FALSE(cc::FileUtils::getInstance()->writeValueVectorToFile({}, folder.file("missing/dir/v.plist")));
    EXPECT_TRUE(cc::FileUtils::getInstance()->writeValueVectorToFile({cc::Value(7)}, folder.file("v.plist")));
    EXPECT_NE(readFile(folder.file("v.plist")).find("<array>\n    <integer>7</integer>\n</array>"), std::string::npos);
}

TEST(AsyncFileForms, ResultsArriveOnTheMainThreadAfterAFrame)
{
    TempFolder folder;
    const std::string file = folder.write("f.txt", "12345");
    cc::FileUtils* files = cc::FileUtils::getInstance();
    const auto mainThread = std::this_thread::get_id();
    std::vector<std::string> seen;
    // With a callback as last argument these calls only queue the work. The answer is given to the
    // callback during a later frame, on the thread that runs it, so `seen` needs no lock.
    files->isFileExist(file, [&](bool exists) {
        EXPECT_EQ(std::this_thread::get_id(), mainThread);
        seen.push_back(exists ? "exists" : "missing");
    });
    files->getFileSize(file, [&](long size) { seen.push_back("size " + std::to_string(size)); });
    files->writeStringToFile(kBinary, folder.file("w.bin"), [&](bool ok) { seen.push_back(ok ? "written" : "failed"); });
    files->listFilesAsync(folder.path(), [&](std::vector<std::string> list) {
        seen.push_back("listed " + std::to_string(list.size()));
    });
    files->removeFile(folder.file("absent"), nullptr); // an empty callback is never called
    // Even if a worker has already finished, nothing may be delivered before a frame runs.
    EXPECT_TRUE(seen.empty());
    ASSERT_TRUE(runFramesUntil([&] { return seen.size() == 4; }));
    // The answers come in the order of the calls. The list has 2 entries, f.txt and w.bin, because
    // the write was queued ahead of the listing.
    EXPECT_EQ(seen, (std::vector<std::string>{"exists", "size 5", "written", "listed 2"}));
    EXPECT_EQ(readFile(folder.file("w.bin")), kBinary);
}

// Work queued through an instance has to finish before the instance goes away, and its callbacks
// still arrive in later frames. Each callback adds 1 only if the file was found, so 50 means that
// every check was answered, and answered with true.
TEST(AsyncFileForms, DestroyingTheInstanceWaitsForItsQueuedWork)
{
    TempFolder folder;
    const std::string file = folder.write("f.txt", "x");
    int answered = 0;
    for (int i = 0; i < 50; ++i)
        cc::FileUtils::getInstance()->isFileExist(file, [&answered](bool exists) { answered += exists; });
    cc::FileUtils::destroyInstance(); // must not free what the queued checks use
    ASSERT_TRUE(runFramesUntil([&] { return answered == 50; }));
    // getInstance() works again after the destruction, so destroying is not final for the process.
    EXPECT_TRUE(cc::FileUtils::getInstance()->isFileExist(file));
}

TEST(TaskPool, TasksRunInOrderAndCallbacksOnTheMainThread)
{
    cc::AsyncTaskPool pool;
    std::vector<int> worked; // written by the worker only, read after the callbacks
    std::vector<int> called;
    const auto mainThread = std::this_thread::get_id();
    for (int i = 0; i < 20; ++i) {
        // The worker runs the last argument first; then a frame calls the second with the pointer
        // given as third. The pointer is passed through untouched, which the callback checks
        // against &called.
        pool.enqueue(
            cc::AsyncTaskPool::TaskType::TASK_OTHER,
            [&, i](void* param) {
                EXPECT_EQ(std::this_thread::get_id(), mainThread);
                EXPECT_EQ(param, &called);
                called.push_back(i);
            },
            &called, [&worked, i] { worked.push_back(i); });
    }
    pool.enqueue(cc::AsyncTaskPool::TaskType::TASK_OTHER, std::function<void()>()); // nothing to run
    ASSERT_TRUE(runFramesUntil([&] { return called.size() == 20; }));
    std::vector<int> expected(20);
    for (int i = 0; i < 20; ++i)
        expected[static_cast<size_t>(i)] = i;
    // Both lists must be 0 to 19 in order: tasks of one type run one after another, and their
    // callbacks keep that order.
    EXPECT_EQ(called, expected);
    EXPECT_EQ(worked, expected);
}

TEST(TaskPool, StoppedTasksNeverRun)
{
    cc::AsyncTaskPool pool;
    std::mutex gate;
    // The locked mutex holds the worker inside the first task if it has begun. The second task is
    // then surely still waiting when stopTasks is called; without the gate it might already have
    // run.
    gate.lock();
    bool ranLater = false;
    pool.enqueue(cc::AsyncTaskPool::TaskType::TASK_IO, [&gate] { std::lock_guard<std::mutex> wait(gate); });
    pool.enqueue(cc::AsyncTaskPool::TaskType::TASK_IO, [&ranLater] { ranLater = true; });
    pool.stopTasks(cc::AsyncTaskPool::TaskType::TASK_IO);
    gate.unlock();
    bool after = false;
    // This task is of the same type and queued after the stop, so it shows that the queue still
    // works. As tasks run in order, a second task that had survived would have run before it,
    // which makes the check of `ranLater` meaningful.
    pool.enqueue(cc::AsyncTaskPool::TaskType::TASK_IO, [](void*) {}, nullptr, [&after] { after = true; });
    ASSERT_TRUE(runFramesUntil([&] { return after; }));
    EXPECT_FALSE(ranLater);
}

TEST(ImagePixels, ColorsByPositionFromTheTopRow)
{
    // Four pixels of 4 bytes, with the top row first. The pixel (x, y) starts at byte (y * 2 + x)
    // * 4, so (0, 1) starts at byte 8 and is 0, 0, 255, 0.
    const unsigned char rgba[] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 40};
    cc::RefPtr<cc::Image> image;
    image = new cc::Image();
    image->release();
    ASSERT_TRUE(image->initWithRawData(rgba, sizeof rgba, 2, 2, 8));
    struct Case {
        int x, y;
        int r, g, b, a;
    };
    // The last three cases lie outside the 2x2 image, to the right, left and below. They give all
    // zeros instead of a neighbouring pixel: (2, 0) must not wrap round to (0, 1).
    for (const Case& c : std::vector<Case>{{0, 0, 255, 0, 0, 255},
                                           {1, 0, 0, 255, 0, 128},
                                           {0, 1, 0, 0, 255, 0},
                                           {1, 1, 10, 20, 30, 40},
                                           {2, 0, 0, 0, 0, 0},
                                           {-1, 1, 0, 0, 0, 0},
                                           {0, 7, 0, 0, 0, 0}}) {
        const cc::Color4B color = image->getPixelColor(c.x, c.y);
        // The channels are compared as ints so that a failure prints numbers and not characters.
        EXPECT_EQ((std::vector<int>{color.r, color.g, color.b, color.a}), (std::vector<int>{c.r, c.g, c.b, c.a}))
            << c.x << "," << c.y;
    }
    // Saved without alpha and read back: RGB pixels report alpha 255.
    TempFolder folder;
    ASSERT_TRUE(image->saveToFile(folder.file("rgb.png"), true));
    cc::RefPtr<cc::Image> loaded;
    loaded = new cc::Image();
    loaded->release();
    ASSERT_TRUE(loaded->initWithImageFile(folder.file("rgb.png")));
    // The pixel was saved from (10, 20, 30, 40): the colours stay as they were, not scaled by the
    // lost alpha, and alpha reads as 255.
    const cc::Color4B pixel = loaded->getPixelColor(1, 1);
    EXPECT_EQ((std::vector<int>{pixel.r, pixel.g, pixel.b, pixel.a}), (std::vector<int>{10, 20, 30, 255}));
    cc::RefPtr<cc::Image> empty;
    empty = new cc::Image();
    empty->release();
    // An image that was never loaded has no pixels, and asking it for one gives zero alpha like a
    // position outside.
    EXPECT_EQ(empty->getPixelColor(0, 0).a, 0);
}

TEST(Utils, DigestsKeepZeroBytesAndBase64Decodes)
{
    cc::Data data;
    data.copy(reinterpret_cast<const unsigned char*>("abc"), 3);
    EXPECT_EQ(cc::utils::getDataMD5Hash(data), "900150983cd24fb0d6963f7d28e17f72");
    // The data now holds zero bytes and must hash differently from empty data, so they neither
    // stop nor empty the input.
    data.copy(reinterpret_cast<const unsigned char*>(kBinary.data()), static_cast<ssize_t>(kBinary.size()));
    EXPECT_NE(cc::utils::getDataMD5Hash(data), cc::utils::getDataMD5Hash(cc::Data()));
    TempFolder folder;
    EXPECT_EQ(cc::utils::getFileMD5Hash(folder.write("abc.txt", "abc")), "900150983cd24fb0d6963f7d28e17f72");
    // A missing file gives an empty string, which differs from an empty file's digest.
    EXPECT_EQ(cc::utils::getFileMD5Hash(folder.file("absent")), "");

    std::vector<unsigned char> out;
    // The line break inside the text is skipped: "YWJj" gives "abc" and "ZA==" gives "d", with 9
    // characters counting the newline.
    ASSERT_TRUE(cc::base64Decode("YWJj\nZA==", 9, &out, 100));
    EXPECT_EQ(std::string(out.begin(), out.end()), "abcd");
    // A character outside the alphabet fails the whole text, and so does anything that follows the
    // padding, as the next check shows.
    EXPECT_FALSE(cc::base64Decode("YW*j", 4, &out, 100));
    EXPECT_FALSE(cc::base64Decode("YQ==YQ", 6, &out, 100));
}

TEST(Utils, CaptureScreenReadsTheDrawnFrame)
{
    cc::Director* director = cc::Director::getInstance();
    cc::GLViewImpl* view = cc::GLViewImpl::createWithRect("capture", cc::Rect(0, 0, 32, 16));
    if (!view->isOpenGLReady())
        GTEST_SKIP() << "no OpenGL context";
    // Keeps a reference to the current view, so that it is still alive when it is put back at the
    // end.
    cc::RefPtr<cc::GLView> previous;
    previous = director->getOpenGLView();
    director->setOpenGLView(view);
    director->setClearColor(cc::Color4F(0, 0, 1, 1));
    TempFolder folder;
    int calls = 0;
    bool saved = false;
    std::string file;
    // The call only asks for a picture; it is taken and saved while a frame runs, so the callback
    // cannot have come before mainLoop.
    cc::utils::captureScreen(
        [&](bool ok, const std::string& path) {
            ++calls;
            saved = ok;
            file = path;
        },
        folder.file("shot.png"));
    EXPECT_EQ(calls, 0);
    director->mainLoop(1.0f / 60);
    // The second frame shows that the request is used up: the count stays at 1.
    director->mainLoop(1.0f / 60);
    EXPECT_EQ(calls, 1) << "one call, after the first frame";
    EXPECT_TRUE(saved);
    EXPECT_EQ(file, folder.file("shot.png"));
    cc::RefPtr<cc::Image> image;
    image = new cc::Image();
    image->release();
    ASSERT_TRUE(image->initWithImageFile(file));
    EXPECT_EQ(image->getWidth(), 32);
    EXPECT_EQ(image->getHeight(), 16);
    // The scene is empty, so the blue clear colour is expected at this pixel. Alpha is left out of
    // the comparison.
    const cc::Color4B pixel = image->getPixelColor(5, 5);
    EXPECT_EQ((std::vector<int>{pixel.r, pixel.g, pixel.b}), (std::vector<int>{0, 0, 255}));
    // The director is shared by the whole process, so the clear colour and the view are set back
    // for the tests that follow.
    director->setClearColor(cc::Color4F(0, 0, 0, 0));
    director->setOpenGLView(previous);
}

TEST(Utils, FindChildrenByName)
{
    cc::RefPtr<cc::Node> root;
    root = cc::Node::create();
    // Two children share a name: findChildren returns both, while findChild is tested on "b", the
    // second child and so at index 1. Without a match, or with a null parent, findChild returns
    // null.
    for (const char* name : {"a", "b", "a"}) {
        cc::Node* child = cc::Node::create();
        child->setName(name);
        root->addChild(child);
    }
    EXPECT_EQ(cc::utils::findChildren(*root, "a").size(), 2u);
    EXPECT_EQ(cc::utils::findChild(root, "b"), root->getChildren().at(1));
    EXPECT_EQ(cc::utils::findChild(root, "none"), nullptr);
    EXPECT_EQ(cc::utils::findChild(nullptr, "a"), nullptr);
}

// The application object the scripts reach through cc.Application.
class ScriptTestApplication : public cc::Application {
public:
    // The scripts need only an application object that exists, so the start succeeds and the other
    // two events do nothing.
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

// fixture.writePicture(path): a 2x1 RGBA PNG, pixels (200, 0, 0, 255) and (1, 2, 3, 4).
int writePicture(lua_State* L)
{
    const unsigned char rgba[] = {200, 0, 0, 255, 1, 2, 3, 4};
    cc::RefPtr<cc::Image> image;
    image = new cc::Image();
    image->release();
    // The file is saved only if the pixels were accepted, and Lua gets one boolean for both steps.
    // The false keeps the alpha channel, so the second pixel's 4 is still there when a script
    // reads the file.
    lua_pushboolean(L, image->initWithRawData(rgba, sizeof rgba, 2, 1, 8) && image->saveToFile(luaL_checkstring(L, 1), false));
    return 1;
}

// The Lua scripts run in the script engine's state, whose stack the engine
// callbacks reach; `fixture` carries a fresh folder and a few archives.
class PlatformScripts : public ::testing::TestWithParam<const char*> {};

TEST_P(PlatformScripts, Pass)
{
    // Static, so it is created once by the first script and lives until the process ends, while
    // each script gets its own folder.
    static ScriptTestApplication application;
    TempFolder folder;
    ASSERT_TRUE(writeZip(folder.file("good.zip"), {{"inner/data.bin", kBinary}}));
    // The second entry climbs out of the folder, so a script can see an archive with a harmless
    // first entry refused.
    ASSERT_TRUE(writeZip(folder.file("bad.zip"), {{"ok.txt", "x"}, {"../outside.txt", "x"}}));
    lua_State* L = lua_harness::scriptState();
    // The table stays on top of the stack while it is filled: each value is pushed above it, which
    // puts the table at -2, and setfield pops the value. The final setglobal pops the table,
    // leaving the stack as it was.
    lua_newtable(L);
    // The slash at the end lets scripts append a file name directly to `fixture.folder`.
    lua_pushstring(L, (folder.path() + "/").c_str());
    lua_setfield(L, -2, "folder");
    lua_pushcfunction(L, writePicture);
    lua_setfield(L, -2, "writePicture");
    lua_setglobal(L, "fixture");
    EXPECT_TRUE(lua_harness::runFile(L, GetParam()));
    // The Lua state outlives this test, so the global is cleared to keep a later script from using
    // this run's folder.
    lua_pushnil(L);
    lua_setglobal(L, "fixture");
}

INSTANTIATE_TEST_SUITE_P(Scripts, PlatformScripts,
                         ::testing::Values("fileutils.lua", "glview.lua", "services.lua", "math.lua", "extras.lua", "polygons.lua"),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // part from the dot on is cut: "fileutils.lua" becomes "fileutils".
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

} // namespace
