// Message boxes, modal dialogs and common controls of the stand-in (see win_dialog.h).
#include "win_dialog.h"

#include "win_text.h"

#include <cstdio>
#include <cstdlib>

namespace {

const wchar_t kDialogClass[] = L"#32770";

struct DialogState {
    // In both answer fields 0 means that none is set, and the environment variable is asked next.
    int messageBoxAnswer = 0;
    int dialogAnswer = 0;
    win32::MessageBoxRecord messageBox;
    win32::DialogRecord dialog;
    // The dialog being run: its procedure and, once ended, its result.
    DLGPROC procedure = nullptr;
    // Tells whether the procedure has called EndDialog, which a result of 0 alone could not show.
    bool ended = false;
    INT_PTR result = 0;
};

DialogState& dialogState()
{
    static DialogState instance;
    return instance;
}

int fromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    // An unset variable and a text that does not start with a number both give 0, which the
    // callers take as no answer.
    return value ? std::atoi(value) : 0;
}

int firstButton(UINT type)
{
    // The low four bits hold the button set and the icon lies above them: MB_YESNO |
    // MB_ICONQUESTION is 0x24, which masks to 4 and gives IDYES.
    switch (type & 0xF) {
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return IDYES;
    default:
        return IDOK;
    }
}

LRESULT dialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    DLGPROC procedure = dialogState().procedure;
    // The window sends messages while it is being created and destroyed, when the procedure is
    // already set. Creation and destruction themselves are answered with 0 here and not passed on.
    if (procedure && message != WM_CREATE && message != WM_DESTROY)
        return procedure(window, message, wParam, lParam);
    return 0;
}

} // namespace

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    DialogState& s = dialogState();
    win32::MessageBoxRecord& record = s.messageBox;
    record.owner = owner;
    record.text = text ? win32::toUtf8(text) : std::string();
    record.caption = caption ? win32::toUtf8(caption) : std::string("Error");
    record.type = type;
    ++record.count;
    std::fprintf(stderr, "[MessageBox] %s: %s\n", record.caption.c_str(), record.text.c_str());
    // The answer set by the test comes first, then the environment variable, then the first button
    // of the box's type.
    int answer = s.messageBoxAnswer ? s.messageBoxAnswer : fromEnvironment(win32::kMessageBoxAnswerVariable);
    return answer ? answer : firstButton(type);
}

INT_PTR DialogBoxParamW(HINSTANCE /*instance*/, LPCWSTR templateName, HWND parent, DLGPROC dialogProc,
                        LPARAM initParam)
{
    DialogState& s = dialogState();
    // The stored procedure doubles as the mark of a running dialog, so a dialog opened from within
    // a dialog procedure is refused with -1.
    if (!dialogProc || s.procedure) { // one modal dialog at a time
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    WNDCLASSW cls{};
    cls.lpfnWndProc = dialogWindowProc;
    cls.lpszClassName = kDialogClass;
    RegisterClassW(&cls); // kept registered; a second registration just fails
    // Set before the window is created, because dialogWindowProc reads it for the messages of
    // creation and EndDialog refuses to work without it.
    s.procedure = dialogProc;
    s.ended = false;
    s.result = 0;
    HWND dialog = CreateWindowExW(0, kDialogClass, L"", 0, 0, 0, 0, 0, parent, nullptr, nullptr, nullptr);
    if (!dialog) {
        s.procedure = nullptr;
        return -1;
    }
    dialogProc(dialog, WM_INITDIALOG, 0, initParam);
    // The procedure may already have ended the dialog while handling WM_INITDIALOG; then no button
    // is clicked.
    if (!s.ended) {
        int answer = s.dialogAnswer ? s.dialogAnswer : fromEnvironment(win32::kDialogAnswerVariable);
        if (!answer)
            answer = IDOK;
        // The low word carries the button and the high word the notification, so IDOK with
        // BN_CLICKED arrives as 1.
        dialogProc(dialog, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
    }
    // Taken before the window is destroyed, so an EndDialog call made during destruction no longer
    // changes what is returned.
    const INT_PTR result = s.ended ? s.result : 0;
    DestroyWindow(dialog);
    s.procedure = nullptr;

    win32::DialogRecord& record = s.dialog;
    // MAKEINTRESOURCEW(101) is a pointer value of 101 with nothing above its low 16 bits, so 101
    // is recorded; a real string pointer gives 0.
    record.templateId = IS_INTRESOURCE(templateName) ? static_cast<int>(reinterpret_cast<ULONG_PTR>(templateName)) : 0;
    record.parent = parent;
    record.result = result;
    ++record.count;
    return result;
}

BOOL EndDialog(HWND /*dialog*/, INT_PTR result)
{
    DialogState& s = dialogState();
    if (!s.procedure) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Just notes the result; DialogBoxParamW destroys the window once the procedure has returned.
    // If called twice, the later result stands.
    s.ended = true;
    s.result = result;
    return TRUE;
}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init)
{
    return init && init->dwSize == sizeof(INITCOMMONCONTROLSEX) ? TRUE : FALSE;
}

namespace win32 {

const char* const kMessageBoxAnswerVariable = "DORVANE_MESSAGEBOX_ANSWER";
const char* const kDialogAnswerVariable = "DORVANE_DIALOG_ANSWER";

void setMessageBoxAnswer(int answer)
{
    dialogState().messageBoxAnswer = answer;
}

void setDialogAnswer(int answer)
{
    dialogState().dialogAnswer = answer;
}

const MessageBoxRecord& lastMessageBox()
{
    return dialogState().messageBox;
}

const DialogRecord& lastDialog()
{
    return dialogState().dialog;
}

void resetDialogs()
{
    // Clears the set answers and the counts as well as the records. References from lastMessageBox
    // and lastDialog stay valid but then show empty records.
    dialogState() = DialogState();
}

} // namespace win32
