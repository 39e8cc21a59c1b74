// A cube map texture: six square faces (positive and negative x, y, z) read
// from image files, which a sky box or a sky box brush draws. Real: the
// faces' files and their checks (all six read, square, of one size), reload,
// the texture parameters, the GL cube texture (made when GL is loaded; its
// name is getCubeName()).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "renderer/Texture2D.h"

namespace cc {

class Image;

class TextureCube : public Texture2D {
public:
    // Null when a face does not read, is not square, or differs in size.
    static TextureCube* create(const std::string& positive_x, const std::string& negative_x,
                               const std::string& positive_y, const std::string& negative_y,
                               const std::string& positive_z, const std::string& negative_z);

    ~TextureCube() override;
    // The GL cube map texture; 0 without GL.
    unsigned int getCubeName() const { return _cubeName; }
    // Reads the six files again; false (faces kept) when one fails.
    bool reloadTexture();
    void setTexParameters(const TexParams& params) { _cubeParams = params; }
    const TexParams& getCubeTexParameters() const { return _cubeParams; }
    int getFaceSize() const { return _faceSize; }
    const std::array<std::string, 6>& getFaceFiles() const { return _files; }

private:
    bool readFaces();
    void upload(std::vector<Image>& faces);

    std::array<std::string, 6> _files;
    int _faceSize = 0;
    TexParams _cubeParams;
    unsigned int _cubeName = 0;
};

} // namespace cc
