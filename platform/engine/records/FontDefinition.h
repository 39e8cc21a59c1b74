// Font records of system-font labels: the shadow, the stroke and the whole
// definition. Plain data, as the engine has them.
#pragma once

#include <string>

#include "base/Types.h"
#include "math/Math.h"
#include "records/TextAlignment.h"

namespace cc {

struct FontShadow {
    bool _shadowEnabled = false;
    Size _shadowOffset;
    float _shadowBlur = 0.0f;
    float _shadowOpacity = 0.0f;
};

struct FontStroke {
    bool _strokeEnabled = false;
    Color3B _strokeColor = Color3B::BLUE;
    unsigned char _strokeAlpha = 255;
    float _strokeSize = 0.0f;
};

struct FontDefinition {
    std::string _fontName;
    int _fontSize = 0;
    TextHAlignment _alignment = TextHAlignment::CENTER;
    TextVAlignment _vertAlignment = TextVAlignment::TOP;
    Size _dimensions;
    Color3B _fontFillColor = Color3B::WHITE;
    unsigned char _fontAlpha = 255;
    FontShadow _shadow;
    FontStroke _stroke;
    bool _enableWrap = true;
    int _overflow = 0;
};

} // namespace cc
