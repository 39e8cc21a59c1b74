/*
 * Queues one custom command per draw that renders the cube texture around the camera being
 * visited. The six-path create loads the texture through init, while draw just records what to
 * show; the drawing itself happens in drawCube, when the renderer runs the command.
 */
#include "3d/Skybox.h"

#include <limits>

#include "2d/Camera.h"
#include "2d/CameraBackgroundBrush.h"
#include "base/Autoreleased.h"
#include "renderer/Renderer.h"

namespace cc {

Skybox* Skybox::create()
{
    auto* box = new Skybox();
    return autoreleasedIf(box, box->init());
}

Skybox* Skybox::create(const std::string& positive_x, const std::string& negative_x,
                       const std::string& positive_y, const std::string& negative_y,
                       const std::string& positive_z, const std::string& negative_z)
{
    auto* box = new Skybox();
    return autoreleasedIf(box, box->init(positive_x, negative_x, positive_y, negative_y, positive_z, negative_z));
}

bool Skybox::init() { return Node::init(); }

bool Skybox::init(const std::string& positive_x, const std::string& negative_x, const std::string& positive_y,
                  const std::string& negative_y, const std::string& positive_z, const std::string& negative_z)
{
    TextureCube* texture =
        TextureCube::create(positive_x, negative_x, positive_y, negative_y, positive_z, negative_z);
    // The texture is stored once both steps have succeeded, so a failed init leaves _texture as it
    // was.
    if (!texture || !init())
        return false;
    _texture = texture;
    return true;
}

bool Skybox::reload() { return _texture && _texture->reloadTexture(); }

void Skybox::drawCube(const TextureCube* texture, const Camera* camera)
{
    CameraBackgroundSkyBoxBrush::drawCube(texture, camera);
}

void Skybox::draw(Renderer* renderer, const Mat4& /*transform*/, uint32_t /*flags*/)
{
    if (!renderer || !_texture)
        return;
    // Outside a camera's visit the default camera stands in; with neither, nothing is queued.
    const Camera* camera = Camera::getVisitingCamera();
    if (!camera)
        camera = Camera::getDefaultCamera();
    if (!camera)
        return;
    // First of the pass: all else draws over it.
    _command.init(std::numeric_limits<float>::lowest());
    // The command runs after draw has returned, so it holds its own references: replacing the
    // texture or dropping the camera in between cannot leave it with a freed object.
    RefPtr<TextureCube> texture = _texture;
    RefPtr<Camera> eye = const_cast<Camera*>(camera);
    _command.func = [texture, eye] { Skybox::drawCube(texture, eye); };
    renderer->addCommand(&_command, this);
}

} // namespace cc
