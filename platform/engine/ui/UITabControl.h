// Tabs: headers (two-state buttons with a title) along one edge of the tab
// control, each with the container it shows. One tab is selected at a time
// while the control has tabs; a click on a header selects its tab.
#pragma once

#include "2d/Label.h"
#include "ui/UICheckBox.h"
#include "ui/UILayout.h"

#include <functional>
#include <string>
#include <vector>

namespace cc {
namespace ui {

class TabControl;

class TabHeader : public AbstractCheckButton {
public:
    enum class EventType { SELECTED, UNSELECTED };

    static TabHeader* create();
    static TabHeader* create(const std::string& titleStr, const std::string& backGround, const std::string& cross,
                             TextureResType texType = TextureResType::LOCAL);
    static TabHeader* create(const std::string& titleStr, const std::string& backGround,
                             const std::string& backGroundSelected, const std::string& cross,
                             const std::string& backGroundDisabled, const std::string& frontCrossDisabled,
                             TextureResType texType = TextureResType::LOCAL);

    bool init() override;
    Label* getTitleRenderer() const { return _tabLabelRender; }
    void setTitleText(const std::string& text);
    std::string getTitleText() const { return _tabLabelRender->getString(); }
    void setTitleColor(const Color4B& color) { _tabLabelRender->setTextColor(color); }
    const Color4B& getTitleColor() const { return _tabLabelRender->getTextColor(); }
    void setTitleFontSize(float size) { _tabLabelRender->setSystemFontSize(size); }
    float getTitleFontSize() const { return _tabLabelRender->getSystemFontSize(); }
    void setTitleFontName(const std::string& name) { _tabLabelRender->setSystemFontName(name); }
    std::string getTitleFontName() const { return _tabLabelRender->getSystemFontName(); }
    // -1 outside a tab control.
    int getIndexInTabControl() const;

protected:
    void releaseUpEvent() override;
    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

private:
    friend class TabControl;
    RefPtr<Label> _tabLabelRender; // protected child, held
    TabControl* _tabView = nullptr; // the control holds the header
};

class TabControl : public Widget {
public:
    enum class Dock { TOP, LEFT, BOTTOM, RIGHT };
    enum class EventType { SELECT_CHANGED };
    using ccTabControlCallback = std::function<void(int tabIndex, EventType)>;

    static TabControl* create();
    ~TabControl() override;

    // The index is clamped to 0 .. the tab count. A null header or
    // container, or a header of a tab control, is refused. The first tab
    // is selected.
    void insertTab(int index, TabHeader* header, Layout* container);
    void removeTab(int index);
    size_t getTabCount() const { return _tabItems.size(); }
    // Null for an index out of range.
    TabHeader* getTabHeader(int index) const;
    Layout* getTabContainer(int index) const;
    // -1 for a header not in the control.
    int indexOfTabHeader(const TabHeader* header) const;

    // The selected tab's header is selected and zoomed and its container
    // shown; the others' hidden. A change calls the tab-changed listener.
    void setSelectTab(int index);
    void setSelectTab(TabHeader* header);
    int getSelectedTabIndex() const { return _selectedIndex; }
    void setTabChangedEventListener(const ccTabControlCallback& callback) { _tabChangedCallback = callback; }

    // Header sizes are whole numbers.
    void setHeaderWidth(float width);
    int getHeaderWidth() const { return _headerWidth; }
    void setHeaderHeight(float height);
    int getHeaderHeight() const { return _headerHeight; }
    // On: every header takes the header width and height.
    void ignoreHeadersTextureSize(bool ignore);
    bool isIgnoreHeadersTextureSize() const { return _ignoreHeaderTextureSize; }
    // The selected header's scale is 1 + the zoom.
    void setHeaderSelectedZoom(float zoom);
    float getHeaderSelectedZoom() const { return _currentHeaderZoom; }
    void setHeaderDockPlace(Dock dock);
    Dock getHeaderDockPlace() const { return _headerDockPlace; }

protected:
    Widget* createCloneInstance() override;
    void onSizeChanged() override { placeTabs(); }

    ccTabControlCallback _tabChangedCallback;

private:
    struct TabItem {
        RefPtr<TabHeader> header;
        RefPtr<Layout> container;
    };
    void placeTabs();
    void showSelection();

    std::vector<TabItem> _tabItems;
    int _selectedIndex = -1;
    int _headerWidth = 50;
    int _headerHeight = 20;
    float _currentHeaderZoom = 0.1f;
    bool _ignoreHeaderTextureSize = true;
    Dock _headerDockPlace = Dock::TOP;
};

} // namespace ui
} // namespace cc
