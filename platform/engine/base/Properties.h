// Stand-in types of the engine: Properties: the nested property records of material files.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

namespace cc {

class Properties {};

} // namespace cc
