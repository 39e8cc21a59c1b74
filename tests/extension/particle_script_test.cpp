// Particle scripts read into 3D particle systems: a point emitter with a
// colour affector (live count, positions within reach of the emitter,
// colours), every emitter shape keeping its particles inside its bounds,
// the affectors' effects, keep-local, pause and stop, materials and their
// blends, unread keywords logged once per file, and malformed scripts
// refused with a log line.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "extension/PUParticleSystem3D.h"
#include "temp_folder.h"

using namespace cc;

namespace {

// A point emitter at (1, 2, 3) sending 20 particles a second upward within
// 30 degrees at 5 to 10 units a second, each living 2 seconds; the colour
// affector turns them from red to blue over their lives.
const char* const kPointScript = R"(// a comment
system sparks
{
    technique
    {
        visual_particle_quota 100
        default_particle_width 4
        default_particle_height 6
        renderer Billboard
        {
            billboard_type point
        }
        emitter Point
        {
            position 1 2 3
            emission_rate 20
            time_to_live 2
            velocity dyn_random
            {
                min 5
                max 10
            }
            direction 0 1 0
            angle 30
        }
        affector Colour
        {
            time_colour 0 1 0 0 1
            time_colour 1 0 0 1 1
        }
    }
}
)";

// googletest builds a new fixture object for each test, so each has its own folder and file names
// may repeat between tests. Time passes only through explicit updates, which makes particle counts
// predictable.
class ParticleScript : public ::testing::Test {
protected:
    // Goes through a real file, as the loader takes a path. The result is null when the script is
    // refused, so callers check it first.
    PUParticleSystem3D* load(const std::string& name, const std::string& text)
    {
        return PUParticleSystem3D::create(folder.write(name, text));
    }
    // Runs `seconds` of updates of 1/60 s.
    static void run(ParticleSystem3D* system, float seconds)
    {
        // Rounded, because a product such as 0.2f * 60 may fall just beside 12 and truncation
        // could lose an update. 0.05 s makes 3 updates.
        for (int i = 0; i < static_cast<int>(std::lround(seconds * 60)); ++i)
            system->update(1.0f / 60);
    }
    TempFolder folder;
};

// Follows one system through its whole course: emission, motion, colour, death, pause, resume and
// stop. The expected values come from the numbers in kPointScript.
TEST_F(ParticleScript, PointEmitterWithColourAffectorEmitsMovesAndColours)
{
    PUParticleSystem3D* system = load("sparks.pu", kPointScript);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getName(), "sparks");
    EXPECT_EQ(system->getParticleQuota(), 100u);
    EXPECT_EQ(system->getEmitterCount(), 1);
    EXPECT_EQ(system->getAffectorCount(), 1);
    ASSERT_NE(system->getRender(), nullptr);

    system->startParticleSystem();
    run(system, 1.0f);
    // Sixty updates of 1/60 s at 20 a second make 20 particles, and with 2 seconds to live none
    // has died yet.
    EXPECT_EQ(system->getAliveParticleCount(), 20) << "20 a second for one second";
    const Vec3 origin(1, 2, 3);
    for (const Particle3D& p : system->getParticlePool().getParticles()) {
        const Vec3 offset = p.position - origin;
        // Within reach of the emitter and inside the 30 degree cone upward.
        EXPECT_LE(offset.length(), 10 * p.age() + 1e-3f);
        // Nothing in the script changes the velocity, so distance is speed times age: at an age of
        // 0.5 s it lies between 2.5 and 5. The slack of 1e-3 takes up rounding.
        EXPECT_GE(offset.length(), 5 * p.age() - 1e-3f);
        // A particle just born sits almost on the emitter, where dividing by its distance would
        // give no usable direction.
        if (offset.length() > 1e-3f) {
            // The height divided by the distance is the cosine of the angle to the upward axis;
            // inside 30 degrees it is at least about 0.866.
            EXPECT_GE(offset.y / offset.length(), std::cos(30 * 3.14159265f / 180) - 1e-3f);
        }
        EXPECT_EQ(p.width, 4);
        EXPECT_EQ(p.height, 6);
        // Red at birth to blue at death.
        const float life = p.age() / p.totalTimeToLive;
        // The colour runs linearly between the two keys: a quarter into its life a particle has
        // 0.75 red and 0.25 blue.
        EXPECT_NEAR(p.color.x, 1 - life, 1e-3f);
        EXPECT_NEAR(p.color.z, life, 1e-3f);
    }
    run(system, 2.0f);
    // Those of the last two seconds live; one more or less as emissions
    // fall on either side of an update.
    EXPECT_NEAR(system->getAliveParticleCount(), 40, 1) << "the first ones die as new ones come";

    system->pauseParticleSystem();
    // A copy and not a reference, since updates change the particles in place and the comparison
    // would then be of a value with itself.
    const Vec3 before = system->getParticlePool().getParticles().front().position;
    run(system, 0.5f);
    // Exact equality is meant: a paused system must not move a particle even by a rounding error.
    EXPECT_EQ(system->getParticlePool().getParticles().front().position, before) << "paused: nothing moves";
    system->resumeParticleSystem();
    run(system, 0.1f);
    EXPECT_NE(system->getParticlePool().getParticles().front().position, before);
    system->stopParticleSystem();
    EXPECT_EQ(system->getAliveParticleCount(), 0);
}

// A velocity of 0 leaves each particle where it was emitted, so its position can be tested
// directly against the shape.
TEST_F(ParticleScript, EveryEmitterShapeKeepsItsParticlesInItsBounds)
{
    struct Case {
        const char* shape;
        const char* settings;
        // Tells whether a position belongs to the shape, with a small tolerance where the shape is
        // a point, a line or a surface.
        std::function<bool(const Vec3&)> inside;
    };
    // The box is centred on the emitter, so sides of 2, 4 and 6 reach 1, 2 and 3 either way. The
    // circle and the sphere put particles on the rim or the surface, not inside, and the circle
    // lies in the plane across its normal, here z = 0. The line runs from the emitter to its end.
    const Case cases[] = {
        {"Point", "position 0 5 0", [](const Vec3& p) { return p.distance(Vec3(0, 5, 0)) < 1e-4f; }},
        {"Box", "box_width 2\nbox_height 4\nbox_depth 6",
         [](const Vec3& p) { return std::fabs(p.x) <= 1 && std::fabs(p.y) <= 2 && std::fabs(p.z) <= 3; }},
        {"Circle", "radius 3\nnormal 0 0 1",
         [](const Vec3& p) { return std::fabs(p.length() - 3) < 1e-3f && std::fabs(p.z) < 1e-3f; }},
        {"SphereSurface", "radius 2", [](const Vec3& p) { return std::fabs(p.length() - 2) < 1e-3f; }},
        {"Line", "end 10 0 0",
         [](const Vec3& p) { return p.x >= -1e-4f && p.x <= 10 + 1e-4f && std::fabs(p.y) + std::fabs(p.z) < 1e-4f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        // The settings are joined in on lines of their own. The quota of 500 is above the 300
        // particles expected, so it does not take part in the result.
        const std::string script = std::string("system s {\ntechnique {\nvisual_particle_quota 500\nemitter ") + c.shape +
                                   " {\nemission_rate 600\ntime_to_live 5\nvelocity 0\n" + c.settings + "\n}\n}\n}\n";
        PUParticleSystem3D* system = load(std::string(c.shape) + ".pu", script);
        ASSERT_NE(system, nullptr);
        system->startParticleSystem();
        run(system, 0.5f);
        // 600 a second for 0.5 s, with a life of 5 s, so none has died.
        ASSERT_EQ(system->getAliveParticleCount(), 300);
        float spread = 0;
        const Vec3 first = system->getParticlePool().getParticles().front().position;
        for (const Particle3D& p : system->getParticlePool().getParticles()) {
            EXPECT_TRUE(c.inside(p.position)) << p.position.x << ", " << p.position.y << ", " << p.position.z;
            // The greatest distance from the first particle. Bounds alone would also pass if all
            // particles came out at one spot of the shape.
            spread = std::max(spread, p.position.distance(first));
        }
        // A point emitter has no extent, so its spread is rightly 0.
        if (std::string(c.shape) != "Point") {
            EXPECT_GT(spread, 1.0f) << "the particles spread over the shape";
        }
        system->stopParticleSystem();
    }
}

// Two systems: one where force, scale and texture animation act on the same particle, and one
// where a single particle is drawn toward a gravity centre.
TEST_F(ParticleScript, AffectorsForceScaleAnimateAndPull)
{
    // The quota of 10 is full after ten updates at 60 a second, and a life of 10 s lets nobody
    // die, so the front of the pool stays the first particle emitted. Two rows by two columns give
    // the four frames 0 to 3.
    PUParticleSystem3D* system = load("affected.pu", R"(
system affected {
    technique {
        visual_particle_quota 10
        default_particle_width 1
        default_particle_height 1
        renderer Billboard {
            texture_coords_rows 2
            texture_coords_columns 2
        }
        emitter Point {
            emission_rate 60
            time_to_live 10
            velocity 0
        }
        affector LinearForce { force_vector 0 -10 0 }
        affector Scale { xyz_scale 2 }
        affector TextureAnimator {
            time_step 0.25
            texture_coords_start 0
            texture_coords_end 3
        }
    }
})");
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getAffectorCount(), 3);
    system->startParticleSystem();
    run(system, 1.0f);
    const Particle3D& oldest = system->getParticlePool().getParticles().front();
    // The oldest, emitted in the first update of 1/60 s, has lived about a second.
    const float age = oldest.age();
    // From rest under a force of -10 the speed after one second is about -10.
    EXPECT_NEAR(oldest.velocity.y, -10 * age, 0.2f);
    // Exact motion would give -5 times the age squared; the factor 4 leaves room for the error of
    // stepping in 1/60 s.
    EXPECT_LT(oldest.position.y, -4 * age * age) << "falls under the force";
    EXPECT_NEAR(oldest.width, 1 + 2 * age, 0.05f) << "grows 2 a second";
    // One frame for each 0.25 s, starting over after the fourth: an age of 0.98 s gives frame 3,
    // an age of 1 s gives frame 0 again.
    EXPECT_EQ(oldest.textureFrame, static_cast<int>(age / 0.25f) % 4);

    // The particle starts at rest at x = 10 and the affector sits at the origin, so a negative x
    // velocity can come from the pull alone.
    PUParticleSystem3D* pulled = load("pulled.pu", R"(
system pulled {
    technique {
        visual_particle_quota 1
        emitter Point { emission_rate 60
            time_to_live 10
            velocity 0
            position 10 0 0 }
        affector Gravity { gravity 100
            position 0 0 0 }
    }
})");
    ASSERT_NE(pulled, nullptr);
    pulled->startParticleSystem();
    run(pulled, 0.5f);
    const Particle3D& p = pulled->getParticlePool().getParticles().front();
    EXPECT_LT(p.velocity.x, 0) << "pulled toward the affector";
    EXPECT_LT(p.position.x, 10);
    system->stopParticleSystem();
    pulled->stopParticleSystem();
}

// Runs the same script with keep-local on and off. The velocity is 0, so a change in a stored
// position could come from the node's move alone.
TEST_F(ParticleScript, KeptLocalParticlesMoveWithTheNodeOthersStayInTheWorld)
{
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "kept local" : "in the world");
        PUParticleSystem3D* system = load("still.pu", "system still { technique { visual_particle_quota 5\n"
                                                      "emitter Point { emission_rate 60\ntime_to_live 9\nvelocity 0 } } }");
        ASSERT_NE(system, nullptr);
        system->setKeepLocal(keep);
        // Moved away from the origin before the start, as otherwise local and world positions
        // would be equal and the two modes could not be told apart.
        system->setPosition3D(Vec3(5, 0, 0));
        system->startParticleSystem();
        run(system, 0.05f);
        ASSERT_GT(system->getAliveParticleCount(), 0);
        const Vec3 at = system->getParticlePool().getParticles().front().position;
        EXPECT_EQ(at, keep ? Vec3(0, 0, 0) : Vec3(5, 0, 0)) << "local to the node, or placed in the world";
        // The node jumps from 5 to 50 with live particles; in both modes the stored position has
        // to remain what it was at emission.
        system->setPosition3D(Vec3(50, 0, 0));
        run(system, 0.05f);
        EXPECT_EQ(system->getParticlePool().getParticles().front().position, at)
            << "the stored position does not change: kept ones follow the node when drawn";
        system->stopParticleSystem();
    }
}

// The first technique is the system itself and further ones are child systems, reached through
// getTechniqueSystems. Starting, stopping and counting on the first include the child.
TEST_F(ParticleScript, MaterialsGiveTheirBlendAndFurtherTechniquesBecomeChildSystems)
{
    // One material spread over lines and one written on a single line, so both layouts are read.
    // The blends also cover a named mode and a pair of factors.
    folder.write("fx.material", "material Glow\n{\n technique\n {\n  pass\n  {\n   lighting off\n"
                                "   scene_blend add\n  }\n }\n}\n"
                                "material Soft { technique { pass { scene_blend src_alpha one_minus_src_alpha } } }\n");
    const std::string script = folder.write("two.pu", "system two {\n technique { material Glow\n"
                                                      " emitter Point { emission_rate 60 } }\n"
                                                      " technique { material Soft\n emitter Box { emission_rate 120 } }\n}\n");
    PUParticleSystem3D* system = PUParticleSystem3D::create(script, folder.file("fx.material"));
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getBlendFunc(), (BlendFunc{GL_ONE, GL_ONE}));
    // Two techniques in the script make one entry here, since the first is not listed.
    ASSERT_EQ(system->getTechniqueSystems().size(), 1);
    PUParticleSystem3D* second = system->getTechniqueSystems().at(0);
    EXPECT_EQ(second->getBlendFunc(), (BlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}));
    EXPECT_EQ(second->getParent(), system);
    // Both quotas are above the 30 and 60 particles expected below, so neither caps the count.
    system->setParticleQuota(100);
    second->setParticleQuota(100);
    system->startParticleSystem();
    EXPECT_EQ(second->getState(), ParticleSystem3D::State::RUNNING) << "starts with its system";
    run(system, 0.5f);
    // The child needs updates of its own. If the parent's updates drove it as well, it would get
    // one second in all and fill its quota of 100, and the sum below would be 130.
    run(second, 0.5f);
    // 60 a second and 120 a second, each for half a second.
    EXPECT_EQ(system->getAliveParticleCount(), 30 + 60) << "both techniques count";
    system->stopParticleSystem();
    EXPECT_EQ(second->getAliveParticleCount(), 0);

    // Beside the script, the folder's material files are read too.
    PUParticleSystem3D* beside = PUParticleSystem3D::create(script);
    ASSERT_NE(beside, nullptr);
    EXPECT_EQ(beside->getBlendFunc(), (BlendFunc{GL_ONE, GL_ONE}));
}

// Puts things the reader does not know at several levels: in the technique, inside an emitter, as
// an emitter or affector type, and as a kind of dynamic number. The script must load in spite of
// them.
TEST_F(ParticleScript, UnreadKeywordsAreLoggedOncePerFile)
{
    const std::string text = "system odd {\n technique {\n  lod_distances 10 20\n"
                             "  emitter Point { emission_rate 5\n   mass 3 }\n"
                             "  emitter Slice { }\n  affector Vortex { }\n"
                             "  emitter Point { velocity dyn_curved_linear { control_point 0 1 } }\n } }\n";
    const std::string path = folder.write("odd.pu", text);
    testing::internal::CaptureStdout();
    PUParticleSystem3D* first = PUParticleSystem3D::create(path);
    // The second load of the same path falls within the same capture, so a line repeated by it
    // would show up in the text searched below.
    PUParticleSystem3D* again = PUParticleSystem3D::create(path);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(again, nullptr);
    // The script has three emitters, Point, Slice and Point; the second Point stays although its
    // velocity is of an unread kind.
    EXPECT_EQ(first->getEmitterCount(), 2) << "the unknown emitter is left out";
    // A setting is logged with its block in front, as in "emitter Point mass", while a technique's
    // own keyword stands alone.
    for (const char* keyword : {"lod_distances", "emitter Point mass", "emitter Slice", "affector Vortex",
                                "dyn_curved_linear"}) {
        const std::string line = "particle script " + path + ": \"" + keyword + "\" is not read";
        const size_t at = out.find(line);
        EXPECT_NE(at, std::string::npos) << keyword << "\n" << out;
        // Searches on from just after the first match. If there was none, npos + 1 wraps to 0 and
        // the search again finds nothing, so a missing line fails just the check above.
        EXPECT_EQ(out.find(line, at + 1), std::string::npos) << keyword << " logged twice";
    }
}

// Each refusal has two sides: create returns null, and the log names the path and the reason.
TEST_F(ParticleScript, MalformedScriptsAreRefusedWithALogLine)
{
    // Forty nested blocks against a limit of 32. All of them are closed, so the depth is reached
    // as the reason and not an open block.
    std::string deep;
    for (int i = 0; i < 40; ++i)
        deep += "a {\n";
    for (int i = 0; i < 40; ++i)
        deep += "}\n";
    const struct {
        const char* name;
        std::string text;
        const char* reason;
    } cases[] = {
        {"open.pu", "system s {\n technique {\n", "a block is not closed"},
        {"close.pu", "system s { }\n}\n", "a closing brace without its block on line 2"},
        {"deep.pu", deep, "blocks nest deeper than 32"},
        {"empty.pu", "// nothing\n", "it holds no system"},
        {"material.pu", "material m { }\n", "it holds no system"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.write(c.name, c.text);
        testing::internal::CaptureStdout();
        EXPECT_EQ(PUParticleSystem3D::create(path), nullptr);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("particle script " + path + " refused: " + c.reason), std::string::npos) << out;
    }
    // A huge quota is cut, and huge rates emit no more than it.
    testing::internal::CaptureStdout();
    // The quota fits an unsigned 32-bit number but not a signed one. It is cut and logged, and the
    // script still loads, unlike the cases above.
    PUParticleSystem3D* huge = load("huge.pu", "system h { technique { visual_particle_quota 4000000000\n"
                                               "emitter Point { emission_rate 1e30 } } }");
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(huge, nullptr);
    EXPECT_EQ(huge->getParticleQuota(), 100000u);
    EXPECT_NE(out.find("quota 4000000000 cut to 100000"), std::string::npos) << out;
    huge->startParticleSystem();
    // 1e30 a second over 1/60 s asks for some 1.7e28 particles, more than an integer type holds; a
    // single update has to end exactly at the quota.
    huge->update(1.0f / 60);
    EXPECT_EQ(huge->getAliveParticleCount(), 100000);
    huge->stopParticleSystem();
}

// Laid out as the particle editor writes scripts: aligned values, quota,
// emission rate and most emitter settings left to the format's defaults.
const char* const kEditorScript = R"(system Example/Embers
{
    technique 
    {
        material                                    Example/Flare
        default_particle_width                      5
        default_particle_height                     5
        renderer                                    Billboard
        {
        }
        emitter                                     Point 
        {
            time_to_live                            dyn_random
            {
                min                                 2
                max                                 4
            }
        }
        emitter                                     Box Sides
        {
            emission_rate                           40
        }
        emitter                                     Circle 
        {
            emission_rate                           40
        }
        emitter                                     SphereSurface 
        {
            emission_rate                           40
        }
        affector                                    Colour 
        {
            time_colour                             0    1 0.8 0.2 1
            time_colour                             1    0 0 0 1
        }
    }
}
)";

// Checks first the quotas of a script that writes none, then each emitter's own defaults by
// running it apart from the others.
TEST_F(ParticleScript, WhatAScriptLeavesOutTakesTheFormatsDefaults)
{
    testing::internal::CaptureStdout();
    PUParticleSystem3D* system = load("embers.pu", kEditorScript);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(system, nullptr);
    // A quota that is cut gets a log line; one that is merely left out must not.
    EXPECT_EQ(out.find("quota"), std::string::npos) << "no quota written, nothing to say\n" << out;
    EXPECT_EQ(system->getParticleQuota(), 500u);
    EXPECT_EQ(system->getEmittedEmitterQuota(), 50u);
    EXPECT_EQ(system->getEmittedSystemQuota(), 10u);
    EXPECT_EQ(PUParticleSystem3D::create()->getParticleQuota(), 500u) << "a system made without a script";
    ASSERT_EQ(system->getEmitterCount(), 4);

    // Each emitter alone for one second: the point emitter emits 10 a
    // second, the others 40; every particle leaves at 100 a second within
    // 20 degrees of up, inside its emitter's default bounds.
    const struct {
        // The emitter's index in kEditorScript, counted from 0 in the order written: Point, Box,
        // Circle, SphereSurface.
        int emitter;
        int count;
        // The default bounds: the emitter's own position for the point, 50 either way for the box,
        // a radius of 100 in the xz plane for the circle and a radius of 10 for the sphere.
        std::function<bool(const Vec3&)> inside;  // where it was emitted
    } cases[] = {
        {0, 10, [](const Vec3& p) { return p.length() < 1e-2f; }},
        {1, 40, [](const Vec3& p) { return std::fabs(p.x) < 50.01f && std::fabs(p.y) < 50.01f && std::fabs(p.z) < 50.01f; }},
        {2, 40, [](const Vec3& p) { return std::fabs(std::hypot(p.x, p.z) - 100) < 1e-2f && std::fabs(p.y) < 1e-2f; }},
        {3, 40, [](const Vec3& p) { return std::fabs(p.length() - 10) < 1e-2f; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.emitter);
        // An empty technique brings neither emitter nor affector, so the one added below works
        // alone and nothing alters the velocity of its particles.
        PUParticleSystem3D* alone = load("alone.pu", "system s { technique { } }");
        ASSERT_NE(alone, nullptr);
        // The emitter still belongs to the embers system too, but that one is never started, so it
        // emits here alone.
        alone->addEmitter(system->getEmitterAt(c.emitter));
        alone->startParticleSystem();
        run(alone, 1.0f);
        EXPECT_NEAR(alone->getAliveParticleCount(), c.count, 1);
        for (const Particle3D& p : alone->getParticlePool().getParticles()) {
            // Walks each particle back along its velocity to the point where it was emitted. This
            // holds because the velocity has been constant since then.
            const Vec3 start = p.position - p.velocity * p.age();
            EXPECT_TRUE(c.inside(start)) << start.x << ", " << start.y << ", " << start.z;
            if (c.emitter == 3)
                continue;  // the sphere's particles leave along its surface's normal
            EXPECT_NEAR(p.velocity.length(), 100, 1e-2f);
            // The speed is 100, so dividing by it gives the cosine of the angle to up; for 20
            // degrees that is about 0.94.
            EXPECT_GE(p.velocity.y / 100, std::cos(20 * 3.14159265f / 180) - 1e-4f);
            // The size comes from the system that emits: `alone` writes none and gives 50,
            // although the script the emitter came from says 5.
            EXPECT_EQ(p.width, 50) << "the technique's default size";
            // Reads as "if this is emitter 0, then": the point emitter has its written random life
            // of 2 to 4 s. The next check holds the other three to the default.
            EXPECT_TRUE(c.emitter != 0 || (p.totalTimeToLive >= 2 && p.totalTimeToLive <= 4));
            EXPECT_TRUE(c.emitter == 0 || p.totalTimeToLive == 3) << "3 s of life";
        }
        alone->stopParticleSystem();
    }
}

TEST_F(ParticleScript, OscillatingNumbersFollowTheirWave)
{
    // A square wave of the rate: 120 a second in the first second, none in
    // the second. A velocity of frequency 0 stays at base + amplitude *
    // sin(phase) = 10 + 5 * sin(pi / 2).
    PUParticleSystem3D* system = load("wave.pu", R"(system wave {
    technique {
        emitter Point {
            emission_rate dyn_oscillate {
                oscillate_type square
                oscillate_frequency 0.5
                oscillate_base 60
                oscillate_amplitude 60
            }
            velocity dyn_oscillate {
                oscillate_frequency 0
                oscillate_phase 1.5707963
                oscillate_base 10
                oscillate_amplitude 5
            }
            angle 0
            time_to_live 10
        }
    }
})");
    ASSERT_NE(system, nullptr);
    system->startParticleSystem();
    // A frequency of 0.5 makes a period of 2 s, one second at 60 + 60 = 120 and one at 60 - 60 =
    // 0. The tolerance allows for updates that fall on the edge of the wave.
    run(system, 1.0f);
    EXPECT_NEAR(system->getAliveParticleCount(), 120, 2);
    run(system, 1.0f);
    // Particles live 10 s, so the count stands still in the low half instead of dropping.
    EXPECT_NEAR(system->getAliveParticleCount(), 120, 2) << "the wave's low half emits nothing";
    // With an angle of 0 all of the speed points up, so y alone shows 10 + 5 = 15.
    for (const Particle3D& p : system->getParticlePool().getParticles())
        EXPECT_NEAR(p.velocity.y, 15, 1e-3f);
    run(system, 1.0f);
    EXPECT_NEAR(system->getAliveParticleCount(), 240, 3) << "the high half again";
    system->stopParticleSystem();
}

// Two totals bind a script as a whole: particles, and affector steps, which are a technique's
// quota times its number of affectors. Techniques are served in file order, and later ones get
// what is left.
TEST_F(ParticleScript, QuotasOfAllTechniquesTogetherStayWithinTheSystemsTotal)
{
    // A technique: its quota, its number of scale affectors.
    auto technique = [](int quota, int affectors) {
        // 1e9 a second asks for over 16 million particles in one update, so a single step fills
        // any quota used here, and the long life keeps them.
        std::string text = " technique { visual_particle_quota " + std::to_string(quota) +
                           "\n emitter Point { emission_rate 1e9\n time_to_live 100 }\n";
        for (int i = 0; i < affectors; ++i)
            text += " affector Scale { xyz_scale 1 }\n";
        return text + " }\n";
    };
    // In the first case 60000 leaves 40000 for the second technique and 0 for the third. In the
    // second the steps are 100000 * 64 + 10 * 1 = 6400010; the limit of 1000000 over 64 affectors
    // leaves 15625 particles, and with all steps spent the next technique gets 0. The third is
    // within both limits and is just told of its written 0.
    const struct {
        const char* what;
        std::vector<std::pair<int, int>> techniques;
        std::vector<unsigned int> kept;  // the quotas after the cut
        const char* logged;              // after "particle script <path>: "
    } cases[] = {
        {"three of 60000: the second is cut to what is left, the third to nothing",
         {{60000, 0}, {60000, 0}, {60000, 0}},
         {60000, 40000, 0},
         "the techniques' quotas add up to 180000 particles and 0 affector steps, cut from technique 2 on: a system "
         "keeps at most 100000 particles and 1000000 affector steps"},
        {"64 affectors over 100000 particles: the affectors' work is cut",
         {{100000, 64}, {10, 1}},
         {15625, 0},
         "the techniques' quotas add up to 100010 particles and 6400010 affector steps, cut from technique 1 on: a "
         "system keeps at most 100000 particles and 1000000 affector steps"},
        {"a quota of 0 written in the file",
         {{100, 2}, {0, 0}},
         {100, 0},
         "technique 2 has quota 0: it shows no particle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = "system many {\n";
        for (const auto& t : c.techniques)
            text += technique(t.first, t.second);
        const std::string path = folder.write("many.pu", text + "}\n");
        testing::internal::CaptureStdout();
        PUParticleSystem3D* system = PUParticleSystem3D::create(path);
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_NE(system, nullptr);
        // In file order: the system is technique 1 and its child systems follow, so index i
        // matches kept[i] and the number in the log.
        std::vector<PUParticleSystem3D*> all{system};
        for (PUParticleSystem3D* t : system->getTechniqueSystems())
            all.push_back(t);
        ASSERT_EQ(all.size(), c.kept.size());
        unsigned int total = 0;
        for (size_t i = 0; i < all.size(); ++i) {
            EXPECT_EQ(all[i]->getParticleQuota(), c.kept[i]) << "technique " << i + 1;
            total += c.kept[i];
        }
        const std::string logged = std::string("particle script ") + path + ": " + c.logged;
        const size_t at = out.find(logged);
        EXPECT_NE(at, std::string::npos) << out;
        EXPECT_EQ(out.find(logged, at + 1), std::string::npos) << "logged once";
        // Filled at once, every technique to its quota.
        system->startParticleSystem();
        // Each technique is updated by itself, as the update of the first does not reach the
        // others.
        for (PUParticleSystem3D* t : all)
            t->update(1.0f / 60);
        // The count on the first system sums all techniques: 100000, 15625 and 100 in the three
        // cases.
        EXPECT_EQ(system->getAliveParticleCount(), static_cast<int>(total));
        system->stopParticleSystem();
    }
}

// Feeds the texture animation steps that no clock should give: hugely negative, minus infinity,
// not a number and hugely positive. Frames must stay between the script's start 2 and end 5.
TEST_F(ParticleScript, UpdatesRunBackwardOrByNoNumberKeepTextureFramesInTheirRange)
{
    // The up_down type runs the frames forward and back again, and the random life gives particles
    // of different ages.
    PUParticleSystem3D* system = load("frames.pu", R"(system frames {
    technique {
        visual_particle_quota 50
        emitter Point { emission_rate 30
            time_to_live dyn_random { min 1 max 2 } }
        affector TextureAnimator { time_step 0.1
            texture_coords_start 2
            texture_coords_end 5
            texture_animation_type up_down }
    }
})");
    ASSERT_NE(system, nullptr);
    system->startParticleSystem();
    run(system, 0.2f);
    for (float delta : {-1e30f, -INFINITY, NAN, 1e30f}) {
        SCOPED_TRACE(delta);
        // Ordinary updates before each odd step bring in new particles, and from the second round
        // on they also run on the state the last odd step left behind.
        run(system, 0.1f);
        system->update(delta);
        for (const Particle3D& p : system->getParticlePool().getParticles()) {
            // In C++ the remainder of a negative number is not positive, so a time that ran
            // backward could otherwise end below the first frame. The loop checks the particles
            // still alive, which may be none after a huge step.
            EXPECT_GE(p.textureFrame, 2);
            EXPECT_LE(p.textureFrame, 5);
        }
    }
    system->stopParticleSystem();
}

} // namespace
