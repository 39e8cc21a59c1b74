// A pixel's channels as numbers, and the byte writers of the picture files
// the tests compose.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

struct Rgba {
    int r, g, b, a;
    bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

inline std::ostream& operator<<(std::ostream& out, const Rgba& c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

inline void le16(std::string& s, unsigned v) { s += {char(v & 0xff), char(v >> 8 & 0xff)}; }
inline void le32(std::string& s, uint32_t v)
{
    s += {char(v & 0xff), char(v >> 8 & 0xff), char(v >> 16 & 0xff), char(v >> 24 & 0xff)};
}
inline void be32(std::string& s, uint32_t v) { s += {char(v >> 24), char(v >> 16 & 0xff), char(v >> 8 & 0xff), char(v & 0xff)}; }

// A file's bytes as the decoders take them.
inline const unsigned char* bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }
