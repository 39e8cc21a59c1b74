// The base of the player's native services and the protocol of each service.
// The Windows services implement them for the game window.
#pragma once

#include "base/Types.h"
#include "math/Geometry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace player {

class PlayerMenuItem;
class PlayerTask;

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
    // Removes the item and everything under it.
    virtual bool removeItem(const std::string& menuId) = 0;
    virtual void setMenuBarEnabled(bool enabled) = 0;
    // The item behind a native menu command id, or null.
    virtual PlayerMenuItem* getItemByCommandId(uint16_t commandId) = 0;
};

// A modal message box with one of four button layouts.
class PlayerMessageBoxServiceProtocol : public PlayerServiceProtocol {
public:
    static constexpr int BUTTONS_OK = 0;
    static constexpr int BUTTONS_OK_CANCEL = 1;
    static constexpr int BUTTONS_YES_NO = 2;
    static constexpr int BUTTONS_YES_NO_CANCEL = 3;

    static constexpr int BUTTON_OK = 0;
    static constexpr int BUTTON_CANCEL = 1;
    static constexpr int BUTTON_YES = 2;
    static constexpr int BUTTON_NO = 3;

    // The pressed button (BUTTON_...); any other kind shows OK alone.
    virtual int showMessageBox(const std::string& title, const std::string& message, int buttonsKind) = 0;
};

// Open one or several files, save a file, pick a folder. An empty result is a
// cancel or a failure.
class PlayerFileDialogServiceProtocol : public PlayerServiceProtocol {
public:
    // extensions: entries separated by ";", each "description|pattern" or a
    // pattern alone; "," separates patterns of one entry. Empty: all files.
    virtual std::string openFile(const std::string& title, const std::string& directory,
                                 const std::string& extensions) = 0;
    virtual std::vector<std::string> openMultiple(const std::string& title, const std::string& directory,
                                                  const std::string& extensions) = 0;
    virtual std::string saveFile(const std::string& title, const std::string& path) = 0;
    virtual std::string openDirectory(const std::string& title, const std::string& directory) = 0;
};

// Two native edit controls (one line, several lines) over the game window.
class PlayerEditBoxServiceProtocol : public PlayerServiceProtocol {
public:
    virtual void showSingleLineEditBox(const cc::Rect& rect) = 0;
    virtual void showMultiLineEditBox(const cc::Rect& rect) = 0;
    // Hides both controls.
    virtual void hide() = 0;
    // The text of both controls (UTF-8).
    virtual void setText(const std::string& text) = 0;
    // A face name and a size in points for both controls.
    virtual void setFont(const std::string& name, int size) = 0;
    virtual void setTextColor(const cc::Color3B& color) = 0;
    // The most characters a user may type into either control (0: no limit).
    virtual void setMaxLength(int maxLength) = 0;
};

// Named external tasks.
class PlayerTaskServiceProtocol : public PlayerServiceProtocol {
public:
    // A new idle task under a name that no task has.
    virtual PlayerTask* createTask(const std::string& name, const std::string& executePath,
                                   const std::string& commandLineArguments) = 0;
    virtual PlayerTask* getTask(const std::string& name) = 0;
    // Stops the task when it has not completed, then forgets it.
    virtual void removeTask(const std::string& name) = 0;
};

} // namespace player
