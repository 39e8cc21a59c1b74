/*
 * Builds the 2D streak. Both create functions allocate one and leave it to autoreleasedIf together
 * with the result of initWithFade. The path form only finds a texture and hands over to the
 * texture form, which does the whole set-up.
 */
#include "2d/MotionStreak.h"

#include "base/Autoreleased.h"
#include "base/Director.h"
#include "renderer/TextureCache.h"

namespace cc {

MotionStreak* MotionStreak::create(float timeToFade, float minSeg, float strokeWidth, const Color3B& strokeColor,
                                   const std::string& imagePath)
{
    auto* streak = new MotionStreak();
    return autoreleasedIf(streak, streak->initWithFade(timeToFade, minSeg, strokeWidth, strokeColor, imagePath));
}

MotionStreak* MotionStreak::create(float timeToFade, float minSeg, float strokeWidth, const Color3B& strokeColor,
                                   Texture2D* texture)
{
    auto* streak = new MotionStreak();
    return autoreleasedIf(streak, streak->initWithFade(timeToFade, minSeg, strokeWidth, strokeColor, texture));
}

bool MotionStreak::initWithFade(float fade, float minSeg, float stroke, const Color3B& color, const std::string& path)
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    // An empty path or no cache gives a null texture; the streak still initialises and is drawn
    // through the white one.
    Texture2D* texture = cache && !path.empty() ? cache->addImage(path) : nullptr;
    return initWithFade(fade, minSeg, stroke, color, texture);
}

bool MotionStreak::initWithFade(float fade, float minSeg, float stroke, const Color3B& color, Texture2D* texture)
{
    Node::init();
    setPosition(Vec2::ZERO);
    setAnchorPoint(Vec2::ZERO);
    setIgnoreAnchorPointForPosition(true);
    // Makes the next update clear the trail before it adds a place.
    _startingPositionInitialized = false;
    _fadeTime = fade;
    // Exactly -1 asks for a fifth of the stroke: a stroke of 10 gives 2.
    _minSeg = minSeg == -1.0f ? stroke / 5.0f : minSeg;
    _stroke = stroke;
    setColor(color);
    setTexture(texture);
    return true;
}

} // namespace cc
