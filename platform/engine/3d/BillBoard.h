// A sprite that faces the camera: toward the camera's position or parallel
// to its view plane. Real: the sprite and its mode. Simplified: no camera
// turns it, since nothing is drawn.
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

private:
    Mode _mode = Mode::VIEW_POINT_ORIENTED;
};

} // namespace cc
