// The older studio action system: action frames of a node, the action
// object that plays them and its manager. Declared here as types so that
// module ccs can register them in its order; their behaviour follows.
#pragma once

#include "base/Ref.h"

namespace ccs {

class ActionFrame : public cc::Ref {};
class ActionRotationFrame : public ActionFrame {};
class ActionFadeFrame : public ActionFrame {};
class ActionTintFrame : public ActionFrame {};
class ActionMoveFrame : public ActionFrame {};
class ActionScaleFrame : public ActionFrame {};

class ActionObject : public cc::Ref {};
class ActionManagerEx : public cc::Ref {};

} // namespace ccs
