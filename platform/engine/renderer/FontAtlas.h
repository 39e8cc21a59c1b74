// The glyph store of one font face at one size: each glyph's 8-bit coverage
// is placed once on an A8 page that every label of that font draws its
// letters from, so a label whose text changes only lays out quads. Pages
// of kPageSide square are packed in shelves with kGap blank pixels around
// each glyph (a quad may reach one pixel past its glyph, and filtering half
// a pixel more, and still read nothing of a neighbour); a glyph larger than
// a page gets a page of its own. Solid bars (3 pixels wide, one per
// thickness) serve for lines drawn in the letters' colour. A glyph never
// moves once placed. The pixels stay in memory (effect masks are grown from
// them) and go to the GPU as rows are added.
#pragma once

#include <map>
#include <vector>

#include "base/Ref.h"

namespace cc {

class Texture2D;

class FontAtlas : public Ref {
public:
    static constexpr int kPageSide = 512;
    static constexpr int kGap = 2;

    // Where a glyph stands on its page and how it sits on the pen: its
    // bitmap's left edge right of the pen and top above the baseline.
    struct Glyph {
        int page = -1; // -1: nothing to draw
        int x = 0, y = 0, width = 0, height = 0;
        int left = 0, top = 0;
    };

    FontAtlas() = default;
    ~FontAtlas() override;
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    // Places width x height coverage values (rows from the top, packed).
    Glyph add(const unsigned char* coverage, int width, int height, int left, int top);

    int pageCount() const { return static_cast<int>(_pages.size()); }
    int pageWidth(int page) const { return _pages[static_cast<size_t>(page)].width; }
    int pageHeight(int page) const { return _pages[static_cast<size_t>(page)].height; }
    // The coverage of the page, rows from the top.
    const unsigned char* pixels(int page) const { return _pages[static_cast<size_t>(page)].pixels.data(); }
    // The page's texture with every glyph added so far; null without a GL
    // context.
    Texture2D* texture(int page);
    // A solid bar of full coverage, 3 pixels wide and thickness high (from
    // 1 to 64), placed on first use.
    const Glyph& bar(int thickness);

private:
    struct Page {
        int width = 0, height = 0;
        std::vector<unsigned char> pixels;
        int shelfX = 0, shelfY = 0, shelfHeight = 0;
        int dirtyTop = 0, dirtyBottom = 0; // rows not yet uploaded
        Texture2D* texture = nullptr; // held, released with the atlas
    };
    void addPage(int width, int height);
    // Room for w x h on the page; false when it does not fit.
    bool place(Page& page, int w, int h, int* x, int* y);

    std::vector<Page> _pages;
    std::map<int, Glyph> _bars;
};

} // namespace cc
