// The player of the Windows build (see PlayerWin.h).
#include "platform/win32/PlayerWin.h"

#include "platform/SimulatorAssert.h"
#include "platform/win32/PlayerEditBoxServiceWin.h"
#include "platform/win32/PlayerFileDialogServiceWin.h"
#include "platform/win32/PlayerMenuServiceWin.h"
#include "platform/win32/PlayerMessageBoxServiceWin.h"
#include "platform/win32/PlayerTaskServiceWin.h"

namespace player {

// Builds the player for a window and owns its five services. createWithHwnd stores the handle
// before initServices runs, because every service constructor is given it.
PlayerWin* PlayerWin::createWithHwnd(HWND hWnd)
{
    auto* player = new PlayerWin();
    player->_hwnd = hWnd;
    player->initServices();
    return player;
}

PlayerWin::~PlayerWin()
{
    delete _menuService;
    delete _messageBoxService;
    delete _fileDialogService;
    delete _editboxService;
    // Stops the tasks that have not completed, and each of them dispatches its end event from
    // inside this delete.
    delete _taskService;
}

void PlayerWin::initServices()
{
    // The menu service stands for all five: it is made first, so non-null means that initServices
    // has run.
    if (!SIMULATOR_ASSERT(_menuService == nullptr, "CAN'T INITIALIZATION SERVICES MORE THAN ONCE"))
        return;
    _menuService = new PlayerMenuServiceWin(_hwnd);
    _messageBoxService = new PlayerMessageBoxServiceWin(_hwnd);
    _fileDialogService = new PlayerFileDialogServiceWin(_hwnd);
    _editboxService = new PlayerEditBoxServiceWin(_hwnd);
    _taskService = new PlayerTaskServiceWin(_hwnd);
}

} // namespace player
