// The glyph store of one font file, all its sizes: each glyph's 8-bit coverage
// is placed once on an A8 page that every label of that font draws its
// letters from, so a label whose text changes only lays out quads. Labels
// hold the glyphs they show; a glyph no label holds stays until the pages
// reach the budget and is evicted then.
// Cost: one budget for the pages of every atlas of the program together,
// kMostPixels (32 MiB; a byte a pixel, held by the GL driver: 5,000 CJK
// glyphs of 48 px take 11 MiB), whatever the number of font files. A page
// starts at kFirstSide square (4 KB) and doubles up to kMostSide (1 MiB) as
// glyphs arrive; a page added beside a full one starts full. Pages grow, and
// are added, while all atlases' pages hold at most kMostPixels; past it the
// pages no label holds a glyph of go, of any atlas, least recently used
// first (a full page is handed to the atlas that needs room, its texture
// kept and each new glyph written with its gap cleared; a smaller one is
// freed), then this atlas's pages mostly unheld are packed again without
// their unheld glyphs; held glyphs get room past the budget. A page's memory
// is freed then, or with the atlas, which goes with the last label of its
// font file.
// A page lives in its texture: a new glyph is written into it in place, its
// rectangle alone. The processor keeps a copy of a page only while the page
// has no texture yet (no GL context, or not yet drawn: freed once it is made)
// and on a GLES context, which cannot read a texture back. Growing or
// packing a page again reads it back into a copy freed at the end of that
// call; an effect's glyph reads its source glyph's rectangle the same way.
// Pages are packed in shelves with kGap blank pixels around each glyph (a
// quad may reach one pixel past its glyph, and filtering half a pixel more,
// and still read nothing of a neighbour); a glyph larger than kMostSide gets
// a page of its own, freed when its glyph is evicted. Solid bars (3 pixels
// wide, one per thickness) serve for lines drawn in the letters' colour.
// When a page is packed again, grows or is freed, glyphs move or go:
// generation() changes, and quads made before are made again. A page
// replaced so keeps its old texture until the end of the frame, for draws
// already queued. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "base/Ref.h"

namespace cc {

class Texture2D;

class FontAtlas : public Ref {
public:
    static constexpr int kFirstSide = 64;
    static constexpr int kMostSide = 1024;
    static constexpr int kGap = 2;
    // The bound of the pages' pixels of all atlases together before glyphs
    // are evicted.
    static constexpr size_t kMostPixels = size_t(32) << 20;

    // Where a glyph stands on its page and how it sits on the pen: its
    // bitmap's left edge right of the pen and top above the baseline.
    struct Glyph {
        int page = -1; // -1: nothing to draw
        int x = 0, y = 0, width = 0, height = 0;
        int left = 0, top = 0;
    };
    // A placed glyph and how many holders show it; its address stays while
    // it is held.
    struct Slot {
        Glyph glyph;
        int holders = 0;
        uint64_t key = 0;
    };

    FontAtlas();
    ~FontAtlas() override;
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    // Keys: a font's glyphs use bits 0-53 (FontFreeType::glyph), bars bit
    // 63; bits 54-61 mark the outline, glow or shadow made of a glyph or
    // bar (Label).
    // The glyph stored under the key; null when there is none.
    Slot* find(uint64_t key);
    // Stores width x height coverage values (rows from the top, packed)
    // under the key; room is made by growing the pages up to kMostPixels,
    // then by evicting unheld glyphs. Empty coverage stores a glyph with
    // nothing to draw.
    Slot* add(uint64_t key, const unsigned char* coverage, int width, int height, int left, int top);
    static void hold(Slot* slot) { ++slot->holders; }
    static void drop(Slot* slot) { --slot->holders; }
    // Changes whenever placed glyphs move or a page changes size.
    unsigned generation() const { return _generation; }

    int pageCount() const { return static_cast<int>(_pages.size()); }
    int pageWidth(int page) const { return _pages[static_cast<size_t>(page)].width; }
    int pageHeight(int page) const { return _pages[static_cast<size_t>(page)].height; }
    // The glyph's coverage (width x height, rows from the top), from the
    // page's copy or read back from its texture.
    std::vector<unsigned char> coverage(const Glyph& glyph) const;
    // The page's texture with every glyph added so far; null without a GL
    // context.
    Texture2D* texture(int page);
    // A solid bar of full coverage, 3 pixels wide and thickness high (from
    // 1 to 64), placed on first use; held like a glyph.
    Slot* bar(int thickness);

private:
    struct Page {
        int width = 0, height = 0; // 0: a free entry
        bool single = false;       // a glyph larger than a shared page
        // The processor's copy: all of the page while it has no texture, or
        // on a context that cannot read a texture back; else empty.
        std::vector<unsigned char> pixels;
        int shelfX = 0, shelfY = 0, shelfHeight = 0;
        Texture2D* texture = nullptr; // held
        uint64_t lastUse = 0;         // when a glyph of it was last asked for
        bool stale = false;           // taken from another use: old pixels left
    };
    // The index of a free entry of _pages (one added when none is).
    size_t freeEntry();
    // A page of that size at a free entry; its index.
    int newPage(int width, int height);
    // Lets the page's texture go at the end of the frame.
    void retireTexture(Page& page);
    // Frees the page and the glyphs on it (none held).
    void freePage(int page);
    // The whole page, from its copy or its texture.
    std::vector<unsigned char> readPage(const Page& page) const;
    // Gives the page these pixels: a new texture when it had one (the copy
    // is then dropped where a texture can be read back), else its copy.
    void replacePixels(Page& page, std::vector<unsigned char> pixels);
    // Takes the least recently used page of any atlas that holds no held
    // glyph: a full shared page becomes an empty page of this atlas, its
    // texture kept, any other is freed; false when there is none.
    bool takeLeastRecentPage();
    // Room for w x h on the page; false when it does not fit.
    static bool place(Page& page, int w, int h, int* x, int* y);
    bool placeAnywhere(int w, int h, int* page, int* x, int* y);
    // Evicts what no label holds: pages left with none held are freed,
    // pages mostly unheld are packed again with their held glyphs.
    void evict();
    // The page twice as large, its glyphs where they were.
    bool grow(int page);
    // Room for w x h by growing pages, last first, or a new page, while the
    // pages of all atlases hold at most `most` pixels; where it was placed.
    bool growFor(int w, int h, size_t most, int* page, int* x, int* y);
    // Writes packed coverage into the page's copy, or its texture.
    void copyIn(Page& page, int x, int y, const unsigned char* coverage, int width, int height);
    // Sets the page's size, counted in the budget.
    static void resize(Page& page, int width, int height);

    std::vector<Page> _pages;
    std::unordered_map<uint64_t, Slot> _slots;
    unsigned _generation = 0;
};

} // namespace cc
