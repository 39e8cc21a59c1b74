// The wait screen's pictures, PNG files built into the program (sources in
// runtime/images/): backgrounds 1280 x 800 and 800 x 1280, the play button
// and its shine 452 x 544.
#pragma once

#include <cstddef>

namespace waitimages {

struct Picture {
    const unsigned char* data;
    size_t size;
};

extern const Picture play_background_landscape;
extern const Picture play_background_portrait;
extern const Picture play_enable;
extern const Picture shine;

} // namespace waitimages
