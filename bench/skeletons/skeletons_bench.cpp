// What a skeleton's bone costs the process a frame, DragonBones beside Spine:
// main-thread CPU (the thread's clock) and resident memory through the
// director's frame loop (the scheduler advances the DragonBones clock and
// each Spine node, then the visit, the render and the swap), after warm-up.
// Both kits show the same rig, written as each editor exports it: 24 bones
// in a tree, a slot with an 8 x 8 image on each, and a one-second looping
// "walk" that turns and moves every bone but the root with tweened keys.
//
// BM_spine_bones/n and BM_dragonbones/n: n skeletons of the rig in a grid.
// "us_per_bone" is the frame's main-thread CPU less an empty frame's
// ("empty_ms", timed after the case), over the bones shown;
// "step_us_per_bone" that of one more animation step of every skeleton
// alone, outside the frame (the kit's own work). "vs_spine" and
// "step_vs_spine" are the DragonBones figures over the Spine ones of the
// same n (run BM_spine_bones first, as the default order does).
// Resident memory is the process's: run one case alone (--benchmark_filter)
// for its own figure.
#include <GL/glew.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "2d/Director.h"
#include "2d/Scene.h"
#include "Factory.h"
#include "SkeletonRenderer.h"
#include "platform/FileUtils.h"

#include "render/engine_stage.h"
#include "support/ProcessCost.h"
#include "support/ShortRun.h"
#include "temp_folder.h"

namespace {

using namespace cc;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kWarmFrames = 30;
constexpr int kBones = 24;

Director* stage() { return bench::engineStage("skeletons bench", kWidth, kHeight); }

const char* const kRegions[] = {"red", "green", "blue", "white"};

// Bone i (from 1) hangs below bone (i - 1) / 2, 8 along it and turned.
int parentOf(int bone) { return (bone - 1) / 2; }

std::string dragonBonesRig()
{
    std::string bones = R"({"name":"b0"})", slots, skin, timelines;
    for (int i = 1; i < kBones; ++i) {
        const std::string name = "b" + std::to_string(i);
        bones += R"(,{"length":10,"name":")" + name + R"(","parent":"b)" + std::to_string(parentOf(i)) +
                 R"(","transform":{"x":8,"skX":)" + std::to_string(15 * (i % 5)) + R"(,"skY":)" +
                 std::to_string(15 * (i % 5)) + "}}";
        timelines += std::string(i > 1 ? "," : "") + R"({"name":")" + name +
                     R"(","translateFrame":[{"duration":12,"tweenEasing":0},{"duration":12,"tweenEasing":0,"x":2},{"duration":0}],)" +
                     R"("rotateFrame":[{"duration":12,"tweenEasing":0},{"duration":12,"tweenEasing":0,"rotate":20},{"duration":0}]})";
    }
    for (int i = 0; i < kBones; ++i) {
        const std::string name = "s" + std::to_string(i);
        slots += std::string(i ? "," : "") + R"({"name":")" + name + R"(","parent":"b)" + std::to_string(i) + R"("})";
        skin += std::string(i ? "," : "") + R"({"name":")" + name + R"(","display":[{"name":")" + kRegions[i % 4] +
                R"("}]})";
    }
    return R"({"frameRate":24,"name":"rig","version":"5.5","compatibleVersion":"5.5","armature":[{"type":"Armature",)"
           R"("frameRate":24,"name":"rig","bone":[)" +
           bones + R"(],"slot":[)" + slots + R"(],"skin":[{"slot":[)" + skin +
           R"(]}],"animation":[{"duration":24,"playTimes":0,"name":"walk","bone":[)" + timelines + "]}]}]}";
}

const char* const kDragonBonesAtlas = R"({"name":"rig","imagePath":"knight.png","SubTexture":[
    {"name":"red","x":0,"y":0,"width":8,"height":8},{"name":"green","x":8,"y":0,"width":8,"height":8},
    {"name":"blue","x":0,"y":8,"width":8,"height":8},{"name":"white","x":8,"y":8,"width":8,"height":8}]})";

std::string spineRig()
{
    std::string bones = R"({"name":"b0"})", slots, attachments, timelines;
    for (int i = 1; i < kBones; ++i) {
        const std::string name = "b" + std::to_string(i);
        bones += R"(,{"name":")" + name + R"(","parent":"b)" + std::to_string(parentOf(i)) +
                 R"(","length":10,"x":8,"rotation":)" + std::to_string(-15 * (i % 5)) + "}";
        timelines += std::string(i > 1 ? "," : "") + "\"" + name +
                     R"(":{"rotate":[{},{"time":0.5,"angle":-20},{"time":1}],)" +
                     R"("translate":[{},{"time":0.5,"x":2},{"time":1}]})";
    }
    for (int i = 0; i < kBones; ++i) {
        const std::string name = "s" + std::to_string(i);
        const std::string region = kRegions[i % 4];
        slots += std::string(i ? "," : "") + R"({"name":")" + name + R"(","bone":"b)" + std::to_string(i) +
                 R"(","attachment":")" + region + R"("})";
        attachments += std::string(i ? "," : "") + "\"" + name + R"(":{")" + region +
                       R"(":{"width":8,"height":8}})";
    }
    return R"({"skeleton":{"hash":"rig","spine":"3.8.99","width":200,"height":200},"bones":[)" +
           bones + R"(],"slots":[)" + slots + R"(],"skins":[{"name":"default","attachments":{)" + attachments +
           R"(}}],"animations":{"walk":{"bones":{)" + timelines + "}}}}";
}

// The rig's files in a folder of their own, on the search paths.
const TempFolder& rigFolder()
{
    static const TempFolder folder;
    static const bool written = [] {
        const std::string spine = DORVANE_SOURCE_DIR "/tests/spine/";
        std::filesystem::copy_file(spine + "knight.png", folder.file("knight.png"));
        std::filesystem::copy_file(spine + "knight.atlas", folder.file("rig.atlas"));
        folder.write("rig.json", spineRig());
        folder.write("rig_ske.json", dragonBonesRig());
        folder.write("rig_tex.json", kDragonBonesAtlas);
        FileUtils::getInstance()->addSearchPath(folder.path() + "/", true);
        return true;
    }();
    (void)written;
    return folder;
}

double frameCpu()
{
    const double start = bench::threadCpuSeconds();
    stage()->mainLoop(1.0f / 60);
    return bench::threadCpuSeconds() - start;
}

// The main-thread CPU of an empty frame, warmed up as the case's frames are.
double emptyFrameCpu()
{
    stage()->replaceScene(Scene::create());
    for (int i = 0; i < kWarmFrames; ++i)
        frameCpu();
    double total = 0;
    for (int i = 0; i < 4 * kWarmFrames; ++i)
        total += frameCpu();
    return total / (4 * kWarmFrames);
}

struct BoneCosts {
    double frame = 0, step = 0;  // seconds a bone
};

// Each Spine figure per bone, by n, for the DragonBones ratio.
std::map<int, BoneCosts>& spineCosts()
{
    static std::map<int, BoneCosts> costs;
    return costs;
}

// Places the nodes in a grid, shows the scene, warms it up and times its
// frames, and beside each frame one more animation step of every skeleton
// alone (`step`, the kit's own work: states, timelines, bone poses and the
// display nodes placed); reports the costs a bone.
BoneCosts runFrames(benchmark::State& state, Scene* scene, const std::vector<Node*>& nodes,
                    const std::function<void()>& step)
{
    const int columns = nodes.size() < 16 ? static_cast<int>(nodes.size()) : 16;
    for (size_t i = 0; i < nodes.size(); ++i) {
        nodes[i]->setPosition(kWidth * (0.5f + static_cast<float>(i % columns)) / static_cast<float>(columns),
                              kHeight * (0.1f + 0.1f * static_cast<float>(i / columns % 9)));
        scene->addChild(nodes[i]);
    }
    stage()->replaceScene(scene);
    for (int i = 0; i < kWarmFrames; ++i)
        frameCpu();
    double cpu = 0, stepCpu = 0;
    for (auto _ : state) {
        const double frame = frameCpu();
        state.SetIterationTime(frame);
        cpu += frame;
        const double start = bench::threadCpuSeconds();
        step();
        stepCpu += bench::threadCpuSeconds() - start;
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["rss_mb"] = bench::residentMegabytes();
    const double empty = emptyFrameCpu();
    const double bones = static_cast<double>(nodes.size()) * kBones;
    const BoneCosts costs{(cpu / frames - empty) / bones, stepCpu / frames / bones};
    state.counters["cpu_ms"] = cpu * 1e3 / frames;
    state.counters["empty_ms"] = empty * 1e3;
    state.counters["us_per_bone"] = costs.frame * 1e6;
    state.counters["step_us_per_bone"] = costs.step * 1e6;
    return costs;
}

void BM_spine_bones(benchmark::State& state)
{
    stage();
    rigFolder();
    const int count = static_cast<int>(state.range(0));
    const std::string json = rigFolder().file("rig.json"), atlas = rigFolder().file("rig.atlas");
    Scene* scene = Scene::create();
    std::vector<Node*> nodes;
    std::vector<spine::SkeletonAnimation*> skeletons;
    for (int i = 0; i < count; ++i) {
        auto* node = spine::SkeletonAnimation::createWithJsonFile(json, atlas, 1.0f);
        if (!node) {
            state.SkipWithError("the Spine rig did not load");
            return;
        }
        node->setAnimation(0, "walk", true);
        node->update(0.1f * static_cast<float>(i % 7));  // out of step with each other
        nodes.push_back(node);
        skeletons.push_back(node);
    }
    spineCosts()[count] = runFrames(state, scene, nodes, [&skeletons] {
        for (spine::SkeletonAnimation* node : skeletons)
            node->update(1.0f / 60);
    });
}
BENCHMARK(BM_spine_bones)
    ->Arg(bench::sized(8, 2))
    ->Arg(bench::sized(32, 8))
    ->Arg(bench::sized(128, 32))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_dragonbones(benchmark::State& state)
{
    stage();
    rigFolder();
    const int count = static_cast<int>(state.range(0));
    dragonBones::CCFactory* factory = dragonBones::CCFactory::getFactory();
    if (!factory->getDragonBonesData("rig") &&
        (!factory->loadDragonBonesData("rig_ske.json") || !factory->loadTextureAtlasData("rig_tex.json"))) {
        state.SkipWithError("the DragonBones rig did not load");
        return;
    }
    Scene* scene = Scene::create();
    std::vector<Node*> nodes;
    std::vector<dragonBones::Armature*> armatures;
    for (int i = 0; i < count; ++i) {
        dragonBones::CCArmatureDisplay* display = factory->buildArmatureDisplay("rig", "rig");
        if (!display) {
            state.SkipWithError("the DragonBones rig did not build");
            return;
        }
        display->getAnimation()->gotoAndPlayByTime("walk", 0.1f * static_cast<float>(i % 7), 0);
        nodes.push_back(display);
        armatures.push_back(display->getArmature());
    }
    const BoneCosts costs = runFrames(state, scene, nodes, [&armatures] {
        for (dragonBones::Armature* armature : armatures)
            armature->advanceTime(1.0f / 60);
    });
    const auto spine = spineCosts().find(count);
    if (spine != spineCosts().end() && spine->second.frame > 0 && spine->second.step > 0) {
        state.counters["vs_spine"] = costs.frame / spine->second.frame;
        state.counters["step_vs_spine"] = costs.step / spine->second.step;
    }
}
BENCHMARK(BM_dragonbones)
    ->Arg(bench::sized(8, 2))
    ->Arg(bench::sized(32, 8))
    ->Arg(bench::sized(128, 32))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
