// Engine parts of the extension classes without Lua: the default version
// order, manifests the parser refuses, and particles emitted over frames
// within the quota.
#include <gtest/gtest.h>

#include "extension/AssetsManagerEx.h"
#include "extension/ParticleSystem3D.h"

#include <string>

namespace {

using cc::extension::AssetsManagerEx;
using cc::extension::Manifest;

// Each text goes to a fresh Manifest, so nothing from one case reaches the next. The result of
// parse and isLoaded have to agree: both true for a manifest taken, both false for one refused as
// a whole.
TEST(ManifestPaths, ParserRefusesWholeManifests)
{
    // A well-formed checksum of 32 hex digits, spliced into most of the asset cases so that the
    // refusal there comes from the key or the size and not from the checksum.
    const std::string md5 = R"("md5": "0123456789abcdef0123456789abcdef")";
    const struct {
        std::string text;
        bool loads;
    } cases[] = {
        {R"({"version": "1", "assets": {"a.txt": {)" + md5 + "}}}", true},
        {R"({"assets": {}})", false},                                           // no version
        {R"({"version": "1", "assets": {"../a": {)" + md5 + "}}}", false},      // escaping key
        {R"({"version": "1", "assets": {".backup/a": {)" + md5 + "}}}", false}, // the manager's own folder
        {R"({"version": "1", "assets": {"a.txt": {"md5": "xyz"}}})", false},    // not a checksum
        {R"({"version": "1", "assets": {"a.txt": {)" + md5 + R"(, "size": -1}}})", false},
        {R"({"version": "1", "searchPaths": ["../x"]})", false},
        {R"({"version": "1", "searchPaths": ["res/"]})", true},
        {"[1, 2]", false},
    };
    for (const auto& c : cases) {
        Manifest manifest;
        EXPECT_EQ(manifest.parse(c.text), c.loads) << c.text;
        EXPECT_EQ(manifest.isLoaded(), c.loads) << c.text;
    }
}

// A part that is absent counts as 0, which makes "1.0" equal to "1.0.0" and "" equal to "0".
// Numeric parts compare by value: 1.2 is below 1.10 and 01.2 equals 1.2. The number of twenty
// digits is more than 64 bits hold and must still rank above 1.
TEST(VersionOrder, PartsCompareAsNumbersOrText)
{
    const struct {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"1.0", "1.0.0", 0}, {"1.2", "1.10", -1},  {"2", "1.9.9", 1}, {"1.0.1", "1.0", 1},
        {"01.2", "1.2", 0},  {"1.0a", "1.0b", -1}, {"", "0", 0},      {"99999999999999999999", "1", 1},
    };
    for (const auto& c : cases) {
        const int order = AssetsManagerEx::compareVersions(c.a, c.b);
        // Folded to -1, 0 or 1, since the size of the result is left free and its sign alone
        // counts.
        EXPECT_EQ((order > 0) - (order < 0), c.sign) << c.a << " vs " << c.b;
        // The swapped call must give the opposite sign; a comparison that fails this could not be
        // used for sorting.
        EXPECT_EQ((AssetsManagerEx::compareVersions(c.b, c.a) > 0) - (AssetsManagerEx::compareVersions(c.b, c.a) < 0),
                  -c.sign)
            << c.b << " vs " << c.a;
    }
}

TEST(ParticleSystem3D, EmitsWhileRunningWithinTheQuota)
{
    cc::ParticleSystem3D system;
    cc::RefPtr<cc::Particle3DEmitter> emitter;
    emitter = new cc::Particle3DEmitter();
    // The RefPtr holds its own reference by now, so this gives up the one from `new`. Before the
    // assignment the same call would destroy the emitter.
    emitter->release();
    // 60 a second for 0.1 s gives the 6 particles expected below, and a life of 0.5 s keeps them
    // alive through the next steps.
    emitter->setEmissionRate(60.0f);
    emitter->setLifetime(0.5f);
    system.setEmitter(emitter);
    system.setParticleQuota(20);

    system.update(0.1f);
    EXPECT_EQ(system.getAliveParticleCount(), 0) << "a stopped system emits nothing";
    system.startParticleSystem();
    system.update(0.1f);
    EXPECT_EQ(system.getAliveParticleCount(), 6);
    system.pauseParticleSystem();
    system.update(0.1f);
    EXPECT_EQ(system.getAliveParticleCount(), 6) << "paused";
    system.resumeParticleSystem();
    // 0.2 s adds 12 to the 6 from before the pause; the paused 0.1 s adds none.
    system.update(0.2f);
    EXPECT_EQ(system.getAliveParticleCount(), 18);
    // Another 12 would make 30, so the quota of 20 decides the count.
    system.update(0.2f);
    EXPECT_EQ(system.getAliveParticleCount(), 20) << "capped by the quota";
    system.setParticleQuota(5);
    EXPECT_EQ(system.getAliveParticleCount(), 5) << "a smaller quota drops particles";
    // With the rate at 0 no newborn particle can hide the deaths: 0.6 s is longer than the life of
    // 0.5 s.
    emitter->setEmissionRate(0.0f);
    system.update(0.6f);
    EXPECT_EQ(system.getAliveParticleCount(), 0) << "particles die after their lifetime";
    system.stopParticleSystem();
    EXPECT_EQ(system.getAliveParticleCount(), 0);
    // The system is a local variable, so the scheduler must not keep an update for it once the
    // test returns.
    system.unscheduleUpdate();
}

} // namespace
