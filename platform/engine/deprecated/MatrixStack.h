// The engine's older global matrix-stack functions: they work on the
// director's model-view stack.
#pragma once

#include "math/Mat4.h"

namespace cc {

void kmGLPushMatrix();
// The bottom entry is never popped.
void kmGLPopMatrix();
// Multiplies the top entry by a translation.
void kmGLTranslatef(float x, float y, float z);
// Replaces the top entry; a null matrix changes nothing.
void kmGLLoadMatrix(const Mat4* matrix);
// Multiplies the top entry by the matrix; a null matrix changes nothing.
void kmGLMultMatrix(const Mat4* matrix);
// A copy of the top entry.
Mat4 kmGLTopMatrix();

} // namespace cc
