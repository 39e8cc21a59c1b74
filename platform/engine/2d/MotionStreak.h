// The motion streak: a fading trail behind a moving node. Real: its settings
// (fade time, minimum segment, stroke, colour, texture, blend function, fast
// mode, sweep axis of the 3D form). Simplified: no trail vertices are kept or
// drawn; reset forgets the starting position.
#pragma once

#include <string>

#include "2d/Node.h"
#include "base/RefPtr.h"
#include "base/Types.h"
#include "renderer/Texture2D.h"

namespace cc {

class MotionStreak : public Node {
public:
    static MotionStreak* create(float timeToFade, float minSeg, float strokeWidth, const Color3B& strokeColor,
                                const std::string& imagePath);
    static MotionStreak* create(float timeToFade, float minSeg, float strokeWidth, const Color3B& strokeColor,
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
    CC_FLAG(_fastMode, FastMode, false)
    CC_FLAG(_startingPositionInitialized, StartingPositionInitialized, false)
    float getFadeTime() const { return _fadeTime; }
    float getMinSeg() const { return _minSeg; }

protected:
    RefPtr<Texture2D> _texture;
    BlendFunc _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    float _fadeTime = 0.0f;
    float _minSeg = 0.0f;
};

} // namespace cc
