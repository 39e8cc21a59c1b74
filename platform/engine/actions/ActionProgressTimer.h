// Stand-in types of the engine: Progress actions: actions that run a progress timer's percentage.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

#include "actions/ActionInterval.h"

namespace cc {

class ProgressTo : public ActionInterval {};
class ProgressFromTo : public ActionInterval {};

} // namespace cc
