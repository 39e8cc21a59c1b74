// Stand-in types of the engine: Engine services: console, device, user defaults, task pool and timers.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

#include "base/Ref.h"

namespace cc {

class Console : public Ref {};
class AsyncTaskPool {};
class Timer : public Ref {};
class Device {};
class UserDefault {};

} // namespace cc
