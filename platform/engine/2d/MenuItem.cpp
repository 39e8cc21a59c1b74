// Menu items of the engine stand-in (see MenuItem.h).
#include "2d/MenuItem.h"

#include "2d/Sprite.h"
#include "base/ScriptSupport.h"

#include <cmath>

namespace cc {

namespace {

template <class T>
T* autoreleased(T* object)
{
    object->autorelease();
    return object;
}

int gFontSize = 32;
std::string& fontName()
{
    static std::string name = "Marker Felt";
    return name;
}

} // namespace

// MenuItem -------------------------------------------------------------------

MenuItem* MenuItem::create() { return create(nullptr); }

MenuItem* MenuItem::create(const ccMenuCallback& callback)
{
    auto* item = new MenuItem();
    item->initWithCallback(callback);
    item->autorelease();
    return item;
}

bool MenuItem::initWithCallback(const ccMenuCallback& callback)
{
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _callback = callback;
    _enabled = true;
    _selected = false;
    return true;
}

void MenuItem::activate()
{
    if (!_enabled)
        return;
    // The item outlives its own callbacks.
    retain();
    if (_callback)
        _callback(this);
    if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine()) {
        BasicScriptData data(this);
        ScriptEvent event(ScriptEventKind::MenuItemEvent, &data);
        engine->dispatchScriptEvent(&event);
    }
    release();
}

Rect MenuItem::rect() const
{
    const Size& size = getContentSize();
    const Vec2& anchor = getAnchorPoint();
    return Rect(getPositionX() - size.width * anchor.x, getPositionY() - size.height * anchor.y, size.width,
                size.height);
}

// MenuItemLabel ----------------------------------------------------------------

MenuItemLabel* MenuItemLabel::create(Node* label) { return create(label, Callback()); }

MenuItemLabel* MenuItemLabel::create(Node* label, const Callback& callback)
{
    auto* item = new MenuItemLabel();
    item->initWithLabel(label, callback);
    return autoreleased(item);
}

bool MenuItemLabel::initWithLabel(Node* label, const Callback& callback)
{
    initWithCallback(callback);
    setLabel(label);
    return true;
}

void MenuItemLabel::setLabel(Node* label)
{
    // The label becomes the item's child: a node shown elsewhere is refused.
    if (label == _label || (label && (label->getParent() || label == this)))
        return;
    if (label) {
        label->setAnchorPoint(Vec2::ZERO);
        setContentSize(label->getContentSize());
        addChild(label);
    }
    if (_label)
        removeChild(_label, true);
    _label = label;
}

void MenuItemLabel::setEnabled(bool enabled)
{
    if (_enabled != enabled && _label) {
        if (!enabled) {
            _colorBackup = _label->getColor();
            _label->setColor(_disabledColor);
        } else {
            _label->setColor(_colorBackup);
        }
    }
    MenuItem::setEnabled(enabled);
}

// MenuItemFont -----------------------------------------------------------------

void MenuItemFont::setFontSize(int size) { gFontSize = size; }
int MenuItemFont::getFontSize() { return gFontSize; }
void MenuItemFont::setFontName(const std::string& name) { fontName() = name; }
const std::string& MenuItemFont::getFontName() { return fontName(); }

MenuItemFont* MenuItemFont::create(const std::string& text) { return create(text, Callback()); }

MenuItemFont* MenuItemFont::create(const std::string& text, const Callback& callback)
{
    auto* item = new MenuItemFont();
    item->initWithString(text, callback);
    return autoreleased(item);
}

bool MenuItemFont::initWithString(const std::string& text, const Callback& callback)
{
    _fontName = fontName();
    _fontSize = gFontSize;
    // The label node stands in for the text until labels render text.
    auto* label = Node::create();
    label->setContentSize(Size(static_cast<float>(text.size()) * static_cast<float>(_fontSize) * 0.5f,
                               static_cast<float>(_fontSize)));
    initWithLabel(label, callback);
    setString(text);
    return true;
}

// MenuItemSprite ---------------------------------------------------------------

MenuItemSprite* MenuItemSprite::create(Node* normalSprite, Node* selectedSprite, Node* disabledSprite)
{
    return create(normalSprite, selectedSprite, disabledSprite, Callback());
}

MenuItemSprite* MenuItemSprite::create(Node* normalSprite, Node* selectedSprite, Node* disabledSprite,
                                       const Callback& callback)
{
    auto* item = new MenuItemSprite();
    item->initWithNormalSprite(normalSprite, selectedSprite, disabledSprite, callback);
    return autoreleased(item);
}

bool MenuItemSprite::initWithNormalSprite(Node* normalSprite, Node* selectedSprite, Node* disabledSprite,
                                          const Callback& callback)
{
    initWithCallback(callback);
    setNormalImage(normalSprite);
    setSelectedImage(selectedSprite);
    setDisabledImage(disabledSprite);
    if (_normalImage)
        setContentSize(_normalImage->getContentSize());
    return true;
}

void MenuItemSprite::replaceImage(Node*& slot, Node* image)
{
    if (image == slot)
        return;
    // One node cannot be two images of the item, nor a child elsewhere.
    if (image && (image->getParent() || image == this || image == _normalImage || image == _selectedImage ||
                  image == _disabledImage))
        return;
    if (image) {
        addChild(image);
        image->setAnchorPoint(Vec2::ZERO);
    }
    if (slot)
        removeChild(slot, true);
    slot = image;
    updateImagesVisibility();
}

void MenuItemSprite::setNormalImage(Node* image)
{
    replaceImage(_normalImage, image);
    if (_normalImage)
        setContentSize(_normalImage->getContentSize());
}

void MenuItemSprite::setSelectedImage(Node* image) { replaceImage(_selectedImage, image); }
void MenuItemSprite::setDisabledImage(Node* image) { replaceImage(_disabledImage, image); }

void MenuItemSprite::selected()
{
    MenuItem::selected();
    updateImagesVisibility();
}

void MenuItemSprite::unselected()
{
    MenuItem::unselected();
    updateImagesVisibility();
}

void MenuItemSprite::setEnabled(bool enabled)
{
    MenuItem::setEnabled(enabled);
    updateImagesVisibility();
}

void MenuItemSprite::updateImagesVisibility()
{
    Node* shown = _normalImage;
    if (!_enabled && _disabledImage)
        shown = _disabledImage;
    else if (_enabled && _selected && _selectedImage)
        shown = _selectedImage;
    for (Node* image : {_normalImage, _selectedImage, _disabledImage})
        if (image)
            image->setVisible(image == shown);
}

// MenuItemImage ----------------------------------------------------------------

MenuItemImage* MenuItemImage::create()
{
    auto* item = new MenuItemImage();
    item->initWithNormalSprite(nullptr, nullptr, nullptr, Callback());
    return autoreleased(item);
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage)
{
    return create(normalImage, selectedImage, "");
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage,
                                     const std::string& disabledImage)
{
    auto* item = new MenuItemImage();
    item->initWithNormalImage(normalImage, selectedImage, disabledImage, Callback());
    return autoreleased(item);
}

bool MenuItemImage::initWithNormalImage(const std::string& normalImage, const std::string& selectedImage,
                                        const std::string& disabledImage, const Callback& callback)
{
    _files[0] = normalImage;
    _files[1] = selectedImage;
    _files[2] = disabledImage;
    auto image = [](const std::string& file) -> Node* { return file.empty() ? nullptr : Sprite::create(file); };
    return initWithNormalSprite(image(normalImage), image(selectedImage), image(disabledImage), callback);
}

// MenuItemToggle ---------------------------------------------------------------

MenuItemToggle* MenuItemToggle::create()
{
    auto* item = new MenuItemToggle();
    item->initWithCallback(Callback());
    return autoreleased(item);
}

MenuItemToggle* MenuItemToggle::createWithCallback(const Callback& callback, const Vector<MenuItem*>& items)
{
    auto* item = new MenuItemToggle();
    item->initWithCallback(callback);
    item->setSubItems(items);
    return autoreleased(item);
}

bool MenuItemToggle::initWithItem(MenuItem* item)
{
    initWithCallback(Callback());
    _subItems.clear();
    if (item)
        addSubItem(item);
    _selectedIndex = UINT32_MAX;
    setSelectedIndex(0);
    return true;
}

void MenuItemToggle::addSubItem(MenuItem* item)
{
    if (item && item != this)
        _subItems.pushBack(item);
}

void MenuItemToggle::setSubItems(const Vector<MenuItem*>& items)
{
    _subItems.clear();
    for (MenuItem* item : items)
        addSubItem(item);
    _selectedIndex = UINT32_MAX;
    setSelectedIndex(0);
}

void MenuItemToggle::setSelectedIndex(unsigned int index)
{
    if (index >= static_cast<unsigned int>(_subItems.size()))
        return;
    _selectedIndex = index;
    if (_shown)
        removeChild(_shown, false);
    _shown = _subItems.at(static_cast<ssize_t>(index));
    if (_shown->getParent())
        _shown->removeFromParentAndCleanup(false);
    addChild(_shown);
    const Size& size = _shown->getContentSize();
    setContentSize(size);
    _shown->setPosition(size.width / 2, size.height / 2);
}

MenuItem* MenuItemToggle::getSelectedItem() const
{
    return _selectedIndex < static_cast<unsigned int>(_subItems.size())
               ? _subItems.at(static_cast<ssize_t>(_selectedIndex))
               : nullptr;
}

void MenuItemToggle::activate()
{
    if (_enabled && !_subItems.empty())
        setSelectedIndex((_selectedIndex + 1) % static_cast<unsigned int>(_subItems.size()));
    MenuItem::activate();
}

void MenuItemToggle::selected()
{
    MenuItem::selected();
    if (MenuItem* item = getSelectedItem())
        item->selected();
}

void MenuItemToggle::unselected()
{
    MenuItem::unselected();
    if (MenuItem* item = getSelectedItem())
        item->unselected();
}

void MenuItemToggle::setEnabled(bool enabled)
{
    MenuItem::setEnabled(enabled);
    for (MenuItem* item : _subItems)
        item->setEnabled(enabled);
}

} // namespace cc
