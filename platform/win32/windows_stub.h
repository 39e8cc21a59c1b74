// The Win32 subset of the stand-in in one include, as <windows.h> would be.
#pragma once

#include "win_clipboard.h"
#include "win_dialog.h"
#include "win_drop.h"
#include "win_filedialog.h"
#include "win_font.h"
#include "win_iphlp.h"
#include "win_locale.h"
#include "win_menu.h"
#include "win_process.h"
#include "win_registry.h"
#include "win_shfolder.h"
#include "win_spawn.h"
#include "win_text.h"
#include "win_types.h"
#include "win_window.h"
