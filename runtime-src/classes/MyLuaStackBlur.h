// StackBlur over RGBA pixels (8 bits a channel, rows packed), and the
// nearest-neighbour reduction that precedes it in the blurred screenshot.
#pragma once

#include <cstdint>

namespace mylua {

// The published tables: multiplier and shift of a radius, multiplier x
// (radius + 1)^2 ~ 2^shift. Radius 0 to 254.
uint32_t stackBlurMultiplier(unsigned int radius);
uint32_t stackBlurShift(unsigned int radius);

// Both passes in place, horizontal then vertical; a radius outside 2..254
// leaves the pixels unchanged.
void stackBlur(unsigned char* pixels, unsigned int width, unsigned int height, unsigned int radius);
// One pass: step 1 blurs every row, step 2 every column. stack holds
// (2 x radius + 1) x 4 bytes.
void stackBlurPass(unsigned char* pixels, unsigned int width, unsigned int height, unsigned int radius, int step,
                   unsigned char* stack);

// Destination pixel (k, j) copies source pixel (k x xStep >> 16, j x yStep
// >> 16), with xStep = (w x 65536) / dw + 1 and yStep likewise, in unsigned
// 32-bit arithmetic.
void shrinkNearest(const unsigned char* source, unsigned int width, unsigned int height, unsigned char* target,
                   unsigned int targetWidth, unsigned int targetHeight);

} // namespace mylua
