// Message boxes, modal dialogs and common-control start-up of the stand-in.
// Real: the call shapes and results; a dialog procedure sees WM_INITDIALOG
// and then the command of the button that closes it, and EndDialog's result
// is what DialogBoxParamW returns. Simplified (headless): nobody clicks, so a
// message box answers from a setting (default: its first button) and writes
// its caption and text to standard error; a dialog is "clicked" once with the
// answer button from a setting (default IDOK) and, if its procedure does not
// end it then, ends with 0. No dialog template is read.
#pragma once

#include "win_types.h"
#include "win_window.h"

#include <string>

typedef LONG_PTR INT_PTR;
typedef INT_PTR (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);

#define MAKEINTRESOURCEW(i) ((LPWSTR)(ULONG_PTR)((WORD)(i)))
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)

#define MB_OK 0x0
#define MB_OKCANCEL 0x1
#define MB_YESNOCANCEL 0x3
#define MB_YESNO 0x4
#define MB_ICONERROR 0x10
#define MB_ICONQUESTION 0x20
#define MB_ICONWARNING 0x30
#define MB_ICONINFORMATION 0x40

#define IDOK 1
#define IDCANCEL 2
#define IDYES 6
#define IDNO 7

#define BN_CLICKED 0

#define ICC_WIN95_CLASSES 0xFF

struct INITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
};

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC dialogProc,
                        LPARAM initParam);
BOOL EndDialog(HWND dialog, INT_PTR result);
// True when the record's size is that of the structure.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);

namespace win32 {

// The button a message box answers with (0: its first button); else the
// environment variable DORVANE_MESSAGEBOX_ANSWER.
void setMessageBoxAnswer(int answer);
extern const char* const kMessageBoxAnswerVariable;
// The button that closes a dialog (0: IDOK); else DORVANE_DIALOG_ANSWER.
void setDialogAnswer(int answer);
extern const char* const kDialogAnswerVariable;

// What the last message box and dialog showed, for tests.
struct MessageBoxRecord {
    HWND owner = nullptr;
    std::string text;    // UTF-8
    std::string caption; // UTF-8
    UINT type = 0;
    int count = 0; // message boxes shown so far
};
const MessageBoxRecord& lastMessageBox();

struct DialogRecord {
    int templateId = 0; // 0 for a named template
    HWND parent = nullptr;
    INT_PTR result = 0;
    int count = 0; // dialogs shown so far
};
const DialogRecord& lastDialog();

void resetDialogs();

} // namespace win32
