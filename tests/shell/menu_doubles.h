// A player whose menu service keeps its items in memory, for the shell's menu
// tests: items get command ids from 4097 on, in the order they are added, and
// remember the parent and order they were added with.
#pragma once

#include "base/Vector.h"
#include "platform/PlayerMenuItem.h"
#include "platform/PlayerProtocol.h"

#include <cstdint>
#include <string>

namespace menutest {

class Item : public player::PlayerMenuItem {
public:
    Item(const std::string& menuId, const std::string& title, const std::string& parent, int order, uint16_t command)
        : parentId(parent), commandId(command)
    {
        _menuId = menuId;
        _title = title;
        _order = order;
    }
    void setTitle(const std::string& title) override { _title = title; }
    void setEnabled(bool enabled) override { _isEnabled = enabled; }
    void setChecked(bool checked) override { _isChecked = checked; }
    void setShortcut(const std::string& shortcut) override { _shortcut = shortcut; }

    const std::string parentId;
    const uint16_t commandId;
};

class MenuService : public player::PlayerMenuServiceProtocol {
public:
    player::PlayerMenuItem* addItem(const std::string& menuId, const std::string& title) override
    {
        return addItem(menuId, title, "", 9999);
    }
    player::PlayerMenuItem* addItem(const std::string& menuId, const std::string& title, const std::string& parentId,
                                    int order) override
    {
        if (menuId.empty() || title.empty() || find(menuId))
            return nullptr;
        auto* item = new Item(menuId, title, parentId, order, ++_lastCommandId);
        items.pushBack(item);
        item->release();
        return item;
    }
    player::PlayerMenuItem* getItem(const std::string& menuId) override { return find(menuId); }
    // The shell neither removes items nor switches the menu bar.
    bool removeItem(const std::string&) override { return false; }
    void setMenuBarEnabled(bool) override {}
    player::PlayerMenuItem* getItemByCommandId(uint16_t commandId) override
    {
        for (Item* item : items)
            if (item->commandId == commandId)
                return item;
        return nullptr;
    }

    Item* find(const std::string& menuId) const
    {
        for (Item* item : items)
            if (item->getMenuId() == menuId)
                return item;
        return nullptr;
    }

    cc::Vector<Item*> items; // in order of addition

private:
    uint16_t _lastCommandId = 4096;
};

// The process's player while it exists; only its menu service is there.
class Player : public player::PlayerProtocol {
public:
    player::PlayerFileDialogServiceProtocol* getFileDialogService() override { return nullptr; }
    player::PlayerMessageBoxServiceProtocol* getMessageBoxService() override { return nullptr; }
    player::PlayerMenuServiceProtocol* getMenuService() override { return &menus; }
    player::PlayerEditBoxServiceProtocol* getEditBoxService() override { return nullptr; }
    player::PlayerTaskServiceProtocol* getTaskService() override { return nullptr; }

    MenuService menus;
};

} // namespace menutest
