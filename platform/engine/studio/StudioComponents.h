// The studio's node components. Declared here as types so that module ccs
// can register them in its order; their behaviour follows.
#pragma once

#include "base/Component.h"

namespace ccs {

class ComController : public cc::Component {};
class ComRender : public cc::Component {};
class ComAudio : public cc::Component {};
class ComExtensionData : public cc::Component {};
class ComAttribute : public cc::Component {};

} // namespace ccs
