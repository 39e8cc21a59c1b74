/*
 * Implements a button drawn by three Scale9Sprites, for the normal, pressed and disabled looks,
 * with an optional title label on top. The load methods record each file and whether it loaded;
 * those flags later decide if a state shows its own image or falls back to the normal one.
 * layoutRenderers fits all the sprites to the content size, and show makes one visible and adds
 * the zoom on top of that fit. While _ignoreSize is on, the button's size comes from the normal
 * image or, without one, from the title.
 */
#include "ui/UIButton.h"

#include "2d/Label.h"
#include "ui/UIImageLoad.h"

namespace cc {
namespace ui {

namespace {

// The title has the higher order of the two, so it is drawn over the images.
constexpr int kRendererZ = -2;
constexpr int kTitleZ = -1;

} // namespace

Button* Button::create() { return make<Button>(); }

Button* Button::create(const std::string& normalImage, const std::string& selectedImage,
                       const std::string& disableImage, TextureResType texType)
{
    auto* button = new Button();
    if (button->init(normalImage, selectedImage, disableImage, texType)) {
        button->autorelease();
        return button;
    }
    // The button has not been autoreleased on this path, so it is deleted directly.
    delete button;
    return nullptr;
}

Ref* Button::createInstance() { return create(); }

bool Button::init() { return init("", "", "", TextureResType::LOCAL); }

bool Button::init(const std::string& normalImage, const std::string& selectedImage, const std::string& disableImage,
                  TextureResType texType)
{
    if (!Widget::init())
        return false;
    // The three sprites are created together and only once, so a repeated init reuses them. Other
    // methods rely on this when they test only the normal one before using all three.
    if (!_buttonNormalRenderer) {
        _buttonNormalRenderer = Scale9Sprite::create();
        _buttonClickedRenderer = Scale9Sprite::create();
        _buttonDisabledRenderer = Scale9Sprite::create();
        for (Scale9Sprite* renderer : {_buttonNormalRenderer, _buttonClickedRenderer, _buttonDisabledRenderer}) {
            renderer->setScale9Enabled(false);
            addProtectedChild(renderer, kRendererZ);
        }
    }
    // Set before the images load, so that loadTextureNormal gives the button the size of its
    // image.
    _ignoreSize = true;
    loadTextures(normalImage, selectedImage, disableImage, texType);
    setTouchEnabled(true);
    onPressStateChangedToNormal();
    return true;
}

Widget* Button::createCloneInstance() { return create(); }

void Button::loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled,
                          TextureResType texType)
{
    loadTextureNormal(normal, texType);
    loadTexturePressed(selected, texType);
    loadTextureDisabled(disabled, texType);
}

void Button::loadTextureNormal(const std::string& normal, TextureResType texType)
{
    _normalFileName = normal;
    _normalTexType = texType;
    _normalTextureLoaded = loadImage(_buttonNormalRenderer, normal, texType, _capInsetsNormal);
    // Only the normal image feeds the button's size; loading a pressed or disabled image never
    // changes it. After a failed load the size is zero and the title's size is used instead, if
    // there is a title.
    _normalTextureSize = _normalTextureLoaded ? _buttonNormalRenderer->getOriginalSize() : Size();
    if (_ignoreSize)
        ProtectedNode::setContentSize(getVirtualRendererSize());
    layoutRenderers();
}

void Button::loadTexturePressed(const std::string& selected, TextureResType texType)
{
    _clickedFileName = selected;
    _pressedTexType = texType;
    _pressedTextureLoaded = loadImage(_buttonClickedRenderer, selected, texType, _capInsetsPressed);
    layoutRenderers();
}

void Button::loadTextureDisabled(const std::string& disabled, TextureResType texType)
{
    _disabledFileName = disabled;
    _disabledTexType = texType;
    _disabledTextureLoaded = loadImage(_buttonDisabledRenderer, disabled, texType, _capInsetsDisabled);
    layoutRenderers();
}

void Button::resetNormalRender()
{
    // Clearing the flag makes getVirtualRendererSize fall back to the title, but the content size
    // itself is not recomputed here.
    _normalFileName.clear();
    _normalTextureLoaded = false;
    _normalTextureSize = Size();
    if (_buttonNormalRenderer)
        _buttonNormalRenderer->resetRender();
}

void Button::resetPressedRender()
{
    _clickedFileName.clear();
    // From the next press on, the normal image stands in for the pressed one.
    _pressedTextureLoaded = false;
    if (_buttonClickedRenderer)
        _buttonClickedRenderer->resetRender();
}

void Button::resetDisabledRender()
{
    _disabledFileName.clear();
    _disabledTextureLoaded = false;
    if (_buttonDisabledRenderer)
        _buttonDisabledRenderer->resetRender();
}

ResourceData Button::getNormalFile() { return resourceOf(_normalFileName, _normalTexType); }
ResourceData Button::getPressedFile() { return resourceOf(_clickedFileName, _pressedTexType); }
ResourceData Button::getDisabledFile() { return resourceOf(_disabledFileName, _disabledTexType); }

void Button::setCapInsets(const Rect& capInsets)
{
    setCapInsetsNormalRenderer(capInsets);
    setCapInsetsPressedRenderer(capInsets);
    setCapInsetsDisabledRenderer(capInsets);
}

void Button::setCapInsetsNormalRenderer(const Rect& capInsets)
{
    // The insets are limited to the size of the image loaded now, and the limited value is what is
    // kept. Load the image before setting them, or they are measured against a zero size.
    _capInsetsNormal = Helper::restrictCapInsetRect(capInsets, _normalTextureSize);
    if (_buttonNormalRenderer)
        _buttonNormalRenderer->setCapInsets(_capInsetsNormal);
}

void Button::setCapInsetsPressedRenderer(const Rect& capInsets)
{
    const Size size = _buttonClickedRenderer ? _buttonClickedRenderer->getOriginalSize() : Size();
    _capInsetsPressed = Helper::restrictCapInsetRect(capInsets, size);
    if (_buttonClickedRenderer)
        _buttonClickedRenderer->setCapInsets(_capInsetsPressed);
}

void Button::setCapInsetsDisabledRenderer(const Rect& capInsets)
{
    const Size size = _buttonDisabledRenderer ? _buttonDisabledRenderer->getOriginalSize() : Size();
    _capInsetsDisabled = Helper::restrictCapInsetRect(capInsets, size);
    if (_buttonDisabledRenderer)
        _buttonDisabledRenderer->setCapInsets(_capInsetsDisabled);
}

// With scale-9 on, the button keeps the size it is given and the images
// stretch to it; off, it takes the normal image's size again.
void Button::setScale9Enabled(bool enabled)
{
    if (enabled == _scale9Enabled)
        return;
    // Stored before the layout below, which reads it to choose between stretching and scaling the
    // images.
    _scale9Enabled = enabled;
    for (Scale9Sprite* renderer : {_buttonNormalRenderer, _buttonClickedRenderer, _buttonDisabledRenderer})
        if (renderer)
            renderer->setScale9Enabled(enabled);
    adaptSizeToScale9(enabled);
    layoutRenderers();
}

// With scale-9 on the button keeps its own size.
void Button::ignoreContentAdaptWithSize(bool ignore)
{
    if (_scale9Enabled && ignore)
        _prevIgnoreSize = true;
    else
        Widget::ignoreContentAdaptWithSize(ignore);
}

Size Button::getVirtualRendererSize() const
{
    // A loaded normal image wins over the title: with a 120x40 image and a 60x20 title the result
    // is 120x40, with the title alone 60x20, and with neither zero.
    if (_normalTextureLoaded)
        return _normalTextureSize;
    if (_titleRenderer)
        return _titleRenderer->getContentSize();
    return Size();
}

Node* Button::getVirtualRenderer()
{
    // Chooses by state alone, without looking at whether that state's image loaded.
    if (!_bright)
        return _buttonDisabledRenderer;
    return _brightStyle == BrightStyle::HIGHLIGHT ? _buttonClickedRenderer : _buttonNormalRenderer;
}

void Button::onSizeChanged() { layoutRenderers(); }

void Button::layoutRenderers()
{
    // A size change can arrive before init has created the sprites; there is nothing to lay out
    // then.
    if (!_buttonNormalRenderer)
        return;
    const Vec2 centre(_contentSize.width / 2, _contentSize.height / 2);
    for (Scale9Sprite* renderer : {_buttonNormalRenderer, _buttonClickedRenderer, _buttonDisabledRenderer}) {
        renderer->setPosition(centre);
        const Size original = renderer->getOriginalSize();
        // Starts from a neutral scale, which also removes any zoom left by show.
        renderer->setScale(1.0f);
        if (_scale9Enabled) {
            renderer->setPreferredSize(_contentSize);
        } else {
            renderer->setPreferredSize(original);
            // Reached only without scale-9. A 100x50 image in a 200x50 button gets scale 2 by 1;
            // when the button follows its image the scale stays 1. The size checks prevent a
            // division by zero for a sprite without an image.
            if (!_ignoreSize && original.width > 0 && original.height > 0)
                renderer->setScale(_contentSize.width / original.width, _contentSize.height / original.height);
        }
    }
    if (_titleRenderer)
        _titleRenderer->setPosition(centre);
}

// Shows one renderer at the zoom; the title follows the zoom.
void Button::show(Scale9Sprite* shown, float scale)
{
    if (!_buttonNormalRenderer)
        return;
    for (Scale9Sprite* renderer : {_buttonNormalRenderer, _buttonClickedRenderer, _buttonDisabledRenderer})
        renderer->setVisible(renderer == shown);
    // The layout has to come first because it resets the scale. The zoom is then multiplied in, so
    // an image fitted at 2 and zoomed by 1.1 ends at 2.2, and repeated calls do not pile up. The
    // title has no fitting scale and takes the zoom as it is.
    layoutRenderers();
    shown->setScale(shown->getScaleX() * scale, shown->getScaleY() * scale);
    if (_titleRenderer)
        _titleRenderer->setScale(scale);
}

void Button::onPressStateChangedToNormal()
{
    if (_buttonNormalRenderer)
        _buttonNormalRenderer->setState(Scale9Sprite::State::NORMAL);
    show(_buttonNormalRenderer, 1.0f);
}

void Button::onPressStateChangedToPressed()
{
    // A pressed image zooms only when _pressedActionEnabled is set. Without one the normal image
    // always zooms, since nothing else would show the press: a _zoomScale of 0.1 draws it at 1.1.
    const float zoom = _pressedActionEnabled ? 1.0f + _zoomScale : 1.0f;
    if (_pressedTextureLoaded)
        show(_buttonClickedRenderer, zoom);
    else
        show(_buttonNormalRenderer, 1.0f + _zoomScale);
}

void Button::onPressStateChangedToDisabled()
{
    if (_disabledTextureLoaded) {
        show(_buttonDisabledRenderer, 1.0f);
    } else {
        show(_buttonNormalRenderer, 1.0f);
        // Without a disabled image, the normal one is turned grey to mark the state.
        if (_buttonNormalRenderer && _normalTextureLoaded)
            _buttonNormalRenderer->setState(Scale9Sprite::State::GRAY);
    }
}

// Creates the label on first use. The title setters go through here, while the getters read
// _titleRenderer and return defaults, so asking for a title never creates one.
Label* Button::titleLabel()
{
    if (!_titleRenderer)
        setTitleLabel(Label::create());
    return _titleRenderer;
}

// A label that another node shows stays there.
void Button::setTitleLabel(Label* label)
{
    // Passing null is allowed and removes the current title.
    if (label == _titleRenderer || (label && label->getParent()))
        return;
    // The old label is detached before the pointer to it is overwritten.
    if (_titleRenderer)
        removeProtectedChild(_titleRenderer);
    _titleRenderer = label;
    if (label) {
        addProtectedChild(label, kTitleZ);
        label->setPosition(Vec2(_contentSize.width / 2, _contentSize.height / 2));
    }
    if (_ignoreSize)
        ProtectedNode::setContentSize(getVirtualRendererSize());
    layoutRenderers();
}

void Button::setTitleText(const std::string& text)
{
    // Also keeps an empty text from creating a label on a button that has no title.
    if (text == getTitleText())
        return;
    titleLabel()->setString(text);
    // The text affects the size only when no normal image is loaded, because the image takes
    // precedence.
    if (_ignoreSize && !_normalTextureLoaded)
        ProtectedNode::setContentSize(getVirtualRendererSize());
    layoutRenderers();
}

std::string Button::getTitleText() const { return _titleRenderer ? _titleRenderer->getString() : std::string(); }

void Button::setTitleColor(const Color3B& color) { titleLabel()->setTextColor(Color4B(color)); }

Color3B Button::getTitleColor() const
{
    if (!_titleRenderer)
        return Color3B::WHITE;
    const Color4B& c = _titleRenderer->getTextColor();
    // The label's alpha is dropped, as the title colour has no place for it.
    return Color3B(c.r, c.g, c.b);
}

void Button::setTitleFontSize(float size) { titleLabel()->setSystemFontSize(size); }
float Button::getTitleFontSize() const { return _titleRenderer ? _titleRenderer->getSystemFontSize() : 0.0f; }
void Button::setTitleFontName(const std::string& fontName) { titleLabel()->setSystemFontName(fontName); }
std::string Button::getTitleFontName() const
{
    return _titleRenderer ? _titleRenderer->getSystemFontName() : std::string();
}

void Button::setTitleAlignment(TextHAlignment hAlignment) { titleLabel()->setHorizontalAlignment(hAlignment); }

void Button::setTitleAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    titleLabel()->setHorizontalAlignment(hAlignment);
    // The pointer is set here because titleLabel() on the line before created the label if it was
    // missing.
    _titleRenderer->setVerticalAlignment(vAlignment);
}

void Button::copySpecialProperties(Widget* model)
{
    // A model that is not a Button leaves this one unchanged.
    auto* button = dynamic_cast<Button*>(model);
    if (!button)
        return;
    _pressedActionEnabled = button->_pressedActionEnabled;
    _zoomScale = button->_zoomScale;
    setScale9Enabled(button->_scale9Enabled);
    // Images are loaded before the cap insets are copied, because the inset setters limit their
    // values to the loaded image's size.
    loadTextureNormal(button->_normalFileName, button->_normalTexType);
    loadTexturePressed(button->_clickedFileName, button->_pressedTexType);
    loadTextureDisabled(button->_disabledFileName, button->_disabledTexType);
    setCapInsetsNormalRenderer(button->_capInsetsNormal);
    setCapInsetsPressedRenderer(button->_capInsetsPressed);
    setCapInsetsDisabledRenderer(button->_capInsetsDisabled);
    // A model without a title leaves any title already on this button in place.
    if (button->_titleRenderer) {
        setTitleText(button->getTitleText());
        setTitleFontName(button->getTitleFontName());
        setTitleFontSize(button->getTitleFontSize());
        setTitleColor(button->getTitleColor());
    }
    // Comes last because the image and title steps above can resize the button while it follows
    // its content.
    setContentSize(button->_customSize);
}

} // namespace ui
} // namespace cc
