// The parallax node: each child moves by a ratio of the node's absolute
// position (its own plus its ancestors'), plus an offset: a child's position
// is offset + position x (ratio - 1), set whenever the node is visited and
// its absolute position changed. Children come only through the four-argument
// addChild; the others are refused.
#pragma once

#include <vector>

#include "2d/Node.h"

namespace cc {

class ParallaxNode : public Node {
public:
    static ParallaxNode* create();

    using Node::addChild;
    void addChild(Node* child, int z, const Vec2& parallaxRatio, const Vec2& positionOffset);
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

private:
    struct Entry {
        Node* child;
        Vec2 ratio;
        Vec2 offset;
    };
    Vec2 absolutePosition() const;
    void place(const Vec2& position);

    std::vector<Entry> _entries;
    Vec2 _lastPosition{-100, -100};
};

} // namespace cc
