// A full-window node that groups input-handling children; it ignores its
// anchor for positioning like a scene. The coloured, gradient and
// multiplexing layers are shells so far.
#pragma once

#include "2d/Node.h"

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
class LayerMultiplex : public Layer {};

} // namespace cc
