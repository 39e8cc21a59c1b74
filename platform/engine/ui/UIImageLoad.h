// Loading a widget's image into its renderer: a file (texture kind local) or
// a sprite frame of the frame cache (texture kind plist).
#pragma once

#include "ui/UIScale9Sprite.h"
#include "ui/UIWidget.h"

#include <string>

namespace cc {
namespace ui {

// False when no image of that name exists; the renderer keeps its image then.
bool loadImage(Scale9Sprite* renderer, const std::string& name, Widget::TextureResType kind, const Rect& capInsets);
bool loadImage(Sprite* renderer, const std::string& name, Widget::TextureResType kind);

// The record of a loaded image (empty name: nothing loaded).
inline ResourceData resourceOf(const std::string& name, Widget::TextureResType kind)
{
    ResourceData data;
    data.type = name.empty() ? -1 : static_cast<int>(kind);
    data.file = name;
    return data;
}

} // namespace ui
} // namespace cc
