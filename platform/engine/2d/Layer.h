// A full-window node that groups input-handling children; it ignores its
// anchor for positioning like a scene. The multiplexing layer shows one of
// its layers; the coloured and gradient layers are shells so far.
#pragma once

#include "2d/Node.h"
#include "base/Vector.h"

namespace cc {

class Layer : public Node {
public:
    static Layer* create();

    Layer();
    bool init() override;
    std::string getDescription() const override;
};

// Members are added as their bindings are built.
class LayerColor : public Layer {};
class LayerGradient : public LayerColor {};
class LayerRadialGradient : public Layer {};
// Shows one of its layers at a time.
class LayerMultiplex : public Layer {
public:
    static LayerMultiplex* create();
    static LayerMultiplex* createWithArray(const Vector<Layer*>& layers);
    bool initWithArray(const Vector<Layer*>& layers);

    void addLayer(Layer* layer);
    // Shows the layer at the index; an index past the layers is ignored.
    void switchTo(int index);
    // As switchTo, and the layer shown before is dropped from the list.
    void switchToAndReleaseMe(int index);
    int getEnabledLayer() const { return _enabledLayer; }
    const Vector<Layer*>& getLayers() const { return _layers; }

protected:
    int _enabledLayer = 0;
    Vector<Layer*> _layers;
};

} // namespace cc
