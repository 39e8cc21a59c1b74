/*
 * Builds ready-made emitters from a table of constants. Each class created by the macro passes its
 * row to applyPreset, which initialises the base system, copies the row into it through setters,
 * places it by the window's size and gives it a shared soft disc as texture. The order inside
 * applyPreset matters: initialisation resets the mode and the blend function, so it comes first,
 * and the texture is set before the blend function, which depends on it.
 */
#include "2d/ParticleExamples.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "2d/Director.h"
#include "base/Autoreleased.h"
#include "base/RefPtr.h"
#include "renderer/Image.h"
#include "renderer/TextureCache.h"

namespace cc {

namespace {

// The parameters of one preset; the emitter's place is in window fractions.
struct Preset {
    // The default count, used by init; createWithTotalParticles replaces it, and the emission rate
    // follows the number really used.
    int total;
    float duration;
    ParticleSystem::Mode mode;
    Vec2 gravity;
    float speed, speedVar, radialAccel, radialAccelVar, tangentialAccel, tangentialAccelVar;
    float startRadius, endRadius, rotatePerSecond;
    // Degrees, counter-clockwise from the x axis: 90 emits upwards, -90 downwards.
    float angle, angleVar;
    // posVar is in the node's own units, except for a preset with where.y of 1, whose posVar.x is
    // a fraction of the window's width.
    Vec2 where, posVar;
    float life, lifeVar, startSize, startSizeVar, endSize;
    Color4F startColor, startColorVar, endColor;
    bool additive;
};

// Stands above the presets because objects in one source file are initialised in order of
// definition. It also serves as a zero colour variance.
const Color4F kClear(0, 0, 0, 0);
constexpr auto G = ParticleSystem::Mode::GRAVITY;
constexpr auto R = ParticleSystem::Mode::RADIUS;
constexpr float kSame = ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE;
constexpr float kForever = ParticleSystem::DURATION_INFINITY;

// The rows are filled by position, so a field added to Preset or moved within it has to be added
// or moved in each row too.
const Preset kFire{250, kForever, G, {0, 0}, 60, 20, 0, 0, 0, 0, 0, 0, 0, 90, 10, {0.5f, 0.0f}, {40, 20},
                   3, 0.25f, 54, 10, kSame, {0.76f, 0.25f, 0.12f, 1}, kClear, {0, 0, 0, 1}, true};
// Shot straight up at the mean speed of 180 against a gravity of -90, a particle stops rising
// after 2 seconds, about 180 units up, and falls for the rest of its 3.5 seconds.
const Preset kFireworks{1500, kForever, G, {0, -90}, 180, 50, 0, 0, 0, 0, 0, 0, 0, 90, 20, {0.5f, 0.5f}, {0, 0},
                        3.5f, 1, 8, 2, kSame, {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 0.1f}, {0.1f, 0.1f, 0.1f, 0.2f},
                        false};
const Preset kSun{350, kForever, G, {0, 0}, 20, 5, 0, 0, 0, 0, 0, 0, 0, 90, 360, {0.5f, 0.5f}, {0, 0},
                  1, 0.5f, 30, 10, kSame, {0.76f, 0.25f, 0.12f, 1}, kClear, {0, 0, 0, 1}, true};
const Preset kGalaxy{200, kForever, G, {0, 0}, 60, 10, -80, 0, 80, 0, 0, 0, 0, 90, 360, {0.5f, 0.5f}, {0, 0},
                     4, 1, 37, 10, kSame, {0.12f, 0.25f, 0.76f, 1}, kClear, {0, 0, 0, 1}, true};
const Preset kFlower{250, kForever, G, {0, 0}, 80, 10, -60, 0, 15, 0, 0, 0, 0, 90, 360, {0.5f, 0.5f}, {0, 0},
                     4, 1, 30, 10, kSame, {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 0.5f}, {0, 0, 0, 1}, true};
const Preset kMeteor{150, kForever, G, {-200, 200}, 15, 5, 0, 0, 0, 0, 0, 0, 0, 90, 360, {0.5f, 0.5f}, {0, 0},
                     2, 1, 60, 10, kSame, {0.2f, 0.4f, 0.7f, 1}, {0, 0, 0.2f, 0.1f}, {0, 0, 0, 1}, true};
// With no variance in angle, speed, accelerations, life or place, the particles follow one another
// along the same curve, which is what draws the spiral.
const Preset kSpiral{500, kForever, G, {0, 0}, 150, 0, -380, 0, 45, 0, 0, 0, 0, 90, 0, {0.5f, 0.5f}, {0, 0},
                     12, 0, 20, 0, kSame, {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 0}, {0.5f, 0.5f, 0.5f, 1}, false};
const Preset kExplosion{700, 0.1f, G, {0, 0}, 70, 40, 0, 0, 0, 0, 0, 0, 0, 90, 360, {0.5f, 0.5f}, {0, 0},
                        5, 2, 15, 10, kSame, {0.7f, 0.1f, 0.2f, 1}, {0.5f, 0.5f, 0.5f, 0}, {0.5f, 0.5f, 0.5f, 0},
                        false};
const Preset kSmoke{200, kForever, G, {0, 0}, 25, 10, 0, 0, 0, 0, 0, 0, 0, 90, 5, {0.5f, 0.0f}, {20, 0},
                    4, 1, 60, 10, kSame, {0.8f, 0.8f, 0.8f, 1}, {0.02f, 0.02f, 0.02f, 0}, {0, 0, 0, 1}, false};
// On a window 800 wide the posVar.x of 0.5 becomes 400, centred on the middle of the top edge.
const Preset kSnow{700, kForever, G, {0, -1}, 5, 1, 0, 1, 0, 1, 0, 0, 0, -90, 5, {0.5f, 1.0f}, {0.5f, 0},
                   45, 15, 10, 5, kSame, {1, 1, 1, 1}, {0, 0, 0, 0}, {1, 1, 1, 0}, false};
const Preset kRain{1000, kForever, G, {10, -10}, 130, 30, 0, 1, 0, 1, 0, 0, 0, -90, 5, {0.5f, 1.0f}, {0.5f, 0},
                   4.5f, 0, 4, 2, kSame, {0.7f, 0.8f, 1, 1}, {0, 0, 0, 0}, {0.7f, 0.8f, 1, 0.5f}, false};

// The presets' texture: a soft white disc, premultiplied, made once and kept
// in the texture cache.
Texture2D* defaultTexture()
{
    static const char* const kKey = "default particle texture";
    constexpr int kSide = 32;
    TextureCache* cache = Director::getInstance()->getTextureCache();
    if (!cache)
        return nullptr;
    if (Texture2D* kept = cache->getTextureForKey(kKey))
        return kept;
    std::vector<unsigned char> pixels(kSide * kSide * 4);
    const float centre = kSide / 2.0f;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            // The half moves the sample to the pixel's centre, which keeps the disc symmetric on
            // an even number of pixels.
            const float distance = std::hypot(x + 0.5f - centre, y + 0.5f - centre) / centre;
            // Falls from nearly 1 in the middle to 0 at the rim; in the corners the distance
            // exceeds 1 and the clamp keeps them at 0.
            const float t = std::clamp(1.0f - distance, 0.0f, 1.0f);
            // A smoothstep curve, flat at both ends so that the rim shows no edge: t = 0.5 gives
            // 0.25 * 2 = 0.5, stored as 128.
            const auto value = static_cast<unsigned char>(std::lround(t * t * (3 - 2 * t) * 255.0f));
            // The same value in all four channels is white already multiplied by its alpha.
            std::fill_n(pixels.begin() + (y * kSide + x) * 4, 4, value);
        }
    RefPtr<Image> image;
    image = new Image();
    image->release(); // the RefPtr holds the only reference
    if (!image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), kSide, kSide, 8, true))
        return nullptr;
    return cache->addImage(image.get(), kKey);
}

bool applyPreset(ParticleSystem* system, const Preset& p, int total)
{
    // The qualified name bypasses the virtual call. The preset classes override this method to
    // call applyPreset, so a plain call would recurse without end.
    if (!system->ParticleSystem::initWithTotalParticles(total))
        return false;
    system->setDuration(p.duration);
    system->setEmitterMode(p.mode);
    system->setGravity(p.gravity);
    system->setSpeed(p.speed);
    system->setSpeedVar(p.speedVar);
    system->setRadialAccel(p.radialAccel);
    system->setRadialAccelVar(p.radialAccelVar);
    system->setTangentialAccel(p.tangentialAccel);
    system->setTangentialAccelVar(p.tangentialAccelVar);
    system->setStartRadius(p.startRadius);
    system->setEndRadius(p.endRadius);
    system->setRotatePerSecond(p.rotatePerSecond);
    system->setAngle(p.angle);
    system->setAngleVar(p.angleVar);
    const Size& win = Director::getInstance()->getWinSize();
    system->setPosition(Vec2(win.width * p.where.x, win.height * p.where.y));
    // Presets falling from the top spread over a fraction of the window's width.
    system->setPosVar(p.where.y == 1.0f ? Vec2(win.width * p.posVar.x, p.posVar.y) : p.posVar);
    system->setLife(p.life);
    system->setLifeVar(p.lifeVar);
    system->setStartSize(p.startSize);
    system->setStartSizeVar(p.startSizeVar);
    system->setEndSize(p.endSize);
    system->setStartColor(p.startColor);
    system->setStartColorVar(p.startColorVar);
    system->setEndColor(p.endColor);
    system->setEndColorVar(kClear);
    // Replaces particles as fast as they die, so the count settles near the total: 250 over a life
    // of 3 seconds is about 83 a second.
    system->setEmissionRate(p.life > 0 ? static_cast<float>(total) / p.life : 0.0f);
    // Set before the blend function, since setBlendAdditive(false) chooses by whether the
    // texture's alpha is premultiplied. Without a texture the preset still succeeds, but draws
    // nothing.
    if (Texture2D* texture = defaultTexture())
        system->setTexture(texture);
    system->setBlendAdditive(p.additive);
    return true;
}

} // namespace

// Defines the members that the header's macro declares. Both factories end in
// initWithTotalParticles: create goes through init, which supplies the row's default total.
#define CC_PARTICLE_PRESET_BODY(Name, parameters)                                                                \
    Name* Name::create()                                                                                         \
    {                                                                                                            \
        auto* system = new Name();                                                                               \
        return autoreleasedIf(system, system->init());                                                           \
    }                                                                                                            \
    Name* Name::createWithTotalParticles(int numberOfParticles)                                                  \
    {                                                                                                            \
        auto* system = new Name();                                                                               \
        return autoreleasedIf(system, system->initWithTotalParticles(numberOfParticles));                        \
    }                                                                                                            \
    bool Name::init() { return initWithTotalParticles(parameters.total); }                                       \
    bool Name::initWithTotalParticles(int numberOfParticles) { return applyPreset(this, parameters, numberOfParticles); }

// A new preset needs a row in the table, a line here and a matching declaration in the header.
CC_PARTICLE_PRESET_BODY(ParticleFire, kFire)
CC_PARTICLE_PRESET_BODY(ParticleFireworks, kFireworks)
CC_PARTICLE_PRESET_BODY(ParticleSun, kSun)
CC_PARTICLE_PRESET_BODY(ParticleGalaxy, kGalaxy)
CC_PARTICLE_PRESET_BODY(ParticleFlower, kFlower)
CC_PARTICLE_PRESET_BODY(ParticleMeteor, kMeteor)
CC_PARTICLE_PRESET_BODY(ParticleSpiral, kSpiral)
CC_PARTICLE_PRESET_BODY(ParticleExplosion, kExplosion)
CC_PARTICLE_PRESET_BODY(ParticleSmoke, kSmoke)
CC_PARTICLE_PRESET_BODY(ParticleSnow, kSnow)
CC_PARTICLE_PRESET_BODY(ParticleRain, kRain)

} // namespace cc
