// The root of a tree that the director runs: a node the size of the window,
// anchored at its centre and ignoring the anchor for its position.
#pragma once

#include "2d/Node.h"

namespace cc {

class Scene : public Node {
public:
    static Scene* create();
    static Scene* createWithSize(const Size& size);

    Scene();
    bool init() override;
    bool initWithSize(const Size& size);
    std::string getDescription() const override;
};

} // namespace cc
