// Border images: a run-length mask of every map piece added (the first
// channel of its picture), and on request an 8-bit alpha texture over the
// bounding rectangle of chosen pieces, filled with the masks of all the
// other pieces that reach into it.
//
// Mask tokens: a literal byte v (1..254) is one pixel of value v; a run is
// two bytes, v (0 or 255) and a count c (1..255), for c pixels of value v.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/Ref.h"
#include "math/Math.h"

namespace cc {
class Texture2D;
}

// A piece to add: its picture, the origin of its rectangle and its id.
struct PieceInfo {
    std::string path;
    cc::Vec2 pos;
    int32_t id = 0;
};

// A stored piece: its encoded mask and its rectangle (origin and picture size).
struct PieceMask {
    std::vector<uint8_t> mask;
    cc::Rect rect;
    int32_t id = 0;
};

class BorderImage : public cc::Ref {
public:
    // Receives the new texture (the receiver owns its creation reference)
    // and the origin of the rectangle it covers.
    using TextureCallback = std::function<void(cc::Texture2D*, float, float)>;

    BorderImage() = default;

    // Loads and encodes each picture, replacing a piece of the same id; a
    // picture that does not load is logged with its name and the piece's id
    // and leaves an empty mask and a zero-size rectangle. False for an empty
    // list.
    bool addPieceImage(const std::vector<PieceInfo>& pieces);
    // Builds the texture over the union of the pieces' rectangles (ids with
    // no stored piece are skipped) and calls back once, synchronously. An
    // empty list gives a texture of the zero rectangle at (0, 0). Nothing is
    // made without a callback.
    void getTexture(const std::vector<int>& ids, const TextureCallback& callback);

    // Tokens of the first byte of every 4-byte step of pixels[0, length).
    static std::vector<uint8_t> encodeMask(const unsigned char* pixels, size_t length);
    // Adds value to the cell (x, y) of a buffer of rect's width x height
    // cells, row 0 at rect's bottom; cells outside rect are left alone and
    // values saturate at 255.
    static void addMaskPixel(unsigned char* buffer, const cc::Rect& rect, int x, int y, uint8_t value);
    // Decodes into the buffer the masks of the pieces in others whose
    // rectangles meet rect; a picture's top row lands on its rectangle's top
    // row of cells.
    void composePieceMasks(const std::set<int32_t>& others, unsigned char* buffer, const cc::Rect& rect) const;

    // The stored piece of the id, or null.
    const PieceMask* getPiece(int32_t id) const;

private:
    std::map<int32_t, PieceMask> _pieces;
};
