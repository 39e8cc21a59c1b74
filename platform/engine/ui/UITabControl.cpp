/*
 * Keeps an ordered list of header and container pairs, lays them out along one edge and shows the
 * container of the selected pair. A click reaches the header's releaseUpEvent, which asks the
 * control to select it; setSelectTab then stores the index, updates the headers and containers
 * through showSelection and calls the listener. Size, dock and header changes go through
 * placeTabs, which does not depend on the selection. _selectedIndex is a position in the list, -1
 * for none, so inserting and removing have to shift it. Each header points back to its control
 * without holding it, and that pointer is cleared when the tab is removed or the control
 * destroyed.
 */
#include "ui/UITabControl.h"

#include <algorithm>
#include <limits>

#include "math/CheckedNumbers.h"

namespace cc {
namespace ui {

// ---- TabHeader

TabHeader* TabHeader::create() { return make<TabHeader>(); }

TabHeader* TabHeader::create(const std::string& titleStr, const std::string& backGround, const std::string& cross,
                             TextureResType texType)
{
    // The short form leaves the selected background and both disabled images empty.
    return create(titleStr, backGround, "", cross, "", "", texType);
}

TabHeader* TabHeader::create(const std::string& titleStr, const std::string& backGround,
                             const std::string& backGroundSelected, const std::string& cross,
                             const std::string& backGroundDisabled, const std::string& frontCrossDisabled,
                             TextureResType texType)
{
    TabHeader* header =
        createLoaded<TabHeader>(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled, texType);
    if (header)
        header->setTitleText(titleStr);
    return header;
}

bool TabHeader::init()
{
    if (!AbstractCheckButton::init())
        return false;
    // The label is made after the base init, so onSizeChanged has to test for it, and is called
    // below to centre it once it exists.
    if (!_tabLabelRender) {
        _tabLabelRender = Label::create();
        addProtectedChild(_tabLabelRender, 0);
    }
    onSizeChanged();
    return true;
}

void TabHeader::setTitleText(const std::string& text) { _tabLabelRender->setString(text); }

int TabHeader::getIndexInTabControl() const { return _tabView ? _tabView->indexOfTabHeader(this) : -1; }

void TabHeader::releaseUpEvent()
{
    RefPtr<TabHeader> keep(this); // a listener may remove the header
    // Listeners run before the selection: if one removes this header, _tabView is null afterwards
    // and nothing is selected.
    Widget::releaseUpEvent();
    if (_tabView)
        _tabView->setSelectTab(this);
}

void TabHeader::onSizeChanged()
{
    AbstractCheckButton::onSizeChanged();
    if (_tabLabelRender)
        _tabLabelRender->setPosition(Vec2(_contentSize.width / 2, _contentSize.height / 2));
}

Widget* TabHeader::createCloneInstance() { return create(); }

void TabHeader::copySpecialProperties(Widget* model)
{
    AbstractCheckButton::copySpecialProperties(model);
    if (auto* header = dynamic_cast<TabHeader*>(model)) {
        setTitleText(header->getTitleText());
        setTitleColor(header->getTitleColor());
        setTitleFontSize(header->getTitleFontSize());
        setTitleFontName(header->getTitleFontName());
    }
}

// ---- TabControl

TabControl* TabControl::create() { return make<TabControl>(); }

TabControl::~TabControl()
{
    // A header held elsewhere can outlive the control, and would otherwise follow a dangling
    // pointer on its next click or index query.
    for (TabItem& item : _tabItems)
        item.header->_tabView = nullptr;
}

void TabControl::insertTab(int index, TabHeader* header, Layout* container)
{
    // A header has a single back pointer, so it must be removed from its control before it can be
    // inserted again.
    if (!header || !container || header->_tabView)
        return;
    // With three tabs, index 9 becomes 3 and appends, and -2 becomes 0.
    index = std::clamp(index, 0, static_cast<int>(_tabItems.size()));
    _tabItems.insert(_tabItems.begin() + index, TabItem{header, container});
    header->_tabView = this;
    addProtectedChild(header, 1);
    addProtectedChild(container, 0);
    // Keeps the same tab selected when the new one lands at or before it: with tab 1 selected, an
    // insert at 0 makes it 2. With no selection, -1 is below any clamped index and stays.
    if (_selectedIndex >= index)
        ++_selectedIndex;
    placeTabs();
    // The first tab goes through setSelectTab and so reaches the listener. Later inserts leave the
    // selected tab as it was, so the new header and container are just put in the unselected
    // state, without a call.
    if (_selectedIndex < 0)
        setSelectTab(index);
    else
        showSelection();
}

void TabControl::removeTab(int index)
{
    if (index < 0 || index >= static_cast<int>(_tabItems.size()))
        return;
    RefPtr<TabControl> keep(this);
    // The copy keeps the header and container alive once the list entry is erased.
    TabItem item = _tabItems[static_cast<size_t>(index)];
    _tabItems.erase(_tabItems.begin() + index);
    // The header leaves unselected, at scale 1 and without an owner, ready for another control.
    item.header->_tabView = nullptr;
    item.header->setSelected(false);
    item.header->setScale(1.0f);
    removeProtectedChild(item.header);
    removeProtectedChild(item.container);
    placeTabs();
    // Removing an earlier tab moves the selected one down, say from 2 to 1, with no listener call
    // as the tab is the same.
    if (index < _selectedIndex) {
        --_selectedIndex;
    } else if (index == _selectedIndex) {
        // Cleared first because setSelectTab ignores the current index: after removing selected
        // tab 0, the new tab 0 would otherwise not be shown or reported. With no tabs left, the
        // listener gets -1.
        _selectedIndex = -1;
        if (!_tabItems.empty())
            setSelectTab(0);
        else if (_tabChangedCallback)
            _tabChangedCallback(-1, EventType::SELECT_CHANGED);
    }
}

TabHeader* TabControl::getTabHeader(int index) const
{
    return index >= 0 && index < static_cast<int>(_tabItems.size()) ? _tabItems[static_cast<size_t>(index)].header.get()
                                                                     : nullptr;
}

Layout* TabControl::getTabContainer(int index) const
{
    return index >= 0 && index < static_cast<int>(_tabItems.size())
               ? _tabItems[static_cast<size_t>(index)].container.get()
               : nullptr;
}

int TabControl::indexOfTabHeader(const TabHeader* header) const
{
    for (size_t i = 0; i < _tabItems.size(); ++i)
        if (_tabItems[i].header.get() == header)
            return static_cast<int>(i);
    return -1;
}

void TabControl::setSelectTab(int index)
{
    if (index < 0 || index >= static_cast<int>(_tabItems.size()) || index == _selectedIndex)
        return;
    RefPtr<TabControl> keep(this); // the listener may drop the control
    // Stored before the listener runs, so that it reads the new index and selecting the same tab
    // again from inside it does nothing.
    _selectedIndex = index;
    showSelection();
    if (_tabChangedCallback)
        _tabChangedCallback(index, EventType::SELECT_CHANGED);
}

// Null or a header from elsewhere gives -1, which the index version ignores.
void TabControl::setSelectTab(TabHeader* header) { setSelectTab(indexOfTabHeader(header)); }

void TabControl::showSelection()
{
    // Rewrites all tabs rather than the two that changed, so it also suits inserts and zoom
    // changes. At the default zoom of 0.1 the selected header has scale 1.1.
    for (size_t i = 0; i < _tabItems.size(); ++i) {
        const bool selected = static_cast<int>(i) == _selectedIndex;
        _tabItems[i].header->setSelected(selected);
        _tabItems[i].header->setScale(selected ? 1.0f + _currentHeaderZoom : 1.0f);
        _tabItems[i].container->setVisible(selected);
    }
}

void TabControl::setHeaderWidth(float width)
{
    _headerWidth = clampedInt(width, 0, std::numeric_limits<int>::max());
    placeTabs();
}

void TabControl::setHeaderHeight(float height)
{
    _headerHeight = clampedInt(height, 0, std::numeric_limits<int>::max());
    placeTabs();
}

void TabControl::ignoreHeadersTextureSize(bool ignore)
{
    _ignoreHeaderTextureSize = ignore;
    placeTabs();
}

void TabControl::setHeaderSelectedZoom(float zoom)
{
    _currentHeaderZoom = zoom;
    showSelection();
}

void TabControl::setHeaderDockPlace(Dock dock)
{
    _headerDockPlace = dock;
    placeTabs();
}

// Headers side by side along the dock edge (left to right at the top and
// bottom, top down at the sides), each in a header-sized cell; containers
// fill the rest of the control.
void TabControl::placeTabs()
{
    const float w = _contentSize.width;
    const float h = _contentSize.height;
    const auto hw = static_cast<float>(_headerWidth);
    const auto hh = static_cast<float>(_headerHeight);
    // The origin is the bottom left corner. A 200 by 100 control with 50 by 20 headers at the top
    // gets a body of 200 by 80 at (0, 0); docked left, 150 by 100 at (50, 0). A control smaller
    // than its headers gets an empty body, not a negative one.
    Rect body;
    switch (_headerDockPlace) {
    case Dock::TOP: body = Rect(0, 0, w, std::max(0.0f, h - hh)); break;
    case Dock::BOTTOM: body = Rect(0, hh, w, std::max(0.0f, h - hh)); break;
    case Dock::LEFT: body = Rect(hw, 0, std::max(0.0f, w - hw), h); break;
    case Dock::RIGHT: body = Rect(0, 0, std::max(0.0f, w - hw), h); break;
    }
    for (size_t i = 0; i < _tabItems.size(); ++i) {
        TabHeader* header = _tabItems[i].header;
        // Content sizing is turned off first so that the header keeps the cell size. With the flag
        // off, headers keep their own size but are still spaced by the cell.
        if (_ignoreHeaderTextureSize) {
            header->ignoreContentAdaptWithSize(false);
            header->setContentSize(Size(hw, hh));
        }
        // Positions are cell centres, and the selected header's zoom grows evenly around them. In
        // the 200 by 100 example, header 1 is at (75, 90) docked top and (25, 70) docked left.
        header->setAnchorPoint(Vec2(0.5f, 0.5f));
        const auto n = static_cast<float>(i);
        Vec2 at;
        switch (_headerDockPlace) {
        case Dock::TOP: at = Vec2(hw * (n + 0.5f), h - hh / 2); break;
        case Dock::BOTTOM: at = Vec2(hw * (n + 0.5f), hh / 2); break;
        case Dock::LEFT: at = Vec2(hw / 2, h - hh * (n + 0.5f)); break;
        case Dock::RIGHT: at = Vec2(w - hw / 2, h - hh * (n + 0.5f)); break;
        }
        header->setPosition(at);
        Layout* container = _tabItems[i].container;
        // Hidden containers are placed too, so changing the selection needs no new layout.
        container->setAnchorPoint(Vec2::ZERO);
        container->setPosition(body.origin);
        container->setContentSize(body.size);
    }
}

Widget* TabControl::createCloneInstance() { return create(); }

} // namespace ui
} // namespace cc
