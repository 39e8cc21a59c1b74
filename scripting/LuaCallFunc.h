// The call-func action whose Lua handler is filed in ScriptHandlerMgr under
// kind 2; a clone files the same Lua function under a new handler id.
#pragma once

#include "actions/ActionInstant.h"

#include <functional>

class LuaCallFunc : public cc::CallFuncN {
public:
    using Callback = std::function<void(void* action, cc::Node* target)>;

    // Drops the action's handlers also when Lua never saw it (a clone the
    // engine made inside a repeat or a sequence).
    ~LuaCallFunc() override;

    bool initWithCallback(const Callback& callback);

    void execute() override;
    // Null when this action holds no kind-2 handler.
    LuaCallFunc* clone() const override;

private:
    Callback _callback;
};
