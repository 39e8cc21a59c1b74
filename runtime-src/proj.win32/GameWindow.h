// The game window's handle. On Windows the engine's GL view owns a native
// window; the headless view has none, so the shell makes one in the window
// table for it, with the procedure the engine's view would have: closing the
// window ends the director (and so the application loop). Posted messages
// reach it through the pump that the shell runs once per frame.
#pragma once

#include "windows_stub.h"

#include <string>

// A window of the game view's class with the title and the frame's size.
HWND createGameWindow(const std::string& title, int width, int height);
// Dispatches every posted message that is waiting.
void pumpWindowMessages();
