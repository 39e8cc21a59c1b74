// A full-window node that groups input-handling children; it ignores its
// anchor for positioning like a scene.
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

// Stand-in shells, members added as their bindings are built.
class LayerColor : public Layer {};
class LayerGradient : public LayerColor {};
class LayerRadialGradient : public Layer {};
class LayerMultiplex : public Layer {};

} // namespace cc
