// The player of the Windows build, created for the game window. It owns one
// object of each native service (menus, message boxes, file dialogs, edit
// boxes, tasks), made for the window when the player is created.
#pragma once

#include "base/Ref.h"
#include "platform/PlayerProtocol.h"
#include "windows_stub.h"

namespace player {

class PlayerWin : public PlayerProtocol, public cc::Ref {
public:
    // A new player (reference count 1, not autoreleased) for the window, with
    // its services; it stays reachable through PlayerProtocol::getInstance.
    static PlayerWin* createWithHwnd(HWND hWnd);
    ~PlayerWin() override;

    PlayerFileDialogServiceProtocol* getFileDialogService() override { return _fileDialogService; }
    PlayerMessageBoxServiceProtocol* getMessageBoxService() override { return _messageBoxService; }
    PlayerMenuServiceProtocol* getMenuService() override { return _menuService; }
    PlayerEditBoxServiceProtocol* getEditBoxService() override { return _editboxService; }
    PlayerTaskServiceProtocol* getTaskService() override { return _taskService; }

    HWND getWindowHandle() const { return _hwnd; }

protected:
    PlayerWin() = default;
    // Creates the services for the stored window; a second call is a
    // programming error and changes nothing.
    void initServices();

    PlayerMenuServiceProtocol* _menuService = nullptr;
    PlayerMessageBoxServiceProtocol* _messageBoxService = nullptr;
    PlayerFileDialogServiceProtocol* _fileDialogService = nullptr;
    PlayerEditBoxServiceProtocol* _editboxService = nullptr;
    PlayerTaskServiceProtocol* _taskService = nullptr;
    HWND _hwnd = nullptr;
};

} // namespace player
