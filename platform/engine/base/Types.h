// Colour, blend and vertex types shared by the engine's drawing classes.
#pragma once

#include <cstdint>

#include "math/Vec2.h"
#include "math/Vec3.h"

namespace cc {

using GLubyte = unsigned char;

// Declared ahead because the colour types convert into one another; a constructor that reads a
// later type's fields is defined further down, once that type is complete.
struct Color4B;
struct Color4F;

// A float channel in [0, 1] as a byte; values outside (and NaN) are clamped.
inline GLubyte colorChannelToByte(float channel)
{
    // The negated test sends NaN to 0 along with negatives. Range is settled before the cast,
    // since casting an out-of-range float is undefined. The cast truncates: 0.5 gives 127.5 and so
    // 127.
    return !(channel > 0.0f) ? 0 : channel >= 1.0f ? 255 : static_cast<GLubyte>(channel * 255.0f);
}

struct Color3B {
    GLubyte r = 0;
    GLubyte g = 0;
    GLubyte b = 0;

    Color3B() = default;
    Color3B(GLubyte red, GLubyte green, GLubyte blue) : r(red), g(green), b(blue) {}
    // Alpha dropped; float channels scaled by 255 (clamped).
    explicit Color3B(const Color4B& color);
    explicit Color3B(const Color4F& color);

    bool equals(const Color3B& other) const { return r == other.r && g == other.g && b == other.b; }
    bool operator==(const Color3B& right) const { return equals(right); }
    bool operator!=(const Color3B& right) const { return !equals(right); }

    // Only declared here, as the type is still incomplete inside its own body; the values stand at
    // the end of the file.
    static const Color3B WHITE;
    static const Color3B YELLOW;
    static const Color3B BLUE;
    static const Color3B GREEN;
    static const Color3B RED;
    static const Color3B MAGENTA;
    static const Color3B BLACK;
    static const Color3B ORANGE;
    static const Color3B GRAY;
};

// The default is fully transparent black (alpha 0), while a colour built from a Color3B is opaque
// unless an alpha is passed.
struct Color4B {
    GLubyte r = 0;
    GLubyte g = 0;
    GLubyte b = 0;
    GLubyte a = 0;

    Color4B() = default;
    Color4B(GLubyte red, GLubyte green, GLubyte blue, GLubyte alpha) : r(red), g(green), b(blue), a(alpha) {}
    explicit Color4B(const Color3B& color, GLubyte alpha = 255) : r(color.r), g(color.g), b(color.b), a(alpha) {}
    explicit Color4B(const Color4F& color);

    bool operator==(const Color4B& right) const { return r == right.r && g == right.g && b == right.b && a == right.a; }
    bool operator!=(const Color4B& right) const { return !(*this == right); }

    static const Color4B WHITE;
    static const Color4B YELLOW;
    static const Color4B BLUE;
    static const Color4B GREEN;
    static const Color4B RED;
    static const Color4B MAGENTA;
    static const Color4B BLACK;
    static const Color4B ORANGE;
    static const Color4B GRAY;
};

// Channels are kept as given: values outside [0, 1] survive here and are clamped only on
// conversion to bytes.
struct Color4F {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    Color4F() = default;
    Color4F(float red, float green, float blue, float alpha) : r(red), g(green), b(blue), a(alpha) {}
    // Byte channels divided by 255.
    explicit Color4F(const Color3B& color, float alpha = 1.0f);
    explicit Color4F(const Color4B& color);

    // Exact float comparison. A colour that went through bytes may no longer match: 0.5 becomes
    // 127 and comes back as about 0.498.
    bool operator==(const Color4F& right) const { return r == right.r && g == right.g && b == right.b && a == right.a; }
    bool operator!=(const Color4F& right) const { return !(*this == right); }

    static const Color4F WHITE;
    static const Color4F YELLOW;
    static const Color4F BLUE;
    static const Color4F GREEN;
    static const Color4F RED;
    static const Color4F MAGENTA;
    static const Color4F BLACK;
    static const Color4F ORANGE;
    static const Color4F GRAY;
};

// Source and destination factors with GL's enum values.
struct BlendFunc {
    // No default values: a BlendFunc declared without an initialiser holds indeterminate factors.
    // Having no constructors is what allows the brace form used for the constants below.
    unsigned int src;
    unsigned int dst;

    bool operator==(const BlendFunc& a) const { return src == a.src && dst == a.dst; }
    bool operator!=(const BlendFunc& a) const { return !(*this == a); }
    // Orders by src and then by dst, a strict order that agrees with ==, so the type can be a key
    // in ordered containers. {1, 0} comes before {1, 0x0303}, which comes before {0x0302, 1}.
    bool operator<(const BlendFunc& a) const { return src < a.src || (src == a.src && dst < a.dst); }

    static const BlendFunc DISABLE;
    static const BlendFunc ALPHA_PREMULTIPLIED;
    static const BlendFunc ALPHA_NON_PREMULTIPLIED;
    static const BlendFunc ADDITIVE;
};

struct Tex2F {
    float u = 0.0f;
    float v = 0.0f;

    Tex2F() = default;
    Tex2F(float u_, float v_) : u(u_), v(v_) {}
};

// Field order is memory order; vertex attribute offsets given to GL must follow it.
struct V2F_C4B_T2F {
    Vec2 vertices;
    Color4B colors;
    Tex2F texCoords;
};

struct V3F_C4B_T2F {
    Vec3 vertices;
    Color4B colors;
    Tex2F texCoords;
};

// The corners lie in memory as tl, bl, tr, br, so indices 0 to 3 name them in that order; triangle
// indices over quads depend on it.
struct V3F_C4B_T2F_Quad {
    V3F_C4B_T2F tl;
    V3F_C4B_T2F bl;
    V3F_C4B_T2F tr;
    V3F_C4B_T2F br;
};

inline Color3B::Color3B(const Color4B& color) : r(color.r), g(color.g), b(color.b) {}
inline Color3B::Color3B(const Color4F& color)
    : r(colorChannelToByte(color.r)), g(colorChannelToByte(color.g)), b(colorChannelToByte(color.b))
{
}
inline Color4B::Color4B(const Color4F& color)
    : r(colorChannelToByte(color.r)), g(colorChannelToByte(color.g)), b(colorChannelToByte(color.b)),
      a(colorChannelToByte(color.a))
{
}
// Only the colour channels are divided; alpha is already a float and is taken as passed.
inline Color4F::Color4F(const Color3B& color, float alpha)
    : r(color.r / 255.0f), g(color.g / 255.0f), b(color.b / 255.0f), a(alpha)
{
}
inline Color4F::Color4F(const Color4B& color)
    : r(color.r / 255.0f), g(color.g / 255.0f), b(color.b / 255.0f), a(color.a / 255.0f)
{
}

// Being inline lets the header define these constants while all files that include it share one
// object for each.
inline const Color3B Color3B::WHITE(255, 255, 255);
inline const Color3B Color3B::YELLOW(255, 255, 0);
inline const Color3B Color3B::BLUE(0, 0, 255);
inline const Color3B Color3B::GREEN(0, 255, 0);
inline const Color3B Color3B::RED(255, 0, 0);
inline const Color3B Color3B::MAGENTA(255, 0, 255);
inline const Color3B Color3B::BLACK(0, 0, 0);
// The 127 matches what colorChannelToByte makes of Color4F::ORANGE's 0.5.
inline const Color3B Color3B::ORANGE(255, 127, 0);
inline const Color3B Color3B::GRAY(166, 166, 166);

inline const Color4B Color4B::WHITE(255, 255, 255, 255);
inline const Color4B Color4B::YELLOW(255, 255, 0, 255);
inline const Color4B Color4B::BLUE(0, 0, 255, 255);
inline const Color4B Color4B::GREEN(0, 255, 0, 255);
inline const Color4B Color4B::RED(255, 0, 0, 255);
inline const Color4B Color4B::MAGENTA(255, 0, 255, 255);
inline const Color4B Color4B::BLACK(0, 0, 0, 255);
inline const Color4B Color4B::ORANGE(255, 127, 0, 255);
inline const Color4B Color4B::GRAY(166, 166, 166, 255);

inline const Color4F Color4F::WHITE(1, 1, 1, 1);
inline const Color4F Color4F::YELLOW(1, 1, 0, 1);
inline const Color4F Color4F::BLUE(0, 0, 1, 1);
inline const Color4F Color4F::GREEN(0, 1, 0, 1);
inline const Color4F Color4F::RED(1, 0, 0, 1);
inline const Color4F Color4F::MAGENTA(1, 0, 1, 1);
inline const Color4F Color4F::BLACK(0, 0, 0, 1);
inline const Color4F Color4F::ORANGE(1, 0.5f, 0, 1);
// Converting this to bytes gives 165 (165.75 truncated), so the result does not equal the byte
// GRAY of 166.
inline const Color4F Color4F::GRAY(0.65f, 0.65f, 0.65f, 1);

// GL_ZERO, GL_ONE, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA.
inline const BlendFunc BlendFunc::DISABLE = {1, 0};
// Source colours already carry their alpha, hence factor 1; scaling by alpha again would darken
// translucent edges.
inline const BlendFunc BlendFunc::ALPHA_PREMULTIPLIED = {1, 0x0303};
// The source is scaled here: with alpha 0.25 the result is 0.25 of the source plus 0.75 of the
// destination.
inline const BlendFunc BlendFunc::ALPHA_NON_PREMULTIPLIED = {0x0302, 0x0303};
// The destination is kept whole and the source, scaled by its alpha, is added on top.
inline const BlendFunc BlendFunc::ADDITIVE = {0x0302, 1};

} // namespace cc
