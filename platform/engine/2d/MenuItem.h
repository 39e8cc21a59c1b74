// Menu items. MenuItem itself: enabled and selected state, and activation,
// which calls the item's callback and then the script's tap handler (a menu
// item script event). The label item shows a label (scaled up while
// selected, coloured while disabled); the font and atlas-font items make
// that label; the sprite and image items show their normal, selected or
// disabled image; the toggle shows one of its sub-items and moves to the
// next one on each activation.
#pragma once

#include <functional>
#include <string>

#include "2d/Node.h"
#include "base/Field.h"
#include "base/Types.h"
#include "base/Vector.h"

namespace cc {

class SpriteFrame;

using ccMenuCallback = std::function<void(Ref*)>;

class MenuItem : public Node {
public:
    using Callback = ccMenuCallback;

    static MenuItem* create();
    static MenuItem* create(const ccMenuCallback& callback);
    bool initWithCallback(const ccMenuCallback& callback);

    // When enabled: the callback with the item, then the script event.
    virtual void activate();
    virtual void selected() { _selected = true; }
    virtual void unselected() { _selected = false; }
    virtual bool isSelected() const { return _selected; }
    virtual void setEnabled(bool enabled) { _enabled = enabled; }
    virtual bool isEnabled() const { return _enabled; }
    void setCallback(const ccMenuCallback& callback) { _callback = callback; }
    // The item's box in its parent's space.
    Rect rect() const;

protected:
    ccMenuCallback _callback;
    bool _selected = false;
    bool _enabled = true;
};

class MenuItemLabel : public MenuItem {
public:
    static constexpr float kZoomScale = 1.2f;

    static MenuItemLabel* create(Node* label);
    static MenuItemLabel* create(Node* label, const ccMenuCallback& callback);

    bool initWithLabel(Node* label, const ccMenuCallback& callback);
    // The label's text, for labels with text.
    void setString(const std::string& text);
    std::string getString() const;
    Node* getLabel() const { return _label; }
    void setLabel(Node* label);

    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;
    // A label that leaves the item (removed, or given another parent or
    // none) is let go.
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    CC_FIELD_REF(Color3B, _disabledColor, DisabledColor, Color3B(126, 126, 126))

protected:
    RefPtr<Node> _label; // a child, held while the item lists it
    Color3B _colorBackup = Color3B::WHITE;
    float _originalScale = 1.0f;
};

class MenuItemAtlasFont : public MenuItemLabel {
public:
    static MenuItemAtlasFont* create(const std::string& text, const std::string& charMapFile, int itemWidth,
                                     int itemHeight, char startCharMap,
                                     const ccMenuCallback& callback = nullptr);
    bool initWithString(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight,
                        char startCharMap, const ccMenuCallback& callback);
};

class MenuItemFont : public MenuItemLabel {
public:
    static MenuItemFont* create(const std::string& text = "");
    static MenuItemFont* create(const std::string& text, const ccMenuCallback& callback);

    // The font of items made after the call.
    static void setFontSize(int size);
    static int getFontSize();
    static void setFontName(const std::string& name);
    static const std::string& getFontName();

    bool initWithString(const std::string& text, const ccMenuCallback& callback);
    void setFontSizeObj(int size);
    int getFontSizeObj() const { return _fontSize; }
    void setFontNameObj(const std::string& name);
    const std::string& getFontNameObj() const { return _fontName; }

protected:
    void relabel();
    int _fontSize = 0;
    std::string _fontName;
};

class MenuItemSprite : public MenuItem {
public:
    static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled = nullptr,
                                  const ccMenuCallback& callback = nullptr);

    bool initWithNormalSprite(Node* normal, Node* selected, Node* disabled, const ccMenuCallback& callback);
    Node* getNormalImage() const { return _normalImage; }
    void setNormalImage(Node* image);
    Node* getSelectedImage() const { return _selectedImage; }
    void setSelectedImage(Node* image);
    Node* getDisabledImage() const { return _disabledImage; }
    void setDisabledImage(Node* image);

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;
    // An image that leaves the item (removed, or given another parent or
    // none) is let go.
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

protected:
    // Shows the image that fits the item's state.
    void updateImagesVisibility();
    void replaceImage(RefPtr<Node>& slot, Node* image, int tag);
    void dropImagesThatLeft();

    // Children, held while the item lists them.
    RefPtr<Node> _normalImage;
    RefPtr<Node> _selectedImage;
    RefPtr<Node> _disabledImage;
};

class MenuItemImage : public MenuItemSprite {
public:
    static MenuItemImage* create();
    static MenuItemImage* create(const std::string& normal, const std::string& selected,
                                 const std::string& disabled = "", const ccMenuCallback& callback = nullptr);

    bool init() override;
    // Empty names make no image; a file that does not load makes none either.
    bool initWithNormalImage(const std::string& normal, const std::string& selected, const std::string& disabled,
                             const ccMenuCallback& callback);
    void setNormalSpriteFrame(SpriteFrame* frame);
    void setSelectedSpriteFrame(SpriteFrame* frame);
    void setDisabledSpriteFrame(SpriteFrame* frame);
};

class MenuItemToggle : public MenuItem {
public:
    static MenuItemToggle* create();
    static MenuItemToggle* createWithCallback(const ccMenuCallback& callback, const Vector<MenuItem*>& items);

    bool initWithItem(MenuItem* item);
    bool initWithCallback(const ccMenuCallback& callback, const Vector<MenuItem*>& items);
    void addSubItem(MenuItem* item);
    void setSubItems(const Vector<MenuItem*>& items);
    const Vector<MenuItem*>& getSubItems() const { return _subItems; }
    unsigned int getSelectedIndex() const { return _selectedIndex; }
    // Shows the sub-item at the index; an index out of range changes nothing.
    void setSelectedIndex(unsigned int index);
    MenuItem* getSelectedItem() const { return _subItems.at(static_cast<ssize_t>(_selectedIndex)); }

    // Moves to the next sub-item (wrapping), then activates.
    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;
    void cleanup() override;

protected:
    Vector<MenuItem*> _subItems;
    unsigned int _selectedIndex = 0;
    MenuItem* _shown = nullptr;
};

} // namespace cc
