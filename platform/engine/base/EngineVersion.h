// The engine's version text, shown by development tools.
#pragma once

namespace cc {

inline const char* engineVersion()
{
    return "dorvane-engine 3.x";
}

} // namespace cc
