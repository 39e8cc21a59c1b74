/*
 * Turns a string into drawn letters with one of four kinds of font: system, TrueType, bitmap font
 * or a grid of character cells. Setters that affect the layout record their value and mark it
 * stale, which also takes away the letter sprites handed out; visit and the measuring getters lay
 * the text out again before using it. Drawing then follows one of two paths from the same letter
 * places. System and TrueType text keeps quads cut from the font's shared atlas and rebuilds them
 * when the atlas or effects change, while bitmap fonts and char maps make their vertices at each
 * draw. The label counts as a user of its font and holds the glyphs it shows, so glyphs must be
 * dropped before the font is released.
 */
#include "2d/Label.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "2d/Director.h"
#include "base/Autoreleased.h"
#include "platform/FileUtils.h"
#include "renderer/FontFreeType.h"
#include "renderer/ImageNamedBy.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "renderer/WhiteTexture.h"

namespace cc {

namespace {

// Keeps the trailing slash, so a file name can be appended directly: "fonts/a.plist" gives
// "fonts/". A bare name gives an empty string, which leaves the appended name as it is.
std::string directoryOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Synthesised styles: bold letters are drawn twice, the second time this
// many pixels to the right; italic letters lean by this much per pixel of
// height (tan 12 degrees).
constexpr float kBoldShift = 1.0f;
constexpr float kItalicSlant = 0.2126f;
// The strike line stands this share of the baseline's depth above it,
// about the middle of the small letters.
constexpr float kStrikeHeight = 0.3f;
// Besides the frame's size this bounds how far buildGlyphQuads lets ink reach on either side of
// the origin, so one odd glyph position cannot stretch the area without limit.
constexpr float kMostTextPixels = 8192.0f;

} // namespace

// The box has its origin at the lower left, but the sprite is anchored at its middle, so that it
// turns and scales about the letter's centre. A box at (10, 20) of 8 by 16 therefore gets the
// position (14, 28). The result is autoreleased: the caller must add it to a parent or retain it.
LabelLetter* LabelLetter::create(const Rect& box)
{
    auto* letter = new LabelLetter();
    letter->init();
    letter->setContentSize(box.size);
    letter->setAnchorPoint(Vec2(0.5f, 0.5f));
    letter->setPosition(Vec2(box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2));
    letter->autorelease();
    return letter;
}

// Creation.

Label* Label::create()
{
    auto* label = new Label();
    label->autorelease();
    return label;
}

// There is no font file to load, so this has no failure path. Each setter just marks the layout
// stale, so the series costs no layout until the text is first measured or visited.
Label* Label::createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    auto* label = new Label();
    label->setSystemFontName(font);
    label->setSystemFontSize(fontSize);
    label->setDimensions(dimensions.width, dimensions.height);
    label->setAlignment(hAlignment, vAlignment);
    label->setString(text);
    label->autorelease();
    return label;
}

Label* Label::createWithTTF(const TTFConfig& config, const std::string& text, TextHAlignment hAlignment,
                            int maxLineWidth)
{
    auto* label = new Label();
    return autoreleasedIf(label, label->initWithTTF(config, text, hAlignment, maxLineWidth));
}

Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    auto* label = new Label();
    return autoreleasedIf(label, label->initWithTTF(text, fontFile, fontSize, dimensions, hAlignment, vAlignment));
}

// The text settings are applied after the font has loaded; with a font that fails to load they are
// skipped and the failure is passed on through ok.
Label* Label::createWithBMFont(const std::string& fntFile, const std::string& text,
                               const TextHAlignment& hAlignment, int maxLineWidth, const Vec2& imageOffset)
{
    auto* label = new Label();
    const bool ok = label->setBMFontFilePath(fntFile, imageOffset);
    if (ok) {
        label->setMaxLineWidth(static_cast<float>(maxLineWidth));
        label->setHorizontalAlignment(hAlignment);
        label->setString(text);
    }
    return autoreleasedIf(label, ok);
}

Label* Label::createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
{
    auto* label = new Label();
    return autoreleasedIf(label, label->setCharMap(texture, itemWidth, itemHeight, startCharMap));
}

Label* Label::createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap)
{
    auto* label = new Label();
    return autoreleasedIf(label, label->setCharMap(charMapFile, itemWidth, itemHeight, startCharMap));
}

Label* Label::createWithCharMap(const std::string& plistFile)
{
    auto* label = new Label();
    return autoreleasedIf(label, label->setCharMap(plistFile));
}

Label::Label()
{
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setCascadeColorEnabled(true);
}

// The held slots belong to the font's atlas, so they are let go while the label is still a user of
// that font.
Label::~Label()
{
    dropGlyphs();
    releaseFont();
}

// The lists contain null entries for places without a glyph, which keep indices in step with the
// letter places, so nulls are skipped here. Clearing _heldAtlas also turns off the generation
// check in drawText until new glyphs are held.
void Label::dropGlyphs()
{
    for (auto* slots : {&_heldGlyphs, &_heldEffects}) {
        for (FontAtlas::Slot* slot : *slots)
            if (slot)
                FontAtlas::drop(slot);
        slots->clear();
    }
    _heldAtlas = nullptr;
}

// Gives back the one use taken by FontFreeType::acquire. The pointer is cleared so that a second
// call does not give back a use the label no longer has.
void Label::releaseFont()
{
    if (_font)
        FontFreeType::release(_font);
    _font = nullptr;
}

// Fonts.

void Label::resetFont(Kind kind)
{
    // Callers load and check the new font before coming here, because from this point the old one
    // is gone. Glyphs are dropped before the font is released, and the built flag is cleared since
    // the old quads show pages of the old atlas.
    _kind = kind;
    _bmFont.reset();
    _charMapTexture = nullptr;
    dropGlyphs();
    _quadsBuilt = false;
    releaseFont();
    _fontAtlas = nullptr;
    if (kind != Kind::SYSTEM) {
        auto* atlas = new FontAtlas();
        _fontAtlas = atlas;
        // Gives up the reference that came with new, leaving _fontAtlas as the holder.
        atlas->release();
    }
    markStale();
}

bool Label::initWithTTF(const TTFConfig& config, const std::string& text, TextHAlignment hAlignment,
                        int maxLineWidth)
{
    if (!setTTFConfig(config))
        return false;
    setMaxLineWidth(static_cast<float>(maxLineWidth));
    setHorizontalAlignment(hAlignment);
    setString(text);
    return true;
}

bool Label::initWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                        const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    TTFConfig config(fontFile, fontSize);
    if (!setTTFConfig(config))
        return false;
    setDimensions(dimensions.width, dimensions.height);
    setAlignment(hAlignment, vAlignment);
    setString(text);
    return true;
}

// Every failure returns before resetFont, so a label keeps its former font and look when the new
// one cannot be used. Acquiring first also means that setting the same font again does not leave
// it without a user between the release and the new use.
bool Label::setTTFConfig(const TTFConfig& config)
{
    if (config.fontFilePath.empty() || FileUtils::getInstance()->fullPathForFilename(config.fontFilePath).empty()) {
        log("Label: cannot load font %s: no such file", config.fontFilePath.c_str());
        return false;
    }
    FontFreeType* font = FontFreeType::acquire(config.fontFilePath, config.fontSize);
    if (!font) {
        // Written as a negated comparison so that a size that is not a number is reported as out
        // of range too; a plain "less than 1" would be false for it.
        if (!(config.fontSize >= 1.0f) || config.fontSize > 4096.0f)
            log("Label: cannot load font %s: size %g is not from 1 to 4096", config.fontFilePath.c_str(),
                double(config.fontSize));
        else
            log("Label: cannot load font %s: not a font file", config.fontFilePath.c_str());
        return false;
    }
    resetFont(Kind::TTF);
    _font = font; // its user taken above
    // Replaces the fresh atlas that resetFont made with the one shared by the font's users.
    _fontAtlas = font->atlas();
    _laidFontSize = config.fontSize;
    _ttfConfig = config;
    // The config's styles replace those the label had. They are written directly rather than
    // through setStyle, as resetFont has already marked the layout stale.
    _italics = config.italics;
    _bold = config.bold;
    _underline = config.underline;
    _strikethrough = config.strikethrough;
    return true;
}

// The configuration is loaded before the reset, so a file that fails leaves the current font in
// place.
bool Label::setBMFontFilePath(const std::string& fntFile, const Vec2&, float fontSize)
{
    auto config = BMFontConfiguration::load(fntFile);
    if (!config)
        return false;
    resetFont(Kind::BMFONT);
    _bmFont = config;
    _bmFontPath = fntFile;
    // A size of zero or less selects the size the font was made at, which atlasVertices then draws
    // at a scale of 1 before any fitting.
    _bmFontSize = fontSize > 0 ? fontSize : static_cast<float>(config->fontSize);
    return true;
}

// Takes the size as given. For zero or less, atlasVertices falls back to the font's own size when
// it works out the scale.
void Label::setBMFontSize(float size)
{
    _bmFontSize = size;
    markStale();
}

float Label::getBMFontSize() const { return _bmFontSize; }

// The checks come before the reset, so a refused map leaves the label as it was. A positive item
// width also matters later, when the texture's width is divided by it to find the number of
// columns.
bool Label::setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
{
    if (!texture || itemWidth <= 0 || itemHeight <= 0)
        return false;
    resetFont(Kind::CHARMAP);
    _charMapTexture = texture;
    _itemWidth = itemWidth;
    _itemHeight = itemHeight;
    _startChar = startCharMap;
    return true;
}

// An empty name or a missing cache gives a null texture, which the overload above refuses, so
// there is a single place that decides failure.
bool Label::setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap)
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    Texture2D* texture = cache && !charMapFile.empty() ? cache->addImage(charMapFile) : nullptr;
    return setCharMap(texture, itemWidth, itemHeight, startCharMap);
}

bool Label::setCharMap(const std::string& plistFile)
{
    FileUtils* files = FileUtils::getInstance();
    const std::string path = plistFile.empty() ? std::string() : files->fullPathForFilename(plistFile);
    if (path.empty()) {
        log("Label: cannot load char map %s: no such file", plistFile.c_str());
        return false;
    }
    const ValueMap dict = files->getValueMapFromFile(path);
    // A missing key yields an empty Value instead of an error, so the checks on the results below
    // and in setCharMap decide whether the map is usable.
    auto value = [&dict](const char* key) {
        auto found = dict.find(key);
        return found == dict.end() ? Value() : found->second;
    };
    const std::string textureFile = value("textureFilename").asString();
    if (textureFile.empty()) {
        log("Label: cannot load char map %s: no textureFilename", plistFile.c_str());
        return false;
    }
    // The plist gives cell sizes in texture pixels, and they are divided by the content scale: 32
    // at a scale of 2 becomes 16. Fractions are cut off, so 33 gives 16 as well, and a size that
    // comes to 0 is refused by setCharMap.
    const float scale = Director::getInstance()->getContentScaleFactor();
    const int width = static_cast<int>(static_cast<float>(value("itemWidth").asInt()) / scale);
    const int height = static_cast<int>(static_cast<float>(value("itemHeight").asInt()) / scale);
    // Must stay a named local: it has to live until the return below has loaded the texture.
    const ImageNamedBy namedBy(path);
    // The texture is looked for beside the plist, so "fonts/digits.plist" naming "digits.png"
    // loads "fonts/digits.png".
    return setCharMap(directoryOf(path) + textureFile, width, height, value("firstChar").asInt());
}

// With another kind of font in use the name is merely stored, and the present layout stays valid.
void Label::setSystemFontName(const std::string& font)
{
    _systemFont = font;
    if (_kind == Kind::SYSTEM)
        markStale();
}

// Unlike the two setters around it, this switches the label over to the system font. resetFont
// marks the layout stale, so the fields can be written directly after it.
void Label::useSystemFont(const std::string& font, float size)
{
    resetFont(Kind::SYSTEM);
    _systemFont = font;
    _systemFontSize = size;
}

void Label::setSystemFontSize(float size)
{
    _systemFontSize = size;
    if (_kind == Kind::SYSTEM)
        markStale();
}

// Text and layout settings.

void Label::markStale()
{
    // The letter sprites were placed by the old layout, so they leave the label at once rather
    // than at the next layout. A pointer got from getLetter must not be relied on past any setter
    // that comes through here.
    _stale = true;
    removeLetters();
}

// Setting the same text again keeps the layout and the letter sprites. That is sound after a
// change of font too, because resetFont has set the stale flag by itself.
void Label::setString(const std::string& text)
{
    if (text == _text)
        return;
    _text = text;
    markStale();
}

// Counts code points rather than bytes, and needs no layout.
int Label::getStringLength() { return static_cast<int>(FontFreeType::codePoints(_text).size()); }

int Label::getStringNumLines()
{
    ensureLayout();
    return _numLines;
}

// There is no test for an unchanged value, so even repeating the present alignment discards the
// layout and the letter sprites.
void Label::setAlignment(TextHAlignment h, TextVAlignment v)
{
    _hAlignment = h;
    _vAlignment = v;
    markStale();
}

void Label::setHorizontalAlignment(TextHAlignment h) { setAlignment(h, _vAlignment); }
void Label::setVerticalAlignment(TextVAlignment v) { setAlignment(_hAlignment, v); }

// Negative sizes are raised to 0. Zero in both directions means there is no box, and
// buildGlyphQuads then does not cut the text to one even when clamping or shrinking is set.
void Label::setDimensions(float width, float height)
{
    _dimensions = Size(std::max(width, 0.0f), std::max(height, 0.0f));
    markStale();
}

void Label::setMaxLineWidth(float width)
{
    _maxLineWidth = std::max(width, 0.0f);
    markStale();
}

void Label::enableWrap(bool enable)
{
    _wrapEnabled = enable;
    markStale();
}

void Label::setLineBreakWithoutSpace(bool breakWithoutSpace)
{
    _breakWithoutSpace = breakWithoutSpace;
    markStale();
}

void Label::setOverflow(Overflow overflow)
{
    _overflow = overflow;
    markStale();
}

// Zero, which negative heights also become, stands for the font's own line height, as
// getLineHeight shows.
void Label::setLineHeight(float height)
{
    _lineHeight = std::max(height, 0.0f);
    markStale();
}

float Label::getLineHeight()
{
    ensureLayout();
    return _lineHeight > 0 ? _lineHeight : fontLineHeight();
}

void Label::setLineSpacing(float spacing)
{
    _lineSpacing = spacing;
    markStale();
}

void Label::setAdditionalKerning(float space)
{
    _additionalKerning = space;
    markStale();
}

// Effects.

void Label::enableShadow(const Color4B& color, const Size& offset, int blurRadius)
{
    // A shadow takes no part in the layout, so nothing is marked stale here. For atlas text
    // drawText notices the new shape or offset through effectsChanged and a new colour through its
    // recolouring; the other fonts build their shadow at each draw.
    _shadowEnabled = true;
    _shadowColor = Color4F(color);
    _shadowOffset = offset;
    _shadowBlurRadius = static_cast<float>(blurRadius);
}

void Label::enableOutline(const Color4B& color, int outlineSize)
{
    // Outline and glow share one effect slot and one colour, so enabling either replaces the
    // other. A new layout is asked for just when a TrueType label gets a different positive width.
    _currentEffect = LabelEffect::OUTLINE;
    _effectColor = Color4F(color);
    _outlineSize = outlineSize;
    if (_kind == Kind::TTF && outlineSize > 0 && _ttfConfig.outlineSize != outlineSize) {
        _ttfConfig.outlineSize = outlineSize;
        markStale();
    }
}

void Label::enableGlow(const Color4B& color)
{
    _currentEffect = LabelEffect::GLOW;
    _effectColor = Color4F(color);
}

// The early return keeps the layout and the letter sprites when the flag already has this value,
// so enabling a style repeatedly costs nothing.
void Label::setStyle(bool* flag, bool enabled)
{
    if (*flag == enabled)
        return;
    *flag = enabled;
    markStale();
}

void Label::enableItalics() { setStyle(&_italics, true); }
void Label::enableBold() { setStyle(&_bold, true); }
void Label::enableUnderline() { setStyle(&_underline, true); }
void Label::enableStrikethrough() { setStyle(&_strikethrough, true); }

void Label::disableEffect() { disableEffect(LabelEffect::ALL); }

// ALL passes through every branch in turn. Outline and glow are switched off only while they hold
// the shared effect slot, so asking to end a glow leaves an outline alone. Styles go through
// setStyle and cost a new layout only if they were on.
void Label::disableEffect(LabelEffect effect)
{
    const bool all = effect == LabelEffect::ALL;
    if ((all || effect == LabelEffect::OUTLINE) && _currentEffect == LabelEffect::OUTLINE) {
        _currentEffect = LabelEffect::NORMAL;
        _outlineSize = 0;
        if (_ttfConfig.outlineSize != 0) {
            _ttfConfig.outlineSize = 0;
            markStale();
        }
    }
    if ((all || effect == LabelEffect::GLOW) && _currentEffect == LabelEffect::GLOW)
        _currentEffect = LabelEffect::NORMAL;
    if (all || effect == LabelEffect::SHADOW)
        _shadowEnabled = false;
    if (all || effect == LabelEffect::ITALICS)
        setStyle(&_italics, false);
    if (all || effect == LabelEffect::BOLD)
        setStyle(&_bold, false);
    if (all || effect == LabelEffect::UNDERLINE)
        setStyle(&_underline, false);
    if (all || effect == LabelEffect::STRIKETHROUGH)
        setStyle(&_strikethrough, false);
}

// Sprites are made when first asked for and kept by index. An index out of range and a letter that
// is not visible both give null, so callers must check the result.
Sprite* Label::getLetter(int letterIndex)
{
    ensureLayout();
    if (letterIndex < 0 || static_cast<size_t>(letterIndex) >= _places.size())
        return nullptr;
    const LetterPlace& place = _places[static_cast<size_t>(letterIndex)];
    if (!place.visible)
        return nullptr;
    auto found = _letters.find(letterIndex);
    if (found != _letters.end()) {
        // The caller may have removed the sprite or given it to another parent. Such a letter is
        // forgotten, and a new one takes its index.
        if (found->second->getParent() == this)
            return found->second;
        _letters.erase(found);
    }
    const float lineHeight = laidLineHeight();
    // Letter places count down from the top, while nodes count up from the bottom. With a content
    // height of 40, a top of 10 and a line height of 20, the box starts at y = 10.
    Rect box(place.x, _contentSize.height - place.top - lineHeight, place.advance, lineHeight);
    if (place.advance <= 0 && _font) {
        // A mark: the box its glyph covers across.
        const FontAtlas::Slot* slot = _font->glyph(place.codePoint, _italics ? kItalicSlant : 0.0f,
                                                   _bold ? static_cast<int>(kBoldShift) : 0);
        if (slot) {
            box.origin.x += static_cast<float>(slot->glyph.left);
            box.size.width = static_cast<float>(slot->glyph.width);
        }
    }
    LabelLetter* letter = LabelLetter::create(box);
    Node::addChild(letter);
    _letters[letterIndex] = letter;
    return letter;
}

void Label::removeLetters()
{
    // A letter that was moved to another parent is left there; the label takes away just those
    // that are still its children.
    for (auto& entry : _letters)
        if (entry.second->getParent() == this)
            Node::removeChild(entry.second, true);
    _letters.clear();
}

// The map is emptied along with the children, so getLetter does not look up sprites that have
// already been removed.
void Label::removeAllChildrenWithCleanup(bool cleanup)
{
    _letters.clear();
    Node::removeAllChildrenWithCleanup(cleanup);
}

// The node's opacity scales the alpha first, and that alpha then scales each channel, with integer
// division cutting fractions. A text alpha of 128 at opacity 128 gives 64, and a red of 200 under
// a white node becomes 200 * 64 / 255 = 50.
Color4B Label::drawColor() const
{
    // Premultiplied: the blend function of labels expects it.
    const int alpha = _textColor.a * _displayedOpacity / 255;
    const auto channel = [alpha](int text, int node) { return static_cast<GLubyte>(text * node / 255 * alpha / 255); };
    return Color4B(channel(_textColor.r, _displayedColor.r), channel(_textColor.g, _displayedColor.g),
                   channel(_textColor.b, _displayedColor.b), static_cast<GLubyte>(alpha));
}

// Gives one span per line of visible letters, then one stroke per style for each span. Tops are in
// layout units counted down from the label's top.
std::vector<Label::StyleLine> Label::styleLines(float baseline, float underlineBelow, float thickness) const
{
    std::vector<StyleLine> out;
    if (!_underline && !_strikethrough)
        return out;
    // Each line's letters, from the left of the first to the end of the last.
    std::vector<StyleLine> spans;
    for (const LetterPlace& place : _places) {
        if (!place.visible)
            continue;
        // A change of top starts a new span, so this relies on the places being grouped by line.
        // Lines without a visible letter get no span and so no stroke.
        if (spans.empty() || spans.back().top != place.top)
            spans.push_back({place.x, place.x + place.advance, place.top, 0.0f});
        StyleLine& span = spans.back();
        span.left = std::min(span.left, place.x);
        span.right = std::max(span.right, place.x + place.advance);
    }
    for (const StyleLine& span : spans) {
        // The stroke is centred on its height, hence the half thickness taken off. With a baseline
        // of 20, an offset of 3 and a thickness of 2, the underline starts 22 below the line's
        // top; the strike line starts at 20 - 6 - 1 = 13.
        if (_underline)
            out.push_back({span.left, span.right, span.top + baseline + underlineBelow - thickness / 2, thickness});
        if (_strikethrough)
            out.push_back({span.left, span.right,
                           span.top + baseline - std::round(baseline * kStrikeHeight) - thickness / 2, thickness});
    }
    return out;
}

// Rounds the strokes to whole pixels and cuts them to the frame, as half-open ranges. A stroke
// from 3.6 to 20.4 with its top at 22 and a thickness of 2 becomes columns 4 to 20 and rows 22 to
// 24. It reads _font without a check, so textFrame must have succeeded first.
std::vector<Label::PixelSpan> Label::styleLinePixels(int ascender, int wide, int high) const
{
    int below = 0, thickness = 1;
    _font->underline(&below, &thickness);
    std::vector<PixelSpan> spans;
    for (const StyleLine& line :
         styleLines(static_cast<float>(ascender), static_cast<float>(below), static_cast<float>(thickness))) {
        const int x1 = std::clamp(static_cast<int>(std::lround(line.left)), 0, wide);
        // The right end needs no lower limit: x1 is at least 0, so a stroke that ends left of the
        // frame fails the x1 < x2 test and is dropped.
        const int x2 = std::min(wide, static_cast<int>(std::lround(line.right)));
        const int y1 = std::max(0, static_cast<int>(std::lround(line.top)));
        const int y2 = std::min(high, y1 + static_cast<int>(line.thickness));
        if (x1 < x2 && y1 < y2)
            spans.push_back({x1, x2, y1, y2});
    }
    return spans;
}

// Returns false, leaving the outputs untouched, when there is no font, text or area to draw.
bool Label::textFrame(int* wide, int* high) const
{
    // The text is cut to at most kMostTextPixels wide and high.
    const int width = static_cast<int>(std::clamp(std::ceil(_contentSize.width), 0.0f, kMostTextPixels));
    const int height = static_cast<int>(std::clamp(std::ceil(_contentSize.height), 0.0f, kMostTextPixels));
    if (!_font || _text.empty() || width <= 0 || height <= 0)
        return false;
    const int ascender = _font->getAscender();
    // Slanted letters reach right by the lean of the ascender, and bold adds its shift, so the
    // frame is wider than the content. A content width of 100.2 gives 101, an ascender of 20 leans
    // by 5, and bold adds 1: 107 in all.
    const int lean = _italics ? static_cast<int>(std::ceil(static_cast<float>(ascender) * kItalicSlant)) : 0;
    *wide = width + lean + (_bold ? static_cast<int>(kBoldShift) : 0);
    *high = height;
    return true;
}

namespace {

// The rectangle of frame pixels [x1, x2) x [y1, y2) (rows from the label's
// top) showing the atlas page's pixels from (u, v) on.
V3F_C4B_T2F_Quad frameQuad(float labelHeight, int x1, int y1, int x2, int y2, float u, float v, float pageWide,
                           float pageHigh, const Color4B& color)
{
    const float left = static_cast<float>(x1), right = static_cast<float>(x2);
    // Rows count down but vertices count up, so both edges are taken from the label's height: rows
    // 5 to 15 in a label 40 high span y from 35 to 25. Texture rows also count down, which is why
    // the top corners get v1.
    const float top = labelHeight - static_cast<float>(y1), bottom = labelHeight - static_cast<float>(y2);
    const float u1 = u / pageWide, u2 = (u + static_cast<float>(x2 - x1)) / pageWide;
    const float v1 = v / pageHigh, v2 = (v + static_cast<float>(y2 - y1)) / pageHigh;
    V3F_C4B_T2F_Quad quad;
    quad.bl = {Vec3(left, bottom, 0), color, Tex2F(u1, v2)};
    quad.br = {Vec3(right, bottom, 0), color, Tex2F(u2, v2)};
    quad.tl = {Vec3(left, top, 0), color, Tex2F(u1, v1)};
    quad.tr = {Vec3(right, top, 0), color, Tex2F(u2, v1)};
    return quad;
}

} // namespace

// Makes the quads for the letters, the effect and the shadow, one list per atlas page. The order
// matters: hold every glyph needed, make the grown shapes, let go of the old holds, and only then
// read positions from the slots.
void Label::buildGlyphQuads()
{
    // Set before the early return too, so that a label with nothing to draw counts as built.
    _quadsBuilt = true;
    // Emptied, each page's room kept for the next text.
    for (auto* set : {&_pageQuads, &_effectQuads, &_shadowQuads})
        for (auto& quads : *set)
            quads.clear();
    int wide = 0, high = 0;
    if (!textFrame(&wide, &high)) {
        dropGlyphs();
        return;
    }
    FontAtlas* atlas = _font->atlas();
    const int ascender = _font->getAscender();
    const float slant = _italics ? kItalicSlant : 0.0f;
    const int bold = _bold ? static_cast<int>(kBoldShift) : 0;
    // The glyphs held first, those of the last quads let go after: a glyph
    // shown before and now is never evicted in between. Placing one may move
    // those placed before it, so positions are read once all are held.
    std::vector<FontAtlas::Slot*> held;
    // Room for one slot per place, plus the underline and strike bars of a single line; text with
    // more lines makes the list grow.
    held.reserve(_places.size() + 2);
    for (const LetterPlace& place : _places) {
        FontAtlas::Slot* slot = place.visible ? _font->glyph(place.codePoint, slant, bold) : nullptr;
        if (slot)
            FontAtlas::hold(slot);
        // Null is stored for a hidden or failed glyph, so that slot i always belongs to place i.
        // layOut depends on that.
        held.push_back(slot);
    }
    // The pixels the letters are cut to: the frame widened to every glyph's
    // ink (a mark with no advance may reach past the last advance, a letter
    // left of its pen, an accent above the font's ascent, a tail below its
    // descent), within kMostTextPixels of the origin. The lines stay where
    // they are laid out.
    // Clamped or shrunk into its dimensions, the text is cut to the frame.
    const int most = static_cast<int>(kMostTextPixels);
    int inkLeft = 0, inkRight = wide, inkTop = 0, inkBottom = high;
    const bool cut = (_overflow == Overflow::CLAMP || _overflow == Overflow::SHRINK) &&
                     (_dimensions.width > 0 || _dimensions.height > 0);
    for (size_t i = 0; i < _places.size() && !cut; ++i) {
        if (!held[i] || held[i]->glyph.page < 0)
            continue;
        const FontAtlas::Glyph& glyph = held[i]->glyph;
        // The glyph's left is measured from the pen and its top upwards from the baseline. A pen
        // at 10.4 with a left of -1 gives x = 9; a line top of 0, an ascender of 20 and a glyph
        // top of 15 give y = 5.
        const int x = static_cast<int>(std::lround(_places[i].x)) + glyph.left;
        const int y = static_cast<int>(std::lround(_places[i].top)) + ascender - glyph.top;
        // The area starts as the frame and can only widen. The inner call takes in the glyph's
        // edge, the outer one stops it at the limit.
        inkLeft = std::max(std::min(inkLeft, x), -most);
        inkRight = std::max(inkRight, std::min(x + glyph.width, most));
        inkTop = std::max(std::min(inkTop, y), -most);
        inkBottom = std::max(inkBottom, std::min(y + glyph.height, most));
    }
    const std::vector<PixelSpan> lines = styleLinePixels(ascender, wide, high);
    for (const auto& [x1, x2, y1, y2] : lines) {
        // The bars follow the letters in the same list, so the bar of line k sits at the number of
        // places plus k. A null is kept here as well to preserve that.
        FontAtlas::Slot* bar = atlas->bar(y2 - y1);
        if (bar)
            FontAtlas::hold(bar);
        held.push_back(bar);
    }
    // The effect and the blurred shadow of each, in that order.
    _quadsEffect = drawnEffect();
    _quadsShadow = drawnShadow();
    _quadsShadowOffset = _shadowOffset;
    std::vector<FontAtlas::Slot*> effects;
    for (const EffectShape& shape : {_quadsEffect, _quadsShadow}) {
        // A shape without reach gets no glyphs of its own, which is why a shadow without blur is
        // laid out below from the letters' own slots.
        if (shape.effect == LabelEffect::NORMAL || shape.reach == 0)
            continue;
        for (FontAtlas::Slot* slot : held) {
            // A negative page marks a glyph with nothing on the atlas, so there is nothing to
            // grow; the null keeps the indices in step.
            FontAtlas::Slot* effect = slot && slot->glyph.page >= 0 ? effectGlyph(atlas, slot, shape) : nullptr;
            if (effect)
                FontAtlas::hold(effect);
            effects.push_back(effect);
        }
    }
    // Must come after the new holds and before the assignments below, since it empties both lists
    // and clears _heldAtlas.
    dropGlyphs();
    _heldGlyphs = std::move(held);
    _heldEffects = std::move(effects);
    _heldAtlas = atlas;
    // Read after every glyph and effect has been placed, so that moves caused by placing them do
    // not make the next draw build the quads again.
    _quadsGeneration = atlas->generation();
    _quadsColor = drawColor();
    _effectQuadsColor = effectDrawColor(_effectColor, true);
    _shadowQuadsColor = effectDrawColor(_shadowColor, true);
    const float labelHeight = _contentSize.height;
    // Remembers the height the vertices were made for; drawText shifts them when the content's
    // height differs.
    _quadsTop = labelHeight;
    // Lays out the glyphs (one per letter place, then the lines' bars) grown
    // by `reach` all round in the colour, moved by (dx, dy), into the quads.
    auto layOut = [&](const FontAtlas::Slot* const* glyphs, int reach, const Color4B& color, float dx, float dy,
                      std::vector<std::vector<V3F_C4B_T2F>>* into) {
        // The frame's pixels [x0, x0 + w) x [y0, y0 + h) showing the page's
        // from (u, v) on, one to one, cut to the frame grown by the reach;
        // with a fixed u, that column stretched across.
        auto show = [&](int page, int x0, int y0, int w, int h, int u, int v, const float* fixedU = nullptr) {
            // Cutting on the left or top moves the texture start by the same amount, so the
            // picture is cropped and not squeezed. With x0 = -3, a width of 10, u = 50 and a limit
            // of 0, columns 0 to 7 show the page from 53 on.
            const int x1 = std::max(x0, inkLeft - reach), y1 = std::max(y0, inkTop - reach);
            const int x2 = std::min(x0 + w, inkRight + reach), y2 = std::min(y0 + h, inkBottom + reach);
            if (x1 >= x2 || y1 >= y2)
                return;
            // The lists are indexed by page number and grow when a page is first used, so pages in
            // between may stay empty.
            if (static_cast<size_t>(page) >= into->size())
                into->resize(static_cast<size_t>(page) + 1);
            const float pageWide = static_cast<float>(atlas->pageWidth(page));
            V3F_C4B_T2F_Quad quad = frameQuad(labelHeight, x1, y1, x2, y2, static_cast<float>(u + x1 - x0),
                                              static_cast<float>(v + y1 - y0), pageWide,
                                              static_cast<float>(atlas->pageHeight(page)), color);
            for (V3F_C4B_T2F* corner : {&quad.bl, &quad.br, &quad.tl, &quad.tr}) {
                if (fixedU)
                    corner->texCoords.u = *fixedU / pageWide;
                // The offset is added after the cut, so a shadow is cropped like the letters it
                // belongs to and then moved as a whole.
                corner->vertices.x += dx;
                corner->vertices.y += dy;
            }
            TrianglesCommand::appendQuad(&(*into)[static_cast<size_t>(page)], quad);
        };
        // Each glyph one blank pixel wider all round (the atlas's gap), so
        // that filtering sees what it saw around the glyph in one picture of
        // the text.
        for (size_t i = 0; i < _places.size(); ++i) {
            const LetterPlace& place = _places[i];
            if (!glyphs[i] || glyphs[i]->glyph.page < 0)
                continue;
            const FontAtlas::Glyph& glyph = glyphs[i]->glyph;
            show(glyph.page, static_cast<int>(std::lround(place.x)) + glyph.left - 1,
                 static_cast<int>(std::lround(place.top)) + ascender - glyph.top - 1, glyph.width + 2,
                 glyph.height + 2, glyph.x - 1, glyph.y - 1);
        }
        // Underline and strike lines from a solid bar of their thickness
        // (grown by the reach) with a blank pixel all round: its ends one to
        // one, its middle column stretched.
        for (size_t k = 0; k < lines.size(); ++k) {
            const auto& [x1, x2, y1, y2] = lines[k];
            const FontAtlas::Slot* slot = glyphs[_places.size() + k];
            if (!slot || slot->glyph.page < 0)
                continue;
            const FontAtlas::Glyph& bar = slot->glyph;
            // The bar and its blank pixel are placed higher by the reach, so the grown shape stays
            // centred on the stroke.
            const int h = bar.height + 2, top = y1 - reach - 1;
            // A stroke one pixel wide has no room for two ends and a middle, so the bar is shown
            // whole.
            if (x2 - x1 < 2) {
                show(bar.page, x1 - reach - 1, top, bar.width + 2, h, bar.x - 1, bar.y - 1);
                continue;
            }
            // A letters' line's end at the frame's edge is stretched too: one
            // picture of the text repeated its edge there.
            const bool leftEdge = reach == 0 && x1 == 0, rightEdge = reach == 0 && x2 == wide;
            // The ends overlap the stroke by one pixel and the middle fills what is left. A stroke
            // from 10 to 50 without reach is drawn as 9 to 11, 11 to 49 and 49 to 51; with a reach
            // of 3 the ends run from 6 to 11 and from 49 to 54.
            if (!leftEdge)
                show(bar.page, x1 - reach - 1, top, reach + 2, h, bar.x - 1, bar.y - 1);
            const int from = leftEdge ? x1 : x1 + 1, to = rightEdge ? x2 : x2 - 1;
            // The extra half aims at the centre of the column, so that filtering does not mix in
            // its neighbours. A bar at 40 without reach samples at 41.5, the middle of column 41.
            const float middle = static_cast<float>(bar.x + reach) + 1.5f;
            show(bar.page, from, top, to - from, h, bar.x + reach + 1, bar.y - 1, &middle);
            if (!rightEdge)
                show(bar.page, x2 - 1, top, reach + 2, h, bar.x + reach + 2, bar.y - 1);
        }
    };
    layOut(_heldGlyphs.data(), 0, _quadsColor, 0, 0, &_pageQuads);
    const FontAtlas::Slot* const* next = _heldEffects.data();
    if (_quadsEffect.effect != LabelEffect::NORMAL) {
        layOut(next, _quadsEffect.reach + 1, _effectQuadsColor, 0, 0, &_effectQuads);
        // The effect pass added one entry for each held slot, so the shadow's own glyphs begin
        // that many entries further on.
        next += _heldGlyphs.size();
    }
    // A shadow without blur is the letters again.
    if (_quadsShadow.effect != LabelEffect::NORMAL) {
        const bool blurred = _quadsShadow.reach > 0;
        layOut(blurred ? next : _heldGlyphs.data(), blurred ? _quadsShadow.reach + 1 : 0, _shadowQuadsColor,
               _shadowOffset.width, _shadowOffset.height, &_shadowQuads);
    }
}

// Colours are left out because drawText can repaint existing vertices. The offset is compared only
// while a shadow is drawn, so moving a disabled one does not cause a rebuild.
bool Label::effectsChanged() const
{
    return drawnEffect() != _quadsEffect || drawnShadow() != _quadsShadow ||
           (_quadsShadow.effect != LabelEffect::NORMAL && (_shadowOffset.width != _quadsShadowOffset.width ||
                                                           _shadowOffset.height != _quadsShadowOffset.height));
}

// Builds bitmap font and char map letters from the current layout, which must be up to date.
// Without a usable texture it returns nothing and leaves *texture unset, so the caller must test
// the result before using the texture. Strokes go into a separate list, since they are not drawn
// from the font's image.
std::vector<V3F_C4B_T2F> Label::atlasVertices(Texture2D** texture, std::vector<V3F_C4B_T2F>* lines)
{
    Texture2D* atlas = nullptr;
    float scale = 1.0f;
    if (_kind == Kind::CHARMAP) {
        atlas = _charMapTexture;
    } else if (_bmFont) {
        atlas = _bmFont->pageTexture();
        // The wanted size over the font's own: 24 from a font of 32 gives 0.75, which the fit
        // scale then multiplies. If either size is not positive, the scale stays 1.
        scale = _bmFont->fontSize > 0 && _bmFontSize > 0 ? _bmFontSize / _bmFont->fontSize : 1.0f;
    }
    scale *= _fitScale;
    if (!atlas || atlas->getPixelsWide() <= 0 || atlas->getPixelsHigh() <= 0)
        return {};
    *texture = atlas;
    const float wide = static_cast<float>(atlas->getPixelsWide());
    const float high = static_cast<float>(atlas->getPixelsHigh());
    // At least one column, so the remainder and division that find a cell below never have a zero
    // divisor.
    const int columns = _itemWidth > 0 ? std::max(1, atlas->getPixelsWide() / _itemWidth) : 1;
    // Letters are drawn in the atlas's own colours tinted by the node's.
    Color4B color(_displayedColor, _displayedOpacity);
    // A premultiplied texture needs its tint premultiplied as well: a red of 200 at opacity 128
    // becomes 100. Otherwise the alpha is applied by the blend function that draw chooses.
    if (atlas->hasPremultipliedAlpha())
        color = Color4B(static_cast<GLubyte>(color.r * color.a / 255), static_cast<GLubyte>(color.g * color.a / 255),
                        static_cast<GLubyte>(color.b * color.a / 255), color.a);
    std::vector<V3F_C4B_T2F> vertices;
    for (const LetterPlace& place : _places) {
        if (!place.visible)
            continue;
        Rect cell;
        float left = place.x, top = place.top;
        if (_kind == Kind::CHARMAP) {
            // Cells run left to right and then down from the first character. With a start of 48,
            // code 53 has index 5; in 4 columns of 16 by 20 cells that is column 1, row 1, so the
            // cell starts at (16, 20). Codes before the start have no cell and are skipped.
            const long index = static_cast<long>(place.codePoint) - _startChar;
            if (index < 0)
                continue;
            cell = Rect(static_cast<float>(index % columns * _itemWidth), static_cast<float>(index / columns * _itemHeight),
                        static_cast<float>(_itemWidth), static_cast<float>(_itemHeight));
        } else {
            auto glyph = _bmFont->glyphs.find(place.codePoint);
            if (glyph == _bmFont->glyphs.end())
                continue;
            cell = glyph->second.rect;
            // The offsets are in the font's own units, so they are scaled like the letter itself.
            left += static_cast<float>(glyph->second.xOffset) * scale;
            top += static_cast<float>(glyph->second.yOffset) * scale;
        }
        const float x2 = left + cell.size.width * scale;
        const float y2 = _contentSize.height - top;
        const float y1 = y2 - cell.size.height * scale;
        const float u1 = cell.origin.x / wide, u2 = (cell.origin.x + cell.size.width) / wide;
        const float v1 = cell.origin.y / high, v2 = (cell.origin.y + cell.size.height) / high;
        // Italics lean the letter's top to the right.
        const float lean = _italics ? (y2 - y1) * kItalicSlant : 0.0f;
        V3F_C4B_T2F_Quad quad;
        quad.bl = {Vec3(left, y1, 0), color, Tex2F(u1, v2)};
        quad.br = {Vec3(x2, y1, 0), color, Tex2F(u2, v2)};
        quad.tl = {Vec3(left + lean, y2, 0), color, Tex2F(u1, v1)};
        quad.tr = {Vec3(x2 + lean, y2, 0), color, Tex2F(u2, v1)};
        TrianglesCommand::appendQuad(&vertices, quad);
        // The first copy has already been appended, so the same quad can be shifted and appended
        // again.
        if (_bold) {
            for (V3F_C4B_T2F* corner : {&quad.bl, &quad.br, &quad.tl, &quad.tr})
                corner->vertices.x += kBoldShift;
            TrianglesCommand::appendQuad(&vertices, quad);
        }
    }
    // Underline and strike lines in the letters' colour: the line's
    // baseline is the font's base (the cell's bottom for char maps).
    const float lineHeight = laidLineHeight();
    const float baseline = static_cast<float>(_kind == Kind::CHARMAP ? _itemHeight : _bmFont->base) * scale;
    // A sixteenth of the line height, but at least one unit: a line height of 32 gives 2.
    const float thickness = std::max(1.0f, std::round(lineHeight / 16.0f));
    // Just below the baseline, kept inside the line.
    const float below = std::min(thickness / 2 + 1, lineHeight - baseline - thickness / 2);
    if (lines) {
        for (const StyleLine& line : styleLines(baseline, below, thickness)) {
            const float top = _contentSize.height - line.top, bottom = top - line.thickness;
            V3F_C4B_T2F_Quad quad;
            // The four corners share the middle of the texture, so the quad takes one solid colour
            // from the white texture.
            quad.bl = {Vec3(line.left, bottom, 0), color, Tex2F(0.5f, 0.5f)};
            quad.br = {Vec3(line.right, bottom, 0), color, Tex2F(0.5f, 0.5f)};
            quad.tl = {Vec3(line.left, top, 0), color, Tex2F(0.5f, 0.5f)};
            quad.tr = {Vec3(line.right, top, 0), color, Tex2F(0.5f, 0.5f)};
            TrianglesCommand::appendQuad(lines, quad);
        }
    }
    return vertices;
}

// The layout comes first because it settles the letter places and the content size that drawing
// this node and its children depends on.
void Label::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    ensureLayout();
    Node::visit(renderer, parentTransform, parentFlags);
}

void Label::draw(Renderer* renderer, const Mat4& transform, uint32_t /*flags*/)
{
    // Without a GL context there is nothing to render the text into.
    if (!renderer || !TrianglesCommand::programFor(nullptr))
        return;
    if (_kind == Kind::SYSTEM || _kind == Kind::TTF) {
        drawText(renderer, transform);
        return;
    }
    Texture2D* texture = nullptr;
    std::vector<V3F_C4B_T2F> lines;
    // texture is set whenever there are vertices, so the return on an empty list also guards the
    // use of the pointer below.
    std::vector<V3F_C4B_T2F> vertices = atlasVertices(&texture, &lines);
    if (vertices.empty())
        return;
    // The label's own blend function expects premultiplied colours, so a texture without them gets
    // the matching standard one instead.
    const BlendFunc blend = texture->hasPremultipliedAlpha() ? _blendFunc : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    // The shadow beneath the letters, in the same draw.
    if (_shadowEnabled) {
        std::vector<V3F_C4B_T2F> shadow = shadowOf(vertices, texture->hasPremultipliedAlpha());
        // Vertices are painted in list order, so putting the shadow in front of the list places it
        // under the letters.
        vertices.insert(vertices.begin(), shadow.begin(), shadow.end());
    }
    // The vertices are moved into the command, so they must not be used after this line. The
    // command is a member because the renderer is handed its address.
    _trianglesCommand.init(_globalZOrder, texture, blend, std::move(vertices), transform);
    _trianglesCommand.useProgram(_glProgram, _glProgramState);
    renderer->addCommand(&_trianglesCommand, this);
    // Lines of letters that are images: solid quads of the white texture.
    if (!lines.empty() && whiteTexture()) {
        // A second command is needed because the texture differs. It is added after the letters,
        // so strokes with the same order value follow them.
        _linesCommand.init(_globalZOrder, whiteTexture(), blend, std::move(lines), transform);
        renderer->addCommand(&_linesCommand, this);
    }
}

// Reuses the quads of earlier draws as far as it can: a rebuild for moved glyphs or changed
// effects, a shift for a new height, a repaint for a new colour, and otherwise just a copy into
// the commands.
void Label::drawText(Renderer* renderer, const Mat4& transform)
{
    if (!_font)
        return;
    // Quads made before the atlas moved its glyphs, or for other effects,
    // are made again.
    if (!_quadsBuilt || (_heldAtlas && _heldAtlas->generation() != _quadsGeneration) || effectsChanged())
        buildGlyphQuads();
    // The text stands at the top of the content, which a script may resize.
    if (_contentSize.height != _quadsTop) {
        // Keeps the text's distance from the top edge. Quads made for a height of 40 move up by 10
        // when the content becomes 50 high.
        const float shift = _contentSize.height - _quadsTop;
        _quadsTop = _contentSize.height;
        for (auto* set : {&_pageQuads, &_effectQuads, &_shadowQuads})
            for (auto& quads : *set)
                for (V3F_C4B_T2F& vertex : quads)
                    vertex.vertices.y += shift;
    }
    // Writes colours only when they differ from those the vertices carry, so a fade repaints the
    // vertices without building the geometry again.
    auto recolour = [](std::vector<std::vector<V3F_C4B_T2F>>* set, Color4B* carried, const Color4B& color) {
        if (color == *carried)
            return;
        *carried = color;
        for (auto& quads : *set)
            for (V3F_C4B_T2F& vertex : quads)
                vertex.colors = color;
    };
    recolour(&_pageQuads, &_quadsColor, drawColor());
    recolour(&_effectQuads, &_effectQuadsColor, effectDrawColor(_effectColor, true));
    recolour(&_shadowQuads, &_shadowQuadsColor, effectDrawColor(_shadowColor, true));
    FontAtlas* atlas = _font->atlas();
    // The commands are kept from draw to draw and their lists only grow. Each is allocated on its
    // own, so growing a list does not move commands whose addresses the renderer has been given.
    const size_t pages = std::max({_pageQuads.size(), _effectQuads.size(), _shadowQuads.size()});
    for (auto* commands : {&_pageCommands, &_pageShadowCommands, &_pageEffectCommands})
        while (commands->size() < pages)
            commands->push_back(std::make_unique<TrianglesCommand>());
    // The vertices are taken by value: the command gets its own copy, and the cached quads stay
    // for the next draw.
    auto queue = [&](TrianglesCommand& command, size_t page, std::vector<V3F_C4B_T2F> drawn) {
        command.init(_globalZOrder, atlas->texture(static_cast<int>(page)), _blendFunc, std::move(drawn), transform);
        command.useProgram(_glProgram, _glProgramState);
        renderer->addCommand(&command, this);
    };
    // From the bottom: the shadow, the outline or glow, the letters; each
    // from the pages it uses, and those of one page merge into one draw.
    for (auto [set, commands] : {std::pair{&_shadowQuads, &_pageShadowCommands},
                                 std::pair{&_effectQuads, &_pageEffectCommands}, std::pair{&_pageQuads, &_pageCommands}})
        for (size_t page = 0; page < set->size(); ++page)
            if (!(*set)[page].empty())
                queue(*(*commands)[page], page, (*set)[page]);
}

std::string Label::getDescription() const
{
    return "<Label | Tag = " + std::to_string(_tag) + ", Label = '" + _text + "'>";
}

} // namespace cc
