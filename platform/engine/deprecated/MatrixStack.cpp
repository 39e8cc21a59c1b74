/*
 * Passes each call on to the director with the same model-view stack, so a push here needs its
 * matching pop, or later users of that stack inherit the changed transform.
 */
#include "deprecated/MatrixStack.h"

#include "2d/Director.h"

namespace cc {

namespace {

constexpr MATRIX_STACK_TYPE kModelView = MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW;

} // namespace

void kmGLPushMatrix() { Director::getInstance()->pushMatrix(kModelView); }

void kmGLPopMatrix() { Director::getInstance()->popMatrix(kModelView); }

void kmGLTranslatef(float x, float y, float z)
{
    // Built in a matrix of its own and then multiplied in, so it builds on the current top.
    Mat4 translation;
    Mat4::createTranslation(x, y, z, &translation);
    Director::getInstance()->multiplyMatrix(kModelView, translation);
}

void kmGLLoadMatrix(const Mat4* matrix)
{
    if (matrix)
        Director::getInstance()->loadMatrix(kModelView, *matrix);
}

void kmGLMultMatrix(const Mat4* matrix)
{
    if (matrix)
        Director::getInstance()->multiplyMatrix(kModelView, *matrix);
}

Mat4 kmGLTopMatrix() { return Director::getInstance()->getMatrix(kModelView); }

} // namespace cc
