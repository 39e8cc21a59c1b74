// The sky box: a node drawing a cube texture around the camera. Real: its
// cube texture, made from six files or set, reloading it, and drawing:
// first in its camera's pass, at the far plane (behind everything), seen
// through the camera's turn only (the camera's position and the node's
// transform do not move it). Looking along -z shows the negative z face.
#pragma once

#include <string>

#include "2d/Node.h"
#include "base/RefPtr.h"
#include "renderer/CustomCommand.h"
#include "renderer/TextureCube.h"

namespace cc {

class Camera;

class Skybox : public Node {
public:
    static Skybox* create();
    // Null when the cube texture does not read.
    static Skybox* create(const std::string& positive_x, const std::string& negative_x,
                          const std::string& positive_y, const std::string& negative_y,
                          const std::string& positive_z, const std::string& negative_z);

    bool init() override;
    bool init(const std::string& positive_x, const std::string& negative_x, const std::string& positive_y,
              const std::string& negative_y, const std::string& positive_z, const std::string& negative_z);
    void setTexture(TextureCube* texture) { _texture = texture; }
    TextureCube* getTexture() const { return _texture; }
    // Reads the texture's files again; false without a texture.
    bool reload();

    using Node::draw;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    // Draws the cube texture around the camera now (the skybox brush's
    // drawing: see CameraBackgroundSkyBoxBrush::drawCube).
    static void drawCube(const TextureCube* texture, const Camera* camera);

private:
    RefPtr<TextureCube> _texture;
    CustomCommand _command;
};

} // namespace cc
