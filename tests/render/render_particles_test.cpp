// 3D particle systems drawn on the real headless GL context: a point
// emitter's billboards in the colour of the colour affector, a material's
// texture blended additively, and particles left in the world or carried by
// the node as keep-local says.
#include "extension/PUParticleSystem3D.h"
#include "render_3d_fixture.h"
#include "temp_folder.h"

namespace {

class RenderParticles : public RenderFrame {
protected:
    // A system of still particles, 20 x 20, at the node, drawn with the
    // script's material; started and run for a few frames.
    PUParticleSystem3D* show(const std::string& extra)
    {
        const std::string script = folder.write(
            "glow.pu", "system glow {\n technique {\n  visual_particle_quota 20\n  material Glow\n"
                       "  default_particle_width 20\n  default_particle_height 20\n  renderer Billboard { }\n"
                       "  emitter Point { emission_rate 60\n   time_to_live 100\n   velocity 0 }\n" +
                           extra + " }\n}\n");
        PUParticleSystem3D* system = PUParticleSystem3D::create(script);
        EXPECT_NE(system, nullptr);
        if (!system)
            return nullptr;
        system->setPosition(kWidth / 2.0f, kHeight / 2.0f);
        scene->addChild(system);
        system->startParticleSystem();
        for (int i = 0; i < 5; ++i)
            frame();
        return system;
    }
    TempFolder folder;
};

TEST_F(RenderParticles, BillboardsTakeTheColourAffectorsColour)
{
    folder.write("glow.material", "material Glow { technique { pass { scene_blend alpha_blend } } }\n");
    PUParticleSystem3D* system = show("  affector Colour { time_colour 0 0 1 0 1\n time_colour 1 0 1 0 1 }\n");
    ASSERT_NE(system, nullptr);
    EXPECT_GT(system->getAliveParticleCount(), 0);
    saveFrame("particles-green");
    expectPixels({{48, 32, kGreen}, {48 + 8, 32 + 8, kGreen}, {48 + 14, 32, kBlue}, {48, 32 - 14, kBlue}});

    // Stopped, the system draws nothing.
    system->stopParticleSystem();
    frame();
    expectPixels({{48, 32, kBlue}});
}

TEST_F(RenderParticles, MaterialTextureBlendsAdditively)
{
    ASSERT_TRUE(writePng(folder.file("red.png"), 4, 4, [](int, int) { return kRed; }));
    folder.write("glow.material",
                 "material Glow { technique { pass { scene_blend add\n texture_unit { texture red.png } } } }\n");
    PUParticleSystem3D* system = show("");
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getBlendFunc(), (BlendFunc{GL_ONE, GL_ONE}));
    saveFrame("particles-added");
    // Red added onto the blue clear colour.
    expectPixels({{48, 32, kMagenta}, {48 + 14, 32, kBlue}});
}

TEST_F(RenderParticles, KeepLocalCarriesParticlesWithTheNode)
{
    folder.write("glow.material", "material Glow { technique { pass { scene_blend alpha_blend } } }\n");
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept local" : "in the world");
        PUParticleSystem3D* system = show(keep ? "  keep_local true\n" : "");
        ASSERT_NE(system, nullptr);
        system->pauseParticleSystem();  // no new particles at the new place
        system->setPosition(kWidth / 2.0f - 30, kHeight / 2.0f);
        frame();
        expectPixels({{48, 32, keep ? kBlue : kWhite}, {18, 32, keep ? kWhite : kBlue}});
        scene->removeChild(system);
    }
}

TEST_F(RenderParticles, AScriptWithoutAQuotaDrawsWithTheFormatsDefaults)
{
    // As the particle editor writes it: no quota, no rate, no velocity
    // (10 a second at 100 units a second within 20 degrees of up, 500 kept).
    const std::string script = folder.write("embers.pu", R"(system Example/Embers
{
    technique 
    {
        material                                    Example/Embers
        default_particle_width                      12
        default_particle_height                     12
        renderer                                    Billboard
        {
        }
        emitter                                     Point 
        {
            time_to_live                            1.5
        }
        affector                                    Colour 
        {
            time_colour                             0    0 1 0 1
            time_colour                             1    0 1 0 1
        }
    }
}
)");
    PUParticleSystem3D* system = PUParticleSystem3D::create(script);
    ASSERT_NE(system, nullptr);
    system->setPosition(kWidth / 2.0f, 4);
    scene->addChild(system);
    system->startParticleSystem();
    for (int i = 0; i < 45; ++i)
        frame();
    saveFrame("particles-default-quota");
    EXPECT_NEAR(system->getAliveParticleCount(), 7, 1) << "10 a second, each living 1.5 s, after 0.75 s";
    // Green squares of 12 rising from the emitter in a narrow cone (within
    // 18 pixels of its middle at the frame's half height); nothing beside it.
    int green = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            green += readPixel(x, y) == kGreen;
    EXPECT_GT(green, 200);
    expectPixels({{4, 32, kBlue}, {kWidth - 4, 32, kBlue}});
}

} // namespace
