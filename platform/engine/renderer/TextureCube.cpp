#include "renderer/TextureCube.h"

#include "base/Autoreleased.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"

namespace cc {

TextureCube* TextureCube::create(const std::string& positive_x, const std::string& negative_x,
                                 const std::string& positive_y, const std::string& negative_y,
                                 const std::string& positive_z, const std::string& negative_z)
{
    auto* cube = new TextureCube();
    cube->_files = {positive_x, negative_x, positive_y, negative_y, positive_z, negative_z};
    return autoreleasedIf(cube, cube->readFaces());
}

bool TextureCube::reloadTexture() { return readFaces(); }

bool TextureCube::readFaces()
{
    int size = -1;
    for (const std::string& file : _files) {
        Image image;
        if (!image.initWithImageFile(file))
            return false;
        if (image.getWidth() != image.getHeight() || (size >= 0 && image.getWidth() != size))
            return false;
        size = image.getWidth();
    }
    _faceSize = size;
    return true;
}

} // namespace cc
