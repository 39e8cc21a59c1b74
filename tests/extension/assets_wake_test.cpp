// docs/asset-manager.md, "What an update costs the game": no frame of an
// update, nor a script's asynchronous file call, wakes a worker by a
// condition variable's signal, which can wait until an earlier woken worker
// has run, or joins one, which waits for its last instructions (a frame then
// waits for a worker with no processor). The wakes and joins are taken over
// by the test program (WakeWatch), so the verdict does not depend on how busy
// the machine is.
#include "2d/Director.h"
#include "2d/EventDispatcher.h"
#include "base/RefPtr.h"
#include "extension/AssetsManagerEx.h"
#include "platform/FileUtils.h"
#include "temp_folder.h"
#include "test_server.h"
#include "update_fixture.h"
#include "wake_watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

using cc::extension::AssetsManagerEx;
using Code = cc::extension::EventAssetsManagerEx::EventCode;

// An update of `assets` small files from a loopback server, started by the
// watched thread and run to its end on its frames; its last event's code.
struct SmallUpdate {
    TempFolder folder;
    update_fixture::Pages pages{40};
    std::string bundled;
    int lastCode = -1;
    bool ended = false;
    cc::RefPtr<AssetsManagerEx> manager;
    cc::EventListener* listener = nullptr;

    explicit SmallUpdate(int assets)
    {
        std::string list;
        for (int i = 0; i < assets; ++i) {
            const std::string name = "a/asset" + std::to_string(i) + ".txt";
            const std::string bytes = "asset " + std::to_string(i) + std::string(100 + i % 200, 'x');
            pages.put("/pkg/" + name, bytes);
            list += (list.empty() ? "\"" : ", \"") + name + R"(": {"md5": ")" + update_fixture::md5(bytes) +
                    R"(", "size": )" + std::to_string(bytes.size()) + "}";
        }
        const auto manifest = [&](const std::string& version, const std::string& assetList) {
            return R"({"version": ")" + version + R"(", "packageUrl": ")" + pages.server.url("/pkg/") +
                   R"(", "manifestUrl": ")" + pages.server.url("/project.manifest") + R"(", "assets": {)" +
                   assetList + "}}";
        };
        pages.put("/project.manifest", manifest("2", list));
        bundled = folder.write("bundled.manifest", manifest("1", ""));
    }
    ~SmallUpdate()
    {
        if (listener)
            cc::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
        pages.server.stop();
    }

    void start()
    {
        manager = AssetsManagerEx::create(bundled, folder.path() + "/storage/");
        listener = cc::extension::EventListenerAssetsManagerEx::create(
            manager.get(), [this](cc::extension::EventAssetsManagerEx* event) {
                const auto code = Code(event->getEventCode());
                if (code == Code::UPDATE_FINISHED || code == Code::UPDATE_FAILED ||
                    code == Code::MANIFEST_DOWNLOAD_ERROR || code == Code::MANIFEST_PARSE_ERROR ||
                    code == Code::ALREADY_UP_TO_DATE) {
                    ended = true;
                    lastCode = int(code);
                }
            });
        cc::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
        manager->update();
    }
};

// Asynchronous file calls of a script, each answered on a later frame.
struct FileCalls {
    TempFolder folder;
    int answered = 0;
    static constexpr int kCalls = 200;

    void start()
    {
        const std::string path = folder.write("file.txt", "bytes");
        cc::FileUtils* files = cc::FileUtils::getInstance();
        for (int i = 0; i < kCalls; ++i)
            files->isFileExist(path, [this](bool exists) { answered += exists; });
    }
};

TEST(HandOffTest, FramesWakeTheirWorkersWithoutACondition)
{
    // Each case's work, started on the watched thread; then frames until its
    // end is heard.
    struct Case {
        const char* work;
        std::function<std::function<bool()>()> start; // returns what tells its end
        std::function<std::string()> outcome;          // empty when it did what it should
    };
    // What each case needs is made before the watch: the server's own wakes
    // are not a frame's.
    auto update = std::make_unique<SmallUpdate>(300);
    auto calls = std::make_unique<FileCalls>();
    const Case cases[] = {
        {"an update of 300 assets (downloader, transport, checksum pool)",
         [&] {
             update->start();
             return std::function<bool()>([&] { return update->ended; });
         },
         [&] {
             return update->lastCode == int(Code::UPDATE_FINISHED)
                        ? std::string()
                        : "the update ended with event " + std::to_string(update->lastCode);
         }},
        {"200 asynchronous file calls (the task pool)",
         [&] {
             calls->start();
             return std::function<bool()>([&] { return calls->answered == FileCalls::kCalls; });
         },
         [&] {
             return calls->answered == FileCalls::kCalls
                        ? std::string()
                        : std::to_string(calls->answered) + " of " + std::to_string(FileCalls::kCalls) + " answered";
         }},
    };
    for (const Case& c : cases) {
        std::string wakes;
        bool ended = false;
        {
            WakeWatch watch;
            const std::function<bool()> done = c.start();
            ended = gamenet_test::pumpUntil(done, std::chrono::seconds(120));
            wakes = watch.wakes();
        }
        ASSERT_TRUE(ended) << c.work << ": did not end within two minutes";
        EXPECT_EQ(c.outcome(), "") << c.work;
        EXPECT_TRUE(wakes.empty()) << c.work << ": the frames woke a worker by a condition variable or joined one, which "
                                   << "can wait for a worker that has no processor: " << wakes;
    }
    update.reset();
    calls.reset();
}

} // namespace
