// Special folders of the stand-in: SHGetSpecialFolderPathW. Real: the path
// goes into a buffer of MAX_PATH units; the create flag makes the folder when
// it is missing; FALSE when the folder is unknown or cannot be had.
// Simplified: only CSIDL_PERSONAL (the documents folder) is known, taken from
// XDG_DOCUMENTS_DIR, else HOME followed by "/Documents".
#pragma once

#include "win_types.h"

#define CSIDL_PERSONAL 0x0005

BOOL SHGetSpecialFolderPathW(HWND owner, LPWSTR path, int csidl, BOOL create);
