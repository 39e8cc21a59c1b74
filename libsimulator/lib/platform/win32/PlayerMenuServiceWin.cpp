// The menu service of the Windows player (see PlayerMenuServiceWin.h).
#include "platform/win32/PlayerMenuServiceWin.h"

#include <algorithm>

namespace player {

namespace {

// The last command id given out; the first item gets 4097.
uint16_t s_lastCommandId = 4096;

// The root is never entered in _items. A parentId with this text still ends up at the root,
// through the fallback for unknown parents, unless an item was added under the same id.
constexpr const char* kRootMenuId = "__ROOT__";
constexpr const char* kSeparatorTitle = "-";

UINT entryType(const std::string& title)
{
    return title == kSeparatorTitle ? MFT_SEPARATOR : MFT_STRING;
}

// Windows checks cbSize and uses only the fields named in the mask, so a caller may leave the
// others at zero.
MENUITEMINFOW entryInfo(UINT mask)
{
    MENUITEMINFOW info{};
    info.cbSize = sizeof(MENUITEMINFOW);
    info.fMask = mask;
    return info;
}

} // namespace

// ---- PlayerMenuItemWin ----

PlayerMenuItemWin* PlayerMenuItemWin::create(const std::string& menuId, const std::string& title)
{
    // The pool drops the creation reference later; an item lives on only if something retains it,
    // which for added items is the parent's children list.
    auto* item = new PlayerMenuItemWin(menuId, title);
    item->autorelease();
    return item;
}

PlayerMenuItemWin::PlayerMenuItemWin(const std::string& menuId, const std::string& title)
{
    _menuId = menuId;
    _title = title;
}

PlayerMenuItemWin::~PlayerMenuItemWin()
{
    if (_isGroup)
        cc::log("PlayerMenuItemWin::~PlayerMenuItemWin() - %s (HMENU)", _menuId.c_str());
    else
        cc::log("PlayerMenuItemWin::~PlayerMenuItemWin() - %s", _menuId.c_str());
    // An item dies only once no child holds it; should one still point here,
    // it forgets this item instead of releasing it.
    for (PlayerMenuItemWin* child : _children)
        child->_parent = nullptr;
    _children.clear();
    // Must come before the parent is released, since it reads the parent's menu handle.
    leaveMenus();
    if (_parent)
        _parent->release();
}

// An enabled, checked item under a disabled menu bar gives MFS_DISABLED with MFS_CHECKED, so the
// item's own flag survives until the bar is enabled again.
UINT PlayerMenuItemWin::entryState() const
{
    UINT state = _isEnabled && _menuBarEnabled ? MFS_ENABLED : MFS_DISABLED;
    if (_isChecked)
        state |= MFS_CHECKED;
    return state;
}

bool PlayerMenuItemWin::updateEntry(UINT mask, const std::wstring& text, UINT state)
{
    if (!_parent || !_parent->_hmenu || !_commandId) {
        // Gives the callers' log lines a fitting code, as no Windows function has been called that
        // could have set one.
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return false;
    }
    MENUITEMINFOW info = entryInfo(mask);
    info.fState = state;
    std::wstring title = text;
    if (mask & MIIM_STRING) {
        // The type is worked out again with each title, so changing to or from "-" turns the entry
        // into a separator or back into text.
        info.fType = entryType(win32::toUtf8(text));
        info.dwTypeData = title.data();
        info.cch = static_cast<UINT>(title.size());
    }
    // FALSE selects the entry by command id; positions shift as siblings come and go.
    return SetMenuItemInfoW(_parent->_hmenu, _commandId, FALSE, &info) != FALSE;
}

void PlayerMenuItemWin::setTitle(const std::string& title)
{
    if (title.empty()) {
        cc::log("MenuServiceWin::setTitle() - can not set menu title to empty, menu id (%s)", _menuId.c_str());
        return;
    }
    // The state argument 0 has no effect because the mask leaves out MIIM_STATE. The stored title
    // changes only after Windows has accepted the new one.
    if (updateEntry(MIIM_FTYPE | MIIM_STRING, win32::toWide(title), 0))
        _title = title;
    else
        cc::log("MenuServiceWin::setTitle() - set menu title failed, menu id (%s). error code = %u", _menuId.c_str(),
                GetLastError());
}

void PlayerMenuItemWin::setEnabled(bool enabled)
{
    setFlag(&_isEnabled, enabled, "MenuServiceWin::setEnabled() - set menu enabled failed, menu id (%s). error code = %u");
}

void PlayerMenuItemWin::setChecked(bool checked)
{
    setFlag(&_isChecked, checked, "MenuServiceWin::setChecked() - set menu checked failed, menu id (%s). error code = %u");
}

void PlayerMenuItemWin::setFlag(bool* flag, bool value, const char* failure)
{
    // The flag has to change before the update because entryState reads it; the old value is kept
    // for going back.
    const bool previous = *flag;
    *flag = value;
    if (!updateEntry(MIIM_STATE, std::wstring(), entryState())) {
        *flag = previous;
        cc::log(failure, _menuId.c_str(), GetLastError());
    }
}

void PlayerMenuItemWin::setShortcut(const std::string& /*shortcut*/) {}

void PlayerMenuItemWin::leaveMenus()
{
    // After a removal the entry is already gone and this finds nothing.
    if (_parent && _parent->_hmenu && _commandId)
        RemoveMenu(_parent->_hmenu, _commandId, MF_BYCOMMAND);
    // RemoveMenu only detaches a submenu, so it is destroyed here. Clearing the handle afterwards
    // makes a second call, such as the one from the destructor, skip this step.
    if (_hmenu && _ownsMenu)
        DestroyMenu(_hmenu);
    _hmenu = nullptr;
}

void PlayerMenuItemWin::releaseChildren()
{
    while (!_children.empty()) {
        PlayerMenuItemWin* child = _children.back();
        // Grandchildren go first, while the child's menu still exists for their entries to be
        // removed from.
        child->releaseChildren();
        child->leaveMenus();
        // Cleared so that the child's destructor does not release this item a second time.
        child->_parent = nullptr;
        // May delete the child, so it is not used after this.
        _children.popBack();
        release(); // the hold the child had on this item
    }
}

// ---- PlayerMenuServiceWin ----

PlayerMenuServiceWin::PlayerMenuServiceWin(HWND hwnd) : _hwnd(hwnd), _root(kRootMenuId, std::string())
{
    // FALSE asks for the window's own modifiable copy of the system menu; TRUE would reset that
    // menu to its default.
    _root._hmenu = GetSystemMenu(hwnd, FALSE);
    _root._ownsMenu = false;
    if (!_root._hmenu) {
        _root._hmenu = CreateMenu();
        _root._ownsMenu = true;
        SetMenu(hwnd, _root._hmenu);
    }
}

PlayerMenuServiceWin::~PlayerMenuServiceWin()
{
    // Needs the root's menu handle, so it runs before the menu is destroyed. The two maps hold no
    // references and are simply cleared afterwards.
    _root.releaseChildren();
    _items.clear();
    _commands.clear();
    if (_root._hmenu && _root._ownsMenu) {
        // The window gives up the menu before it is destroyed, but only if it still shows this
        // one.
        if (GetMenu(_hwnd) == _root._hmenu)
            SetMenu(_hwnd, nullptr);
        DestroyMenu(_root._hmenu);
    }
    // The root is a member and is destroyed after this body; with the handle cleared, its
    // destructor leaves the menu alone.
    _root._hmenu = nullptr;
    DrawMenuBar(_hwnd);
}

PlayerMenuItem* PlayerMenuServiceWin::addItem(const std::string& menuId, const std::string& title)
{
    // An empty parent id means the root, and 9999 is clamped to the end of its children.
    return addItem(menuId, title, "", 9999);
}

PlayerMenuItem* PlayerMenuServiceWin::addItem(const std::string& menuId, const std::string& title,
                                              const std::string& parentId, int order)
{
    if (menuId.empty() || title.empty()) {
        cc::log("MenuServiceWin::addItem() - menuId and title must is non-empty");
        return nullptr;
    }
    if (_items.count(menuId)) {
        cc::log("MenuServiceWin::addItem() - menu id (%s) is exists", menuId.c_str());
        return nullptr;
    }

    // An unknown parentId is not an error: the item goes to the root without a log line.
    PlayerMenuItemWin* parent = &_root;
    if (!parentId.empty()) {
        auto it = _items.find(parentId);
        if (it != _items.end())
            parent = it->second;
    }

    if (!parent->_hmenu) {
        // The parent's first child: it becomes a group with its own submenu,
        // hung under its entry. A submenu that cannot be hung is not kept, so
        // the next child tries again.
        HMENU submenu = CreatePopupMenu();
        MENUITEMINFOW info = entryInfo(MIIM_SUBMENU);
        info.hSubMenu = submenu;
        // Null only when the parent is a root that has no menu; the call below then fails and
        // nothing is added.
        HMENU grandparentMenu = parent->_parent ? parent->_parent->_hmenu : nullptr;
        if (!submenu || !SetMenuItemInfoW(grandparentMenu, parent->_commandId, FALSE, &info)) {
            cc::log("MenuServiceWin::addItem() - set menu handle failed, menu id (%s). error code = %u",
                    parent->_menuId.c_str(), GetLastError());
            if (submenu)
                DestroyMenu(submenu);
            return nullptr;
        }
        parent->_hmenu = submenu;
        parent->_isGroup = true;
    }

    // Taken before the insertion, so a failed insertion uses up a number and ids may have gaps.
    const uint16_t commandId = ++s_lastCommandId;
    // With three children, 9999 becomes 3 (append) and -1 becomes 0. The position counts from the
    // top of the menu, so items added to the system menu stand above the entries Windows put
    // there.
    const int position = std::clamp(order, 0, static_cast<int>(parent->_children.size()));
    // Only the root's direct children follow the menu bar flag; deeper items keep true.
    const bool menuBarEnabled = parent == &_root ? _menuBarEnabled : true;

    std::wstring text = win32::toWide(title);
    MENUITEMINFOW info = entryInfo(MIIM_FTYPE | MIIM_STRING | MIIM_ID | MIIM_STATE);
    info.fType = entryType(title);
    info.fState = menuBarEnabled ? MFS_ENABLED : MFS_DISABLED;
    info.wID = commandId;
    info.dwTypeData = text.data();
    info.cch = static_cast<UINT>(text.size());
    if (!InsertMenuItemW(parent->_hmenu, static_cast<UINT>(position), TRUE, &info)) {
        cc::log("MenuServiceWin::addItem() - insert new menu item failed, menu id (%s). error code = %u",
                menuId.c_str(), GetLastError());
        return nullptr;
    }

    // Created only after Windows has taken the entry, so a failure above leaves nothing to undo in
    // the tree or the maps.
    PlayerMenuItemWin* item = PlayerMenuItemWin::create(menuId, title);
    item->_commandId = commandId;
    item->_menuBarEnabled = menuBarEnabled;
    item->_parent = parent;
    // The child's hold on its parent, given back when the child is removed, let go by
    // releaseChildren or destroyed.
    parent->retain();
    // The same index as in the native menu, which keeps both orders alike. The list's reference
    // keeps the item alive; _items stores a bare pointer.
    parent->_children.insert(position, item);
    _items[menuId] = item;
    _commands[commandId] = menuId;
    renumber(parent);
    return item;
}

PlayerMenuItem* PlayerMenuServiceWin::getItem(const std::string& menuId)
{
    auto it = _items.find(menuId);
    if (it == _items.end()) {
        cc::log("MenuServiceWin::getItem() - Invalid menu id (%s)", menuId.c_str());
        return nullptr;
    }
    return it->second;
}

PlayerMenuItem* PlayerMenuServiceWin::getItemByCommandId(uint16_t commandId)
{
    auto it = _commands.find(commandId);
    if (it == _commands.end())
        return nullptr;
    auto item = _items.find(it->second);
    return item == _items.end() ? nullptr : item->second;
}

bool PlayerMenuServiceWin::removeItem(const std::string& menuId)
{
    return removeItemInternal(menuId, true);
}

bool PlayerMenuServiceWin::removeItemInternal(const std::string& menuId, bool renumberSiblings)
{
    auto found = _items.find(menuId);
    if (found == _items.end()) {
        cc::log("MenuServiceWin::removeItem() - Invalid menu id (%s)", menuId.c_str());
        return false;
    }
    PlayerMenuItemWin* item = found->second;

    // Children go first, without renumbering siblings that are about to go too. If one fails,
    // those already removed stay removed and the group remains.
    if (!item->_children.empty()) {
        while (!item->_children.empty()) {
            const ssize_t before = item->_children.size();
            // A copy: the child and its id may go with the removal.
            const std::string childId = item->_children.front()->_menuId;
            // The size check prevents an endless loop: a removal can return true although the
            // child was not found in the list.
            if (!removeItemInternal(childId, false) || item->_children.size() == before)
                return false;
        }
        return removeItemInternal(menuId, true);
    }

    // A group keeps its submenu until the item itself goes (its destructor
    // destroys it), so the entry is only detached here.
    PlayerMenuItemWin* parent = item->_parent;
    const uint16_t commandId = item->_commandId;
    // DeleteMenu would destroy an attached submenu, and leaveMenus would then destroy the same
    // handle again.
    const BOOL removed = item->_hmenu ? RemoveMenu(parent->_hmenu, commandId, MF_BYCOMMAND)
                                      : DeleteMenu(parent->_hmenu, commandId, MF_BYCOMMAND);
    if (!removed) {
        cc::log("MenuServiceWin::removeItem() - remove menu item failed, menu id (%s). error code = %u",
                menuId.c_str(), GetLastError());
        return false;
    }

    const std::string removedId = menuId; // menuId may belong to the item
    // The child's hold is released below, so this one keeps the parent valid for the renumbering.
    parent->retain();
    auto child = std::find_if(parent->_children.begin(), parent->_children.end(),
                              [commandId](PlayerMenuItemWin* c) { return c->_commandId == commandId; });
    _items.erase(removedId);
    _commands.erase(commandId);
    if (child != parent->_children.end()) {
        cc::log("MenuServiceWin::removeItem() - remove menu item (%s)", removedId.c_str());
        // Out of the tree at once: an item that the autorelease pool still
        // holds must not reach its parent or the menus later.
        PlayerMenuItemWin* removedItem = *child;
        removedItem->leaveMenus();
        // Cleared along with the release that follows, so that the item's destructor does not
        // release the parent again.
        removedItem->_parent = nullptr;
        parent->release();
        // The list drops its reference here, which may delete the item and the string behind
        // menuId; later code uses neither.
        parent->_children.erase(child);
    } else {
        cc::log("MenuServiceWin::removeItem() - remove menu item (%s) failed, not found command id from "
                "parent->children",
                removedId.c_str());
    }
    if (renumberSiblings)
        renumber(parent);
    parent->release();
    DrawMenuBar(_hwnd);
    return true;
}

void PlayerMenuServiceWin::setMenuBarEnabled(bool enabled)
{
    // Kept for items added to the root later, which take their starting state from it.
    _menuBarEnabled = enabled;
    for (PlayerMenuItemWin* child : _root._children) {
        // Stored in the child too, so that a later setEnabled(true) cannot enable the entry while
        // the bar is disabled.
        child->_menuBarEnabled = enabled;
        MENUITEMINFOW info = entryInfo(MIIM_STATE);
        info.fState = child->entryState();
        SetMenuItemInfoW(_root._hmenu, child->_commandId, FALSE, &info);
    }
    DrawMenuBar(_hwnd);
}

void PlayerMenuServiceWin::renumber(PlayerMenuItemWin* parent)
{
    int32_t order = 0;
    // Orders run from 0 without gaps: after the second of three children is removed, 0 and 2
    // become 0 and 1.
    for (PlayerMenuItemWin* child : parent->_children)
        child->_order = order++;
}

} // namespace player
