#include "2d/NineSlice.h"

#include "renderer/TrianglesCommand.h"

namespace cc {

namespace {

// The corner extents of one axis fitted into `extent`: shrunk in proportion
// when the two together are longer.
void fit(float extent, float& first, float& second)
{
    const float sum = first + second;
    if (sum > extent && sum > 0) {
        first = extent * first / sum;
        second = extent - first;
    }
}

// The image's texture coordinates at a point of it given as shares of its
// width (from the left) and height (from the bottom): the whole quad's
// corners interpolated, so flips and rotated frames carry over.
Tex2F texAt(const V3F_C4B_T2F_Quad& whole, float across, float up)
{
    auto mix = [](const Tex2F& a, const Tex2F& b, float t) { return Tex2F(a.u + (b.u - a.u) * t, a.v + (b.v - a.v) * t); };
    return mix(mix(whole.bl.texCoords, whole.br.texCoords, across), mix(whole.tl.texCoords, whole.tr.texCoords, across),
               up);
}

} // namespace

Rect nineSliceRect(const Rect& area, const NineSliceInsets& insets, int index)
{
    if (index < 0 || index > 8)
        return Rect();
    const float w = area.size.width, h = area.size.height;
    float left = insets.left, right = insets.right, top = insets.top, bottom = insets.bottom;
    fit(w, left, right);
    fit(h, top, bottom);
    const float x = area.origin.x, y = area.origin.y;
    const float xs[] = {x, x + left, x + w - right, x + w};
    const float ys[] = {y + h, y + h - top, y + bottom, y}; // rows from the top
    const int column = index % 3;
    const int row = index / 3;
    return Rect(xs[column], ys[row + 1], xs[column + 1] - xs[column], ys[row] - ys[row + 1]);
}

void appendNineSlices(std::vector<V3F_C4B_T2F>* vertices, const V3F_C4B_T2F_Quad& whole, const Size& image,
                      const NineSliceInsets& insets, const Rect& area)
{
    if (image.width <= 0 || image.height <= 0)
        return;
    // Piece edges as shares of the image: columns from the left, rows from the top.
    const float w = image.width, h = image.height;
    const float columns[] = {0, insets.left / w, (w - insets.right) / w, 1};
    const float rows[] = {0, insets.top / h, (h - insets.bottom) / h, 1};
    for (int index = 0; index < 9; ++index) {
        const Rect to = nineSliceRect(area, insets, index);
        if (to.size.width <= 0 || to.size.height <= 0)
            continue;
        const int column = index % 3, row = index / 3;
        const float left = columns[column], right = columns[column + 1];
        const float top = 1 - rows[row], bottom = 1 - rows[row + 1];
        V3F_C4B_T2F_Quad piece = whole;
        piece.bl.vertices = Vec3(to.getMinX(), to.getMinY(), 0);
        piece.br.vertices = Vec3(to.getMaxX(), to.getMinY(), 0);
        piece.tl.vertices = Vec3(to.getMinX(), to.getMaxY(), 0);
        piece.tr.vertices = Vec3(to.getMaxX(), to.getMaxY(), 0);
        piece.bl.texCoords = texAt(whole, left, bottom);
        piece.br.texCoords = texAt(whole, right, bottom);
        piece.tl.texCoords = texAt(whole, left, top);
        piece.tr.texCoords = texAt(whole, right, top);
        TrianglesCommand::appendQuad(vertices, piece);
    }
}

} // namespace cc
