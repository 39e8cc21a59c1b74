// The sky box: a node drawing a cube texture around the camera. Real: its
// cube texture, made from six files or set, and reloading it. Simplified:
// nothing is drawn.
#pragma once

#include <string>

#include "2d/Node.h"
#include "base/RefPtr.h"
#include "renderer/TextureCube.h"

namespace cc {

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

private:
    RefPtr<TextureCube> _texture;
};

} // namespace cc
