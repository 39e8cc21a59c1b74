// The menu service of the Windows player: a tree of PlayerMenuItemWin on the
// Win32 menu functions, rooted in the window's system menu (or, for a window
// without one, a menu bar of its own). Items are keyed by the caller's menu
// id; each gets a Windows command id from a process-wide counter (4097 on),
// and the service maps both ways.
#pragma once

#include "base/Vector.h"
#include "platform/PlayerMenuItem.h"
#include "platform/PlayerServiceProtocol.h"
#include "windows_stub.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace player {

class PlayerMenuServiceWin;

class PlayerMenuItemWin : public PlayerMenuItem {
public:
    // An autoreleased item with no command id until the service adds it.
    static PlayerMenuItemWin* create(const std::string& menuId, const std::string& title);
    ~PlayerMenuItemWin() override;

    // Each change reaches the item's entry in its parent's menu; the flags
    // change only when Windows took the change. The entry is disabled when
    // the item or the menu bar is disabled, and keeps its check mark.
    void setTitle(const std::string& title) override;
    void setEnabled(bool enabled) override;
    void setChecked(bool checked) override;
    // Shortcuts are not shown in these menus: does nothing.
    void setShortcut(const std::string& shortcut) override;

    uint16_t getCommandId() const { return _commandId; }

protected:
    friend class PlayerMenuServiceWin;

    PlayerMenuItemWin(const std::string& menuId, const std::string& title);

    // The entry's state bits for the current flags.
    UINT entryState() const;
    // Sets a flag and the entry's state with it; a state that Windows refuses
    // leaves the flag as it was and logs `failure` (a fixed format of ours).
    void setFlag(bool* flag, bool value, const char* failure);
    // Sets fields of the item's entry in its parent's menu.
    bool updateEntry(UINT mask, const std::wstring& text, UINT state);
    // Takes the item out of the native menus: its entry from the parent's
    // menu (when still there) and its own submenu, destroyed once.
    void leaveMenus();
    // Lets go of every child from the leaves up (each child releases this
    // item before the children list releases the child), so that no parent
    // and child keep each other alive.
    void releaseChildren();

    PlayerMenuItemWin* _parent = nullptr; // retained
    uint16_t _commandId = 0;
    HMENU _hmenu = nullptr;
    bool _ownsMenu = true; // false for the window's system menu
    bool _menuBarEnabled = true;
    cc::Vector<PlayerMenuItemWin*> _children;
};

class PlayerMenuServiceWin : public PlayerMenuServiceProtocol {
public:
    explicit PlayerMenuServiceWin(HWND hwnd);
    // Removes every item from the native menus; the window's system menu
    // itself stays.
    ~PlayerMenuServiceWin() override;

    PlayerMenuItem* addItem(const std::string& menuId, const std::string& title, const std::string& parentId,
                            int order) override;
    PlayerMenuItem* addItem(const std::string& menuId, const std::string& title) override;
    PlayerMenuItem* getItem(const std::string& menuId) override;
    bool removeItem(const std::string& menuId) override;
    void setMenuBarEnabled(bool enabled) override;

    // No log line: the window procedure asks for every command.
    PlayerMenuItem* getItemByCommandId(uint16_t commandId) override;

protected:
    bool removeItemInternal(const std::string& menuId, bool renumber);
    static void renumber(PlayerMenuItemWin* parent);

    HWND _hwnd = nullptr;
    bool _menuBarEnabled = true;
    PlayerMenuItemWin _root;
    std::unordered_map<std::string, PlayerMenuItemWin*> _items;
    std::unordered_map<uint16_t, std::string> _commands;
};

} // namespace player
