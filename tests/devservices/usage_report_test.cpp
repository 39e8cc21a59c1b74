// The usage report against a loopback endpoint: nothing without the flag or
// without an endpoint and client id; with them, one form POST per start whose
// fields name the entry kind and the configured ids.
#include "dev_support.h"

#include "ProjectConfig/ProjectConfig.h"
#include "runtime/RuntimeEngine.h"
#include "test_server.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <vector>

using gamenet_test::TestServer;

namespace {

// Runs starts of the entry against a loopback HTTP server and checks which form bodies reach it.
// SetUp points the shared RuntimeEngine at a .csb entry; a test then sets the environment with
// configure(), turns event tracking on, calls runEntryScript and pumps the director before it
// looks at bodies. The engine and the environment outlive a test, so TearDown resets the flag and
// the variables.
class UsageReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.http.Post("/collect", [this](const httplib::Request& req, httplib::Response& res) {
            // httplib runs handlers on its own threads, so bodies is touched only under this
            // mutex.
            std::lock_guard<std::mutex> lock(mutex);
            bodies.push_back(req.body);
            res.set_content("", "text/plain");
        });
        server.start();
        ProjectConfig config;
        config.setProjectDir("/tmp/game/");
        config.setScriptFile("/tmp/game/scene.csb");
        RuntimeEngine::getInstance()->setProjectConfig(config);
        RuntimeEngine::getInstance()->selectRuntimeByEntry();
    }
    void TearDown() override
    {
        RuntimeEngine::getInstance()->setEventTracking(false);
        for (const char* name : {"DORVANE_USAGE_ENDPOINT", "DORVANE_USAGE_PROPERTY", "DORVANE_USAGE_CLIENT_ID"})
            unsetenv(name);
    }
    void configure()
    {
        setenv("DORVANE_USAGE_ENDPOINT", server.url("/collect").c_str(), 1);
        setenv("DORVANE_USAGE_PROPERTY", "prop-1", 1);
        setenv("DORVANE_USAGE_CLIENT_ID", "client-7", 1);
    }
    size_t count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return bodies.size();
    }
    // Gives a report time to arrive that should not come.
    void settle()
    {
        // 30 rounds of 5 ms wait at least 150 ms, while mainLoop keeps the director's work going.
        for (int i = 0; i < 30; ++i) {
            cc::Director::getInstance()->mainLoop(1.0f / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    TestServer server;
    std::mutex mutex;
    std::vector<std::string> bodies;
};

} // namespace

TEST_F(UsageReportTest, StartsSendTheConfiguredFields)
{
    configure();
    RuntimeEngine* engine = RuntimeEngine::getInstance();
    engine->setEventTracking(true);
    EXPECT_EQ(engine->getLaunchEvent(), "ccs");
    engine->runEntryScript("");
    engine->runEntryScript("");
    ASSERT_TRUE(devtest::pumpUntil([&] { return count() == 2; }));
    // Compared as a whole: keys in alphabetical order, the space as %20, and an & after the last
    // field too.
    const std::string expected =
        "an=simulator&av=dorvane-engine%203.x&cid=client-7&ea=ccs&ec=win&t=event&tid=prop-1&v=1&";
    // Taken only after the pumping: count() locks the same non-recursive mutex.
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(bodies[0], expected);
    EXPECT_EQ(bodies[1], expected);
}

TEST_F(UsageReportTest, NothingIsSentWithoutTheFlagOrTheConfiguration)
{
    RuntimeEngine* engine = RuntimeEngine::getInstance();
    configure();
    engine->runEntryScript(""); // flag off
    settle();
    EXPECT_EQ(count(), 0u);

    engine->setEventTracking(true);
    for (const char* missing : {"DORVANE_USAGE_ENDPOINT", "DORVANE_USAGE_CLIENT_ID"}) {
        // Puts back the variable the previous round removed, so just one is missing each time.
        configure();
        unsetenv(missing);
        engine->runEntryScript("");
    }
    // One wait serves both rounds, as bodies is never cleared.
    settle();
    EXPECT_EQ(count(), 0u);
}
