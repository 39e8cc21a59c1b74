// The device screen sizes the player offers in its View menu, and the entry
// type it shares with the project file's screen-size list.
#pragma once

#include "math/Math.h"

#include <string>
#include <vector>

struct SimulatorScreenSize {
    std::string title;
    int width;
    int height;
};

class ScreenSizePresets {
public:
    static ScreenSizePresets* getInstance();

    int getCount() const;
    // index below getCount().
    SimulatorScreenSize getInfo(int index) const;
    // Index of the first preset whose width is the smaller and whose height is
    // the larger side of size (sides truncated), or -1.
    int checkScreenSize(const cc::Size& size) const;

private:
    ScreenSizePresets();

    std::vector<SimulatorScreenSize> _sizes;
};
