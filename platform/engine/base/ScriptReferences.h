// The references that scripts take with retain, counted per object. A
// script's release gives back only those: the references the engine holds
// (a running action, a registered listener, a parent's child list) are not
// the script's to drop.
#pragma once

#include "base/Ref.h"

namespace cc {

// A retain from a script.
void scriptRetain(Ref* object);
// A release from a script: refused with a log line, the object untouched,
// when the script holds no reference to it. False when refused.
bool scriptRelease(Ref* object);
// The references the script holds to the object.
unsigned int scriptReferenceCount(const Ref* object);

} // namespace cc
