#include "2d/Layer.h"

#include "base/Director.h"

namespace cc {

Layer* Layer::create()
{
    auto* layer = new Layer();
    layer->init();
    layer->autorelease();
    return layer;
}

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

// LayerMultiplex -------------------------------------------------------------

LayerMultiplex* LayerMultiplex::create() { return createWithArray(Vector<Layer*>()); }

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
    _layers.clear();
    for (Layer* layer : layers)
        if (layer && layer != this)
            _layers.pushBack(layer);
    _enabledLayer = 0;
    if (!_layers.empty())
        addChild(_layers.at(0));
    return true;
}

void LayerMultiplex::addLayer(Layer* layer)
{
    if (layer && layer != this)
        _layers.pushBack(layer);
}

void LayerMultiplex::switchTo(int index)
{
    if (index < 0 || index >= static_cast<int>(_layers.size()) || index == _enabledLayer)
        return;
    if (_enabledLayer < static_cast<int>(_layers.size()))
        removeChild(_layers.at(_enabledLayer), true);
    _enabledLayer = index;
    addChild(_layers.at(index));
}

void LayerMultiplex::switchToAndReleaseMe(int index)
{
    if (index < 0 || index >= static_cast<int>(_layers.size()) || index == _enabledLayer)
        return;
    Layer* previous = _layers.at(_enabledLayer);
    Layer* current = _layers.at(index);
    switchTo(index);
    _layers.eraseObject(previous);
    _enabledLayer = static_cast<int>(_layers.getIndex(current));
}

std::string Layer::getDescription() const { return "<Layer | Tag = " + std::to_string(_tag) + ">"; }

} // namespace cc
