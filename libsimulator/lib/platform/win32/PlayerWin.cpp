// The player of the Windows build (see PlayerWin.h).
#include "platform/win32/PlayerWin.h"

#include "platform/SimulatorAssert.h"

namespace player {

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
    delete _taskService;
}

void PlayerWin::initServices()
{
    SIMULATOR_ASSERT(!_servicesStarted, "CAN'T INITIALIZATION SERVICES MORE THAN ONCE");
    _servicesStarted = true;
    // The menu, message box, file dialog, edit box and task services join
    // here, in that order, each created for _hwnd.
}

} // namespace player
