// Camera background brushes: how a camera clears what lies behind the scene.
// The none brush leaves the buffers alone, the depth brush clears depth to
// its value, the colour brush clears colour and depth, the sky box brush
// clears depth and draws its cube texture (made from its six files, or set)
// around the camera while it is active and has a texture.
#pragma once

#include <string>

#include "base/RefPtr.h"
#include "base/Types.h"
#include "renderer/TextureCube.h"

namespace cc {

class Camera;
class CameraBackgroundColorBrush;
class CameraBackgroundDepthBrush;
class CameraBackgroundSkyBoxBrush;

class CameraBackgroundBrush : public Ref {
public:
    enum class BrushType { NONE, DEPTH, COLOR, SKYBOX };

    static CameraBackgroundBrush* createNoneBrush();
    static CameraBackgroundDepthBrush* createDepthBrush(float depth = 1.0f);
    static CameraBackgroundColorBrush* createColorBrush(const Color4F& color, float depth);
    static CameraBackgroundSkyBoxBrush* createSkyboxBrush(const std::string& positive_x, const std::string& negative_x,
                                                          const std::string& positive_y, const std::string& negative_y,
                                                          const std::string& positive_z, const std::string& negative_z);

    virtual BrushType getBrushType() const { return BrushType::NONE; }
    virtual void drawBackground(Camera* camera) {}
    virtual bool init() { return true; }
    virtual bool isValid() { return true; }
};

class CameraBackgroundDepthBrush : public CameraBackgroundBrush {
public:
    static CameraBackgroundDepthBrush* create(float depth);

    BrushType getBrushType() const override { return BrushType::DEPTH; }
    void drawBackground(Camera* camera) override;
    void setDepth(float depth) { _depth = depth; }
    float getDepth() const { return _depth; }

protected:
    float _depth = 0.0f;
};

class CameraBackgroundColorBrush : public CameraBackgroundDepthBrush {
public:
    static CameraBackgroundColorBrush* create(const Color4F& color, float depth);

    BrushType getBrushType() const override { return BrushType::COLOR; }
    void drawBackground(Camera* camera) override;
    void setColor(const Color4F& color) { _color = color; }
    const Color4F& getColor() const { return _color; }

protected:
    Color4F _color;
};

class CameraBackgroundSkyBoxBrush : public CameraBackgroundBrush {
public:
    // Without files: a brush without faces, not valid until a texture is set.
    static CameraBackgroundSkyBoxBrush* create();
    static CameraBackgroundSkyBoxBrush* create(const std::string& positive_x, const std::string& negative_x,
                                               const std::string& positive_y, const std::string& negative_y,
                                               const std::string& positive_z, const std::string& negative_z);

    BrushType getBrushType() const override { return BrushType::SKYBOX; }
    void drawBackground(Camera* camera) override;
    void setTexture(TextureCube* texture) { _texture = texture; _textureValid = texture != nullptr; }
    TextureCube* getTexture() const { return _texture; }
    bool isValid() override { return _actived && _textureValid; }
    bool isActived() const { return _actived; }
    void setActived(bool actived) { _actived = actived; }
    void setTextureValid(bool valid) { _textureValid = valid; }
    const std::string& getFace(int i) const { return _faces[i]; }
    // Draws the cube texture around the camera now, at the far plane without
    // writing depth; nothing without GL, a texture or a camera.
    static void drawCube(const TextureCube* texture, const Camera* camera);

protected:
    RefPtr<TextureCube> _texture;
    std::string _faces[6];
    bool _actived = true;
    bool _textureValid = false;
};

} // namespace cc
