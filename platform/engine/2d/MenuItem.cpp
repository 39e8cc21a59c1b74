/*
 * Implements the items a menu holds: a base item that runs a callback, and label, font, sprite,
 * image and toggle items that add something to show. Outside code drives an item through selected,
 * unselected and activate; the kinds adjust their look there and pass the call on to the base,
 * whose activate runs the callback and then the script event. Label and sprite items keep what
 * they show both as children and in slots, and their remove methods empty a slot once its node has
 * left. The factories run an init method and return null when it fails.
 */
#include "2d/MenuItem.h"
#include "2d/NodeAncestry.h"

#include "2d/Label.h"
#include "2d/LabelAtlas.h"
#include "2d/LabelProtocol.h"
#include "2d/Sprite.h"
#include "base/ScriptSupport.h"

namespace cc {

namespace {

// On success the autorelease pool takes over the creator's reference. On failure the item is
// deleted outright, so an init that can fail must not leave it retained elsewhere.
template <class T>
T* autoreleased(T* item, bool ok)
{
    if (!ok) {
        delete item;
        return nullptr;
    }
    item->autorelease();
    return item;
}

// The size and name here are defaults copied into each MenuItemFont at init; changing them later
// leaves existing items as they are.
int gFontSize = 32;
std::string& fontNameSetting()
{
    // A function-local static is built on first use, so static objects in other files can call
    // this during their own construction.
    static std::string name = "DejaVu Sans";
    return name;
}

enum ImageTag { kNormalTag = 0x8001, kSelectedTag = 0x8002, kDisabledTag = 0x8003 };

// A slot keeps its node only while the item lists it: a node that left could
// otherwise take the item as its child, and the two would keep each other.
bool dropIfLeft(const Node* item, RefPtr<Node>& slot)
{
    // An empty slot counts as nothing dropped; true means this call emptied it, which is the
    // caller's cue to refresh what is shown.
    if (!slot || item->listsChild(slot))
        return false;
    slot = nullptr;
    return true;
}

} // namespace

MenuItem* MenuItem::create() { return create(nullptr); }

MenuItem* MenuItem::create(const ccMenuCallback& callback)
{
    auto* item = new MenuItem();
    return autoreleased(item, item->initWithCallback(callback));
}

bool MenuItem::initWithCallback(const ccMenuCallback& callback)
{
    // With the anchor in the middle, the positions set by the menu's layouts are item centres.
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
    // _enabled is read only on entry, so the script event still goes out when the callback has
    // just disabled the item. The event data lives on the stack and is valid only during the
    // dispatch.
    if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine()) {
        BasicScriptData data(this);
        ScriptEvent event(ScriptEventKind::MenuItemEvent, &data);
        engine->dispatchScriptEvent(&event);
    }
    release();
}

// The box is in the parent's space and ignores scale: position (100, 50), size 40 by 20 and a
// centred anchor give origin (80, 40).
Rect MenuItem::rect() const
{
    return Rect(_position.x - _contentSize.width * _anchorPoint.x, _position.y - _contentSize.height * _anchorPoint.y,
                _contentSize.width, _contentSize.height);
}

// Label item.

MenuItemLabel* MenuItemLabel::create(Node* label) { return create(label, nullptr); }

MenuItemLabel* MenuItemLabel::create(Node* label, const ccMenuCallback& callback)
{
    auto* item = new MenuItemLabel();
    return autoreleased(item, item->initWithLabel(label, callback));
}

bool MenuItemLabel::initWithLabel(Node* label, const ccMenuCallback& callback)
{
    initWithCallback(callback);
    _originalScale = 1.0f;
    _colorBackup = Color3B::WHITE;
    // setEnabled recolours the item itself; the cascade is what carries that colour down to the
    // label.
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    // A null or refused label does not fail the init; the item then simply has no label.
    setLabel(label);
    return true;
}

void MenuItemLabel::setLabel(Node* label)
{
    // A label that has a parent is refused: the item holds its label as a
    // child. So is one addChild refuses (the item itself or one that holds
    // it: the two would keep each other).
    if (label == _label || (label && label->getParent()))
        return;
    if (label) {
        // The new label is added and checked before the old one goes, so a refusal leaves the item
        // as it was. A null label skips this block and only removes the old one.
        addChild(label);
        // The label's parent afterwards shows whether addChild took it.
        if (label->getParent() != this) {
            log("MenuItemLabel::setLabel - the label is the item itself or holds it: refused");
            return;
        }
        // Anchor and position at zero make the label start at the item's lower left corner, so
        // with equal sizes the touch area covers the label.
        label->setAnchorPoint(Vec2::ZERO);
        label->setPosition(Vec2::ZERO);
        setContentSize(label->getContentSize());
    }
    // The removal goes through the override below, which empties _label, so the new label is
    // stored after it.
    if (_label)
        removeChild(_label, true);
    _label = label;
}

void MenuItemLabel::removeChild(Node* child, bool cleanup)
{
    RefPtr<Node> self(this); // the exit callbacks may drop the item's last holder
    MenuItem::removeChild(child, cleanup);
    // This covers removals made from outside as well. Once the label is gone, setString does
    // nothing and getString returns an empty string.
    dropIfLeft(this, _label);
}

void MenuItemLabel::removeAllChildrenWithCleanup(bool cleanup)
{
    RefPtr<Node> self(this);
    MenuItem::removeAllChildrenWithCleanup(cleanup);
    dropIfLeft(this, _label);
}

void MenuItemLabel::setString(const std::string& text)
{
    if (auto* label = dynamic_cast<LabelProtocol*>(_label.get())) {
        label->setString(text);
        // The touch area is taken from the content size, so it has to follow the new text.
        setContentSize(_label->getContentSize());
    }
}

std::string MenuItemLabel::getString() const
{
    auto* label = dynamic_cast<LabelProtocol*>(_label.get());
    return label ? label->getString() : std::string();
}

void MenuItemLabel::activate()
{
    if (!_enabled)
        return;
    setScale(_originalScale);
    MenuItem::activate();
}

void MenuItemLabel::selected()
{
    if (!_enabled)
        return;
    // The scale is saved only when the item is not yet selected. Otherwise a second call would
    // take the zoomed scale as the original and the zoom would build up.
    if (!_selected)
        _originalScale = getScale();
    MenuItem::selected();
    setScale(_originalScale * kZoomScale);
}

void MenuItemLabel::unselected()
{
    if (!_enabled)
        return;
    // A call without a selection before it leaves the current scale alone.
    if (_selected)
        setScale(_originalScale);
    MenuItem::unselected();
}

void MenuItemLabel::setEnabled(bool enabled)
{
    // The backup is taken only on a real change; disabling twice would otherwise save the disabled
    // colour and enabling could not bring the old one back.
    if (_enabled != enabled) {
        if (!enabled) {
            _colorBackup = getColor();
            setColor(_disabledColor);
        } else {
            setColor(_colorBackup);
        }
    }
    MenuItem::setEnabled(enabled);
}

// Atlas-font item.

MenuItemAtlasFont* MenuItemAtlasFont::create(const std::string& text, const std::string& charMapFile, int itemWidth,
                                             int itemHeight, char startCharMap, const ccMenuCallback& callback)
{
    auto* item = new MenuItemAtlasFont();
    return autoreleased(item,
                        item->initWithString(text, charMapFile, itemWidth, itemHeight, startCharMap, callback));
}

bool MenuItemAtlasFont::initWithString(const std::string& text, const std::string& charMapFile, int itemWidth,
                                       int itemHeight, char startCharMap, const ccMenuCallback& callback)
{
    LabelAtlas* label = LabelAtlas::create(text, charMapFile, itemWidth, itemHeight, startCharMap);
    // A null label fails the init, and the factory then deletes the item and returns null.
    return label && initWithLabel(label, callback);
}

// Font item.

void MenuItemFont::setFontSize(int size) { gFontSize = size; }
int MenuItemFont::getFontSize() { return gFontSize; }
void MenuItemFont::setFontName(const std::string& name) { fontNameSetting() = name; }
const std::string& MenuItemFont::getFontName() { return fontNameSetting(); }

MenuItemFont* MenuItemFont::create(const std::string& text) { return create(text, nullptr); }

MenuItemFont* MenuItemFont::create(const std::string& text, const ccMenuCallback& callback)
{
    auto* item = new MenuItemFont();
    return autoreleased(item, item->initWithString(text, callback));
}

bool MenuItemFont::initWithString(const std::string& text, const ccMenuCallback& callback)
{
    // The item keeps its own copies, which setFontSizeObj and setFontNameObj change for this item
    // alone.
    _fontName = fontNameSetting();
    _fontSize = gFontSize;
    Label* label = Label::createWithSystemFont(text, _fontName, static_cast<float>(_fontSize));
    return initWithLabel(label, callback);
}

void MenuItemFont::relabel()
{
    // If the label has been removed or is of another type, the new font values stay in the fields
    // but nothing is redrawn.
    if (auto* label = dynamic_cast<Label*>(_label.get())) {
        label->setSystemFontName(_fontName);
        label->setSystemFontSize(static_cast<float>(_fontSize));
        setContentSize(label->getContentSize());
    }
}

void MenuItemFont::setFontSizeObj(int size)
{
    _fontSize = size;
    relabel();
}

void MenuItemFont::setFontNameObj(const std::string& name)
{
    _fontName = name;
    relabel();
}

// Sprite item.

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled, const ccMenuCallback& callback)
{
    auto* item = new MenuItemSprite();
    return autoreleased(item, item->initWithNormalSprite(normal, selected, disabled, callback));
}

bool MenuItemSprite::initWithNormalSprite(Node* normal, Node* selected, Node* disabled, const ccMenuCallback& callback)
{
    // Has to come first: it resets _enabled and _selected, which each image setter reads to decide
    // what is visible.
    initWithCallback(callback);
    setNormalImage(normal);
    setSelectedImage(selected);
    setDisabledImage(disabled);
    if (_normalImage)
        setContentSize(_normalImage->getContentSize());
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void MenuItemSprite::replaceImage(RefPtr<Node>& slot, Node* image, int tag)
{
    // An image shows in one place only: one that has a parent (another slot
    // of this item included) is refused, so no slot outlives its node. So is
    // one addChild refuses (the item itself or one that holds it: the two
    // would keep each other).
    if (image == slot || (image && image->getParent()))
        return;
    // As with labels, the new image is attached before the old one goes, so a refusal changes
    // nothing. Passing one node as both normal and selected image fills only the normal slot,
    // because by the second call it has a parent.
    if (image) {
        addChild(image, 0, tag);
        if (image->getParent() != this) {
            log("MenuItemSprite - the image is the item itself or holds it: refused");
            return;
        }
        image->setAnchorPoint(Vec2::ZERO);
    }
    // removeChild empties the slot itself through dropImagesThatLeft, so the new image is stored
    // afterwards and visibility is worked out once more with it in place.
    if (slot)
        removeChild(slot, true);
    slot = image;
    updateImagesVisibility();
}

void MenuItemSprite::setNormalImage(Node* image)
{
    replaceImage(_normalImage, image, kNormalTag);
    // Only the normal image sets the item's size; the selected and disabled ones leave the touch
    // area unchanged. Clearing the image keeps the last size.
    if (_normalImage)
        setContentSize(_normalImage->getContentSize());
}
void MenuItemSprite::setSelectedImage(Node* image) { replaceImage(_selectedImage, image, kSelectedTag); }
void MenuItemSprite::setDisabledImage(Node* image) { replaceImage(_disabledImage, image, kDisabledTag); }

void MenuItemSprite::removeChild(Node* child, bool cleanup)
{
    RefPtr<Node> self(this); // the exit callbacks may drop the item's last holder
    MenuItem::removeChild(child, cleanup);
    dropImagesThatLeft();
}

void MenuItemSprite::removeAllChildrenWithCleanup(bool cleanup)
{
    RefPtr<Node> self(this);
    MenuItem::removeAllChildrenWithCleanup(cleanup);
    dropImagesThatLeft();
}

void MenuItemSprite::dropImagesThatLeft()
{
    bool dropped = false;
    // dropIfLeft stands before the || so that it runs for each slot; the other way round, the
    // first drop would skip the remaining slots.
    for (RefPtr<Node>* slot : {&_normalImage, &_selectedImage, &_disabledImage})
        dropped = dropIfLeft(this, *slot) || dropped;
    if (dropped)
        updateImagesVisibility();
}

void MenuItemSprite::updateImagesVisibility()
{
    // The normal image is the fallback: a disabled item without a disabled image shows it, even
    // when selected. If the choice comes out null, the other images are hidden.
    Node* shown = _normalImage;
    if (!_enabled && _disabledImage)
        shown = _disabledImage;
    else if (_enabled && _selected && _selectedImage)
        shown = _selectedImage;
    for (Node* image : {_normalImage.get(), _selectedImage.get(), _disabledImage.get()})
        if (image)
            image->setVisible(image == shown);
}

void MenuItemSprite::selected()
{
    // The base call goes first because the refresh reads the state it updates; the same order
    // holds in unselected and setEnabled.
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

// Image item.

MenuItemImage* MenuItemImage::create()
{
    auto* item = new MenuItemImage();
    return autoreleased(item, item->init());
}

MenuItemImage* MenuItemImage::create(const std::string& normal, const std::string& selected,
                                     const std::string& disabled, const ccMenuCallback& callback)
{
    auto* item = new MenuItemImage();
    return autoreleased(item, item->initWithNormalImage(normal, selected, disabled, callback));
}

bool MenuItemImage::init() { return initWithNormalImage("", "", "", nullptr); }

bool MenuItemImage::initWithNormalImage(const std::string& normal, const std::string& selected,
                                        const std::string& disabled, const ccMenuCallback& callback)
{
    // An empty file name gives a null node, which leaves that slot empty instead of trying to load
    // a sprite.
    auto spriteOf = [](const std::string& file) -> Node* { return file.empty() ? nullptr : Sprite::create(file); };
    return initWithNormalSprite(spriteOf(normal), spriteOf(selected), spriteOf(disabled), callback);
}

void MenuItemImage::setNormalSpriteFrame(SpriteFrame* frame)
{
    // A null frame is ignored and the current image stays; setNormalImage with null is the way to
    // clear it.
    if (frame)
        setNormalImage(Sprite::createWithSpriteFrame(frame));
}
void MenuItemImage::setSelectedSpriteFrame(SpriteFrame* frame)
{
    if (frame)
        setSelectedImage(Sprite::createWithSpriteFrame(frame));
}
void MenuItemImage::setDisabledSpriteFrame(SpriteFrame* frame)
{
    if (frame)
        setDisabledImage(Sprite::createWithSpriteFrame(frame));
}

// Toggle.

MenuItemToggle* MenuItemToggle::create()
{
    auto* item = new MenuItemToggle();
    return autoreleased(item, item->initWithItem(nullptr));
}

MenuItemToggle* MenuItemToggle::createWithCallback(const ccMenuCallback& callback, const Vector<MenuItem*>& items)
{
    auto* item = new MenuItemToggle();
    return autoreleased(item, item->initWithCallback(callback, items));
}

bool MenuItemToggle::initWithCallback(const ccMenuCallback& callback, const Vector<MenuItem*>& items)
{
    MenuItem::initWithCallback(callback);
    setSubItems(items);
    return true;
}

bool MenuItemToggle::initWithItem(MenuItem* item)
{
    MenuItem::initWithCallback(nullptr);
    Vector<MenuItem*> items;
    items.pushBack(item);
    setSubItems(items);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

// Sub-items not shown are held as well as the shown one. A sub item that
// holds this toggle (it is the toggle, one of its parents, or a toggle with
// such a sub item) would make the walks over sub items endless: refused.
void MenuItemToggle::addSubItem(MenuItem* item)
{
    if (!item)
        return;
    // Each hold taken here is matched by a letGoNode in setSubItems.
    if (!holdNode(item)) {
        log("MenuItemToggle::addSubItem - the item is the toggle itself or holds it");
        return;
    }
    _subItems.pushBack(item);
    // The first item added to an empty toggle is shown at once; later ones wait for their turn.
    if (!_shown)
        setSelectedIndex(static_cast<unsigned int>(_subItems.size() - 1));
}

void MenuItemToggle::setSubItems(const Vector<MenuItem*>& items)
{
    // The shown item leaves the children first, while _subItems still lists it. The old holds are
    // then let go before new ones are taken, so an item in both lists is held afresh.
    if (_shown) {
        removeChild(_shown, true);
        _shown = nullptr;
    }
    for (MenuItem* item : _subItems)
        letGoNode(item);
    _subItems.clear();
    for (MenuItem* item : items) {
        if (item && !holdNode(item))
            log("MenuItemToggle::setSubItems - an item is the toggle itself or holds it, left out");
        else
            _subItems.pushBack(item);
    }
    _selectedIndex = 0;
    if (!_subItems.empty())
        setSelectedIndex(0);
}

void MenuItemToggle::setSelectedIndex(unsigned int index)
{
    MenuItem* item = _subItems.at(static_cast<ssize_t>(index));
    if (!item)
        return;
    // The index moves even if the item there is already the shown one; only the swap of children
    // is skipped.
    _selectedIndex = index;
    if (item == _shown)
        return;
    // No cleanup here: the outgoing item stays in _subItems and may be shown again, so its running
    // actions are kept until cleanup is called.
    if (_shown)
        removeChild(_shown, false);
    _shown = item;
    addChild(item);
    const Size& s = item->getContentSize();
    setContentSize(s);
    // Places the item's centre in the middle of the toggle: a 60 by 20 item goes to (30, 10).
    item->setPosition(Vec2(s.width / 2, s.height / 2));
}

void MenuItemToggle::activate()
{
    // Steps to the next item and wraps: with 3 items, index 2 goes to (2 + 1) % 3 = 0. The step
    // comes before the base call, so the callback sees the new choice. The empty check avoids a
    // modulo by zero, and an empty toggle still runs its callback.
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
    // Menu::onTouchEnded calls this before activate, so the highlight leaves the outgoing item
    // before the toggle moves on.
    if (MenuItem* item = getSelectedItem())
        item->unselected();
}

void MenuItemToggle::setEnabled(bool enabled)
{
    // Hidden sub-items are updated too, since they may be shown later. Only a change is passed on,
    // so repeating the same value leaves sub-items that were set individually alone.
    if (_enabled != enabled)
        for (MenuItem* item : _subItems)
            item->setEnabled(enabled);
    MenuItem::setEnabled(enabled);
}

void MenuItemToggle::cleanup()
{
    // Hidden sub-items are not children, so the base call does not reach them. The shown one is a
    // child and is skipped here so that it is not cleaned up twice.
    for (MenuItem* item : _subItems)
        if (item != _shown)
            item->cleanup();
    MenuItem::cleanup();
}

} // namespace cc
