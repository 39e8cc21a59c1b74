// Call-func actions of the engine stand-in.
#include "actions/ActionInstant.h"

namespace cc {

CallFunc* CallFunc::create(const std::function<void()>& function)
{
    auto* action = new CallFunc();
    action->initWithFunction(function);
    action->autorelease();
    return action;
}

bool CallFunc::initWithFunction(const std::function<void()>& function)
{
    _function = function;
    return true;
}

void CallFunc::execute()
{
    if (_function)
        _function();
}

CallFunc* CallFunc::clone() const { return CallFunc::create(_function); }

CallFuncN* CallFuncN::create(const std::function<void(Node*)>& function)
{
    auto* action = new CallFuncN();
    action->initWithFunction(function);
    action->autorelease();
    return action;
}

bool CallFuncN::initWithFunction(const std::function<void(Node*)>& function)
{
    _functionN = function;
    return true;
}

void CallFuncN::execute()
{
    if (_functionN)
        _functionN(_target);
}

CallFuncN* CallFuncN::clone() const { return CallFuncN::create(_functionN); }

} // namespace cc
