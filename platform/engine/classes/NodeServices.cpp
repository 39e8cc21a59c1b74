// Members of Node and Director that reach the stand-in classes of this
// folder: actions through the action manager, the shader program, its state
// and the physics body of a node, and the director's action manager,
// texture cache and console.
#include "2d/Node.h"
#include "base/Director.h"
#include "base/Scheduler.h"
#include "classes/ActionManager.h"
#include "classes/Physics.h"
#include "classes/Rendering.h"
#include "classes/Services.h"
#include "renderer/GLProgram.h"

namespace cc {

namespace {

// Replaces a retained pointer: retain the new value, release the old one.
template <class T>
void assign(T*& slot, T* value)
{
    // Nothing changes hands when the value is already in the slot, so the reference count stays as
    // it is.
    if (slot == value)
        return;
    if (value)
        value->retain();
    if (slot)
        slot->release();
    slot = value;
}

} // namespace

void Node::setActionManager(ActionManager* actionManager)
{
    if (actionManager == _actionManager)
        return;
    // Must run while the old manager is still in place; after the switch this node could no longer
    // reach the actions it started there.
    stopAllActions();
    assign(_actionManager, actionManager);
}

Action* Node::runAction(Action* action)
{
    // On a node that is not running, the action is added paused. The action is returned even when
    // there is no manager to play it.
    if (_actionManager && action)
        _actionManager->addAction(action, this, !_running);
    return action;
}

void Node::stopAllActions()
{
    if (_actionManager)
        _actionManager->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action)
{
    if (_actionManager)
        _actionManager->removeAction(action);
}

void Node::stopActionByTag(int tag)
{
    if (_actionManager)
        _actionManager->removeActionByTag(tag, this);
}

void Node::stopAllActionsByTag(int tag)
{
    if (_actionManager)
        _actionManager->removeAllActionsByTag(tag, this);
}

void Node::stopActionsByFlags(unsigned int flags)
{
    if (_actionManager)
        _actionManager->removeActionsByFlags(flags, this);
}

Action* Node::getActionByTag(int tag)
{
    return _actionManager ? _actionManager->getActionByTag(tag, this) : nullptr;
}

ssize_t Node::getNumberOfRunningActions() const
{
    return _actionManager ? _actionManager->getNumberOfRunningActionsInTarget(this) : 0;
}

ssize_t Node::getNumberOfRunningActionsByTag(int tag) const
{
    return _actionManager
               ? static_cast<ssize_t>(_actionManager->getNumberOfRunningActionsInTargetByTag(this, tag))
               : 0;
}

void Node::setGLProgram(GLProgram* program) { assign(_glProgram, program); }

void Node::setGLProgramState(GLProgramState* state) { assign(_glProgramState, state); }

void Node::setPhysicsBody(PhysicsBody* body) { assign(_physicsBody, body); }

// Creates only what is missing, so repeated calls keep existing services. The scheduler must
// already exist.
void Director::initServices()
{
    if (!_actionManager) {
        _actionManager = new ActionManager();
        // The manager advances its actions through this update, registered unpaused at system
        // priority.
        _scheduler->scheduleUpdate(_actionManager, Scheduler::PRIORITY_SYSTEM, false);
    }
    if (!_textureCache)
        _textureCache = new TextureCache();
    if (!_console)
        _console = new Console();
}

void Director::releaseServices()
{
    // Goes through the setter so that the manager is unscheduled before its release; the scheduler
    // must therefore still be alive.
    setActionManager(nullptr);
    // The cast gives the template a pointer type to deduce, which a bare nullptr does not.
    assign(_textureCache, static_cast<TextureCache*>(nullptr));
    assign(_console, static_cast<Console*>(nullptr));
}

void Director::setActionManager(ActionManager* actionManager)
{
    if (actionManager == _actionManager)
        return;
    // The old manager leaves the scheduler before assign releases it, as that release may destroy
    // it.
    if (_actionManager)
        _scheduler->unscheduleUpdate(_actionManager);
    // Registered the same way as in initServices, so a replacement manager is driven alike; null
    // leaves no manager scheduled.
    if (actionManager)
        _scheduler->scheduleUpdate(actionManager, Scheduler::PRIORITY_SYSTEM, false);
    assign(_actionManager, actionManager);
}

} // namespace cc
