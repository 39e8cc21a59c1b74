#include "3d/Skybox.h"

#include "base/Autoreleased.h"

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
    if (!texture || !init())
        return false;
    _texture = texture;
    return true;
}

bool Skybox::reload() { return _texture && _texture->reloadTexture(); }

} // namespace cc
