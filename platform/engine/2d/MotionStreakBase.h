// What the 2D and 3D motion streaks share: creation from a texture or an image
// path, the fade settings, stroke, colour, texture and blend function, the
// starting-position flag that reset clears with the trail, and the trail
// itself: each frame of a running streak (scheduled on enter) ages it and
// adds the node's place (MotionStreakTrail); drawing is one triangles
// command of the ribbon in the parent's space, in the streak's colour and
// opacity, through its texture (white without one). Derived is the concrete
// streak its create functions return; its trailEdges() says how the ribbon
// is widened.
#pragma once

#include <string>

#include "2d/Director.h"
#include "2d/MotionStreakTrail.h"
#include "2d/Node.h"
#include "base/Autoreleased.h"
#include "base/Field.h"
#include "base/RefPtr.h"
#include "base/Types.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "renderer/TrianglesCommand.h"
#include "renderer/WhiteTexture.h"

namespace cc {

template <class Derived>
class MotionStreakBase : public Node {
public:
    static Derived* create(float timeToFade, float minSeg, float strokeWidth, const Color3B& strokeColor,
                           const std::string& imagePath)
    {
        auto* streak = new Derived();
        return autoreleasedIf(streak, streak->initWithFade(timeToFade, minSeg, strokeWidth, strokeColor, imagePath));
    }

    static Derived* create(float timeToFade, float minSeg, float strokeWidth, const Color3B& strokeColor,
                           Texture2D* texture)
    {
        auto* streak = new Derived();
        return autoreleasedIf(streak, streak->initWithFade(timeToFade, minSeg, strokeWidth, strokeColor, texture));
    }

    bool initWithFade(float fade, float minSeg, float stroke, const Color3B& color, const std::string& path)
    {
        TextureCache* cache = Director::getInstance()->getTextureCache();
        Texture2D* texture = cache && !path.empty() ? cache->addImage(path) : nullptr;
        return initWithFade(fade, minSeg, stroke, color, texture);
    }

    bool initWithFade(float fade, float minSeg, float stroke, const Color3B& color, Texture2D* texture)
    {
        Node::init();
        setPosition(Vec2::ZERO);
        setAnchorPoint(Vec2::ZERO);
        setIgnoreAnchorPointForPosition(true);
        _startingPositionInitialized = false;
        _fadeTime = fade;
        _minSeg = minSeg == -1.0f ? stroke / 5.0f : minSeg;
        _stroke = stroke;
        setColor(color);
        setTexture(texture);
        return true;
    }

    void tintWithColor(const Color3B& colors) { setColor(colors); }
    void reset()
    {
        _startingPositionInitialized = false;
        _trail.clear();
    }

    void onEnter() override
    {
        Node::onEnter();
        scheduleUpdate();
    }
    void update(float delta) override
    {
        Node::update(delta);
        const auto& edges = static_cast<Derived*>(this)->trailEdges();
        if (!_startingPositionInitialized) {
            _startingPositionInitialized = true;
            _trail.clear();
        }
        _trail.advance(delta, getPosition3D(), _fadeTime, _minSeg, edges);
    }
    void draw(Renderer* renderer, const Mat4& transform, uint32_t /*flags*/) override
    {
        Texture2D* texture = _texture ? _texture.get() : whiteTexture();
        if (!renderer || !texture)
            return;
        std::vector<V3F_C4B_T2F> vertices = _trail.ribbon(getPosition3D(), _stroke, _displayedColor,
                                                          _displayedOpacity, _fadeTime,
                                                          static_cast<Derived*>(this)->trailEdges());
        if (vertices.empty())
            return;
        // The trail's places are in the parent's space.
        const Mat4 parent = transform * getNodeToParentTransform().getInversed();
        _trianglesCommand.init(_globalZOrder, texture, _blendFunc, std::move(vertices), parent);
        _trianglesCommand.useProgram(_glProgram, _glProgramState);
        renderer->addCommand(&_trianglesCommand, this);
    }
    // How many places the trail keeps now.
    size_t getTrailPointCount() const { return _trail.size(); }

    Texture2D* getTexture() const { return _texture; }
    void setTexture(Texture2D* texture) { _texture = texture; }
    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    CC_FIELD(float, _stroke, Stroke, 0.0f)
    CC_FLAG(_startingPositionInitialized, StartingPositionInitialized, false)

protected:
    RefPtr<Texture2D> _texture;
    BlendFunc _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    float _fadeTime = 0.0f;
    float _minSeg = 0.0f;
    MotionStreakTrail _trail;
    TrianglesCommand _trianglesCommand;
};

} // namespace cc
