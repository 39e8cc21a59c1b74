// The fourteen screen-size presets, portrait-shaped.
#include "ProjectConfig/ScreenSizePresets.h"

#include <algorithm>

ScreenSizePresets::ScreenSizePresets()
    : _sizes{
          {"iPhone 3Gs (320x480)", 320, 480},
          {"iPhone 4 (640x960)", 640, 960},
          {"iPhone 5 (640x1136)", 640, 1136},
          {"iPhone 6 (750x1334)", 750, 1334},
          {"iPhone 6Plus (1242x2208)", 1242, 2208},
          {"iPad (768x1024)", 768, 1024},
          {"iPad Retina (1536x2048)", 1536, 2048},
          {"Android (480x800)", 480, 800},
          {"Android (480x854)", 480, 854},
          {"Android (540x960)", 540, 960},
          {"Android (600x1024)", 600, 1024},
          {"Android (720x1280)", 720, 1280},
          {"Android (800x1280)", 800, 1280},
          {"Android (1080x1920)", 1080, 1920},
      }
{
}

ScreenSizePresets* ScreenSizePresets::getInstance()
{
    static ScreenSizePresets presets;
    return &presets;
}

int ScreenSizePresets::getCount() const
{
    return static_cast<int>(_sizes.size());
}

SimulatorScreenSize ScreenSizePresets::getInfo(int index) const
{
    return _sizes.at(static_cast<size_t>(index));
}

int ScreenSizePresets::checkScreenSize(const cc::Size& size) const
{
    int w = static_cast<int>(size.width);
    int h = static_cast<int>(size.height);
    int smaller = std::min(w, h);
    int larger = std::max(w, h);
    for (size_t i = 0; i < _sizes.size(); ++i)
        if (_sizes[i].width == smaller && _sizes[i].height == larger)
            return static_cast<int>(i);
    return -1;
}
