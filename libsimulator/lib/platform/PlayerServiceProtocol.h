// The base of the player's native services and the protocol of each service.
// Each service's operations are declared with the service itself; the Windows
// services implement them for the game window.
#pragma once

#include <cstdint>
#include <string>

namespace player {

class PlayerMenuItem;

class PlayerServiceProtocol {
public:
    virtual ~PlayerServiceProtocol() = default;
};

// A tree of menu items keyed by the caller's menu ids.
class PlayerMenuServiceProtocol : public PlayerServiceProtocol {
public:
    // A new top-level item at the end; null on failure.
    virtual PlayerMenuItem* addItem(const std::string& menuId, const std::string& title) = 0;
    // A new item under parentId (the top level when empty or unknown) at
    // order, clamped to the parent's children; null on failure.
    virtual PlayerMenuItem* addItem(const std::string& menuId, const std::string& title,
                                    const std::string& parentId, int order) = 0;
    virtual PlayerMenuItem* getItem(const std::string& menuId) = 0;
    virtual bool removeItem(const std::string& menuId) = 0;
    virtual void setMenuBarEnabled(bool enabled) = 0;
    // The item behind a native menu command id, or null.
    virtual PlayerMenuItem* getItemByCommandId(uint16_t commandId) = 0;
};

class PlayerMessageBoxServiceProtocol : public PlayerServiceProtocol {};
class PlayerFileDialogServiceProtocol : public PlayerServiceProtocol {};
class PlayerEditBoxServiceProtocol : public PlayerServiceProtocol {};
class PlayerTaskServiceProtocol : public PlayerServiceProtocol {};

} // namespace player
