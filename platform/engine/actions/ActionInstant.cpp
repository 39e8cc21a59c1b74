// Instant actions of the engine stand-in (see ActionInstant.h).
#include "actions/ActionInstant.h"

#include "2d/Node.h"
#include "2d/Sprite.h"

namespace cc {

namespace {

// Flips a sprite target; other nodes have nothing to flip.
void flipSprite(Node* target, bool horizontal, bool flipped)
{
    // The cast gives null for a null target as well as for a node of another type, so the flip
    // actions can pass _target unchecked.
    auto* sprite = dynamic_cast<Sprite*>(target);
    if (!sprite)
        return;
    if (horizontal)
        sprite->setFlippedX(flipped);
    else
        sprite->setFlippedY(flipped);
}

// Builds an autoreleased action with its default fields. Actions that take arguments have their
// init called afterwards; those inits always return true, so the create functions ignore the
// result.
template <class T>
T* make()
{
    auto* action = new T();
    action->autorelease();
    return action;
}

} // namespace

Show* Show::create() { return make<Show>(); }

void Show::update(float time)
{
    ActionInstant::update(time);
    if (_target)
        _target->setVisible(true);
}

// The reverse hides the target whatever its visibility was before Show ran; no earlier state is
// kept.
ActionInstant* Show::reverse() const { return Hide::create(); }

Hide* Hide::create() { return make<Hide>(); }

void Hide::update(float time)
{
    ActionInstant::update(time);
    if (_target)
        _target->setVisible(false);
}

ActionInstant* Hide::reverse() const { return Show::create(); }

ToggleVisibility* ToggleVisibility::create() { return make<ToggleVisibility>(); }

// The outcome depends on the state found at the time, so running the action twice brings the first
// state back.
void ToggleVisibility::update(float time)
{
    ActionInstant::update(time);
    if (_target)
        _target->setVisible(!_target->isVisible());
}

RemoveSelf* RemoveSelf::create(bool isNeedCleanUp)
{
    auto* action = make<RemoveSelf>();
    action->init(isNeedCleanUp);
    return action;
}

bool RemoveSelf::init(bool isNeedCleanUp)
{
    _isNeedCleanUp = isNeedCleanUp;
    return true;
}

// Removal is the last step, so nothing here touches the target once it has left its parent.
void RemoveSelf::update(float time)
{
    ActionInstant::update(time);
    if (_target)
        _target->removeFromParentAndCleanup(_isNeedCleanUp);
}

FlipX* FlipX::create(bool x)
{
    auto* action = make<FlipX>();
    action->initWithFlipX(x);
    return action;
}

bool FlipX::initWithFlipX(bool x)
{
    _flipX = x;
    return true;
}

// Sets the stored flip state instead of toggling it, so repeating the action changes nothing more.
void FlipX::update(float time)
{
    ActionInstant::update(time);
    flipSprite(_target, true, _flipX);
}

FlipY* FlipY::create(bool y)
{
    auto* action = make<FlipY>();
    action->initWithFlipY(y);
    return action;
}

bool FlipY::initWithFlipY(bool y)
{
    _flipY = y;
    return true;
}

void FlipY::update(float time)
{
    ActionInstant::update(time);
    flipSprite(_target, false, _flipY);
}

Place* Place::create(const Vec2& position)
{
    auto* action = make<Place>();
    action->initWithPosition(position);
    return action;
}

bool Place::initWithPosition(const Vec2& position)
{
    _position = position;
    return true;
}

void Place::update(float time)
{
    ActionInstant::update(time);
    if (_target)
        _target->setPosition(_position);
}

CallFunc* CallFunc::create(const std::function<void()>& function)
{
    auto* action = make<CallFunc>();
    action->initWithFunction(function);
    return action;
}

bool CallFunc::initWithFunction(const std::function<void()>& function)
{
    _function = function;
    return true;
}

void CallFunc::execute()
{
    // Calling an empty std::function throws std::bad_function_call, so an action without a
    // function does nothing instead.
    if (_function)
        _function();
}

// The call goes through execute, which is where CallFunc and CallFuncN differ.
void CallFunc::update(float time)
{
    ActionInstant::update(time);
    execute();
}

CallFunc* CallFunc::clone() const
{
    auto* action = CallFunc::create(_function);
    // create takes only the function, so the callback target has to be handed over separately.
    action->setTargetCallback(_selectorTarget.get());
    return action;
}

CallFuncN* CallFuncN::create(const std::function<void(Node*)>& function)
{
    auto* action = make<CallFuncN>();
    action->initWithFunction(function);
    return action;
}

bool CallFuncN::initWithFunction(const std::function<void(Node*)>& function)
{
    _functionN = function;
    return true;
}

void CallFuncN::execute()
{
    // The target is passed on without a null check, so the function must cope with a null node if
    // the action is executed without a target.
    if (_functionN)
        _functionN(_target);
}

// Creates a CallFuncN, since a plain CallFunc would have no place for a function that takes the
// node.
CallFuncN* CallFuncN::clone() const { return CallFuncN::create(_functionN); }

} // namespace cc
