// What skeleton data costs grows with the data, not with its square or cube:
// bones are found by name through maps when the data is read, built and
// stepped, and one build makes a bounded number of armatures, slots and
// displays however often a slot shows its own armature (counted by the kit).
// Times are measured as the ratio of the thread's processor times for an
// input and kGrowthScale (32) times that input (within kGrowthBound, 8 times
// the scale), the best of a few runs each.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "Factory.h"
#include "captured_stdout.h"
#include "base/Ref.h"
#include "thread_time.h"

namespace {

using namespace dragonBones;

// A chain of n bones, each the parent of the next, and an animation "a" that
// moves every bone.
std::string chainText(const std::string& name, int n)
{
    std::string text = R"({"name":")" + name + R"(","armature":[{"name":")" + name + R"(","bone":[{"name":"b0"})";
    for (int i = 1; i < n; ++i)
        text += R"(,{"name":"b)" + std::to_string(i) + R"(","parent":"b)" + std::to_string(i - 1) + R"("})";
    text += R"(],"slot":[],"animation":[{"name":"a","duration":10,"bone":[)";
    for (int i = 0; i < n; ++i)
        text += std::string(i ? "," : "") + R"({"name":"b)" + std::to_string(i) +
                R"(","translateFrame":[{"x":1,"tweenEasing":0},{"x":2}]})";
    return text + "]}]}]}";
}

// One armature whose slot lists the armature itself k times.
std::string selfShowingText(const std::string& name, int k)
{
    std::string displays;
    for (int i = 0; i < k; ++i)
        displays += std::string(i ? "," : "") + R"({"name":")" + name + R"(","type":"armature"})";
    return R"({"name":")" + name + R"(","armature":[{"name":")" + name +
           R"(","bone":[{"name":"root"}],"slot":[{"name":"s","parent":"root"}],)" +
           R"("skin":[{"name":"","slot":[{"name":"s","display":[)" + displays +
           R"(]}]}],"animation":[{"name":"a","duration":10}]}]})";
}

// The armature and every child armature below it.
int armaturesIn(const Armature* armature)
{
    int count = 1;
    for (const Slot* slot : armature->getSlots())
        for (const Armature* child : slot->getChildArmatures())
            if (child != nullptr)
                count += armaturesIn(child);
    return count;
}

// The text `make` gives for n and for kGrowthScale n, each run by `run`
// (best of 5 runs, in turn): the larger within kGrowthBound times the time.
void expectLinearGrowth(const char* what, int n, const std::function<std::string(int)>& make,
                        const std::function<void(const std::string&, int)>& run)
{
    const int large = kGrowthScale * n;
    const std::string smallText = make(n), largeText = make(large);
    const GrowthTimes times =
        bestGrowthTimes(5, [&] { run(smallText, n); }, [&] { run(largeText, large); });
    ASSERT_GT(times.small, 0.0) << what;
    // 32,000 bones, their matrices and timelines outgrow the caches the
    // machine's other work shares: five times linear, still far below the
    // 32 times linear of a quadratic.
    EXPECT_LT(times.ratio(), std::max(kGrowthBound, 5.0 * kGrowthScale))
        << what << ": " << n << " in " << times.small << " s, " << large << " in " << times.large << " s";
}

TEST(DragonBonesGrowth, BoneChainsReadBuildAndStepInTimeLinearInTheirBones)
{
    auto name = [](int n) { return "chain" + std::to_string(n); };
    expectLinearGrowth(
        "bones in a chain", 1000, [&](int n) { return chainText(name(n), n); },
        [&](const std::string& text, int n) {
            CCFactory factory;
            ASSERT_NE(factory.parseDragonBonesData(text.c_str(), text.size(), name(n), 1.0f), nullptr);
            Armature* armature = factory.buildArmature(name(n), name(n));
            ASSERT_NE(armature, nullptr);
            ASSERT_EQ(armature->getBones().size(), static_cast<std::size_t>(n));
            armature->getAnimation()->play("a");
            for (int step = 0; step < 3; ++step)
                armature->advanceTime(0.1f);
            // The last bone is found by name and hangs below all the others.
            const Bone* last = armature->getBone("b" + std::to_string(n - 1));
            ASSERT_NE(last, nullptr);
            EXPECT_EQ(last->getParent(), armature->getBone("b" + std::to_string(n - 2)));
            // Each bone stands 2 on from its parent after the first key.
            EXPECT_NEAR(last->globalMatrix.tx, 2.0f * n, 0.001f * n);
            armature->dispose();
            DragonBones::instance()->advanceTime(0.0f);
        });
}

TEST(DragonBonesGrowth, ABuildMakesABoundedNumberOfArmatures)
{
    // An armature that shows itself once makes a chain a few levels deep and
    // logs nothing; one that shows itself k times stops at the cap, logged
    // once with the data's source.
    const struct {
        int k;
        int armatures;
        bool logged;
    } cases[] = {{1, 4, false}, {5, 1 + 5 + 25 + 125, false}, {6, 256, true}, {40, 256, true}};
    for (const auto& c : cases) {
        const std::string name = "self" + std::to_string(c.k);
        SCOPED_TRACE(name);
        const std::string text = selfShowingText(name, c.k);
        CCFactory factory;
        ASSERT_NE(factory.parseDragonBonesData(text.c_str(), text.size(), name, 1.0f), nullptr);
        testing::internal::CaptureStdout();
        Armature* armature = factory.buildArmature(name, name);
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_NE(armature, nullptr);
        EXPECT_EQ(armaturesIn(armature), c.armatures) << c.k;
        const std::string line = "DragonBones: " + name + ": a build makes no more than 256 armatures, and no more "
                                 "than 65536 armatures, slots and displays together; the child armature \"" + name +
                                 "\" of armature \"" + name + "\" and any further ones are left out";
        const auto at = out.find(line);
        EXPECT_EQ(at != std::string::npos, c.logged) << c.k << ": " << out;
        if (at != std::string::npos) {
            EXPECT_EQ(out.find("DragonBones:", at + 1), std::string::npos) << "logged twice: " << out;
        }
        armature->dispose();
    }
}

// One armature of `slots` slots, each showing the armature itself once.
std::string wideSelfShowingText(const std::string& name, int slots)
{
    std::string slotList, skinList;
    for (int i = 0; i < slots; ++i) {
        const std::string slot = "s" + std::to_string(i);
        slotList += std::string(i ? "," : "") + R"({"name":")" + slot + R"(","parent":"root"})";
        skinList += std::string(i ? "," : "") + R"({"name":")" + slot + R"(","display":[{"name":")" + name +
                    R"(","type":"armature"}]})";
    }
    return R"({"name":")" + name + R"(","version":"5.5","armature":[{"name":")" + name +
           R"(","bone":[{"name":"root"}],"slot":[)" + slotList + R"(],"skin":[{"slot":[)" + skinList +
           R"(]}],"animation":[{"name":"a","duration":10}]}]})";
}

TEST(DragonBonesGrowth, ABuildsWorkIsBoundedWhateverItsArmaturesHold)
{
    // The armatures, slots and displays a build makes, counted by the kit:
    // whatever the shape, no more than the build's budget beyond the first
    // armature's own (one unit for it, its slots and its displays), and the
    // children left out are logged.
    const struct {
        bool wide;  // many slots showing the armature once, else one slot showing it k times
        int n;
        long firstArmature;
    } cases[] = {{false, 64, 1 + 1 + 64}, {false, 256, 1 + 1 + 256}, {true, 250, 1 + 2 * 250},
                 {true, 1000, 1 + 2 * 1000}, {true, 4000, 1 + 2 * 4000}};
    for (const auto& c : cases) {
        const std::string name = (c.wide ? "wide" : "fan") + std::to_string(c.n);
        SCOPED_TRACE(name);
        const std::string text = c.wide ? wideSelfShowingText(name, c.n) : selfShowingText(name, c.n);
        CCFactory factory;
        CapturedStdout output;
        ASSERT_NE(factory.parseDragonBonesData(text.c_str(), text.size(), name, 1.0f), nullptr);
        const unsigned long long before = BaseFactory::builtObjects();
        CCArmatureDisplay* display = factory.buildArmatureDisplay(name, name);
        const unsigned long long work = BaseFactory::builtObjects() - before;
        const std::string out = output.take();
        ASSERT_NE(display, nullptr) << name;
        EXPECT_LE(work, static_cast<unsigned long long>(65536 + c.firstArmature)) << name;
        // The budget is spent, not merely bounded: more than one armature is built.
        EXPECT_GT(work, static_cast<unsigned long long>(c.firstArmature)) << name;
        EXPECT_EQ(static_cast<long long>(work), [&] {
            long long counted = 0;
            std::function<void(const Armature*)> visit = [&](const Armature* armature) {
                ++counted;
                for (const Slot* slot : armature->getSlots()) {
                    counted += 1 + static_cast<long long>(slot->displayData.size());
                    for (const Armature* child : slot->getChildArmatures())
                        if (child != nullptr)
                            visit(child);
                }
            };
            visit(display->getArmature());
            return counted;
        }()) << name;
        EXPECT_NE(out.find("DragonBones: " + name + ": a build makes no more than 256 armatures, and no more than "
                                                    "65536 armatures, slots and displays together"),
                  std::string::npos)
            << name << ": " << out;
        display->dispose();
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
        DragonBones::instance()->advanceTime(0.0f);
    }
}

}  // namespace
