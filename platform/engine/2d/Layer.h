// Layers: the full-window input group (it ignores its anchor for
// positioning like a scene), the coloured layer and the linear gradient
// (drawn as one quad of the content size with their blend function), the
// radial gradient (its colours, opacities, centre and radius are stored;
// nothing is drawn), and the multiplex, which shows one of its
// layers at a time as its only child.
#pragma once

#include "2d/Node.h"
#include "base/Field.h"
#include "base/Types.h"
#include "base/Vector.h"
#include "renderer/TrianglesCommand.h"

namespace cc {

class Layer : public Node {
public:
    static Layer* create();

    Layer();
    bool init() override;
    std::string getDescription() const override;
};

class LayerColor : public Layer {
public:
    static LayerColor* create();
    static LayerColor* create(const Color4B& color);
    static LayerColor* create(const Color4B& color, float width, float height);

    bool init() override;
    // Without a size the layer covers the window.
    bool initWithColor(const Color4B& color);
    bool initWithColor(const Color4B& color, float width, float height);
    void changeWidth(float width);
    void changeHeight(float height);
    void changeWidthAndHeight(float width, float height);
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    CC_FIELD_REF(BlendFunc, _blendFunc, BlendFunc, BlendFunc::ALPHA_NON_PREMULTIPLIED)

protected:
    // The colours of the corners bottom left, bottom right, top left, top
    // right: the displayed colour and opacity.
    virtual void cornerColors(Color4B corners[4]) const;

    TrianglesCommand _trianglesCommand;
};

class LayerGradient : public LayerColor {
public:
    static LayerGradient* create();
    static LayerGradient* create(const Color4B& start, const Color4B& end);
    static LayerGradient* create(const Color4B& start, const Color4B& end, const Vec2& vector);

    bool init() override;
    // The direction defaults to straight down, (0, -1).
    bool initWithColor(const Color4B& start, const Color4B& end);
    bool initWithColor(const Color4B& start, const Color4B& end, const Vec2& vector);

    CC_FIELD_REF(Color3B, _startColor, StartColor, Color3B::BLACK)
    CC_FIELD_REF(Color3B, _endColor, EndColor, Color3B::BLACK)
    CC_FIELD(GLubyte, _startOpacity, StartOpacity, 255)
    CC_FIELD(GLubyte, _endOpacity, EndOpacity, 255)
    CC_FIELD_REF(Vec2, _alongVector, Vector, Vec2(0.0f, -1.0f))
    CC_FLAG(_compressedInterpolation, CompressedInterpolation, true)

protected:
    // From the start colour to the end colour along the vector; compressed
    // interpolation reaches both colours at the corners of a slanted vector.
    void cornerColors(Color4B corners[4]) const override;
};

class LayerRadialGradient : public Layer {
public:
    static LayerRadialGradient* create();
    static LayerRadialGradient* create(const Color4B& start, const Color4B& end, float radius, const Vec2& center,
                                       float expand);

    bool initWithColor(const Color4B& start, const Color4B& end, float radius, const Vec2& center, float expand);

    void setStartColor(const Color4B& color) { _startColor = color; }
    void setStartColor(const Color3B& color) { _startColor = Color4B(color.r, color.g, color.b, _startColor.a); }
    Color4B getStartColor() const { return _startColor; }
    Color3B getStartColor3B() const { return Color3B(_startColor.r, _startColor.g, _startColor.b); }
    void setStartOpacity(GLubyte opacity) { _startColor.a = opacity; }
    GLubyte getStartOpacity() const { return _startColor.a; }
    void setEndColor(const Color4B& color) { _endColor = color; }
    void setEndColor(const Color3B& color) { _endColor = Color4B(color.r, color.g, color.b, _endColor.a); }
    Color4B getEndColor() const { return _endColor; }
    Color3B getEndColor3B() const { return Color3B(_endColor.r, _endColor.g, _endColor.b); }
    void setEndOpacity(GLubyte opacity) { _endColor.a = opacity; }
    GLubyte getEndOpacity() const { return _endColor.a; }

    CC_FIELD(float, _radius, Radius, 0.0f)
    CC_FIELD_REF(Vec2, _center, Center, Vec2::ZERO)
    CC_FIELD(float, _expand, Expand, 0.0f)
    CC_FIELD_REF(BlendFunc, _blendFunc, BlendFunc, BlendFunc::ALPHA_NON_PREMULTIPLIED)

    // The colour at a point of node space.
    Color4B colorAt(const Vec2& point) const;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    Color4B _startColor = Color4B::BLACK;
    Color4B _endColor = Color4B::BLACK;
    TrianglesCommand _trianglesCommand;
};

class LayerMultiplex : public Layer {
public:
    static LayerMultiplex* create();
    // The first layer is shown.
    static LayerMultiplex* createWithArray(const Vector<Layer*>& layers);

    bool initWithArray(const Vector<Layer*>& layers);
    void addLayer(Layer* layer);
    // Shows the layer at the index in place of the current one; an index
    // out of range changes nothing.
    void switchTo(int index);
    void switchTo(int index, bool cleanup);
    // As switchTo, and the current layer leaves the multiplex for good.
    void switchToAndReleaseMe(int index);

    int getEnabledLayer() const { return _enabledLayer; }
    const Vector<Layer*>& getLayers() const { return _layers; }

protected:
    Vector<Layer*> _layers;
    int _enabledLayer = -1;
};

} // namespace cc
