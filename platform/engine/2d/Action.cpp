// The action bases and Follow of the engine stand-in (see Action.h).
#include "2d/Action.h"

#include "2d/Director.h"
#include "2d/Node.h"

#include <algorithm>

namespace cc {

// Action ---------------------------------------------------------------------

Action::~Action()
{
    // Gives up both references the action holds, since each target stays retained until its setter
    // replaces it.
    setTarget(nullptr);
    setOriginalTarget(nullptr);
}

void Action::startWithTarget(Node* target)
{
    setOriginalTarget(target);
    setTarget(target);
}

// Only the current target is cleared. The original target stays, because
// ActionManager::removeAction looks up an action's entry by it.
void Action::stop() { setTarget(nullptr); }

bool Action::advance(float dt)
{
    // The step comes first, so an action that finishes in this frame reports done in the same
    // call.
    step(dt);
    return isDone();
}

void Action::setOriginalTarget(Node* target) { assignRetained(_originalTarget, target); }

void Action::setTarget(Node* target) { assignRetained(_target, target); }

bool Action::refusesNesting(const Action* action, const char* where) const
{
    // The base nests() matches the action itself, so handing an action to itself is refused too.
    // Null is not refused here.
    if (!action || !action->nests(this))
        return false;
    log("%s - the action is this one or holds it", where);
    return true;
}

// Follow -------------------------------------------------------------------

Follow::~Follow() = default;

Follow* Follow::create(Node* followedNode, const Rect& rect)
{
    return createWithOffset(followedNode, 0.0f, 0.0f, rect);
}

Follow* Follow::createWithOffset(Node* followedNode, float xOffset, float yOffset, const Rect& rect)
{
    auto* follow = new Follow();
    // A null followed node is the one case where init fails. The object is not yet autoreleased
    // then, so it is deleted directly.
    if (!follow->initWithTargetAndOffset(followedNode, xOffset, yOffset, rect)) {
        delete follow;
        return nullptr;
    }
    follow->autorelease();
    return follow;
}

bool Follow::initWithTarget(Node* followedNode, const Rect& rect)
{
    return initWithTargetAndOffset(followedNode, 0.0f, 0.0f, rect);
}

bool Follow::initWithTargetAndOffset(Node* followedNode, float xOffset, float yOffset, const Rect& rect)
{
    if (!followedNode)
        return false;
    _followedNode = followedNode;
    _worldRect = rect;
    // A rectangle equal to Rect::ZERO, the default argument, means scrolling without limits.
    _boundarySet = !rect.equals(Rect::ZERO);
    _boundaryFullyCovered = false;
    _offsetX = xOffset;
    _offsetY = yOffset;

    const Size winSize = Director::getInstance()->getWinSize();
    _fullScreenSize = Vec2(winSize.width, winSize.height);
    _halfScreenSize = _fullScreenSize * 0.5f;
    // The offset shifts the point where the followed node is held. With an 800x600 window and
    // offset (50, 0) this is (450, 300), so a node at (1000, 300) puts the layer at (-550, 0).
    _halfScreenSize += Vec2(_offsetX, _offsetY);

    if (_boundarySet) {
        // The limits are positions of the layer, which moves against the node, hence the negated
        // signs. For a world from x 0 to 2000 and a window 800 wide, left is -1200 and right is 0.
        _leftBoundary = -((rect.origin.x + rect.size.width) - _fullScreenSize.x);
        _rightBoundary = -rect.origin.x;
        _topBoundary = -rect.origin.y;
        _bottomBoundary = -((rect.origin.y + rect.size.height) - _fullScreenSize.y);
        // A world narrower than the window crosses the limits. Width 600 in a window of 800 gives
        // left 200 and right 0; both become 100, which centres the world.
        if (_rightBoundary < _leftBoundary)
            _rightBoundary = _leftBoundary = (_leftBoundary + _rightBoundary) / 2;
        if (_topBoundary < _bottomBoundary)
            _topBoundary = _bottomBoundary = (_topBoundary + _bottomBoundary) / 2;
        // With both axes pinned to one value there is nothing to scroll, and step() leaves the
        // target where it is.
        if (_topBoundary == _bottomBoundary && _leftBoundary == _rightBoundary)
            _boundaryFullyCovered = true;
    }
    return true;
}

Follow* Follow::clone() const
{
    return _followedNode ? Follow::createWithOffset(_followedNode.get(), _offsetX, _offsetY, _worldRect) : nullptr;
}

// Following has no opposite motion, so the reverse is a plain copy.
Follow* Follow::reverse() const { return clone(); }

void Follow::step(float /*dt*/)
{
    if (!_target || !_followedNode)
        return;
    const Vec2 wanted = _halfScreenSize - _followedNode->getPosition();
    if (_boundarySet) {
        if (_boundaryFullyCovered)
            return;
        // Left and bottom are the lower limits. Init has merged crossed pairs, so neither exceeds
        // its upper limit.
        _target->setPosition(clampf(wanted.x, _leftBoundary, _rightBoundary),
                             clampf(wanted.y, _bottomBoundary, _topBoundary));
    } else {
        _target->setPosition(wanted);
    }
}

bool Follow::isDone() const { return !_followedNode || !_followedNode->isRunning(); }

void Follow::stop() { Action::stop(); }

} // namespace cc
