// Stand-in types of the engine: User defaults: settings kept in a file.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

namespace cc {

class UserDefault {};

} // namespace cc
