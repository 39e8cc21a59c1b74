// The wait screen in a headless GL view: its design resolution and button
// place by orientation, its texts, the status line following the upload
// server, and the button starting the entry on an injected tap.
#include "dev_support.h"

#include "2d/Label.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "ProjectConfig/ConfigJsonReader.h"
#include "ProjectConfig/ProjectConfig.h"
#include "base/Director.h"
#include "base/Console.h"
#include "platform/FileUtils.h"
#include "platform/GLViewImpl.h"
#include "runtime/ConnectWaitLayer.h"
#include "runtime/FileServer.h"
#include "renderer/TextureCache.h"
#include "runtime/RuntimeEngine.h"
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include <fstream>

namespace {

class WaitScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cc::GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
        cc::GLView::setGLContextAttrs(attrs);
        view = cc::GLViewImpl::createWithRect("wait", cc::Rect(0, 0, 640, 400), 1.0f, false);
        ASSERT_TRUE(view->isOpenGLReady());
        cc::Director::getInstance()->setOpenGLView(view);
    }
    void TearDown() override { cc::Director::getInstance()->setOpenGLView(nullptr); }

    // Reads a project file with the orientation and shows the wait scene.
    ConnectWaitLayer* show(bool landscape)
    {
        const std::string file = folder.write(
            "config.json", std::string(R"({"init_cfg":{"isLandscape":)") + (landscape ? "true" : "false") + "}}");
        ConfigJsonReader::getInstance()->readConfig(file);
        ConfigJsonReader::getInstance()->setBindAddress("");
        showWaitScene();
        cc::Director::getInstance()->mainLoop(1.0f / 60);
        cc::Scene* scene = cc::Director::getInstance()->getRunningScene();
        return scene ? dynamic_cast<ConnectWaitLayer*>(scene->getChildren().at(0)) : nullptr;
    }
    void tap(float x, float y, float endX, float endY)
    {
        intptr_t ids[] = {1};
        float xs[] = {x}, ys[] = {y};
        view->handleTouchesBegin(1, ids, xs, ys);
        xs[0] = endX;
        ys[0] = endY;
        view->handleTouchesEnd(1, ids, xs, ys);
    }

    TempFolder folder;
    cc::GLViewImpl* view = nullptr;
};

} // namespace

TEST_F(WaitScreenTest, OrientationSetsTheDesignAndTheButtonPlace)
{
    ConnectWaitLayer* layer = show(true);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(view->getDesignResolutionSize(), cc::Size(1280, 800));
    EXPECT_EQ(layer->getButton()->getPosition(), cc::Vec2(902, 400));
    EXPECT_EQ(layer->getButton()->getContentSize(), cc::Size(452, 544));
    EXPECT_EQ(layer->getStatusLabel()->getString(), "waiting for debugger to connect ...");

    // Texts: the IP line and the versions.
    std::vector<std::string> texts;
    for (cc::Node* child : layer->getChildren())
        if (auto* label = dynamic_cast<cc::Label*>(child))
            texts.push_back(label->getString());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "runtimeVersion:2.0 \nengineVersion:dorvane-engine 3.x"),
              texts.end());
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(), [](const std::string& t) { return t.rfind("IP: ", 0) == 0; }),
              1);

    layer = show(false);
    ASSERT_NE(layer, nullptr);
    // Fixed height: 1280 high, as wide as the 640 x 400 frame's shape gives.
    EXPECT_EQ(view->getResolutionPolicy(), cc::ResolutionPolicy::FIXED_HEIGHT);
    EXPECT_EQ(view->getDesignResolutionSize(), cc::Size(2048, 1280));
    EXPECT_EQ(layer->getButton()->getPosition(), cc::Vec2(400, 500));
    // The background for portrait replaced the cached landscape one.
    cc::Texture2D* background = cc::Director::getInstance()->getTextureCache()->getTextureForKey("play_background");
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->getPixelsWide(), 800);
}

TEST_F(WaitScreenTest, StatusLineShowsTheLatestUploadedFile)
{
    const std::string upload = devtest::freshUploadFolder();
    FileServer* server = FileServer::getInstance();
    ASSERT_TRUE(server->listenOnTCP(0));
    const int tool = devtest::connectLoopback(server->getListenPort());
    ConnectWaitLayer* layer = show(true);
    ASSERT_NE(layer, nullptr);

    const std::string frame = devtest::uploadFrame(devtest::header("src/a.lua", 1, 1, "x"), "x");
    ::send(tool, frame.data(), frame.size(), 0);
    runtime::FileSendComplete answer;
    ASSERT_TRUE(devtest::readAnswer(tool, answer));
    cc::Director::getInstance()->mainLoop(1.0f / 60);
    EXPECT_EQ(layer->getStatusLabel()->getString(), "src/a.lua");
    cc::Director::getInstance()->mainLoop(1.0f / 60);
    EXPECT_EQ(layer->getStatusLabel()->getString(), "src/a.lua");
    close(tool);
    server->stop();
}

TEST_F(WaitScreenTest, TheButtonStartsTheEntryOnATap)
{
    RuntimeEngine* engine = RuntimeEngine::getInstance();
    ProjectConfig config;
    config.setProjectDir("/tmp/game/");
    config.setScriptFile("/tmp/game/scene.csd");
    engine->setProjectConfig(config);
    engine->selectRuntimeByEntry();
    RuntimeProtocol* studio = engine->getRuntime();
    ASSERT_NE(studio, nullptr);

    ConnectWaitLayer* layer = show(true);
    ASSERT_NE(layer, nullptr);
    // Frame 640 x 400 shows design 1280 x 800 at half scale; the button's
    // centre (902, 400) in GL points is frame (451, 200) from the top.
    testing::internal::CaptureStdout();
    tap(10, 10, 10, 10);   // outside: not claimed
    tap(451, 200, 10, 10); // began inside, ended outside: nothing starts
    EXPECT_EQ(layer->getButton()->getScale(), 1.0f);
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("NOT SUPPRT"), std::string::npos);

    testing::internal::CaptureStdout();
    tap(451, 200, 455, 205);
    // The Studio runtime's start was reached through the entry.
    EXPECT_NE(testing::internal::GetCapturedStdout().find("RuntimeProtocol::startScript: NOT SUPPRT"),
              std::string::npos);
}

TEST_F(WaitScreenTest, DevelopmentStartOpensTheServicesAndEndStopsThem)
{
    devtest::freshUploadFolder();
    RuntimeEngine* engine = RuntimeEngine::getInstance();
    ProjectConfig config;
    config.setProjectDir(folder.path() + "/");
    config.setScriptFile(folder.write("src/scene.csb", "{}"));
    config.setDebuggerType(kProjectConfigDebuggerCodeIDE);
    engine->setProjectConfig(config);
    ConfigJsonReader::getInstance()->setConsolePort(devtest::freePort());
    ConfigJsonReader::getInstance()->setUploadPort(devtest::freePort());
    ConfigJsonReader::getInstance()->setBindAddress("");

    engine->start();
    cc::Director::getInstance()->mainLoop(1.0f / 60);
    const std::vector<std::string>& paths = cc::FileUtils::getInstance()->getOriginalSearchPaths();
    EXPECT_NE(std::find(paths.begin(), paths.end(), folder.path() + "/src"), paths.end());
    cc::Scene* scene = cc::Director::getInstance()->getRunningScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_NE(dynamic_cast<ConnectWaitLayer*>(scene->getChildren().at(0)), nullptr);
    cc::Console* console = cc::Director::getInstance()->getConsole();
    EXPECT_TRUE(console->isRunning());
    EXPECT_GT(FileServer::getInstance()->getListenPort(), 0);

    engine->end();
    EXPECT_FALSE(console->isRunning());
    EXPECT_EQ(FileServer::getInstance()->getListenPort(), 0);
    EXPECT_EQ(engine->getRuntime(), nullptr);
    engine->selectRuntimeByEntry(); // no runtime is stored any more
    EXPECT_EQ(engine->getRuntime(), nullptr);
    engine->addRuntime(RuntimeCCSImpl::create(), kRuntimeCcs); // for the other tests

    // Without a debugger type the entry starts at once.
    config.setDebuggerType(kProjectConfigDebuggerNone);
    engine->setProjectConfig(config);
    testing::internal::CaptureStdout();
    engine->start();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("RuntimeProtocol::startScript: NOT SUPPRT"),
              std::string::npos);
    EXPECT_FALSE(console->isRunning());
}
