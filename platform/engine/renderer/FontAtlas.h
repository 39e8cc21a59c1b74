// The glyph store of one font file, all its sizes: each glyph's 8-bit coverage
// is placed once on an A8 page that every label of that font draws its
// letters from, so a label whose text changes only lays out quads. Labels
// hold the glyphs they show; a glyph no label holds stays until the pages
// reach their bound and is evicted then.
// Cost: a page starts at kFirstSide square (4 KB in memory and as much in
// its texture) and doubles up to kMostSide as glyphs arrive; a page added
// beside a full one starts full. Pages grow, and are added, while the shared
// pages hold at most kMostPixels (16 MiB, and as much again in their
// textures; 5,000 CJK glyphs of 48 px take 11 MiB). Only a glyph that finds no room
// within that bound evicts the glyphs no label holds; held glyphs get room
// past it. A page's memory is freed with the atlas, which goes with the last
// label of its font file.
// Pages are packed in shelves with kGap blank pixels around each glyph (a
// quad may reach one pixel past its glyph, and filtering half a pixel more,
// and still read nothing of a neighbour); a glyph larger than kMostSide gets
// a page of its own, freed when its glyph is evicted. Solid bars (3 pixels
// wide, one per thickness) serve for lines drawn in the letters' colour. An
// eviction empties a page that holds no held glyph in place (its texture is
// written again whole), and packs a page mostly unheld again without its
// unheld glyphs; when a page is packed again, or grows, its glyphs move:
// generation() changes, and quads made before are made again. A page
// replaced so keeps its old texture until the end of the frame, for draws
// already queued.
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
    // The bound of the shared pages' pixels before glyphs are evicted.
    static constexpr size_t kMostPixels = size_t(16) << 20;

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

    FontAtlas() = default;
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
    // The coverage of the page, rows from the top.
    const unsigned char* pixels(int page) const { return _pages[static_cast<size_t>(page)].pixels.data(); }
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
        std::vector<unsigned char> pixels;
        int shelfX = 0, shelfY = 0, shelfHeight = 0;
        int dirtyTop = 0, dirtyBottom = 0; // rows not yet uploaded
        Texture2D* texture = nullptr;      // held
    };
    // A page of that size at a free entry; its index.
    int newPage(int width, int height);
    // Lets the page's texture go at the end of the frame.
    void retireTexture(Page& page);
    // Room for w x h on the page; false when it does not fit.
    static bool place(Page& page, int w, int h, int* x, int* y);
    bool placeAnywhere(int w, int h, int* page, int* x, int* y);
    // Evicts what no label holds: shared pages left with none held are
    // emptied in place, a large glyph's own page is freed, pages mostly
    // unheld are packed again with their held glyphs.
    void evict();
    // The page twice as large, its glyphs where they were.
    bool grow(int page);
    // Room for w x h by growing pages, last first, or a new page, while the
    // shared pages hold at most `most` pixels; where it was placed.
    bool growFor(int w, int h, size_t most, int* page, int* x, int* y);
    // Pixels of the shared pages.
    size_t pixelCount() const;
    void copyIn(Page& page, int x, int y, const unsigned char* coverage, int width, int height, int pitch);

    std::vector<Page> _pages;
    std::unordered_map<uint64_t, Slot> _slots;
    unsigned _generation = 0;
};

} // namespace cc
