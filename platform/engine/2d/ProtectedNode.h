// The protected node: children of its own beside the public ones, which
// scripts' child operations do not see. They enter, exit, clean up, take the
// cascaded colour and opacity and are visited like children (protected
// children below zero first, then the public tree, then the rest).
#pragma once

#include "2d/Node.h"

namespace cc {

class ProtectedNode : public Node {
public:
    static ProtectedNode* create();
    ~ProtectedNode() override;

    virtual void addProtectedChild(Node* child);
    virtual void addProtectedChild(Node* child, int localZOrder);
    virtual void addProtectedChild(Node* child, int localZOrder, int tag);
    virtual Node* getProtectedChildByTag(int tag);
    virtual void removeProtectedChild(Node* child, bool cleanup = true);
    virtual void removeProtectedChildByTag(int tag, bool cleanup = true);
    virtual void removeAllProtectedChildren();
    virtual void removeAllProtectedChildrenWithCleanup(bool cleanup);
    virtual void reorderProtectedChild(Node* child, int localZOrder);
    virtual void sortAllProtectedChildren();
    const Vector<Node*>& getProtectedChildren() const { return _protectedChildren; }
    bool listsChild(const Node* child) const override;
    bool listsAnyChild() const override { return !_protectedChildren.empty() || Node::listsAnyChild(); }

    // Colour and opacity stop cascading to children, protected ones too.
    virtual void disableCascadeColor();
    virtual void disableCascadeOpacity();

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void cleanup() override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;
    void updateDisplayedOpacity(GLubyte parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;

protected:
    // The transform a protected child is visited under, given the node's
    // own (`own`): the same by default; a widget mirrors what it draws.
    virtual Mat4 protectedChildTransform(const Node* child, const Mat4& own) const;

    Vector<Node*> _protectedChildren;
    bool _reorderProtectedChildDirty = false;
};

} // namespace cc
