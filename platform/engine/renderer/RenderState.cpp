/*
 * Links render states into parent chains that setParent keeps free of cycles, so that getTopmost's
 * walk ends; binding only counts and clears the dirty flag.
 */
#include "renderer/RenderState.h"

namespace cc {

namespace {

RenderState::StateBlock* s_defaultState = nullptr;

} // namespace

RenderState::StateBlock* RenderState::StateBlock::create()
{
    auto* block = new StateBlock();
    block->autorelease();
    return block;
}

void RenderState::initialize()
{
    if (!s_defaultState) {
        s_defaultState = new StateBlock(); // process-wide, never released
    }
}

RenderState::StateBlock* RenderState::getDefaultStateBlock() { return s_defaultState; }

RenderState::RenderState() { _state = StateBlock::create(); }

RenderState::~RenderState()
{
    if (_parentHeld)
        _parent->release();
}

void RenderState::setParent(RenderState* parent)
{
    for (const RenderState* up = parent; up; up = up->_parent)
        if (up == this) {
            log("RenderState::setParent - the parent is the state itself or one of its children: refused");
            return;
        }
    // Retaining a parent that holds this state would make a cycle that is never freed. The
    // parent's list is read only now, so the child must be in it before this call.
    assignLink(_parent, _parentHeld, parent, parent && !parent->listsChild(this));
}

RenderState* RenderState::getTopmost(RenderState* below)
{
    for (RenderState* state = this; state; state = state->_parent) {
        if (state == below)
            return nullptr;
        // From a pass under a technique under a material, the material as `below` gives the
        // technique; null gives the material.
        if (state->_parent == below || !state->_parent)
            return state;
    }
    return nullptr;
}

void RenderState::copyStateFrom(const RenderState& other)
{
    _texture = other._texture;
    _name = other._name;
    // Merges: keys that only this state has stay.
    if (_state && other._state)
        for (const auto& state : other._state->getStates())
            _state->setState(state.first, state.second);
}

void RenderState::bind(Pass* pass)
{
    (void)pass;
    ++_bindCount;
    if (_state)
        _state->setDirty(false);
}

} // namespace cc
