// A menu item of the player's menu service: the caller's menu id, title,
// position among its siblings and its flags. The platform's item class makes
// the setters reach the native menu.
#pragma once

#include "base/Ref.h"

#include <cstdint>
#include <string>

namespace player {

class PlayerMenuItem : public cc::Ref {
public:
    ~PlayerMenuItem() override = default;

    std::string getMenuId() const { return _menuId; }
    std::string getTitle() const { return _title; }
    int getOrder() const { return _order; }
    bool isGroup() const { return _isGroup; }
    bool isEnabled() const { return _isEnabled; }
    bool isChecked() const { return _isChecked; }
    std::string getShortcut() const { return _shortcut; }

    virtual void setTitle(const std::string& title) = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual void setChecked(bool checked) = 0;
    virtual void setShortcut(const std::string& shortcut) = 0;

protected:
    PlayerMenuItem() = default;

    std::string _menuId;
    std::string _title;
    int32_t _order = 0;
    bool _isGroup = false;
    bool _isEnabled = true;
    bool _isChecked = false;
    std::string _shortcut;
};

} // namespace player
