// The label and its letters. Text is laid out for real: TrueType and
// system-font labels measure glyph advances with FreeType (a system font
// name that is no font file is the default face), bitmap-font labels read
// their .fnt file (text form: line height, characters, kerning), char-map
// labels use fixed cells. Lines break at "\n" and, with wrapping and a width
// (maximum line width, else the dimensions' width), at spaces (anywhere with
// line-break-without-space, and inside a word wider than the line). The
// content size is the dimensions where given, else the widest line and the
// lines' height. Layout is lazy: setters mark it stale, readers redo it.
// Overflow, with dimensions: NONE lets the text run past them; CLAMP draws
// no line that leaves the box and no letter past its width, and cuts the
// drawn pixels to it; SHRINK lowers the font size (whole pixel sizes for
// TrueType and system fonts, a scale for bitmap fonts and char maps) to the
// largest at which the text fits, and cuts to the box too; RESIZE_HEIGHT
// grows the height to the text.
// Drawing: TrueType and system-font labels draw a quad per letter in the
// text colour from their font's atlas (each glyph rendered once per face,
// size and style, shared by every label of that font), cut to the label's
// frame; bitmap-font and char-map labels draw a quad per letter from their
// atlas. The shadow is the letters again beneath them. Outlines (system and
// TrueType) and glows (TrueType), and blurred shadows, are drawn beneath the
// letters a quad per letter too, from the outline, glow or shadow of each
// glyph (grown and blurred out of its coverage, kept on the atlas beside
// it): a text change lays out quads, with or without effects. Where the
// effects of two neighbours overlap, both are drawn. Text styles are synthesised
// in the same font, so the metrics stay: bold draws the letters again one
// pixel to the right and adds one pixel to each advance, italics lean the
// letters by tan 12 degrees, underline and strikethrough are lines in the
// letters' colour under and through each line of text.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "2d/LabelProtocol.h"
#include "2d/Sprite.h"
#include "base/Field.h"
#include "base/RefPtr.h"
#include "base/Types.h"
#include "records/TTFConfig.h"
#include "records/TextAlignment.h"
#include "renderer/FontAtlas.h"
#include "renderer/TrianglesCommand.h"

namespace cc {

class FontFreeType;
class Texture2D;
class TextureCache;

enum class LabelEffect { NORMAL, OUTLINE, SHADOW, GLOW, ITALICS, BOLD, UNDERLINE, STRIKETHROUGH, ALL };

// A parsed bitmap-font description (.fnt in its text, XML or binary form),
// cached per file.
struct BMFontConfiguration {
    struct Glyph {
        Rect rect;
        int xOffset = 0;
        int yOffset = 0;
        int xAdvance = 0;
    };
    std::unordered_map<unsigned long, Glyph> glyphs;
    std::map<std::pair<unsigned long, unsigned long>, int> kerning;
    int lineHeight = 0;
    int base = 0;
    int fontSize = 0;
    // What the page's alpha, red, green and blue channels hold, as the
    // common line says: 0 the glyph, 1 its outline, 2 both, 3 zero, 4 one;
    // -1 when it does not say.
    int channels[4] = {-1, -1, -1, -1};
    std::string atlasName;
    std::string filePath;

    // Null when the file is missing, holds no common line, or is a binary
    // file of another version or cut short.
    static std::shared_ptr<const BMFontConfiguration> load(const std::string& fntFile);
    static void purgeCache();
    // The page the glyphs are drawn from: the picture itself when its alpha
    // holds them, else white glyphs whose alpha is taken from the colour
    // channel the common line names (a page without alpha). Null when the
    // picture does not load: logged once, with the font file that names it,
    // and not tried again while the font stays cached.
    Texture2D* pageTexture() const;

private:
    Texture2D* loadPage(TextureCache& cache) const;
    mutable bool _pageMissing = false;
};

// The effects of glyphs are made so: 8-bit coverage, rows from the top,
// like a rendered glyph.
// The coverage grown by radius pixels all round (each value the largest
// within a disc of radius + 0.5 around it) in a frame border pixels wider on
// each side; what grows past the frame is cut.
std::vector<unsigned char> growCoverage(const std::vector<unsigned char>& coverage, int wide, int high, int radius,
                                        int border);
// Each value becomes the mean of the square of side 2 radius + 1 around it
// (outside the mask counts as 0).
void blurCoverage(std::vector<unsigned char>* mask, int wide, int high, int radius);

class LabelLetter : public Sprite {
public:
    static LabelLetter* create(const Rect& box);
};

class Label : public Node, public LabelProtocol {
public:
    enum class Overflow { NONE, CLAMP, SHRINK, RESIZE_HEIGHT };
    enum class Kind { SYSTEM, TTF, BMFONT, CHARMAP };

    static Label* create();
    static Label* createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                       const Size& dimensions = Size::ZERO,
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP);
    static Label* createWithTTF(const TTFConfig& config, const std::string& text,
                                TextHAlignment hAlignment = TextHAlignment::LEFT, int maxLineWidth = 0);
    static Label* createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                const Size& dimensions = Size::ZERO,
                                TextHAlignment hAlignment = TextHAlignment::LEFT,
                                TextVAlignment vAlignment = TextVAlignment::TOP);
    static Label* createWithBMFont(const std::string& fntFile, const std::string& text,
                                   const TextHAlignment& hAlignment = TextHAlignment::LEFT, int maxLineWidth = 0,
                                   const Vec2& imageOffset = Vec2::ZERO);
    static Label* createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    static Label* createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    static Label* createWithCharMap(const std::string& plistFile);

    Label();
    ~Label() override;

    bool initWithTTF(const TTFConfig& config, const std::string& text,
                     TextHAlignment hAlignment = TextHAlignment::LEFT, int maxLineWidth = 0);
    bool initWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                     const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::LEFT,
                     TextVAlignment vAlignment = TextVAlignment::TOP);
    // False when the font file does not load.
    bool setTTFConfig(const TTFConfig& config);
    const TTFConfig& getTTFConfig() const { return _ttfConfig; }
    bool setBMFontFilePath(const std::string& fntFile, const Vec2& imageOffset = Vec2::ZERO, float fontSize = 0);
    const std::string& getBMFontFilePath() const { return _bmFontPath; }
    void setBMFontSize(float size);
    float getBMFontSize() const;
    bool setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    bool setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    bool setCharMap(const std::string& plistFile);
    void setSystemFontName(const std::string& font);
    const std::string& getSystemFontName() const { return _systemFont; }
    void setSystemFontSize(float size);
    float getSystemFontSize() const { return _systemFontSize; }
    void requestSystemFontRefresh() { markStale(); }
    // Makes the label a system-font label of that name and size, whatever
    // font it had.
    void useSystemFont(const std::string& font, float size);
    Kind getKind() const { return _kind; }

    void setString(const std::string& text) override;
    const std::string& getString() const override { return _text; }
    int getStringLength();
    int getStringNumLines();

    void setAlignment(TextHAlignment h, TextVAlignment v);
    // Keeps the vertical alignment.
    void setAlignment(TextHAlignment h) { setAlignment(h, _vAlignment); }
    void setHorizontalAlignment(TextHAlignment h);
    TextHAlignment getHorizontalAlignment() const { return _hAlignment; }
    TextHAlignment getTextAlignment() const { return _hAlignment; }
    void setVerticalAlignment(TextVAlignment v);
    TextVAlignment getVerticalAlignment() const { return _vAlignment; }
    void setDimensions(float width, float height);
    const Size& getDimensions() const { return _dimensions; }
    void setWidth(float width) { setDimensions(width, _dimensions.height); }
    float getWidth() const { return _dimensions.width; }
    void setHeight(float height) { setDimensions(_dimensions.width, height); }
    float getHeight() const { return _dimensions.height; }
    void setMaxLineWidth(float width);
    float getMaxLineWidth() const { return _maxLineWidth; }
    void enableWrap(bool enable);
    bool isWrapEnabled() const { return _wrapEnabled; }
    void setLineBreakWithoutSpace(bool breakWithoutSpace);
    void setOverflow(Overflow overflow);
    Overflow getOverflow() const { return _overflow; }
    // The line height of the font unless set.
    void setLineHeight(float height);
    float getLineHeight();
    void setLineSpacing(float spacing);
    float getLineSpacing() const { return _lineSpacing; }
    void setAdditionalKerning(float space);
    float getAdditionalKerning() const { return _additionalKerning; }

    void setTextColor(const Color4B& color) { _textColor = color; }
    const Color4B& getTextColor() const { return _textColor; }
    void enableShadow(const Color4B& color = Color4B::BLACK, const Size& offset = Size(2, -2), int blurRadius = 0);
    void enableOutline(const Color4B& color, int outlineSize = -1);
    void enableGlow(const Color4B& color);
    void enableItalics();
    void enableBold();
    void enableUnderline();
    void enableStrikethrough();
    void disableEffect();
    void disableEffect(LabelEffect effect);
    LabelEffect getLabelEffectType() const { return _currentEffect; }
    Color4F getEffectColor() const { return _effectColor; }
    float getOutlineSize() const { return static_cast<float>(_outlineSize); }
    bool isShadowEnabled() const { return _shadowEnabled; }
    Color4F getShadowColor() const { return _shadowColor; }
    Size getShadowOffset() const { return _shadowOffset; }
    float getShadowBlurRadius() const { return _shadowBlurRadius; }
    bool isItalicsEnabled() const { return _italics; }
    bool isBoldEnabled() const { return _bold; }
    bool isUnderlineEnabled() const { return _underline; }
    bool isStrikethroughEnabled() const { return _strikethrough; }

    CC_FLAG(_clipMarginEnabled, ClipMarginEnabled, true)
    CC_FIELD_REF(BlendFunc, _blendFunc, BlendFunc, BlendFunc::ALPHA_PREMULTIPLIED)

    // The letter at the index of the text's characters: a sprite child placed
    // over the glyph (made anew once the last one is no longer a child);
    // null for a space, a line break or an index out of range.
    Sprite* getLetter(int letterIndex);
    // Null for system-font labels and labels without a font.
    FontAtlas* getFontAtlas() const { return _fontAtlas; }

    // Redoes the layout now.
    void updateContent();
    // Lays the text out first: the content size places the anchor.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    const Size& getContentSize() const override;
    Rect getBoundingBox() const override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    std::string getDescription() const override;

    // Where each character of the last layout stands: the left edge, the
    // line's top (0 at the top, growing down) and the advance.
    struct LetterPlace {
        unsigned long codePoint = 0;
        float x = 0.0f;
        float top = 0.0f;
        float advance = 0.0f;
        bool visible = false;
    };
    const std::vector<LetterPlace>& getLetterPlaces();

protected:
    void markStale();
    void ensureLayout() const;
    float advanceOf(unsigned long codePoint, unsigned long previous) const;
    // A character of rendered text that the font draws though it takes no
    // advance (a combining mark).
    bool drawsWithoutAdvance(unsigned long codePoint) const;
    float fontLineHeight() const;
    // The height of a line as laid out: the set one (scaled as the text is
    // shrunk) or the font's.
    float laidLineHeight() const;
    // The text broken into lines with the font (and shrink scale) in use.
    struct Lines {
        std::vector<std::pair<size_t, size_t>> ranges; // [begin, end) of characters
        std::vector<float> widths;                      // without trailing spaces
        std::vector<float> advances;                    // per character
        float widest = 0.0f;
        float textHeight = 0.0f;
        float lineHeight = 0.0f;
        bool fit(const Size& box) const;
    };
    Lines breakLines(const std::vector<unsigned long>& cps) const;
    // Lays the text out at the largest size that fits the dimensions (the
    // size of the last layout tried first).
    Lines shrinkToFit(const std::vector<unsigned long>& cps, float fullSize, float lastSize);
    // For fonts rendered by FreeType, lays out with the font at that size;
    // false when it does not load.
    bool useFontSize(float size);
    void removeLetters();
    void resetFont(Kind kind);

    Kind _kind = Kind::SYSTEM;
    std::string _text;
    std::string _systemFont = "DejaVu Sans";
    float _systemFontSize = 12.0f;
    TTFConfig _ttfConfig;
    std::string _bmFontPath;
    float _bmFontSize = 0.0f;
    std::shared_ptr<const BMFontConfiguration> _bmFont;
    FontFreeType* _font = nullptr;
    RefPtr<Texture2D> _charMapTexture;
    int _itemWidth = 0;
    int _itemHeight = 0;
    int _startChar = 0;
    RefPtr<FontAtlas> _fontAtlas;

    TextHAlignment _hAlignment = TextHAlignment::LEFT;
    TextVAlignment _vAlignment = TextVAlignment::TOP;
    Size _dimensions;
    float _maxLineWidth = 0.0f;
    bool _wrapEnabled = true;
    bool _breakWithoutSpace = false;
    Overflow _overflow = Overflow::NONE;
    // What the text is shrunk by to fit (1: not shrunk), and the size of
    // the FreeType font laid out with.
    float _fitScale = 1.0f;
    float _laidFontSize = 0.0f;
    float _lineHeight = 0.0f;
    float _lineSpacing = 0.0f;
    float _additionalKerning = 0.0f;

    Color4B _textColor = Color4B::WHITE;
    LabelEffect _currentEffect = LabelEffect::NORMAL;
    Color4F _effectColor = Color4F::BLACK;
    int _outlineSize = 0;
    bool _shadowEnabled = false;
    Color4F _shadowColor = Color4F::BLACK;
    Size _shadowOffset;
    float _shadowBlurRadius = 0.0f;
    bool _italics = false;
    bool _bold = false;
    bool _underline = false;
    bool _strikethrough = false;

    bool _stale = true;
    int _numLines = 0;
    std::vector<LetterPlace> _places;
    // Held, so that a letter taken off the label by node removal is never
    // looked up after it is freed.
    std::map<int, RefPtr<LabelLetter>> _letters;

private:
    // The outline or glow (or blurred shadow) to draw and how far it reaches
    // beyond the letters, in pixels; NORMAL when there is none to draw.
    struct EffectShape {
        LabelEffect effect = LabelEffect::NORMAL;
        int reach = 0;
        bool operator==(const EffectShape& o) const { return effect == o.effect && reach == o.reach; }
        bool operator!=(const EffectShape& o) const { return !(*this == o); }
    };
    EffectShape drawnEffect() const;
    // SHADOW with the blur as its reach (0: none) when there is a shadow.
    EffectShape drawnShadow() const;
    // The effect of a glyph or bar held on the atlas: its coverage grown
    // (outline), grown and blurred (glow) or blurred (shadow) in a frame
    // reach + 1 pixels wider all round, made on first use; not yet held.
    static FontAtlas::Slot* effectGlyph(FontAtlas* atlas, const FontAtlas::Slot* source, EffectShape shape);

    // Rendered text: the letters from the font's atlas, with the shadow,
    // outline or glow beneath them.
    void drawText(Renderer* renderer, const Mat4& transform);
    // The frame the text is cut to, as wide as the content plus what bold
    // and italics reach beyond it; false with nothing to draw.
    bool textFrame(int* wide, int* high) const;
    // The letters' and lines' quads per atlas page, in the text colour, and
    // those of their outline or glow and shadow in theirs.
    void buildGlyphQuads();
    // Whether the quads were made for other effects than those to draw.
    bool effectsChanged() const;
    // Also gives the underline and strike lines' solid quads.
    std::vector<V3F_C4B_T2F> atlasVertices(Texture2D** texture, std::vector<V3F_C4B_T2F>* lines);
    // An underline or strike line, in the layout's terms: x across, top
    // from the label's top down.
    struct StyleLine {
        float left, right, top, thickness;
    };
    // The lines the styles ask for, given the baseline's depth below each
    // line's top and the underline's centre below the baseline.
    std::vector<StyleLine> styleLines(float baseline, float underlineBelow, float thickness) const;
    // The same lines in whole pixels of a wide x high picture of the text
    // whose baseline lies `ascender` rows down, cut to it; none empty.
    struct PixelSpan {
        int x1, x2, y1, y2;
    };
    std::vector<PixelSpan> styleLinePixels(int ascender, int wide, int high) const;
    void setStyle(bool* flag, bool enabled);
    std::vector<V3F_C4B_T2F> shadowOf(const std::vector<V3F_C4B_T2F>& letters, bool premultiplied) const;
    Color4B drawColor() const;
    // An effect colour with its alpha times the label's opacity,
    // premultiplied for premultiplied textures.
    Color4B effectDrawColor(const Color4F& color, bool premultiplied) const;

    // The quads per atlas page of the letters, of their outline or glow and
    // of their shadow, and what they were made for. Made again
    // after each layout.
    std::vector<std::vector<V3F_C4B_T2F>> _pageQuads;
    std::vector<std::vector<V3F_C4B_T2F>> _effectQuads;
    std::vector<std::vector<V3F_C4B_T2F>> _shadowQuads;
    bool _quadsBuilt = false;
    unsigned _quadsGeneration = 0; // the atlas's generation they were made in
    EffectShape _quadsEffect;
    EffectShape _quadsShadow;
    Size _quadsShadowOffset;
    // The glyphs of the last quads, held on the atlas: one per letter place
    // (null where none is drawn), then the lines' bars; then their effects
    // and blurred shadows (null where none is drawn).
    std::vector<FontAtlas::Slot*> _heldGlyphs;
    std::vector<FontAtlas::Slot*> _heldEffects;
    RefPtr<FontAtlas> _heldAtlas;
    void dropGlyphs();
    // Lets the font go (the label holds a user of it).
    void releaseFont();
    // The colours the quads carry: letters, effect, shadow.
    Color4B _quadsColor, _effectQuadsColor, _shadowQuadsColor;
    float _quadsTop = 0.0f; // the content height they were laid out under
    TrianglesCommand _trianglesCommand;
    TrianglesCommand _linesCommand;
    // One per atlas page the text uses.
    std::vector<std::unique_ptr<TrianglesCommand>> _pageCommands;
    std::vector<std::unique_ptr<TrianglesCommand>> _pageShadowCommands;
    std::vector<std::unique_ptr<TrianglesCommand>> _pageEffectCommands;
};

} // namespace cc
