/*
 * Decodes six face images, checks them together, and only then turns them into one GL cube map.
 * create and reloadTexture both go through readFaces, so a bad face stops the work before the size
 * or the GL texture is touched. Each upload makes a new GL texture, so a cube name read before a
 * reload must be asked for again.
 */
#include "renderer/TextureCube.h"

#include <GL/glew.h>

#include <vector>

#include "base/Autoreleased.h"
#include "platform/FileUtils.h"
#include "renderer/Image.h"
#include "renderer/GLStateCache.h"

namespace cc {

TextureCube* TextureCube::create(const std::string& positive_x, const std::string& negative_x,
                                 const std::string& positive_y, const std::string& negative_y,
                                 const std::string& positive_z, const std::string& negative_z)
{
    auto* cube = new TextureCube();
    cube->_files = {positive_x, negative_x, positive_y, negative_y, positive_z, negative_z};
    return autoreleasedIf(cube, cube->readFaces());
}

TextureCube::~TextureCube()
{
    if (_cubeName)
        GL::deleteTexture(_cubeName);
}

bool TextureCube::reloadTexture() { return readFaces(); }

bool TextureCube::readFaces()
{
    // Minus one means no face has been measured; the first sets the side. Sides of 256, 256 and
    // 128 fail at the third.
    int size = -1;
    std::vector<Image> images(_files.size());
    for (size_t i = 0; i < _files.size(); ++i) {
        Image& image = images[i];
        if (!image.initWithImageFile(_files[i])) // logs why
            return false;
        const char* named = _files[i].empty() ? "(no name)" : _files[i].c_str();
        if (image.getWidth() != image.getHeight()) {
            log("TextureCube: cannot use %s: a face of %d x %d pixels is not square", named, image.getWidth(),
                image.getHeight());
            return false;
        }
        if (size >= 0 && image.getWidth() != size) {
            log("TextureCube: cannot use %s: a face of %d pixels a side after faces of %d", named, image.getWidth(),
                size);
            return false;
        }
        size = image.getWidth();
    }
    _faceSize = size;
    upload(images);
    return true;
}

void TextureCube::upload(std::vector<Image>& faces)
{
    // GLEW leaves this pointer null until it has loaded GL; readFaces still succeeds then, with
    // the name left as it is.
    if (!glCreateShader)
        return;
    if (_cubeName)
        GL::deleteTexture(_cubeName);
    _cubeName = 0;
    glGenTextures(1, &_cubeName);
    if (!_cubeName)
        return;
    GL::bindTexture(GL_TEXTURE_CUBE_MAP, _cubeName);
    // Rows are packed without padding: three RGB pixels take 9 bytes, where GL's default alignment
    // of 4 would step 12.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (size_t i = 0; i < faces.size(); ++i) {
        Image& image = faces[i];
        const bool alpha = image.getRenderFormat() == Texture2D::PixelFormat::RGBA8888;
        const GLenum format = alpha ? GL_RGBA : GL_RGB;
        // The six face targets are consecutive values, so _files must stay in the order +x, -x,
        // +y, -y, +z, -z.
        glTexImage2D(static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + i), 0, static_cast<GLint>(format),
                     image.getWidth(), image.getHeight(), 0, format, GL_UNSIGNED_BYTE, image.getData());
    }
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    GL::bindTexture(GL_TEXTURE_CUBE_MAP, 0);
}

} // namespace cc
