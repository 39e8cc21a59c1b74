/*
 * Two label nodes pass text and style on to an inner Label child and copy its content size back,
 * so parents and anchor points work with the real text size. The bitmap-font node hands each
 * setting straight to the label and then calls follow(). The system-font node first records style
 * in a font definition, then apply() pushes the whole definition to the label. A setter that can
 * change the layout therefore has to end in follow() or apply().
 */
#include "2d/DeprecatedLabels.h"

#include "base/Autoreleased.h"
#include "math/CheckedNumbers.h"

namespace cc {

namespace {

// Makes a node without text or font. The result is autoreleased, so a caller who wants to keep it
// must retain it or add it to a parent.
template <class T>
T* createPlain()
{
    auto* node = new T();
    node->init();
    node->autorelease();
    return node;
}

} // namespace

// Bitmap-font label.

LabelBMFont* LabelBMFont::create() { return createPlain<LabelBMFont>(); }

LabelBMFont* LabelBMFont::create(const std::string& text, const std::string& fntFile, float width,
                                 TextHAlignment alignment, const Vec2& imageOffset)
{
    auto* node = new LabelBMFont();
    // The init runs first and its result decides the outcome: a font file the label refuses makes
    // initWithString return false.
    return autoreleasedIf(node, node->initWithString(text, fntFile, width, alignment, imageOffset));
}

LabelBMFont::LabelBMFont() : _label(Label::create())
{
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // With its anchor at zero the label's lower left corner sits on this node's origin, so the
    // label exactly covers the content size copied from it.
    _label->setAnchorPoint(Vec2::ZERO);
    Node::addChild(_label);
}

bool LabelBMFont::initWithString(const std::string& text, const std::string& fntFile, float width,
                                 TextHAlignment alignment, const Vec2& imageOffset)
{
    // The font comes first because it is the one step that can fail; on failure the file name,
    // width, alignment and text are left as they were.
    if (!_label->setBMFontFilePath(fntFile, imageOffset))
        return false;
    _fntFile = fntFile;
    _label->setMaxLineWidth(width);
    _label->setHorizontalAlignment(alignment);
    // Text goes last: setString also calls follow(), which then measures with the font, width and
    // alignment already in place.
    setString(text);
    return true;
}

void LabelBMFont::follow() { setContentSize(_label->getContentSize()); }

void LabelBMFont::setString(const std::string& text)
{
    _label->setString(text);
    follow();
}

void LabelBMFont::setFntFile(const std::string& fntFile, const Vec2& imageOffset)
{
    // A refused file changes neither the recorded name nor the content size, so getFntFile() goes
    // on naming the last accepted file.
    if (_label->setBMFontFilePath(fntFile, imageOffset)) {
        _fntFile = fntFile;
        follow();
    }
}

void LabelBMFont::setAlignment(TextHAlignment alignment)
{
    _label->setHorizontalAlignment(alignment);
    follow();
}

void LabelBMFont::setWidth(float width)
{
    _label->setMaxLineWidth(width);
    follow();
}

void LabelBMFont::setLineBreakWithoutSpace(bool breakWithoutSpace)
{
    _label->setLineBreakWithoutSpace(breakWithoutSpace);
    follow();
}

// System-font label.

LabelTTF* LabelTTF::create() { return createPlain<LabelTTF>(); }

LabelTTF* LabelTTF::create(const std::string& text, const std::string& fontName, float fontSize,
                           const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    auto* node = new LabelTTF();
    return autoreleasedIf(node, node->initWithString(text, fontName, fontSize, dimensions, hAlignment, vAlignment));
}

LabelTTF* LabelTTF::createWithFontDefinition(const std::string& text, const FontDefinition& definition)
{
    auto* node = new LabelTTF();
    return autoreleasedIf(node, node->initWithStringAndTextDefinition(text, definition));
}

LabelTTF::LabelTTF() : _label(Label::create())
{
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _label->setAnchorPoint(Vec2::ZERO);
    Node::addChild(_label);
}

bool LabelTTF::initWithString(const std::string& text, const std::string& fontName, float fontSize,
                              const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    _definition._fontName = fontName;
    // The size is brought into 0 to kMostFontSize before it is stored, so getFontSize() may differ
    // from what was passed in: -5 is kept as 0.
    _definition._fontSize = clampedInt(fontSize, 0, kMostFontSize);
    _definition._dimensions = dimensions;
    _definition._alignment = hAlignment;
    _definition._vertAlignment = vAlignment;
    // The text must be in the label before apply(), which ends by measuring it.
    _label->setString(text);
    apply();
    return true;
}

bool LabelTTF::initWithStringAndTextDefinition(const std::string& text, const FontDefinition& definition)
{
    // Replaces every style field at once, shadow and stroke included.
    _definition = definition;
    _label->setString(text);
    apply();
    return true;
}

// Replays the complete definition, whichever field changed, so the label cannot drift from it.
// Calling it again without a change gives the same style.
void LabelTTF::apply()
{
    _label->setSystemFontName(_definition._fontName);
    _label->setSystemFontSize(static_cast<float>(_definition._fontSize));
    _label->setDimensions(_definition._dimensions.width, _definition._dimensions.height);
    _label->setAlignment(_definition._alignment, _definition._vertAlignment);
    _label->setTextColor(Color4B(_definition._fontFillColor, _definition._fontAlpha));
    // The shadow is black and takes just its alpha from the opacity, scaled from 0..1 to 0..255
    // and clamped: 1 gives 255, and 2 gives 510, cut to 255. The else branch is needed because an
    // earlier apply() may have switched the effect on.
    if (_definition._shadow._shadowEnabled)
        _label->enableShadow(Color4B(0, 0, 0, static_cast<GLubyte>(clampedInt(_definition._shadow._shadowOpacity * 255, 0, 255))),
                             _definition._shadow._shadowOffset, clampedInt(_definition._shadow._shadowBlur, 0, kMostFontSize));
    else
        _label->disableEffect(LabelEffect::SHADOW);
    if (_definition._stroke._strokeEnabled)
        _label->enableOutline(Color4B(_definition._stroke._strokeColor, _definition._stroke._strokeAlpha),
                              clampedInt(_definition._stroke._strokeSize, 0, kMostFontSize));
    else
        _label->disableEffect(LabelEffect::OUTLINE);
    // Must stay last, since the font, dimensions and effects set above can all change the label's
    // size.
    setContentSize(_label->getContentSize());
}

void LabelTTF::setTextDefinition(const FontDefinition& definition)
{
    _definition = definition;
    apply();
}

void LabelTTF::setString(const std::string& text)
{
    // The text is not part of the definition; apply() is called here for the new content size.
    _label->setString(text);
    apply();
}

void LabelTTF::enableShadow(const Size& offset, float opacity, float blur, bool)
{
    _definition._shadow._shadowEnabled = true;
    _definition._shadow._shadowOffset = offset;
    // Stored as given; the clamping happens in apply(), so getTextDefinition() returns the raw
    // opacity and blur.
    _definition._shadow._shadowOpacity = opacity;
    _definition._shadow._shadowBlur = blur;
    apply();
}

void LabelTTF::disableShadow(bool)
{
    _definition._shadow._shadowEnabled = false;
    apply();
}

void LabelTTF::enableStroke(const Color3B& color, float size, bool)
{
    _definition._stroke._strokeEnabled = true;
    _definition._stroke._strokeColor = color;
    // The stroke's alpha has no parameter here and keeps the value in the definition.
    _definition._stroke._strokeSize = size;
    apply();
}

void LabelTTF::disableStroke(bool)
{
    _definition._stroke._strokeEnabled = false;
    apply();
}

void LabelTTF::setFontFillColor(const Color3B& color, bool)
{
    // Changes the RGB part; the text's alpha stays the definition's _fontAlpha.
    _definition._fontFillColor = color;
    apply();
}

void LabelTTF::setDimensions(const Size& dimensions)
{
    _definition._dimensions = dimensions;
    apply();
}

void LabelTTF::setFontSize(float size)
{
    _definition._fontSize = clampedInt(size, 0, kMostFontSize);
    apply();
}

void LabelTTF::setFontName(const std::string& name)
{
    _definition._fontName = name;
    apply();
}

void LabelTTF::setHorizontalAlignment(TextHAlignment alignment)
{
    _definition._alignment = alignment;
    apply();
}

void LabelTTF::setVerticalAlignment(TextVAlignment alignment)
{
    _definition._vertAlignment = alignment;
    apply();
}

} // namespace cc
