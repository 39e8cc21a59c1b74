// The 3D motion streak: a motion streak swept along an axis. Real: its
// settings, as for MotionStreak; simplified in the same way.
#pragma once

#include "2d/MotionStreak.h"
#include "math/Math.h"

namespace cc {

class MotionStreak3D : public Node {
public:
    static MotionStreak3D* create(float timeToFade, float minSeg, float strokeWidth, const Color3B& strokeColor,
                                  const std::string& imagePath);
    static MotionStreak3D* create(float timeToFade, float minSeg, float strokeWidth, const Color3B& strokeColor,
                                  Texture2D* texture);

    bool initWithFade(float fade, float minSeg, float stroke, const Color3B& color, const std::string& path);
    bool initWithFade(float fade, float minSeg, float stroke, const Color3B& color, Texture2D* texture);

    void tintWithColor(const Color3B& colors) { setColor(colors); }
    void reset() { _startingPositionInitialized = false; }

    Texture2D* getTexture() const { return _texture; }
    void setTexture(Texture2D* texture) { _texture = texture; }
    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    CC_FIELD(float, _stroke, Stroke, 0.0f)
    CC_FLAG(_startingPositionInitialized, StartingPositionInitialized, false)
    CC_FIELD_REF(Vec3, _sweepAxis, SweepAxis, Vec3(0, 1, 0))

protected:
    RefPtr<Texture2D> _texture;
    BlendFunc _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    float _fadeTime = 0.0f;
    float _minSeg = 0.0f;
};

} // namespace cc
