#include "renderer/FontAtlas.h"

#include <algorithm>

#include "renderer/TrianglesCommand.h"
#include "renderer/Texture2D.h"

namespace cc {

FontAtlas::~FontAtlas()
{
    for (Page& page : _pages)
        if (page.texture)
            page.texture->release();
}

void FontAtlas::addPage(int width, int height)
{
    Page page;
    page.width = width;
    page.height = height;
    page.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    page.shelfX = kGap;
    page.shelfY = kGap;
    _pages.push_back(std::move(page));
}

const FontAtlas::Glyph& FontAtlas::bar(int thickness)
{
    thickness = std::clamp(thickness, 1, 64);
    auto found = _bars.find(thickness);
    if (found != _bars.end())
        return found->second;
    const std::vector<unsigned char> solid(static_cast<size_t>(3 * thickness), 255);
    return _bars.emplace(thickness, add(solid.data(), 3, thickness, 0, 0)).first->second;
}

bool FontAtlas::place(Page& page, int w, int h, int* x, int* y)
{
    if (page.shelfX + w + kGap > page.width) { // a new shelf below
        page.shelfY += page.shelfHeight + kGap;
        page.shelfX = kGap;
        page.shelfHeight = 0;
    }
    if (page.shelfX + w + kGap > page.width || page.shelfY + h + kGap > page.height)
        return false;
    *x = page.shelfX;
    *y = page.shelfY;
    page.shelfX += w + kGap;
    page.shelfHeight = std::max(page.shelfHeight, h);
    return true;
}

FontAtlas::Glyph FontAtlas::add(const unsigned char* coverage, int width, int height, int left, int top)
{
    Glyph glyph;
    glyph.left = left;
    glyph.top = top;
    if (!coverage || width <= 0 || height <= 0)
        return glyph;
    if (_pages.empty())
        addPage(kPageSide, kPageSide);
    int x = kGap, y = kGap;
    if (width + 2 * kGap > kPageSide || height + 2 * kGap > kPageSide) {
        // Too large for a shared page: one of its own.
        addPage(width + 2 * kGap, height + 2 * kGap);
        _pages.back().shelfX = _pages.back().width; // full
    } else if (!place(_pages.back(), width, height, &x, &y)) {
        addPage(kPageSide, kPageSide);
        if (!place(_pages.back(), width, height, &x, &y))
            return glyph;
    }
    Page& page = _pages.back();
    for (int row = 0; row < height; ++row)
        std::copy_n(coverage + static_cast<size_t>(row) * static_cast<size_t>(width), width,
                    page.pixels.begin() + static_cast<std::ptrdiff_t>(y + row) * page.width + x);
    if (page.dirtyTop == page.dirtyBottom)
        page.dirtyTop = y, page.dirtyBottom = y + height;
    else
        page.dirtyTop = std::min(page.dirtyTop, y), page.dirtyBottom = std::max(page.dirtyBottom, y + height);
    glyph.page = pageCount() - 1;
    glyph.x = x;
    glyph.y = y;
    glyph.width = width;
    glyph.height = height;
    return glyph;
}

Texture2D* FontAtlas::texture(int index)
{
    if (index < 0 || index >= pageCount() || !TrianglesCommand::programFor(nullptr))
        return nullptr;
    Page& page = _pages[static_cast<size_t>(index)];
    if (!page.texture) {
        page.texture = new Texture2D();
        const Size size(static_cast<float>(page.width), static_cast<float>(page.height));
        page.texture->initWithData(page.pixels.data(), static_cast<ssize_t>(page.pixels.size()),
                                   Texture2D::PixelFormat::A8, page.width, page.height, size);
    } else if (page.dirtyBottom > page.dirtyTop) {
        page.texture->updateWithData(page.pixels.data() + static_cast<size_t>(page.dirtyTop) * page.width, 0,
                                     page.dirtyTop, page.width, page.dirtyBottom - page.dirtyTop);
    }
    page.dirtyTop = page.dirtyBottom = 0;
    return page.texture;
}

} // namespace cc
