/*
 * Keeps a second list of children beside the one in Node and repeats for it what Node does for its
 * own: entering, exiting, cleanup, cascading and drawing. Adding or reordering only marks the list
 * dirty; the sort waits until onEnter or visit needs the order. The enter, exit and cleanup passes
 * walk a copy, because the handlers they call may change the list. Adding, removing and sorting
 * announce the change to ChildrenWalk first, since visit may be walking the list at that moment.
 */
#include "2d/ProtectedNode.h"

#include "2d/NodeOrder.h"
#include "2d/NodeAncestry.h"

#include <algorithm>
#include <utility>

namespace cc {

ProtectedNode* ProtectedNode::create()
{
    auto* node = new ProtectedNode();
    node->init();
    node->autorelease();
    return node;
}

ProtectedNode::~ProtectedNode()
{
    // Out of the list first: a child that no longer finds itself listed
    // only drops its link.
    const Vector<Node*> children(std::move(_protectedChildren));
    for (Node* child : children)
        if (child->getParent() == this)
            child->setParent(nullptr);
}

bool ProtectedNode::listsChild(const Node* child) const
{
    // The search runs from the back, where addProtectedChild puts new children, so one that was
    // just added is found at once.
    return std::find(_protectedChildren.rbegin(), _protectedChildren.rend(), child) != _protectedChildren.rend() ||
           Node::listsChild(child);
}

void ProtectedNode::addProtectedChild(Node* child) { addProtectedChild(child, child ? child->getLocalZOrder() : 0); }

void ProtectedNode::addProtectedChild(Node* child, int localZOrder)
{
    addProtectedChild(child, localZOrder, child ? child->getTag() : INVALID_TAG);
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder, int tag)
{
    // A child has one parent at a time, so one that is already attached must be removed there
    // first. Refusing a holder of this node keeps the tree free of cycles, which visit and the
    // enter and exit passes would otherwise follow without end.
    if (!child || child->getParent() || holdsNode(child, this)) {
        log("ProtectedNode::addProtectedChild - child is null, already added, the node itself or one that holds it");
        return;
    }
    // The child's enter handlers may drop the last other holder of either.
    RefPtr<Node> self(this);
    RefPtr<Node> held(child);
    _reorderProtectedChildDirty = true;
    ChildrenWalk::willChange(_protectedChildren);
    _protectedChildren.pushBack(child);
    child->_setLocalZOrder(localZOrder);
    child->updateOrderOfArrival();
    child->setTag(tag);
    child->setParent(this);
    // A child added to a running node has missed the node's own enter pass, so it gets those calls
    // here, and the second only if the node's transition is already over.
    if (_running) {
        child->onEnter();
        if (_isTransitionFinished)
            child->onEnterTransitionDidFinish();
    }
    // The child takes the node's current displayed colour and opacity now; otherwise it would show
    // its own until the next cascade.
    if (_cascadeColorEnabled)
        child->updateDisplayedColor(_displayedColor);
    if (_cascadeOpacityEnabled)
        child->updateDisplayedOpacity(_displayedOpacity);
}

Node* ProtectedNode::getProtectedChildByTag(int tag)
{
    for (Node* child : _protectedChildren)
        if (child->getTag() == tag)
            return child;
    return nullptr;
}

void ProtectedNode::removeProtectedChild(Node* child, bool cleanup)
{
    if (!child || _protectedChildren.getIndex(child) < 0)
        return;
    RefPtr<Node> self(this);
    RefPtr<Node> held(child);
    // The child is still in the list while it is detached, and leaves it only afterwards. The two
    // references above keep node and child alive if a callback on the way drops the last other
    // holder.
    detachChild(child, cleanup);
    ChildrenWalk::willChange(_protectedChildren);
    _protectedChildren.eraseObject(child);
}

void ProtectedNode::removeProtectedChildByTag(int tag, bool cleanup)
{
    if (Node* child = getProtectedChildByTag(tag))
        removeProtectedChild(child, cleanup);
    else
        log("ProtectedNode::removeProtectedChildByTag(tag = %d): child not found", tag);
}

void ProtectedNode::removeAllProtectedChildren() { removeAllProtectedChildrenWithCleanup(true); }

void ProtectedNode::removeAllProtectedChildrenWithCleanup(bool cleanup)
{
    RefPtr<Node> self(this);
    // The loop walks this copy, so callbacks may add to or remove from the real list meanwhile.
    Vector<Node*> children(_protectedChildren);
    Vector<Node*> detached;
    for (Node* child : children) {
        if (child->getParent() != this || !_protectedChildren.contains(child))
            continue; // removed by an exit callback
        detachChild(child, cleanup);
        detached.pushBack(child);
    }
    // Only the children detached here are erased, not the whole list. With A, B and C listed, if
    // A's exit removes B and adds D, then A and C are detached and D stays.
    ChildrenWalk::willChange(_protectedChildren);
    for (Node* child : detached)
        _protectedChildren.eraseObject(child);
}

void ProtectedNode::reorderProtectedChild(Node* child, int localZOrder)
{
    if (!child || _protectedChildren.getIndex(child) < 0)
        return;
    // Nothing moves in the list yet: the flag makes the next sortAllProtectedChildren put the
    // child in its new place.
    _reorderProtectedChildDirty = true;
    child->updateOrderOfArrival();
    child->_setLocalZOrder(localZOrder);
}

void ProtectedNode::sortAllProtectedChildren()
{
    if (!_reorderProtectedChildDirty)
        return;
    ChildrenWalk::willChange(_protectedChildren);
    sortInDrawingOrder(_protectedChildren);
    _reorderProtectedChildDirty = false;
}

void ProtectedNode::disableCascadeColor()
{
    // Clearing the flag stops later cascades at this node. White is then sent to both lists once,
    // as the neutral colour, so that no child keeps the tint it last received.
    _cascadeColorEnabled = false;
    for (Node* child : _children)
        child->updateDisplayedColor(Color3B::WHITE);
    for (Node* child : _protectedChildren)
        child->updateDisplayedColor(Color3B::WHITE);
}

void ProtectedNode::disableCascadeOpacity()
{
    _cascadeOpacityEnabled = false;
    for (Node* child : _children)
        child->updateDisplayedOpacity(255);
    for (Node* child : _protectedChildren)
        child->updateDisplayedOpacity(255);
}

Mat4 ProtectedNode::protectedChildTransform(const Node* /*child*/, const Mat4& own) const { return own; }

void ProtectedNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible)
        return;
    // Something drawn below may drop the last holder of this node, which still has members to read
    // after those calls.
    retain();
    // The public tree with this node's own transform, then the protected
    // children under the same transform: below zero before the rest.
    sortAllProtectedChildren();
    {
        const ChildrenWalk children(_protectedChildren);
        const Mat4 transform = parentTransform * getNodeToParentTransform();
        size_t i = 0;
        Node* child = children.at(0);
        // With z orders -2, -1, 0 and 3 this loop draws the first two and stops with i at 2; the
        // public tree follows, and the last loop draws the remaining two. It relies on the sort
        // above, since it stops at the first child that is not below zero.
        for (; child && child->getLocalZOrder() < 0; child = children.at(++i))
            child->visit(renderer, protectedChildTransform(child, transform), parentFlags);
        Node::visit(renderer, parentTransform, parentFlags);
        for (child = children.at(i); child; child = children.at(++i))
            child->visit(renderer, protectedChildTransform(child, transform), parentFlags);
    }
    release();
}

void ProtectedNode::cleanup()
{
    RefPtr<Node> self(this); // a running action may be the last holder
    Node::cleanup();
    for (Node* child : Vector<Node*>(_protectedChildren))
        child->cleanup();
}

void ProtectedNode::onEnter()
{
    // The node enters before its protected children, and in onExit they leave before it, so they
    // run only while their parent does.
    Node::onEnter();
    sortAllProtectedChildren();
    for (Node* child : Vector<Node*>(_protectedChildren))
        child->onEnter();
}

void ProtectedNode::onEnterTransitionDidFinish()
{
    Node::onEnterTransitionDidFinish();
    for (Node* child : Vector<Node*>(_protectedChildren))
        child->onEnterTransitionDidFinish();
}

void ProtectedNode::onExitTransitionDidStart()
{
    for (Node* child : Vector<Node*>(_protectedChildren))
        child->onExitTransitionDidStart();
    Node::onExitTransitionDidStart();
}

void ProtectedNode::onExit()
{
    for (Node* child : Vector<Node*>(_protectedChildren))
        child->onExit();
    Node::onExit();
}

void ProtectedNode::updateDisplayedOpacity(GLubyte parentOpacity)
{
    // Node's version runs first because the loop hands on the _displayedOpacity it has just
    // updated.
    Node::updateDisplayedOpacity(parentOpacity);
    if (_cascadeOpacityEnabled)
        for (Node* child : _protectedChildren)
            child->updateDisplayedOpacity(_displayedOpacity);
}

void ProtectedNode::updateDisplayedColor(const Color3B& parentColor)
{
    Node::updateDisplayedColor(parentColor);
    if (_cascadeColorEnabled)
        for (Node* child : _protectedChildren)
            child->updateDisplayedColor(_displayedColor);
}

} // namespace cc
