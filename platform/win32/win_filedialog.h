// Common file dialogs and the folder picker of the stand-in:
// GetOpenFileNameW, GetSaveFileNameW, CommDlgExtendedError,
// SHBrowseForFolderW, SHGetPathFromIDListW and CoTaskMemFree.
// Real: the structure-size check; the chosen names written into the
// caller's buffer of nMaxFile units (several files as the folder, then each
// name, each ended by a zero unit, and a second zero at the end; one file as
// its path); a buffer that is too small fails with FNERR_BUFFERTOOSMALL and
// the required size in its first unit; a cancel answers FALSE with extended
// error 0; the folder picker sends BFFM_INITIALIZED to its callback, which may
// answer BFFM_SETSELECTIONW; its result is an item list that
// SHGetPathFromIDListW turns into a path of fewer than MAX_PATH units and
// CoTaskMemFree releases.
// Simplified (headless): nobody chooses. A dialog answers with the paths of a
// setting (default: cancel); the files need not exist; several paths must
// share the first one's folder (else FNERR_INVALIDFILENAME). What each dialog
// was shown is recorded for tests.
#pragma once

#include "win_types.h"
#include "win_window.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#define OFN_HIDEREADONLY 0x00000004
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_EXPLORER 0x00080000
#define OFN_LONGNAMES 0x00200000
#define OFN_ENABLESIZING 0x00800000
#define OFN_DONTADDTORECENT 0x02000000

#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002
#define FNERR_INVALIDFILENAME 0x3002
#define FNERR_BUFFERTOOSMALL 0x3003

#define BIF_RETURNONLYFSDIRS 0x00000001
#define BIF_NEWDIALOGSTYLE 0x00000040
#define BIF_NONEWFOLDERBUTTON 0x00000200
#define BFFM_INITIALIZED 1
#define BFFM_SETSELECTIONW (WM_USER + 103)

typedef UINT_PTR (*LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
typedef int (*BFFCALLBACK)(HWND, UINT, LPARAM, LPARAM);

struct OPENFILENAMEW {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCWSTR lpstrFilter;
    LPWSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    LPWSTR lpstrFile;
    DWORD nMaxFile;
    LPWSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCWSTR lpstrInitialDir;
    LPCWSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCWSTR lpstrDefExt;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCWSTR lpTemplateName;
    void* pvReserved;
    DWORD dwReserved;
    DWORD FlagsEx;
};
typedef OPENFILENAMEW* LPOPENFILENAMEW;

struct ITEMIDLIST;
typedef ITEMIDLIST* PIDLIST_ABSOLUTE;
typedef const ITEMIDLIST* PCIDLIST_ABSOLUTE;

struct BROWSEINFOW {
    HWND hwndOwner;
    PCIDLIST_ABSOLUTE pidlRoot;
    LPWSTR pszDisplayName; // MAX_PATH units
    LPCWSTR lpszTitle;
    UINT ulFlags;
    BFFCALLBACK lpfn;
    LPARAM lParam;
    int iImage;
};
typedef BROWSEINFOW* LPBROWSEINFOW;

BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn);
BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn);
DWORD CommDlgExtendedError();

PIDLIST_ABSOLUTE SHBrowseForFolderW(LPBROWSEINFOW info);
BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE list, LPWSTR path);
void CoTaskMemFree(void* memory);

namespace win32 {

// The paths the next file dialogs answer with (UTF-8; empty: cancel); else
// the environment variable DORVANE_FILE_DIALOG_ANSWER, paths separated by "|".
void setFileDialogAnswer(const std::vector<std::string>& paths);
extern const char* const kFileDialogAnswerVariable;
// An extended error the next file dialogs fail with (0: none).
void setFileDialogError(DWORD error);
// The folder the picker answers with (empty: cancel); else the environment
// variable DORVANE_FOLDER_DIALOG_ANSWER.
void setFolderDialogAnswer(const std::string& path);
extern const char* const kFolderDialogAnswerVariable;

struct FileDialogRecord {
    bool save = false;
    HWND owner = nullptr;
    DWORD flags = 0;
    DWORD bufferSize = 0;
    std::string title;
    std::string initialDirectory; // empty when none was given
    std::string initialName;      // what the buffer held
    std::vector<std::pair<std::string, std::string>> filters; // description, pattern
    int count = 0; // file dialogs shown so far
};
const FileDialogRecord& lastFileDialog();

struct FolderDialogRecord {
    HWND owner = nullptr;
    UINT flags = 0;
    std::string title;
    std::string selection; // what the callback selected
    int count = 0;
};
const FolderDialogRecord& lastFolderDialog();
// Item lists not yet released with CoTaskMemFree.
size_t liveItemIdListCount();

void resetFileDialogs();

} // namespace win32
