#include "2d/CameraBackgroundBrush.h"

#include <GL/glew.h>

#include "3d/Skybox.h"

namespace cc {

namespace {

template <class T>
T* autoreleased(T* object)
{
    object->autorelease();
    return object;
}

} // namespace

CameraBackgroundBrush* CameraBackgroundBrush::createNoneBrush() { return autoreleased(new CameraBackgroundBrush()); }

CameraBackgroundDepthBrush* CameraBackgroundBrush::createDepthBrush(float depth)
{
    return CameraBackgroundDepthBrush::create(depth);
}

CameraBackgroundColorBrush* CameraBackgroundBrush::createColorBrush(const Color4F& color, float depth)
{
    return CameraBackgroundColorBrush::create(color, depth);
}

CameraBackgroundSkyBoxBrush* CameraBackgroundBrush::createSkyboxBrush(
    const std::string& positive_x, const std::string& negative_x, const std::string& positive_y,
    const std::string& negative_y, const std::string& positive_z, const std::string& negative_z)
{
    return CameraBackgroundSkyBoxBrush::create(positive_x, negative_x, positive_y, negative_y, positive_z, negative_z);
}

CameraBackgroundDepthBrush* CameraBackgroundDepthBrush::create(float depth)
{
    auto* brush = new CameraBackgroundDepthBrush();
    brush->_depth = depth;
    return autoreleased(brush);
}

void CameraBackgroundDepthBrush::drawBackground(Camera*)
{
    glClearDepth(_depth);
    glClear(GL_DEPTH_BUFFER_BIT);
}

CameraBackgroundColorBrush* CameraBackgroundColorBrush::create(const Color4F& color, float depth)
{
    auto* brush = new CameraBackgroundColorBrush();
    brush->_color = color;
    brush->_depth = depth;
    return autoreleased(brush);
}

void CameraBackgroundColorBrush::drawBackground(Camera*)
{
    glClearColor(_color.r, _color.g, _color.b, _color.a);
    glClearDepth(_depth);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

CameraBackgroundSkyBoxBrush* CameraBackgroundSkyBoxBrush::create() { return autoreleased(new CameraBackgroundSkyBoxBrush()); }

CameraBackgroundSkyBoxBrush* CameraBackgroundSkyBoxBrush::create(
    const std::string& positive_x, const std::string& negative_x, const std::string& positive_y,
    const std::string& negative_y, const std::string& positive_z, const std::string& negative_z)
{
    auto* brush = new CameraBackgroundSkyBoxBrush();
    const std::string faces[6] = {positive_x, negative_x, positive_y, negative_y, positive_z, negative_z};
    for (int i = 0; i < 6; ++i)
        brush->_faces[i] = faces[i];
    if (TextureCube* texture = TextureCube::create(positive_x, negative_x, positive_y, negative_y, positive_z,
                                                   negative_z))
        brush->setTexture(texture);
    return autoreleased(brush);
}

void CameraBackgroundSkyBoxBrush::drawBackground(Camera* camera)
{
    glClearDepth(1.0f);
    glClear(GL_DEPTH_BUFFER_BIT);
    if (isValid())
        Skybox::drawCube(_texture, camera);
}

} // namespace cc
