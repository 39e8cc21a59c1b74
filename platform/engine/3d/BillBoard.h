// A sprite that faces the camera: toward the camera's position or parallel
// to its view plane. It is drawn turned so, about its position, with its
// scale and the camera's up direction, by the camera drawing it (the
// default camera outside a camera pass); its children keep the node's own
// turn.
#pragma once

#include <string>

#include "2d/Sprite.h"

namespace cc {

class BillBoard : public Sprite {
public:
    enum class Mode { VIEW_POINT_ORIENTED = 0, VIEW_PLANE_ORIENTED = 1 };

    static BillBoard* create(Mode mode = Mode::VIEW_POINT_ORIENTED);
    static BillBoard* create(const std::string& filename, Mode mode = Mode::VIEW_POINT_ORIENTED);
    static BillBoard* create(const std::string& filename, const Rect& rect, Mode mode = Mode::VIEW_POINT_ORIENTED);
    static BillBoard* createWithTexture(Texture2D* texture, Mode mode = Mode::VIEW_POINT_ORIENTED);

    void setMode(Mode mode) { _mode = mode; }
    Mode getMode() const { return _mode; }

    using Sprite::draw;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    // The transform that turns the node's transform to face the camera.
    Mat4 facingTransform(const Mat4& transform, const Node* camera) const;

private:
    Mode _mode = Mode::VIEW_POINT_ORIENTED;
};

} // namespace cc
