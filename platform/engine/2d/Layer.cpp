/*
 * Builds the layers that cover the window, fill it with flat or graded colour, or show one child
 * out of several. Two templates construct, initialise and autorelease for the create methods. A
 * filled layer makes its vertices in node space at each draw and queues them with its own
 * triangles command; the linear gradient changes only the corner colours, while the radial one
 * samples a colour for each corner of a grid. The multiplex lists its layers and keeps the index
 * of the one shown, -1 for none; index and child must change together.
 */
#include "2d/Layer.h"

#include <algorithm>
#include <cmath>

#include "2d/Director.h"
#include "renderer/Renderer.h"

namespace cc {

namespace {

// A failed init deletes the layer and gives null; otherwise the autorelease pool holds the only
// reference, so the caller must retain the layer or add it to a parent.
template <class T, class... Args>
T* createInit(Args&&... args)
{
    auto* layer = new T();
    if (!layer->initWithColor(std::forward<Args>(args)...)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

template <class T>
T* createPlain()
{
    auto* layer = new T();
    layer->init();
    layer->autorelease();
    return layer;
}

} // namespace

Layer* Layer::create() { return createPlain<Layer>(); }

Layer::Layer()
{
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

bool Layer::init()
{
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

std::string Layer::getDescription() const { return "<Layer | Tag = " + std::to_string(_tag) + ">"; }

LayerColor* LayerColor::create() { return createPlain<LayerColor>(); }
LayerColor* LayerColor::create(const Color4B& color) { return createInit<LayerColor>(color); }
LayerColor* LayerColor::create(const Color4B& color, float width, float height)
{
    return createInit<LayerColor>(color, width, height);
}

bool LayerColor::init() { return initWithColor(Color4B(0, 0, 0, 0)); }

bool LayerColor::initWithColor(const Color4B& color)
{
    const Size& win = Director::getInstance()->getWinSize();
    return initWithColor(color, win.width, win.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height)
{
    // Layer::init is named outright: a plain init() would come back here through the override,
    // without end. The window size it sets is replaced below.
    Layer::init();
    _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    setColor(Color3B(color.r, color.g, color.b));
    setOpacity(color.a);
    setContentSize(Size(width, height));
    return true;
}

void LayerColor::changeWidth(float width) { setContentSize(Size(width, _contentSize.height)); }
void LayerColor::changeHeight(float height) { setContentSize(Size(_contentSize.width, height)); }
void LayerColor::changeWidthAndHeight(float width, float height) { setContentSize(Size(width, height)); }

void LayerColor::draw(Renderer* renderer, const Mat4& transform, uint32_t /*flags*/)
{
    if (!renderer || _contentSize.width <= 0 || _contentSize.height <= 0)
        return;
    Color4B colors[4];
    cornerColors(colors);
    V3F_C4B_T2F_Quad quad;
    quad.bl.vertices = Vec3(0, 0, 0);
    quad.br.vertices = Vec3(_contentSize.width, 0, 0);
    quad.tl.vertices = Vec3(0, _contentSize.height, 0);
    quad.tr.vertices = Vec3(_contentSize.width, _contentSize.height, 0);
    quad.bl.colors = colors[0];
    quad.br.colors = colors[1];
    quad.tl.colors = colors[2];
    quad.tr.colors = colors[3];
    std::vector<V3F_C4B_T2F> vertices;
    TrianglesCommand::appendQuad(&vertices, quad);
    // The renderer is given this member's address, so the layer must live until the command has
    // been drawn.
    _trianglesCommand.init(_globalZOrder, nullptr, _blendFunc, std::move(vertices), transform);
    _trianglesCommand.useProgram(_glProgram, _glProgramState);
    renderer->addCommand(&_trianglesCommand, this);
}

void LayerColor::cornerColors(Color4B corners[4]) const
{
    for (int i = 0; i < 4; ++i)
        corners[i] = Color4B(_displayedColor, _displayedOpacity);
}

// Projects each corner on the vector to get a share t from start (0) to end (1). Straight down,
// (0, -1), gives both top corners 0 and both bottom corners 1.
void LayerGradient::cornerColors(Color4B corners[4]) const
{
    Vec2 along = _alongVector;
    const float length = std::sqrt(along.x * along.x + along.y * along.y);
    along = length > 0 ? Vec2(along.x / length, along.y / length) : Vec2(0, -1);
    // For the direction (0.6, 0.8) reach is 1.4: the top right corner projects to 0.7, and 0.5 +
    // 0.7 / 1.4 is exactly 1. With a reach of 1 it would be 1.2, cut back to 1 by the clamp.
    const float reach = _compressedInterpolation ? (std::fabs(along.x) + std::fabs(along.y)) : 1.0f;
    const float opacity = _displayedOpacity / 255.0f;
    const Vec2 offsets[4] = {Vec2(-0.5f, -0.5f), Vec2(0.5f, -0.5f), Vec2(-0.5f, 0.5f), Vec2(0.5f, 0.5f)};
    for (int i = 0; i < 4; ++i) {
        // 0 at the start end of the vector, 1 at its far end.
        const float t = std::clamp(0.5f + (offsets[i].x * along.x + offsets[i].y * along.y) / reach, 0.0f, 1.0f);
        const auto mix = [t](float a, float b) { return static_cast<GLubyte>(std::lround(a + (b - a) * t)); };
        // The stored start and end colours are used, not the displayed colour; the layer's opacity
        // scales both alphas, 200 at a fifth becoming 40.
        corners[i] = Color4B(mix(_startColor.r, _endColor.r), mix(_startColor.g, _endColor.g),
                             mix(_startColor.b, _endColor.b), mix(_startOpacity * opacity, _endOpacity * opacity));
    }
}

LayerGradient* LayerGradient::create() { return createPlain<LayerGradient>(); }
LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end)
{
    return createInit<LayerGradient>(start, end);
}
LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end, const Vec2& vector)
{
    return createInit<LayerGradient>(start, end, vector);
}

bool LayerGradient::init() { return initWithColor(Color4B(0, 0, 0, 255), Color4B(0, 0, 0, 255)); }

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end)
{
    return initWithColor(start, end, Vec2(0.0f, -1.0f));
}

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end, const Vec2& vector)
{
    _startColor = Color3B(start.r, start.g, start.b);
    _endColor = Color3B(end.r, end.g, end.b);
    _startOpacity = start.a;
    _endOpacity = end.a;
    _alongVector = vector;
    _compressedInterpolation = true;
    // Opacity 255 and not start.a: cornerColors multiplies the layer's opacity into both end
    // alphas, so start.a would count twice.
    return LayerColor::initWithColor(Color4B(start.r, start.g, start.b, 255));
}

LayerRadialGradient* LayerRadialGradient::create() { return createPlain<LayerRadialGradient>(); }
LayerRadialGradient* LayerRadialGradient::create(const Color4B& start, const Color4B& end, float radius,
                                                 const Vec2& center, float expand)
{
    return createInit<LayerRadialGradient>(start, end, radius, center, expand);
}

bool LayerRadialGradient::initWithColor(const Color4B& start, const Color4B& end, float radius, const Vec2& center,
                                        float expand)
{
    Layer::init();
    _startColor = start;
    _endColor = end;
    _radius = radius;
    _center = center;
    _expand = expand;
    return true;
}

Color4B LayerRadialGradient::colorAt(const Vec2& point) const
{
    // Share of the radius, at most 1; with a radius of 0 or less every point counts as outside.
    const float share = _radius > 0 ? std::min(1.0f, point.distance(_center) / _radius) : 1.0f;
    const float expand = std::clamp(_expand, 0.0f, 1.0f);
    // Inside expand the start colour is solid. With radius 100 and expand 0.2, a point at distance
    // 60 has share 0.6 and t = 0.4 / 0.8 = 0.5. With expand 1 the first branch takes every share,
    // so the division by zero is not reached.
    const float t = share <= expand ? 0.0f : (share - expand) / (1.0f - expand);
    auto mix = [t](GLubyte a, GLubyte b) { return static_cast<GLubyte>(a + (b - a) * t + 0.5f); };
    const float opacity = _displayedOpacity / 255.0f;
    return Color4B(mix(_startColor.r, _endColor.r), mix(_startColor.g, _endColor.g), mix(_startColor.b, _endColor.b),
                   static_cast<GLubyte>(mix(_startColor.a, _endColor.a) * opacity + 0.5f));
}

void LayerRadialGradient::draw(Renderer* renderer, const Mat4& transform, uint32_t /*flags*/)
{
    if (!renderer || _contentSize.width <= 0 || _contentSize.height <= 0)
        return;
    // Colours are blended only between vertices, so one quad could not show a circle. The 48 by 48
    // cells make 48 * 48 * 6 = 13824 vertices, built anew at each draw.
    constexpr int kCells = 48;
    const float w = _contentSize.width / kCells, h = _contentSize.height / kCells;
    auto corner = [this](float x, float y) {
        V3F_C4B_T2F vertex;
        vertex.vertices = Vec3(x, y, 0);
        vertex.colors = colorAt(Vec2(x, y));
        return vertex;
    };
    std::vector<V3F_C4B_T2F> vertices;
    vertices.reserve(kCells * kCells * 6);
    for (int row = 0; row < kCells; ++row)
        for (int column = 0; column < kCells; ++column) {
            V3F_C4B_T2F_Quad quad;
            quad.bl = corner(column * w, row * h);
            quad.br = corner((column + 1) * w, row * h);
            quad.tl = corner(column * w, (row + 1) * h);
            quad.tr = corner((column + 1) * w, (row + 1) * h);
            TrianglesCommand::appendQuad(&vertices, quad);
        }
    _trianglesCommand.init(_globalZOrder, nullptr, _blendFunc, std::move(vertices), transform);
    _trianglesCommand.useProgram(_glProgram, _glProgramState);
    renderer->addCommand(&_trianglesCommand, this);
}

LayerMultiplex* LayerMultiplex::create() { return createPlain<LayerMultiplex>(); }

LayerMultiplex* LayerMultiplex::createWithArray(const Vector<Layer*>& layers)
{
    auto* multiplex = new LayerMultiplex();
    multiplex->initWithArray(layers);
    multiplex->autorelease();
    return multiplex;
}

bool LayerMultiplex::initWithArray(const Vector<Layer*>& layers)
{
    Layer::init();
    // Runs before the list is cleared, since the index points into it; this lets an already filled
    // multiplex be set up again.
    if (_enabledLayer >= 0)
        removeChild(_layers.at(_enabledLayer), true);
    for (Layer* layer : _layers)
        letGoNode(layer);
    _layers.clear();
    // The multiplex holds every layer, shown or not: never itself nor one
    // that holds it.
    for (Layer* layer : layers) {
        if (layer && !holdNode(layer))
            log("LayerMultiplex::initWithArray - a layer is the multiplex itself or holds it, left out");
        else
            _layers.pushBack(layer);
    }
    _enabledLayer = -1;
    if (!_layers.empty()) {
        _enabledLayer = 0;
        addChild(_layers.at(0));
    }
    return true;
}

void LayerMultiplex::addLayer(Layer* layer)
{
    if (!layer)
        return;
    if (!holdNode(layer)) {
        log("LayerMultiplex::addLayer - the layer is the multiplex itself or holds it: refused");
        return;
    }
    _layers.pushBack(layer);
    if (_enabledLayer < 0) {
        _enabledLayer = 0;
        addChild(layer);
    }
}

void LayerMultiplex::switchTo(int index) { switchTo(index, true); }

void LayerMultiplex::switchTo(int index, bool cleanup)
{
    if (index < 0 || index >= _layers.size())
        return;
    // The list keeps the layer after it is removed as a child, so it can be shown again. Naming
    // the index already shown removes and adds the same layer.
    if (_enabledLayer >= 0 && _enabledLayer < _layers.size())
        removeChild(_layers.at(_enabledLayer), cleanup);
    _enabledLayer = index;
    addChild(_layers.at(index));
}

void LayerMultiplex::switchToAndReleaseMe(int index)
{
    // Unlike in switchTo, the index already shown is refused too: otherwise the layer being shown
    // would also be the one dropped.
    if (index < 0 || index >= _layers.size() || index == _enabledLayer)
        return;
    Layer* current = _enabledLayer >= 0 ? _layers.at(_enabledLayer) : nullptr;
    switchTo(index, true);
    if (current) {
        // The index of the layer shown shifts when an earlier one leaves.
        const ssize_t at = _layers.getIndex(current);
        // Let go while the list still holds the layer, as erasing it may end its life.
        letGoNode(current);
        _layers.erase(at);
        // Going from 0 to 2 of three layers, erasing 0 moves the shown layer to index 1.
        if (at < _enabledLayer)
            --_enabledLayer;
    }
}

} // namespace cc
