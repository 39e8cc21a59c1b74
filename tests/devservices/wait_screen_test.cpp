// The wait screen in a headless GL view: its design resolution and button
// place by orientation, its texts, the status line following the upload
// server, and the button starting the entry on an injected tap.
#include "dev_support.h"

#include "2d/Director.h"
#include "2d/headless/GLViewImpl.h"
#include "2d/Label.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "ProjectConfig/ConfigJsonReader.h"
#include "ProjectConfig/ProjectConfig.h"
#include "base/Console.h"
#include "platform/FileUtils.h"
#include "renderer/TextureCache.h"
#include "runtime/ConnectWaitLayer.h"
#include "runtime/FileServer.h"
#include "runtime/RuntimeEngine.h"
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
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
    void touch(bool began, float x, float y)
    {
        intptr_t ids[] = {1};
        float xs[] = {x}, ys[] = {y};
        if (began)
            view->handleTouchesBegin(1, ids, xs, ys);
        else
            view->handleTouchesEnd(1, ids, xs, ys);
    }
    void tap(float x, float y, float endX, float endY)
    {
        touch(true, x, y);
        touch(false, endX, endY);
    }

    TempFolder folder;
    cc::GLViewImpl* view = nullptr;
};

// The shine's opacity t seconds into its pulse: hidden for 0.4 s, 0.8 s
// each up to 200, to 255, back to 200 and to 0, hidden for 0.4 s; again.
float shineOpacityAt(float t)
{
    t = std::fmod(t, 4.0f);
    const float ramps[][2] = {{0, 200}, {200, 255}, {255, 200}, {200, 0}};
    if (t < 0.4f || t >= 3.6f)
        return 0;
    const int ramp = std::min(3, int((t - 0.4f) / 0.8f));
    const float part = (t - 0.4f - 0.8f * ramp) / 0.8f;
    return ramps[ramp][0] + (ramps[ramp][1] - ramps[ramp][0]) * part;
}

// A pressed button's scale t seconds into the press, from scale `from`:
// 0.9 of it in 0.05 s, then back to 1 in 0.125 s.
float pressScaleAt(float t, float from = 1.0f)
{
    if (t <= 0.05f)
        return from + (from * 0.9f - from) * (t / 0.05f);
    return from * 0.9f + (1.0f - from * 0.9f) * std::min(1.0f, (t - 0.05f) / 0.125f);
}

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
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("LOAD Studio FILE"), std::string::npos);

    testing::internal::CaptureStdout();
    tap(451, 200, 455, 205);
    // The Studio runtime's start was reached through the entry.
    EXPECT_NE(testing::internal::GetCapturedStdout().find("LOAD Studio FILE (.csd): scene.csd"), std::string::npos);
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
    EXPECT_NE(testing::internal::GetCapturedStdout().find("LOAD Studio FILE (.csb): src/scene.csb"),
              std::string::npos);
    EXPECT_FALSE(console->isRunning());
}

// The Studio runtime shows the entry's node in a new scene, sized to the
// visible area; a file that yields no node leaves the screen as it was.
TEST_F(WaitScreenTest, TheStudioRuntimeShowsTheEntrysScene)
{
    RuntimeCCSImpl* studio = RuntimeCCSImpl::create();
    const std::string scene = R"({"node": {"type": "Node", "name": "root", "position": [3, 4]}})";
    const cc::Size visible = cc::Director::getInstance()->getVisibleSize();
    for (const char* name : {"scene.csb", "scene.csd"}) {
        const std::string file = folder.write(name, scene);
        testing::internal::CaptureStdout();
        studio->startScript(file);
        cc::Director::getInstance()->mainLoop(1.0f / 60);
        const std::string log = testing::internal::GetCapturedStdout();
        const bool binary = std::string(name) == "scene.csb";
        EXPECT_NE(log.find(std::string("LOAD Studio FILE (") + (binary ? ".csb" : ".csd") + "): " + file),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("[WARNING]: using **SUITABLE** Studio generate csb file!!") != std::string::npos, binary)
            << log;
        cc::Scene* running = cc::Director::getInstance()->getRunningScene();
        ASSERT_NE(running, nullptr);
        ASSERT_EQ(running->getChildrenCount(), 1u) << name;
        cc::Node* root = running->getChildren().at(0);
        EXPECT_EQ(root->getName(), "root") << name;
        EXPECT_EQ(root->getContentSize(), visible) << name;
        // Not a design file with a node group: the node keeps its place.
        EXPECT_EQ(root->getPosition(), cc::Vec2(3, 4)) << name;
    }
    cc::Scene* before = cc::Director::getInstance()->getRunningScene();
    testing::internal::CaptureStdout();
    studio->startScript(folder.path() + "/missing.csb");
    studio->startScript(folder.path() + "/readme.txt");
    cc::Director::getInstance()->mainLoop(1.0f / 60);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("LOAD Studio FILE (.csb)"), std::string::npos);
    EXPECT_EQ(log.find("readme"), std::string::npos) << "neither a .csb nor a .csd file";
    EXPECT_EQ(cc::Director::getInstance()->getRunningScene(), before);
    delete studio;
}

TEST(StudioDesignFile, OnlyANodeOrSkeletonGroupFirstIsCentred)
{
    const struct {
        const char* text;
        bool centred;
    } cases[] = {
        {R"(<GameFile><PropertyGroup Name="a" Type="Node" /><Content /></GameFile>)", true},
        {R"(<GameFile><PropertyGroup Type="Skeleton" Name="a" /></GameFile>)", true},
        {R"(<GameFile><PropertyGroup Name="a" Type="Layer" /></GameFile>)", false},
        {R"(<GameFile><PropertyGroup Name="a" /></GameFile>)", false},
        {R"(<GameFile><Content /><PropertyGroup Type="Node" /></GameFile>)", false},
        {R"(<GameFile><propertygroup Type="Node" /></GameFile>)", false},
        {R"({"node": {"type": "Node"}})", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RuntimeCCSImpl::isCentredDesign(c.text), c.centred) << c.text;
}

// The shine pulses from the first frame the screen is shown, over and over:
// frames of 0.1 s for two and a half cycles.
TEST_F(WaitScreenTest, TheShinePulsesInAFourSecondCycle)
{
    ConnectWaitLayer* layer = show(true);
    ASSERT_NE(layer, nullptr);
    cc::Sprite* shine = layer->getShine();
    ASSERT_NE(shine, nullptr);
    EXPECT_EQ(shine->getPosition(), layer->getButton()->getPosition());
    EXPECT_EQ(shine->getLocalZOrder(), 9998);
    EXPECT_EQ(shine->getOpacity(), 0) << "hidden until its first step";
    int lowest = 255, highest = 0;
    for (int frame = 0; frame <= 100; ++frame) {
        cc::Director::getInstance()->mainLoop(0.1f);
        const float t = frame * 0.1f;
        // Opacities are whole numbers, cut: up to 1 below the curve.
        EXPECT_NEAR(shine->getOpacity(), shineOpacityAt(t), 1.01) << "at " << t << " s";
        lowest = std::min<int>(lowest, shine->getOpacity());
        highest = std::max<int>(highest, shine->getOpacity());
    }
    EXPECT_EQ(lowest, 0);
    EXPECT_GE(highest, 254);
    EXPECT_TRUE(shine->isVisible());
}

// A press scales the button down and back over frames; another press stops
// the running one and scales from where the button is; a touch outside
// starts nothing.
TEST_F(WaitScreenTest, APressScalesTheButtonDownAndBack)
{
    ConnectWaitLayer* layer = show(true);
    ASSERT_NE(layer, nullptr);
    cc::Sprite* button = layer->getButton();
    const float dt = 0.025f;
    const auto frame = [dt] { cc::Director::getInstance()->mainLoop(dt); };

    touch(true, 10, 10);
    frame();
    frame();
    EXPECT_EQ(button->getScale(), 1.0f) << "a touch outside the button";
    touch(false, 10, 10);

    // The button's centre (902, 400) is frame (451, 200).
    touch(true, 451, 200);
    for (int i = 0; i <= 8; ++i) {
        frame();
        EXPECT_NEAR(button->getScale(), pressScaleAt(i * dt), 0.002) << "at " << i * dt << " s";
    }
    EXPECT_EQ(button->getScale(), 1.0f);
    touch(false, 10, 10); // ended outside: nothing starts, nothing changes
    frame();
    EXPECT_EQ(button->getScale(), 1.0f);

    // Pressed again half way down: the first press stops there.
    touch(true, 451, 200);
    frame();
    frame();
    const float halfway = button->getScale();
    EXPECT_NEAR(halfway, 0.95f, 0.002);
    touch(false, 10, 10);
    touch(true, 451, 200);
    for (int i = 0; i <= 8; ++i) {
        frame();
        EXPECT_NEAR(button->getScale(), pressScaleAt(i * dt, halfway), 0.002) << "second press at " << i * dt << " s";
    }
    EXPECT_EQ(button->getScale(), 1.0f);
    touch(false, 10, 10);
}
