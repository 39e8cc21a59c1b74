#include "renderer/FontAtlas.h"

#include <algorithm>
#include <cstdint>

#include "base/HeapPolicy.h"
#include "renderer/TrianglesCommand.h"
#include "renderer/Texture2D.h"

namespace cc {

FontAtlas::~FontAtlas()
{
    for (Page& page : _pages)
        if (page.texture)
            page.texture->release();
}

int FontAtlas::newPage(int width, int height)
{
    size_t index = 0;
    while (index < _pages.size() && _pages[index].width > 0)
        ++index;
    if (index == _pages.size())
        _pages.emplace_back();
    Page& page = _pages[index];
    page = Page();
    page.width = width;
    page.height = height;
    page.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    page.shelfX = kGap;
    page.shelfY = kGap;
    return static_cast<int>(index);
}

void FontAtlas::retireTexture(Page& page)
{
    // Draws queued this frame still read it; the frame's pool lets it go.
    if (page.texture)
        page.texture->autorelease();
    page.texture = nullptr;
}

bool FontAtlas::place(Page& page, int w, int h, int* x, int* y)
{
    if (page.width <= 0 || page.single)
        return false;
    if (page.shelfX + w + kGap > page.width) { // a new shelf below
        if (page.shelfY + page.shelfHeight + kGap + h + kGap > page.height || w + 2 * kGap > page.width)
            return false;
        page.shelfY += page.shelfHeight + kGap;
        page.shelfX = kGap;
        page.shelfHeight = 0;
    }
    if (page.shelfY + h + kGap > page.height)
        return false;
    *x = page.shelfX;
    *y = page.shelfY;
    page.shelfX += w + kGap;
    page.shelfHeight = std::max(page.shelfHeight, h);
    return true;
}

bool FontAtlas::placeAnywhere(int w, int h, int* page, int* x, int* y)
{
    for (size_t i = 0; i < _pages.size(); ++i)
        if (place(_pages[i], w, h, x, y)) {
            *page = static_cast<int>(i);
            return true;
        }
    return false;
}

void FontAtlas::copyIn(Page& page, int x, int y, const unsigned char* coverage, int width, int height, int pitch)
{
    for (int row = 0; row < height; ++row)
        std::copy_n(coverage + static_cast<size_t>(row) * static_cast<size_t>(pitch), width,
                    page.pixels.begin() + static_cast<std::ptrdiff_t>(y + row) * page.width + x);
    if (page.dirtyTop == page.dirtyBottom)
        page.dirtyTop = y, page.dirtyBottom = y + height;
    else
        page.dirtyTop = std::min(page.dirtyTop, y), page.dirtyBottom = std::max(page.dirtyBottom, y + height);
}

void FontAtlas::evict()
{
    const size_t count = _pages.size();
    std::vector<long> used(count, 0), held(count, 0);
    for (auto it = _slots.begin(); it != _slots.end();) {
        const Glyph& g = it->second.glyph;
        if (g.page < 0) {
            it = it->second.holders > 0 ? std::next(it) : _slots.erase(it);
            continue;
        }
        const long area = static_cast<long>(g.width + kGap) * (g.height + kGap);
        used[static_cast<size_t>(g.page)] += area;
        if (it->second.holders > 0)
            held[static_cast<size_t>(g.page)] += area;
        ++it;
    }
    std::vector<bool> freed(count, false), repacked(count, false);
    for (size_t p = 0; p < count; ++p) {
        if (_pages[p].width <= 0)
            continue;
        if (held[p] == 0)
            freed[p] = true;
        else if (!_pages[p].single && held[p] * 2 <= used[p])
            repacked[p] = true;
    }
    // The held glyphs of each page packed again, tallest first.
    std::vector<std::vector<Slot*>> kept(count);
    for (auto it = _slots.begin(); it != _slots.end();) {
        const int page = it->second.glyph.page;
        if (page >= 0 && (freed[static_cast<size_t>(page)] || repacked[static_cast<size_t>(page)])) {
            if (it->second.holders == 0) {
                it = _slots.erase(it);
                continue;
            }
            kept[static_cast<size_t>(page)].push_back(&it->second);
        }
        ++it;
    }
    size_t released = 0; // bytes of the pages and textures let go
    for (size_t p = 0; p < count; ++p) {
        Page& emptied = _pages[p];
        if (freed[p] && !emptied.single) {
            // Nothing drawn uses it: emptied in place, its texture written
            // again whole, for the glyphs that need the room.
            std::fill(emptied.pixels.begin(), emptied.pixels.end(), 0);
            emptied.shelfX = emptied.shelfY = kGap;
            emptied.shelfHeight = 0;
            emptied.dirtyTop = 0;
            emptied.dirtyBottom = emptied.height;
            continue;
        }
        if (freed[p]) {
            released += 2 * emptied.pixels.size();
            retireTexture(emptied);
            emptied = Page();
            ++_generation;
            continue;
        }
        if (!repacked[p])
            continue;
        std::vector<Slot*>& glyphs = kept[p];
        std::sort(glyphs.begin(), glyphs.end(),
                  [](const Slot* a, const Slot* b) { return a->glyph.height > b->glyph.height; });
        Page old = std::move(_pages[p]);
        Page fresh;
        for (int width = old.width, height = old.height;; height *= 2) {
            fresh = Page();
            fresh.width = width;
            fresh.height = height;
            fresh.shelfX = fresh.shelfY = kGap;
            bool fits = true;
            for (Slot* slot : glyphs) {
                int x, y;
                if (!place(fresh, slot->glyph.width, slot->glyph.height, &x, &y)) {
                    fits = false;
                    break;
                }
            }
            if (fits)
                break;
        }
        // Placed again for real, in the same order.
        const int width = fresh.width, height = fresh.height;
        fresh = Page();
        fresh.width = width;
        fresh.height = height;
        fresh.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
        fresh.shelfX = fresh.shelfY = kGap;
        for (Slot* slot : glyphs) {
            Glyph& g = slot->glyph;
            int x = 0, y = 0;
            place(fresh, g.width, g.height, &x, &y);
            copyIn(fresh, x, y, old.pixels.data() + static_cast<size_t>(g.y) * static_cast<size_t>(old.width) + g.x,
                   g.width, g.height, old.width);
            g.x = x;
            g.y = y;
        }
        fresh.dirtyTop = 0;
        fresh.dirtyBottom = fresh.height;
        retireTexture(old);
        _pages[p] = std::move(fresh);
        ++_generation;
        released += 2 * old.pixels.size();
    }
    if (released)
        giveBackFreedHeap(released);
}

bool FontAtlas::grow(int index)
{
    Page& page = _pages[static_cast<size_t>(index)];
    if (page.width <= 0 || page.single || (page.width >= kMostSide && page.height >= kMostSide))
        return false;
    const bool wider = page.width <= page.height && page.width < kMostSide;
    const int width = wider ? page.width * 2 : page.width;
    const int height = wider ? page.height : page.height * 2;
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    for (int row = 0; row < page.height; ++row)
        std::copy_n(page.pixels.begin() + static_cast<std::ptrdiff_t>(row) * page.width, page.width,
                    pixels.begin() + static_cast<std::ptrdiff_t>(row) * width);
    const size_t released = 2 * page.pixels.size(); // the old pixels and texture
    page.pixels = std::move(pixels);
    page.width = width;
    page.height = height;
    page.dirtyTop = 0;
    page.dirtyBottom = height;
    retireTexture(page);
    giveBackFreedHeap(released);
    ++_generation;
    return true;
}

size_t FontAtlas::pixelCount() const
{
    size_t count = 0;
    for (const Page& page : _pages)
        if (page.width > 0 && !page.single)
            count += static_cast<size_t>(page.width) * static_cast<size_t>(page.height);
    return count;
}

bool FontAtlas::growFor(int w, int h, size_t most, int* page, int* x, int* y)
{
    for (int p = pageCount() - 1; p >= 0; --p) {
        Page& grown = _pages[static_cast<size_t>(p)];
        while (grown.width > 0 && !grown.single && pixelCount() + grown.pixels.size() <= most && grow(p))
            if (place(grown, w, h, x, y)) {
                *page = p;
                return true;
            }
    }
    // A page beside a full one starts full: its glyphs are not copied as it
    // doubles.
    int side = kFirstSide;
    for (const Page& other : _pages)
        if (!other.single && other.width >= kMostSide && other.height >= kMostSide)
            side = kMostSide;
    while (side < w + 2 * kGap || side < h + 2 * kGap)
        side *= 2;
    if (pixelCount() + static_cast<size_t>(side) * static_cast<size_t>(side) > most)
        return false;
    *page = newPage(side, side);
    return place(_pages[static_cast<size_t>(*page)], w, h, x, y);
}

FontAtlas::Slot* FontAtlas::find(uint64_t key)
{
    auto found = _slots.find(key);
    return found == _slots.end() ? nullptr : &found->second;
}

FontAtlas::Slot* FontAtlas::add(uint64_t key, const unsigned char* coverage, int width, int height, int left,
                                int top)
{
    Glyph glyph;
    glyph.left = left;
    glyph.top = top;
    if (coverage && width > 0 && height > 0) {
        int page = -1, x = kGap, y = kGap;
        if (width + 2 * kGap > kMostSide || height + 2 * kGap > kMostSide) {
            // Too large for a shared page: one of its own.
            page = newPage(width + 2 * kGap, height + 2 * kGap);
            _pages[static_cast<size_t>(page)].single = true;
        } else if (!placeAnywhere(width, height, &page, &x, &y)) {
            // Room grows up to the bound; past it, unheld glyphs go first.
            bool placed = growFor(width, height, kMostPixels, &page, &x, &y);
            if (!placed) {
                evict();
                placed = placeAnywhere(width, height, &page, &x, &y) ||
                         growFor(width, height, SIZE_MAX, &page, &x, &y);
            }
            if (!placed)
                return nullptr;
        }
        copyIn(_pages[static_cast<size_t>(page)], x, y, coverage, width, height, width);
        glyph.page = page;
        glyph.x = x;
        glyph.y = y;
        glyph.width = width;
        glyph.height = height;
    }
    Slot& slot = _slots[key];
    slot.glyph = glyph;
    slot.key = key;
    return &slot;
}

FontAtlas::Slot* FontAtlas::bar(int thickness)
{
    thickness = std::clamp(thickness, 1, 64);
    // Keys of glyphs stay below 2^63.
    const uint64_t key = (uint64_t(1) << 63) | static_cast<uint64_t>(thickness);
    if (Slot* found = find(key))
        return found;
    const std::vector<unsigned char> solid(static_cast<size_t>(3 * thickness), 255);
    return add(key, solid.data(), 3, thickness, 0, 0);
}

Texture2D* FontAtlas::texture(int index)
{
    if (index < 0 || index >= pageCount() || !TrianglesCommand::programFor(nullptr))
        return nullptr;
    Page& page = _pages[static_cast<size_t>(index)];
    if (page.width <= 0)
        return nullptr;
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
