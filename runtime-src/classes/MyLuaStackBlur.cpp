/*
 * Blurs RGBA pixels in place with weights that fall off linearly from the centre, and shrinks
 * pictures by picking nearest pixels. The blur runs over every row and then every column through
 * one line routine, which differs between the two only in its stride. That routine keeps a ring of
 * recent pixels and running sums, so the work per pixel does not grow with the radius. Division by
 * the total weight is replaced by a multiplier and shift from a table built at compile time.
 */
#include "MyLuaStackBlur.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace mylua {

namespace {

constexpr unsigned int kMaxRadius = 254;

// Multiplier = ceil(2^shift / (radius + 1)^2) for the largest shift that
// keeps it at most 512.
struct Tables {
    std::array<uint32_t, kMaxRadius + 1> mul{};
    std::array<uint32_t, kMaxRadius + 1> shr{};
    constexpr Tables()
    {
        for (unsigned int r = 0; r <= kMaxRadius; ++r) {
            const uint64_t divisor = static_cast<uint64_t>(r + 1) * (r + 1);
            uint32_t shift = 0;
            // Tries the next shift before taking it. For radius 5 the divisor is 36: shift 14
            // gives 16384 / 36, rounded up to 456, and shift 15 would give 911, so it stops at 14.
            while ((((uint64_t{1} << (shift + 1)) + divisor - 1) / divisor) <= 512)
                ++shift;
            mul[r] = static_cast<uint32_t>(((uint64_t{1} << shift) + divisor - 1) / divisor);
            shr[r] = shift;
        }
    }
};

constexpr Tables kTables;
static_assert(kTables.mul[5] == 456 && kTables.shr[5] == 14, "StackBlur table of radius 5");

// One line of count pixels, stride bytes apart, blurred in place.
void blurLine(unsigned char* line, unsigned int count, size_t stride, unsigned int radius, unsigned char* stack)
{
    // The number of slots in the ring, 11 for radius 5: the centre and radius pixels on either
    // side.
    const unsigned int div = radius * 2 + 1;
    // Needs a count of at least 1; 0 would wrap to the largest unsigned value.
    const unsigned int last = count - 1;
    const uint64_t mul = kTables.mul[radius];
    const uint32_t shr = kTables.shr[radius];
    // sum is the weighted total. sumOut holds the plain total of the centre and the pixels before
    // it, sumIn that of the pixels after it; they are what sum loses and gains when the window
    // moves by one pixel.
    uint64_t sum[4] = {0, 0, 0, 0};
    uint64_t sumIn[4] = {0, 0, 0, 0};
    uint64_t sumOut[4] = {0, 0, 0, 0};

    // Left half and centre: the first pixel repeated.
    for (unsigned int i = 0; i <= radius; ++i) {
        std::memcpy(stack + 4 * i, line, 4);
        for (int c = 0; c < 4; ++c) {
            // Weights rise from 1 to radius + 1 here and fall back to 1 in the right half. For
            // radius 5 that is 21 + 15 = 36, the table's divisor.
            sum[c] += line[c] * uint64_t{i + 1};
            sumOut[c] += line[c];
        }
    }
    // Right half: the next pixels, the last one repeated.
    const unsigned char* src = line;
    for (unsigned int i = 1; i <= radius; ++i) {
        // In a line of 3 pixels with radius 5, src moves for i = 1 and 2 and then stays on the
        // last pixel.
        if (i <= last)
            src += stride;
        std::memcpy(stack + 4 * (i + radius), src, 4);
        for (int c = 0; c < 4; ++c) {
            sum[c] += src[c] * uint64_t{radius + 1 - i};
            sumIn[c] += src[c];
        }
    }

    // sp is the ring slot of the centre pixel, xp the index of the furthest pixel read so far,
    // held at the end of the line.
    unsigned int sp = radius;
    unsigned int xp = std::min(radius, last);
    src = line + xp * stride;
    unsigned char* dst = line;
    for (unsigned int x = 0; x < count; ++x, dst += stride) {
        for (int c = 0; c < 4; ++c)
            dst[c] = static_cast<unsigned char>((sum[c] * mul) >> shr);

        // The slot of the oldest pixel, radius places before the centre around the ring: for
        // radius 5 and sp 5, 5 + 11 - 5 = 11 wraps to 0.
        unsigned int start = sp + div - radius;
        if (start >= div)
            start -= div;
        unsigned char* slot = stack + 4 * start;
        for (int c = 0; c < 4; ++c) {
            // sum has to lose sumOut while the oldest pixel is still counted in it, since that
            // pixel's weight also drops by one, to 0.
            sum[c] -= sumOut[c];
            sumOut[c] -= slot[c];
        }
        // Until the last pixel is written, src stays ahead of dst and reads unblurred values;
        // those already overwritten live on in the ring. This is what lets the line be blurred in
        // place.
        if (xp < last) {
            src += stride;
            ++xp;
        }
        std::memcpy(slot, src, 4);
        for (int c = 0; c < 4; ++c) {
            sumIn[c] += src[c];
            sum[c] += sumIn[c];
        }
        if (++sp >= div)
            sp = 0;
        slot = stack + 4 * sp;
        // The new centre moves from the incoming to the outgoing side, as its weight falls from
        // the next step on.
        for (int c = 0; c < 4; ++c) {
            sumOut[c] += slot[c];
            sumIn[c] -= slot[c];
        }
    }
}

} // namespace

uint32_t stackBlurMultiplier(unsigned int radius) { return radius <= kMaxRadius ? kTables.mul[radius] : 0; }

uint32_t stackBlurShift(unsigned int radius) { return radius <= kMaxRadius ? kTables.shr[radius] : 0; }

void stackBlurPass(unsigned char* pixels, unsigned int width, unsigned int height, unsigned int radius, int step,
                   unsigned char* stack)
{
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    // Pixels of a row lie 4 bytes apart, those of a column a whole row apart. Any other step does
    // nothing.
    if (step == 1) {
        for (unsigned int y = 0; y < height; ++y)
            blurLine(pixels + y * rowBytes, width, 4, radius, stack);
    } else if (step == 2) {
        for (unsigned int x = 0; x < width; ++x)
            blurLine(pixels + static_cast<size_t>(x) * 4, height, rowBytes, radius, stack);
    }
}

void stackBlur(unsigned char* pixels, unsigned int width, unsigned int height, unsigned int radius)
{
    if (!pixels || width == 0 || height == 0 || radius < 2 || radius > kMaxRadius)
        return;
    // One ring serves all lines of both passes, because blurLine refills every slot before reading
    // it.
    std::vector<unsigned char> stack((radius * 2 + 1) * 4);
    stackBlurPass(pixels, width, height, radius, 1, stack.data());
    stackBlurPass(pixels, width, height, radius, 2, stack.data());
}

void shrinkNearest(const unsigned char* source, unsigned int width, unsigned int height, unsigned char* target,
                   unsigned int targetWidth, unsigned int targetHeight)
{
    if (!source || !target || width == 0 || height == 0 || targetWidth == 0 || targetHeight == 0)
        return;
    // Steps are 16.16 fixed point, and the added 1 makes up for the truncated division. From 10
    // pixels to 6 the step is 109227, so k = 3 gives 327681 >> 16 = 5; without the 1 it would give
    // 4.
    const uint32_t xStep = width * 65536u / targetWidth + 1;
    const uint32_t yStep = height * 65536u / targetHeight + 1;
    uint32_t row = 0;
    for (unsigned int j = 0; j < targetHeight; ++j, row += yStep) {
        // The added 1 accumulates over the rows, so the index is held at the last row; the column
        // index below is held likewise.
        const unsigned char* sourceRow = source + static_cast<size_t>(std::min(row >> 16, height - 1)) * width * 4;
        uint32_t column = 0;
        for (unsigned int k = 0; k < targetWidth; ++k, column += xStep)
            std::memcpy(target + (static_cast<size_t>(j) * targetWidth + k) * 4,
                        sourceRow + static_cast<size_t>(std::min(column >> 16, width - 1)) * 4, 4);
    }
}

} // namespace mylua
