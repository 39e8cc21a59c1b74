// Menu items of the engine stand-in. MenuItem: enabled and selected state,
// and activation, which calls the item's callback and then the script's tap
// handler (a menu item script event). Label items show a label node (their
// text kept by the item), sprite and image items show one of three images by
// state, toggle items switch between sub-items. The menu's touch routing is
// the menu's.
#pragma once

#include <functional>
#include <string>

#include "2d/Node.h"
#include "base/Field.h"
#include "base/Types.h"
#include "base/Vector.h"

namespace cc {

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
    static MenuItemLabel* create(Node* label);
    static MenuItemLabel* create(Node* label, const Callback& callback);
    bool initWithLabel(Node* label, const Callback& callback);

    Node* getLabel() const { return _label; }
    void setLabel(Node* label);
    // The item's text (the label's text once labels carry one).
    std::string getString() const { return _text; }
    void setString(const std::string& text) { _text = text; }
    const Color3B& getDisabledColor() const { return _disabledColor; }
    void setDisabledColor(const Color3B& color) { _disabledColor = color; }
    void setEnabled(bool enabled) override;

protected:
    Node* _label = nullptr; // a child
    std::string _text;
    Color3B _colorBackup = Color3B::WHITE;
    Color3B _disabledColor{126, 126, 126};
};

class MenuItemAtlasFont : public MenuItemLabel {};

// A label item in the class's default font, name and size settable.
class MenuItemFont : public MenuItemLabel {
public:
    static MenuItemFont* create(const std::string& text = "");
    static MenuItemFont* create(const std::string& text, const Callback& callback);
    bool initWithString(const std::string& text, const Callback& callback);

    static void setFontSize(int size);
    static int getFontSize();
    static void setFontName(const std::string& name);
    static const std::string& getFontName();
    void setFontSizeObj(int size) { _fontSize = size; }
    int getFontSizeObj() const { return _fontSize; }
    void setFontNameObj(const std::string& name) { _fontName = name; }
    const std::string& getFontNameObj() const { return _fontName; }

protected:
    int _fontSize = 32;
    std::string _fontName;
};

class MenuItemSprite : public MenuItem {
public:
    static MenuItemSprite* create(Node* normalSprite, Node* selectedSprite, Node* disabledSprite = nullptr);
    static MenuItemSprite* create(Node* normalSprite, Node* selectedSprite, Node* disabledSprite,
                                  const Callback& callback);
    bool initWithNormalSprite(Node* normalSprite, Node* selectedSprite, Node* disabledSprite,
                              const Callback& callback);

    Node* getNormalImage() const { return _normalImage; }
    void setNormalImage(Node* image);
    Node* getSelectedImage() const { return _selectedImage; }
    void setSelectedImage(Node* image);
    Node* getDisabledImage() const { return _disabledImage; }
    void setDisabledImage(Node* image);

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

protected:
    // Shows the image of the item's state.
    void updateImagesVisibility();
    void replaceImage(Node*& slot, Node* image);

    Node* _normalImage = nullptr; // children
    Node* _selectedImage = nullptr;
    Node* _disabledImage = nullptr;
};

// A sprite item showing sprites of image files (the file names are kept;
// a file that does not load leaves its image out).
class MenuItemImage : public MenuItemSprite {
public:
    static MenuItemImage* create();
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage);
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage,
                                 const std::string& disabledImage);
    bool initWithNormalImage(const std::string& normalImage, const std::string& selectedImage,
                             const std::string& disabledImage, const Callback& callback);
    const std::string& getNormalImageFile() const { return _files[0]; }
    const std::string& getSelectedImageFile() const { return _files[1]; }
    const std::string& getDisabledImageFile() const { return _files[2]; }

protected:
    std::string _files[3];
};

// Switches through its sub-items, showing the selected one.
class MenuItemToggle : public MenuItem {
public:
    static MenuItemToggle* create();
    static MenuItemToggle* createWithCallback(const Callback& callback, const Vector<MenuItem*>& items);
    bool initWithItem(MenuItem* item);

    void addSubItem(MenuItem* item);
    const Vector<MenuItem*>& getSubItems() const { return _subItems; }
    void setSubItems(const Vector<MenuItem*>& items);
    // An index past the sub-items is ignored.
    void setSelectedIndex(unsigned int index);
    unsigned int getSelectedIndex() const { return _selectedIndex; }
    MenuItem* getSelectedItem() const;

    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

protected:
    Vector<MenuItem*> _subItems;
    unsigned int _selectedIndex = 0;
    Node* _shown = nullptr; // the child showing the selected item
};

} // namespace cc
