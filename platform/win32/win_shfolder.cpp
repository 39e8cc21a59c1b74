// Special folders (see win_shfolder.h).
#include "win_shfolder.h"

#include "win_text.h"

#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <string>

namespace {

// The documents folder, or empty when the environment names none.
std::string documentsFolder()
{
    const char* documents = std::getenv("XDG_DOCUMENTS_DIR");
    // A variable that is set but empty counts as unset, here and for HOME.
    if (documents && *documents)
        return documents;
    const char* home = std::getenv("HOME");
    if (home && *home)
        return std::string(home) + "/Documents";
    return {};
}

} // namespace

BOOL SHGetSpecialFolderPathW(HWND /*owner*/, LPWSTR path, int csidl, BOOL create)
{
    if (path == nullptr || csidl != CSIDL_PERSONAL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string folder = documentsFolder();
    const std::wstring wide = win32::toWide(folder);
    // The length must stay below MAX_PATH to leave room for the terminator. Checking before the
    // folder is made avoids creating one whose path cannot be returned.
    if (folder.empty() || wide.size() >= MAX_PATH) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (create) {
        // The error_code form reports failure without throwing; a folder that already exists is no
        // error.
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
    }
    std::wmemcpy(path, wide.c_str(), wide.size() + 1);
    return TRUE;
}
