#include "2d/Layer.h"

#include "base/Director.h"

namespace cc {

namespace {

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
    if (_enabledLayer >= 0)
        removeChild(_layers.at(_enabledLayer), true);
    _layers.clear();
    // A multiplex never holds itself.
    for (Layer* layer : layers)
        if (layer != this)
            _layers.pushBack(layer);
    _enabledLayer = -1;
    if (!_layers.empty()) {
        _enabledLayer = 0;
        addChild(_layers.at(0));
    }
    return true;
}

void LayerMultiplex::addLayer(Layer* layer)
{
    if (!layer || layer == this)
        return;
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
    if (_enabledLayer >= 0 && _enabledLayer < _layers.size())
        removeChild(_layers.at(_enabledLayer), cleanup);
    _enabledLayer = index;
    addChild(_layers.at(index));
}

void LayerMultiplex::switchToAndReleaseMe(int index)
{
    if (index < 0 || index >= _layers.size() || index == _enabledLayer)
        return;
    Layer* current = _enabledLayer >= 0 ? _layers.at(_enabledLayer) : nullptr;
    switchTo(index, true);
    if (current) {
        // The index of the layer shown shifts when an earlier one leaves.
        const ssize_t at = _layers.getIndex(current);
        _layers.erase(at);
        if (at < _enabledLayer)
            --_enabledLayer;
    }
}

} // namespace cc
