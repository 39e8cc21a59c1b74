// Stand-in types of the engine: The label and its letters.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

#include "2d/Sprite.h"

namespace cc {

class Label : public Node {};
class LabelLetter : public Sprite {};

} // namespace cc
