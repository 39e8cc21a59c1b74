/*
 * Packs glyph coverage into pages and hands out slots that say where each glyph stands. A caller
 * tries find() first and calls add() on a miss; add() looks for room on the present pages, then
 * grows or adds pages, then takes or frees pages across all atlases, and at last repacks its own.
 * The atlases share one registry, whose pixel total is the budget and whose clock orders pages by
 * use. Pixels start in a processor copy and move to a texture when texture() is first asked for
 * the page. Glyphs refer to pages by index, so entries are emptied and reused but not removed
 * while the atlas lives.
 */
#include "renderer/FontAtlas.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <unordered_set>

#include "base/HeapPolicy.h"
#include "renderer/GLContextKind.h"
#include "renderer/GLStateCache.h"
#include "renderer/TrianglesCommand.h"
#include "renderer/Texture2D.h"

namespace cc {

namespace {

// Every atlas of the program and their pages' pixels: the one budget.
// Never destroyed: an atlas may outlive the exit handlers.
struct Registry {
    // Lets one atlas search the pages of all the others for a victim, so a destroyed atlas must
    // leave the set.
    std::unordered_set<FontAtlas*> atlases;
    size_t pixels = 0;
    uint64_t clock = 0; // ticks at each glyph asked for
};

Registry& registry()
{
    static auto* shared = new Registry();
    return *shared;
}

// Desktop GL reads a texture back; GLES 2 cannot.
bool canReadBack() { return GL::isDesktopGL(); }

// Rows of 1-byte pixels are read back packed.
class PackedRows {
public:
    PackedRows()
    {
        glGetIntegerv(GL_PACK_ALIGNMENT, &_saved);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
    }
    ~PackedRows() { glPixelStorei(GL_PACK_ALIGNMENT, _saved); }
    PackedRows(const PackedRows&) = delete;
    PackedRows& operator=(const PackedRows&) = delete;

private:
    GLint _saved = 4;
};

} // namespace

FontAtlas::FontAtlas() { registry().atlases.insert(this); }

// Each page is resized to nothing so that its pixels leave the shared total; otherwise the budget
// would stay used up by an atlas that is gone.
FontAtlas::~FontAtlas()
{
    for (Page& page : _pages) {
        if (page.texture)
            page.texture->release();
        resize(page, 0, 0);
    }
    registry().atlases.erase(this);
}

// The one place that changes the shared total. It takes off the page's old area and adds the new
// one, so 64 x 64 growing to 128 x 64 adds 4096. The page's present size must already be counted.
void FontAtlas::resize(Page& page, int width, int height)
{
    Registry& shared = registry();
    shared.pixels -= static_cast<size_t>(page.width) * static_cast<size_t>(page.height);
    shared.pixels += static_cast<size_t>(width) * static_cast<size_t>(height);
    page.width = width;
    page.height = height;
}

// Width 0 marks a free entry. Adding an entry may move the whole vector, so a Page reference taken
// earlier must not be used after this call.
size_t FontAtlas::freeEntry()
{
    size_t index = 0;
    while (index < _pages.size() && _pages[index].width > 0)
        ++index;
    if (index == _pages.size())
        _pages.emplace_back();
    return index;
}

int FontAtlas::newPage(int width, int height)
{
    const size_t index = freeEntry();
    Page& page = _pages[index];
    page = Page(); // a free entry: nothing counted
    resize(page, width, height);
    page.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    page.shelfX = kGap;
    page.shelfY = kGap;
    page.lastUse = ++registry().clock;
    return static_cast<int>(index);
}

// The order matters: slots go first, so none is left naming an entry that another page may reuse,
// and the texture and area are given back before the entry is reset, which would forget both.
// Pointers to the erased slots become invalid.
void FontAtlas::freePage(int index)
{
    Page& page = _pages[static_cast<size_t>(index)];
    for (auto it = _slots.begin(); it != _slots.end();)
        it = it->second.glyph.page == index ? _slots.erase(it) : std::next(it);
    const size_t released = static_cast<size_t>(page.width) * static_cast<size_t>(page.height) + page.pixels.size();
    retireTexture(page);
    resize(page, 0, 0);
    page = Page();
    ++_generation;
    giveBackFreedHeap(released);
}

bool FontAtlas::takeLeastRecentPage()
{
    FontAtlas* oldest = nullptr;
    int oldestPage = -1;
    uint64_t oldestUse = std::numeric_limits<uint64_t>::max();
    // Marks the pages with at least one held glyph; labels still draw from those, so they are
    // passed over.
    std::vector<bool> held;
    for (FontAtlas* atlas : registry().atlases) {
        held.assign(atlas->_pages.size(), false);
        for (const auto& entry : atlas->_slots)
            if (entry.second.holders > 0 && entry.second.glyph.page >= 0)
                held[static_cast<size_t>(entry.second.glyph.page)] = true;
        for (size_t p = 0; p < atlas->_pages.size(); ++p) {
            const Page& page = atlas->_pages[p];
            if (page.width > 0 && !held[p] && page.lastUse < oldestUse) {
                oldest = atlas;
                oldestPage = static_cast<int>(p);
                oldestUse = page.lastUse;
            }
        }
    }
    if (!oldest)
        return false;
    Page& victim = oldest->_pages[static_cast<size_t>(oldestPage)];
    // Here no page changes hands: true only means that the shared total fell, and the caller has
    // to try growFor() again.
    if (victim.single || victim.width < kMostSide || victim.height < kMostSide) {
        oldest->freePage(oldestPage);
        return true;
    }
    // A full page changes hands as it is: no memory freed and made again.
    for (auto it = oldest->_slots.begin(); it != oldest->_slots.end();)
        it = it->second.glyph.page == oldestPage ? oldest->_slots.erase(it) : std::next(it);
    ++oldest->_generation;
    // The move leaves the sizes and the raw texture pointer behind in the victim, so it is reset
    // to keep a single owner. That comes before freeEntry(), which can then reuse this very entry
    // when the victim is this atlas's own.
    Page taken = std::move(victim);
    victim = Page(); // its pixels now counted with the taken page
    const size_t index = freeEntry();
    Page& page = _pages[index];
    page = std::move(taken);
    page.shelfX = page.shelfY = kGap;
    page.shelfHeight = 0;
    page.stale = true;
    page.lastUse = ++registry().clock;
    return true;
}

// Comes back empty when the page has neither a copy nor a texture.
std::vector<unsigned char> FontAtlas::readPage(const Page& page) const
{
    if (!page.pixels.empty() || !page.texture)
        return page.pixels;
    std::vector<unsigned char> out(static_cast<size_t>(page.width) * static_cast<size_t>(page.height));
    GL::bindTexture(GL_TEXTURE_2D, page.texture->getName());
    PackedRows packed;
    glGetTexImage(GL_TEXTURE_2D, 0, GL_ALPHA, GL_UNSIGNED_BYTE, out.data());
    return out;
}

// The page must already have its new size, and the pixels must match it. A fresh texture is made
// instead of changing the old one, which queued draws may still read.
void FontAtlas::replacePixels(Page& page, std::vector<unsigned char> pixels)
{
    if (page.texture) {
        retireTexture(page);
        page.texture = new Texture2D();
        const Size size(static_cast<float>(page.width), static_cast<float>(page.height));
        page.texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), Texture2D::PixelFormat::A8,
                                   page.width, page.height, size);
        if (canReadBack()) {
            // Swapping with an empty vector frees the memory; clear() would keep the capacity.
            std::vector<unsigned char>().swap(page.pixels);
            return;
        }
    }
    page.pixels = std::move(pixels);
}

// Gives zeros when the glyph has no page or the page has no pixels to read.
std::vector<unsigned char> FontAtlas::coverage(const Glyph& glyph) const
{
    std::vector<unsigned char> out(static_cast<size_t>(glyph.width) * static_cast<size_t>(glyph.height));
    if (glyph.page < 0 || glyph.page >= pageCount() || out.empty())
        return out;
    const Page& page = _pages[static_cast<size_t>(glyph.page)];
    // The entry point is null where the driver lacks it; the whole page is then read and the
    // rectangle cut out below.
    if (page.pixels.empty() && page.texture && glGetTextureSubImage) {
        PackedRows packed;
        glGetTextureSubImage(page.texture->getName(), 0, glyph.x, glyph.y, 0, glyph.width, glyph.height, 1,
                             GL_ALPHA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(out.size()), out.data());
        return out;
    }
    const std::vector<unsigned char> whole = readPage(page);
    if (whole.empty())
        return out;
    for (int row = 0; row < glyph.height; ++row)
        std::copy_n(whole.begin() + static_cast<std::ptrdiff_t>(glyph.y + row) * page.width + glyph.x, glyph.width,
                    out.begin() + static_cast<std::ptrdiff_t>(row) * glyph.width);
    return out;
}

void FontAtlas::retireTexture(Page& page)
{
    // Draws queued this frame still read it; the frame's pool lets it go.
    if (page.texture)
        page.texture->autorelease();
    page.texture = nullptr;
}

// Fills the last shelf from left to right and opens a new one below when the row is full. On an
// empty page 64 wide, glyphs of 20 x 10 land at x = 2 and x = 24; the third would need 46 + 20 + 2
// = 68, so it goes to x = 2, y = 2 + 10 + 2 = 14. A failed try changes nothing. Nothing lies below
// the last shelf yet, so a taller glyph may still raise its height.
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

void FontAtlas::copyIn(Page& page, int x, int y, const unsigned char* coverage, int width, int height)
{
    // A 10 x 12 glyph is written as a 14 x 16 block starting 2 pixels up and left. The blank ring
    // covers only gaps, so neighbours are not touched. The flag is cleared just for the inner
    // call, which would otherwise recurse without end, and set again because the rest of the page
    // still has old pixels.
    if (page.stale) {
        // The gap around the glyph cleared of what the page held before.
        const int wide = width + 2 * kGap, high = height + 2 * kGap;
        std::vector<unsigned char> ringed(static_cast<size_t>(wide) * static_cast<size_t>(high), 0);
        for (int row = 0; row < height; ++row)
            std::copy_n(coverage + static_cast<size_t>(row) * static_cast<size_t>(width), width,
                        ringed.begin() + static_cast<std::ptrdiff_t>(row + kGap) * wide + kGap);
        page.stale = false;
        copyIn(page, x - kGap, y - kGap, ringed.data(), wide, high);
        page.stale = true;
        return;
    }
    if (!page.pixels.empty())
        for (int row = 0; row < height; ++row)
            std::copy_n(coverage + static_cast<size_t>(row) * static_cast<size_t>(width), width,
                        page.pixels.begin() + static_cast<std::ptrdiff_t>(y + row) * page.width + x);
    // The glyph's rectangle alone, in place.
    if (page.texture)
        page.texture->updateWithData(coverage, x, y, width, height);
}

// Works in passes: add up used and held area per page, free the pages with nothing held, then
// repack those at most half held. Pointers to held slots stay valid, since erasing other entries
// of an unordered_map does not move them.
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
        // The gap counts as part of the glyph, so 20 x 10 takes 22 x 12 = 264.
        const long area = static_cast<long>(g.width + kGap) * (g.height + kGap);
        used[static_cast<size_t>(g.page)] += area;
        if (it->second.holders > 0)
            held[static_cast<size_t>(g.page)] += area;
        ++it;
    }
    for (size_t p = 0; p < count; ++p)
        if (_pages[p].width > 0 && held[p] == 0)
            freePage(static_cast<int>(p));
    // The held glyphs of each page mostly unheld, packed again tallest first.
    std::vector<std::vector<Slot*>> kept(count);
    for (auto it = _slots.begin(); it != _slots.end();) {
        const size_t page = static_cast<size_t>(it->second.glyph.page);
        // With 1000 used, a page with 500 held is repacked and one with 501 is left alone. The
        // page test comes first because a glyph without a page has index -1, which must not reach
        // the vectors.
        if (it->second.glyph.page >= 0 && !_pages[page].single && held[page] * 2 <= used[page]) {
            if (it->second.holders == 0) {
                it = _slots.erase(it);
                continue;
            }
            kept[page].push_back(&it->second);
        }
        ++it;
    }
    size_t released = 0; // bytes of the pages, textures and copies let go
    for (size_t p = 0; p < count; ++p) {
        std::vector<Slot*>& glyphs = kept[p];
        if (glyphs.empty())
            continue;
        std::sort(glyphs.begin(), glyphs.end(),
                  [](const Slot* a, const Slot* b) { return a->glyph.height > b->glyph.height; });
        Page& page = _pages[p];
        Page fresh;
        // Trial run on a scratch page that the budget does not count. The new order can need more
        // room than the old one did, so the height doubles until all the held glyphs fit.
        for (int width = page.width, height = page.height;; height *= 2) {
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
        // Placed again for real, in the same order, on a copy freed here.
        const std::vector<unsigned char> old = readPage(page);
        const int oldWidth = page.width;
        std::vector<unsigned char> pixels(static_cast<size_t>(fresh.width) * static_cast<size_t>(fresh.height), 0);
        const int width = fresh.width, height = fresh.height;
        fresh = Page();
        fresh.width = width;
        fresh.height = height;
        fresh.shelfX = fresh.shelfY = kGap;
        for (Slot* slot : glyphs) {
            Glyph& g = slot->glyph;
            int x = 0, y = 0;
            place(fresh, g.width, g.height, &x, &y);
            for (int row = 0; row < g.height; ++row)
                std::copy_n(old.begin() + static_cast<std::ptrdiff_t>(g.y + row) * oldWidth + g.x, g.width,
                            pixels.begin() + static_cast<std::ptrdiff_t>(y + row) * width + x);
            g.x = x;
            g.y = y;
        }
        released += 2 * old.size() + pixels.size();
        page.shelfX = fresh.shelfX;
        page.shelfY = fresh.shelfY;
        page.shelfHeight = fresh.shelfHeight;
        resize(page, width, height);
        replacePixels(page, std::move(pixels));
        ++_generation;
    }
    if (released)
        giveBackFreedHeap(released);
}

// Doubles the width first, then the height: 64 x 64, 128 x 64, 128 x 128. Glyph positions and the
// shelf stay as they are, so the new space simply continues the current shelf or makes room below
// it.
bool FontAtlas::grow(int index)
{
    Page& page = _pages[static_cast<size_t>(index)];
    if (page.width <= 0 || page.single || (page.width >= kMostSide && page.height >= kMostSide))
        return false;
    const bool wider = page.width <= page.height && page.width < kMostSide;
    const int width = wider ? page.width * 2 : page.width;
    const int height = wider ? page.height : page.height * 2;
    // Its glyphs where they were, through a copy freed here.
    const std::vector<unsigned char> old = readPage(page);
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    for (int row = 0; row < page.height; ++row)
        std::copy_n(old.begin() + static_cast<std::ptrdiff_t>(row) * page.width, page.width,
                    pixels.begin() + static_cast<std::ptrdiff_t>(row) * width);
    const size_t released = 2 * old.size() + pixels.size(); // the old texture and the copies
    resize(page, width, height);
    replacePixels(page, std::move(pixels));
    giveBackFreedHeap(released);
    ++_generation;
    return true;
}

// Doubling adds as many pixels as the page has now, which is what the budget test adds. The total
// is read through a reference, so it is up to date after each grow(). Pages grown without success
// keep their new size.
bool FontAtlas::growFor(int w, int h, size_t most, int* page, int* x, int* y)
{
    const Registry& shared = registry();
    for (int p = pageCount() - 1; p >= 0; --p) {
        Page& grown = _pages[static_cast<size_t>(p)];
        while (grown.width > 0 && !grown.single &&
               shared.pixels + static_cast<size_t>(grown.width) * static_cast<size_t>(grown.height) <= most &&
               grow(p))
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
    // A 100 x 30 glyph needs 104 with its gaps, so a side of 64 becomes 128.
    while (side < w + 2 * kGap || side < h + 2 * kGap)
        side *= 2;
    if (shared.pixels + static_cast<size_t>(side) * static_cast<size_t>(side) > most)
        return false;
    *page = newPage(side, side);
    return place(_pages[static_cast<size_t>(*page)], w, h, x, y);
}

// Also marks the glyph's page as just used, which keeps it from being taken early.
FontAtlas::Slot* FontAtlas::find(uint64_t key)
{
    auto found = _slots.find(key);
    if (found == _slots.end())
        return nullptr;
    if (found->second.glyph.page >= 0)
        _pages[static_cast<size_t>(found->second.glyph.page)].lastUse = ++registry().clock;
    return &found->second;
}

// The slot comes back with no holder when the key is new, so hold it before adding more glyphs: a
// later add() may evict it. Null means that no room was found.
FontAtlas::Slot* FontAtlas::add(uint64_t key, const unsigned char* coverage, int width, int height, int left,
                                int top)
{
    Glyph glyph;
    glyph.left = left;
    glyph.top = top;
    if (coverage && width > 0 && height > 0) {
        int page = -1, x = kGap, y = kGap;
        // A side of 1020 still fits a shared page of 1024 with its gaps; 1021 gets its own page,
        // and that page is not tested against the budget.
        if (width + 2 * kGap > kMostSide || height + 2 * kGap > kMostSide) {
            // Too large for a shared page: one of its own.
            page = newPage(width + 2 * kGap, height + 2 * kGap);
            _pages[static_cast<size_t>(page)].single = true;
        } else if (!placeAnywhere(width, height, &page, &x, &y)) {
            // Room grows up to the budget; past it, the least recently used
            // pages no label draws from go, of any atlas, then this atlas's
            // unheld glyphs; held glyphs get room past it.
            bool placed = growFor(width, height, kMostPixels, &page, &x, &y);
            while (!placed && takeLeastRecentPage())
                placed = placeAnywhere(width, height, &page, &x, &y) ||
                         growFor(width, height, kMostPixels, &page, &x, &y);
            if (!placed) {
                evict();
                placed = placeAnywhere(width, height, &page, &x, &y) ||
                         growFor(width, height, kMostPixels, &page, &x, &y) ||
                         growFor(width, height, SIZE_MAX, &page, &x, &y);
            }
            if (!placed)
                return nullptr;
        }
        // Taken only now, because making room may have moved the pages.
        Page& target = _pages[static_cast<size_t>(page)];
        copyIn(target, x, y, coverage, width, height);
        target.lastUse = ++registry().clock;
        glyph.page = page;
        glyph.x = x;
        glyph.y = y;
        glyph.width = width;
        glyph.height = height;
    }
    // The slot is made after the search for room, which erases unheld slots and could have taken
    // this one too. A key already present keeps its holders and gets the new glyph.
    Slot& slot = _slots[key];
    slot.glyph = glyph;
    slot.key = key;
    return &slot;
}

// Clamped before the key is made, so 0 and 1 share one bar. A thickness of 5 gives a 3 x 5 block,
// 15 bytes of full coverage.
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

// The page owns the texture, and growing or repacking replaces it, so ask again after generation()
// changes. It is made on first request from the whole copy; later glyphs reach it through
// copyIn().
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
        // From now on the page lives in its texture.
        if (canReadBack()) {
            const size_t released = page.pixels.size();
            std::vector<unsigned char>().swap(page.pixels);
            giveBackFreedHeap(released);
        }
    }
    return page.texture;
}

} // namespace cc
