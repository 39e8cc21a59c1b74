// Windows of the stand-in (see win_window.h).
#include "win_window.h"

#include "win_internal.h"
#include "win_text.h"

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Keeps windows, their classes and a message queue in one process-wide table and answers the Win32
// window calls from it. A sent message looks up the handle and calls the window's procedure at
// once; a posted one waits in the queue until a caller takes it with PeekMessageW and passes it to
// DispatchMessageW, which sends it. Procedures may call back into these functions and destroy
// windows, so code that runs after a send looks the handle up again instead of keeping a Window
// pointer. A class has to be in the table before a window can be created from it.
struct Window {
    std::wstring className;
    std::wstring text;
    // Not null once the window is created: RegisterClassW and SetWindowLongPtrW both refuse a null
    // procedure, and SendMessageW calls it without a test.
    WNDPROC procedure = nullptr;
    LONG_PTR userData = 0;
    // Stored as edges, so the width is right minus left. A child's rectangle is kept as given,
    // with no offset for its parent.
    RECT rect{};
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = nullptr;
    HINSTANCE instance = nullptr;
    bool visible = false;
    bool topmost = false;
    // Kept for the built-in edit class.
    WPARAM font = 0;
    LRESULT textLimit = 0;
};

// The screen of the stand-in.
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
constexpr int kCaptionHeight = 23;
constexpr int kMenuHeight = 20;
// Handles start above zero and are never reused.
constexpr uintptr_t kFirstHandle = 0x1000;

LRESULT editWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Classes that exist in every process.
std::map<std::wstring, WNDPROC> systemClasses()
{
    // The key has to be in lower case, because lookups lower the requested name first; "Edit" and
    // "EDIT" both end up here.
    return {{L"edit", editWindowProc}};
}

// All state shared by the functions below. Handles are the keys of the window map and count
// upwards, so walking the map visits windows in order of creation.
struct WindowTable {
    std::map<std::wstring, WNDPROC> classes = systemClasses(); // by lower-case name
    std::map<uintptr_t, std::unique_ptr<Window>> windows;
    uintptr_t nextHandle = kFirstHandle;
    HWND foreground = nullptr;
    HWND focus = nullptr;
    // Guards the queue alone. It is not recursive, so it must not be held while a window procedure
    // runs, since that procedure may post a message.
    std::mutex queueLock; // PostMessageW may come from any thread
    std::deque<MSG> queue;
    int screenDpi = 0; // 0: not set here
};

WindowTable& windowTable()
{
    // Built on first use, so it does not depend on the initialization order of other static
    // objects.
    static WindowTable instance;
    return instance;
}

// Leaves the last error alone, which suits plain queries such as IsWindow. The pointer is valid
// until the window is erased from the table.
Window* find(HWND window)
{
    auto& windows = windowTable().windows;
    auto it = windows.find(reinterpret_cast<uintptr_t>(window));
    return it == windows.end() ? nullptr : it->second.get();
}

Window* findOrFail(HWND window)
{
    Window* found = find(window);
    if (!found)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return found;
}

// Applies a new rectangle and tells the window what changed.
void place(HWND window, const RECT& rect)
{
    Window* w = find(window);
    if (!w)
        return;
    // The old rectangle is copied and the new one stored before any message goes out, so a handler
    // that calls GetWindowRect already sees the new position.
    const RECT old = w->rect;
    w->rect = rect;
    const LONG width = rect.right - rect.left;
    const LONG height = rect.bottom - rect.top;
    // Position and size are packed as two 16-bit halves: left 100 and top 50 give 0x00320064. From
    // here on only local values are used, so a WM_MOVE handler may destroy the window; the WM_SIZE
    // send then fails in the handle lookup.
    if (old.left != rect.left || old.top != rect.top)
        SendMessageW(window, WM_MOVE, 0, static_cast<LPARAM>(MAKEWPARAM(rect.left, rect.top)));
    if (old.right - old.left != width || old.bottom - old.top != height)
        SendMessageW(window, WM_SIZE, 0, static_cast<LPARAM>(MAKEWPARAM(width, height)));
}

// The built-in edit control: its font and text limit; everything else is
// the default procedure's.
LRESULT editWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The handle can be stale when this procedure is reached through CallWindowProcW, which does
    // not check it.
    Window* w = find(window);
    if (!w)
        return 0;
    switch (message) {
    case WM_SETFONT:
        w->font = wParam;
        return 0;
    case WM_GETFONT:
        return static_cast<LRESULT>(w->font);
    case EM_LIMITTEXT:
        w->textLimit = static_cast<LRESULT>(wParam);
        return 0;
    case EM_GETLIMITTEXT:
        return w->textLimit;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace

ATOM RegisterClassW(const WNDCLASSW* wndClass)
{
    if (!wndClass || !wndClass->lpszClassName || !wndClass->lpfnWndProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto& classes = windowTable().classes;
    // emplace leaves an existing entry untouched, so a duplicate name, in whatever case, fails
    // without replacing the first procedure.
    if (!classes.emplace(win32::lowered(wndClass->lpszClassName), wndClass->lpfnWndProc).second) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    // The base keeps the result nonzero, as 0 means failure. With "edit" and one newly registered
    // class the map holds two entries, which gives 0xC002.
    return static_cast<ATOM>(0xC000 + classes.size());
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE /*instance*/)
{
    // Existing windows of the class keep working, because each holds its own copy of the
    // procedure.
    if (!className || windowTable().classes.erase(win32::lowered(className)) == 0) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return FALSE;
    }
    return TRUE;
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU /*menu*/, HINSTANCE instance, LPVOID /*param*/)
{
    auto& t = windowTable();
    // A null class name is turned into "not found" here, before lowered could build a string from
    // it.
    auto cls = className ? t.classes.find(win32::lowered(className)) : t.classes.end();
    if (cls == t.classes.end()) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    auto window = std::make_unique<Window>();
    window->className = className;
    window->text = windowName ? windowName : L"";
    window->procedure = cls->second;
    window->visible = (style & WS_VISIBLE) != 0;
    window->style = style;
    window->exStyle = exStyle;
    window->instance = instance;
    // Checked before a handle is taken, so a bad parent neither uses up a number nor sends a
    // message.
    if (parent && !find(parent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    window->parent = parent;
    // CW_USEDEFAULT is replaced before the edges are added up; as the smallest int it would
    // otherwise distort the sums. A default position or size becomes 0.
    const int left = x == CW_USEDEFAULT ? 0 : x;
    const int top = y == CW_USEDEFAULT ? 0 : y;
    window->rect = RECT{left, top, left + (width == CW_USEDEFAULT ? 0 : width),
                        top + (height == CW_USEDEFAULT ? 0 : height)};
    HWND handle = reinterpret_cast<HWND>(t.nextHandle++);
    // The window has to be in the table before WM_CREATE is sent, since SendMessageW finds the
    // procedure through the handle.
    t.windows.emplace(reinterpret_cast<uintptr_t>(handle), std::move(window));
    if (SendMessageW(handle, WM_CREATE, 0, 0) == -1) {
        // A refused creation goes through the full teardown, so the procedure also receives
        // WM_DESTROY.
        DestroyWindow(handle);
        return nullptr;
    }
    return handle;
}

BOOL DestroyWindow(HWND window)
{
    if (!findOrFail(window))
        return FALSE;
    // Sent while the window and its children still exist, so the handler can still query them.
    SendMessageW(window, WM_DESTROY, 0, 0);
    auto& t = windowTable();
    // Children go with their parent, as do its menu bar and system menu.
    std::vector<HWND> children;
    // Children are collected first and destroyed afterwards, because each DestroyWindow erases
    // from the map being walked here.
    for (const auto& [handle, w] : t.windows)
        if (w->parent == window)
            children.push_back(reinterpret_cast<HWND>(handle));
    // Recursion takes grandchildren too. A child that an earlier handler already destroyed merely
    // fails its lookup.
    for (HWND child : children)
        DestroyWindow(child);
    win32::detail::destroyWindowMenus(window);
    t.windows.erase(reinterpret_cast<uintptr_t>(window));
    if (t.foreground == window)
        t.foreground = nullptr;
    if (t.focus == window)
        t.focus = nullptr;
    // Locked only after the recursive calls, which take the same lock themselves. Messages still
    // queued for the window are dropped, so they are not dispatched to a dead handle.
    std::lock_guard<std::mutex> lock(t.queueLock);
    for (auto it = t.queue.begin(); it != t.queue.end();)
        it = it->hwnd == window ? t.queue.erase(it) : it + 1;
    return TRUE;
}

BOOL IsWindow(HWND window)
{
    return find(window) != nullptr;
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM /*wParam*/, LPARAM /*lParam*/)
{
    if (message == WM_CLOSE)
        DestroyWindow(window);
    // 0 also lets WM_CREATE succeed, as only -1 refuses the creation.
    return 0;
}

LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return procedure ? procedure(window, message, wParam, lParam) : 0;
}

LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value)
{
    Window* w = findOrFail(window);
    if (!w)
        return 0;
    LONG_PTR previous = 0;
    switch (index) {
    case GWLP_WNDPROC:
        // Refused because SendMessageW would call the null pointer.
        if (!value) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        previous = reinterpret_cast<LONG_PTR>(w->procedure);
        w->procedure = reinterpret_cast<WNDPROC>(value);
        return previous;
    case GWLP_USERDATA:
        // A previous value of 0 looks the same as a failure to the caller, and success does not
        // reset the last error.
        previous = w->userData;
        w->userData = value;
        return previous;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
}

LONG_PTR GetWindowLongPtrW(HWND window, int index)
{
    Window* w = findOrFail(window);
    if (!w)
        return 0;
    if (index == GWLP_WNDPROC)
        return reinterpret_cast<LONG_PTR>(w->procedure);
    if (index == GWLP_USERDATA)
        return w->userData;
    if (index == GWLP_HINSTANCE)
        return reinterpret_cast<LONG_PTR>(w->instance);
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

LONG GetWindowLongW(HWND window, int index)
{
    Window* w = findOrFail(window);
    if (!w)
        return 0;
    switch (index) {
    case GWL_STYLE:
        return static_cast<LONG>(w->style);
    case GWL_EXSTYLE:
        return static_cast<LONG>(w->exStyle);
    case GWL_HINSTANCE:
        // Only the low 32 bits fit, as for a 32-bit program.
        return static_cast<LONG>(reinterpret_cast<uintptr_t>(w->instance));
    default:
        // The remaining indexes share the pointer-sized lookup, which also reports an unknown
        // index as an invalid parameter.
        return static_cast<LONG>(GetWindowLongPtrW(window, index));
    }
}

HWND GetParent(HWND window)
{
    Window* w = findOrFail(window);
    return w ? w->parent : nullptr;
}

HWND SetFocus(HWND window)
{
    // Null is accepted and clears the focus. Only the record changes; no focus message is sent.
    if (window && !findOrFail(window))
        return nullptr;
    auto& t = windowTable();
    HWND previous = t.focus;
    t.focus = window;
    return previous;
}

HWND GetFocus()
{
    return windowTable().focus;
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = findOrFail(window);
    if (!w)
        return 0;
    // The procedure may destroy the window: nothing of it is used afterwards.
    WNDPROC procedure = w->procedure;
    return procedure(window, message, wParam, lParam);
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A null window is allowed for messages that belong to no window, such as WM_QUIT.
    if (window != nullptr && !findOrFail(window))
        return FALSE;
    auto& t = windowTable();
    std::lock_guard<std::mutex> lock(t.queueLock);
    t.queue.push_back(MSG{window, message, wParam, lParam, 0, POINT{0, 0}});
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    // The quit message queues behind those already posted. It carries a null window, so a
    // PeekMessageW call filtered to one window passes over it.
    PostMessageW(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0);
}

BOOL PeekMessageW(LPMSG msg, HWND window, UINT /*filterMin*/, UINT /*filterMax*/, UINT removeFlags)
{
    auto& t = windowTable();
    std::lock_guard<std::mutex> lock(t.queueLock);
    for (auto it = t.queue.begin(); it != t.queue.end(); ++it) {
        if (window != nullptr && it->hwnd != window)
            continue;
        *msg = *it;
        // Without PM_REMOVE the message stays and the next call finds it again. Erasing
        // invalidates the iterator, so the function returns straight after.
        if (removeFlags & PM_REMOVE)
            t.queue.erase(it);
        return TRUE;
    }
    return FALSE;
}

BOOL TranslateMessage(const MSG* /*msg*/)
{
    return FALSE;
}

LRESULT DispatchMessageW(const MSG* msg)
{
    // Messages without a window, WM_QUIT among them, have no procedure to call.
    if (!msg || msg->hwnd == nullptr)
        return 0;
    return SendMessageW(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL ShowWindow(HWND window, int command)
{
    Window* w = findOrFail(window);
    if (!w)
        return FALSE;
    const bool wasVisible = w->visible;
    w->visible = command != SW_HIDE;
    // Reports the earlier visibility, not success: FALSE also comes back when a hidden window has
    // just been shown.
    return wasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND window)
{
    Window* w = find(window);
    return w && w->visible;
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    Window* w = findOrFail(window);
    if (!w)
        return FALSE;
    // Stacking order is not kept, so values other than the two topmost markers change nothing.
    if (!(flags & SWP_NOZORDER)) {
        if (insertAfter == HWND_TOPMOST)
            w->topmost = true;
        else if (insertAfter == HWND_NOTOPMOST)
            w->topmost = false;
    }
    RECT rect = w->rect;
    if (!(flags & SWP_NOMOVE)) {
        // The far edges shift before left and top are overwritten, which keeps the size: {10, 20,
        // 110, 70} moved to (30, 40) becomes {30, 40, 130, 90}.
        rect.right += x - rect.left;
        rect.bottom += y - rect.top;
        rect.left = x;
        rect.top = y;
    }
    // Comes after the move so that the new size is measured from the new corner.
    if (!(flags & SWP_NOSIZE)) {
        rect.right = rect.left + cx;
        rect.bottom = rect.top + cy;
    }
    place(window, rect);
    return TRUE;
}

BOOL GetWindowRect(HWND window, LPRECT rect)
{
    Window* w = findOrFail(window);
    if (!w || !rect)
        return FALSE;
    *rect = w->rect;
    return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL /*repaint*/)
{
    if (!findOrFail(window))
        return FALSE;
    place(window, RECT{x, y, x + width, y + height});
    return TRUE;
}

BOOL SetWindowTextW(HWND window, LPCWSTR text)
{
    Window* w = findOrFail(window);
    if (!w)
        return FALSE;
    w->text = text ? text : L"";
    return TRUE;
}

int GetWindowTextW(HWND window, LPWSTR text, int maxCount)
{
    Window* w = findOrFail(window);
    if (!w || !text || maxCount <= 0)
        return 0;
    // One unit is reserved for the terminator: with maxCount 5 a title of eight characters is cut
    // to four, and 4 is returned.
    const size_t count = std::min(w->text.size(), static_cast<size_t>(maxCount - 1));
    w->text.copy(text, count);
    text[count] = L'\0';
    return static_cast<int>(count);
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName)
{
    // The pointers are tested again in the loop because null and empty differ: a null title
    // matches any window, an empty one only windows without a title. Of several matches the oldest
    // wins, as the map is ordered by handle.
    const std::wstring cls = className ? win32::lowered(className) : std::wstring();
    const std::wstring name = windowName ? win32::lowered(windowName) : std::wstring();
    for (const auto& [handle, window] : windowTable().windows) {
        if (className && win32::lowered(window->className) != cls)
            continue;
        if (windowName && win32::lowered(window->text) != name)
            continue;
        return reinterpret_cast<HWND>(handle);
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
}

BOOL SetForegroundWindow(HWND window)
{
    if (!findOrFail(window))
        return FALSE;
    windowTable().foreground = window;
    return TRUE;
}

HWND GetForegroundWindow()
{
    return windowTable().foreground;
}

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN:
        return kScreenWidth;
    case SM_CYSCREEN:
        return kScreenHeight;
    case SM_CYCAPTION:
        return kCaptionHeight;
    case SM_CYMENU:
        return kMenuHeight;
    default:
        return 0;
    }
}

HDC GetDC(HWND window)
{
    if (window != nullptr && !findOrFail(window))
        return nullptr;
    // One device context for the screen and every window: only its DPI is asked.
    return reinterpret_cast<HDC>(static_cast<uintptr_t>(1));
}

int ReleaseDC(HWND /*window*/, HDC dc)
{
    // There is nothing to free, as GetDC hands out a constant.
    return dc != nullptr ? 1 : 0;
}

int GetDeviceCaps(HDC dc, int index)
{
    if (dc == nullptr || (index != LOGPIXELSX && index != LOGPIXELSY))
        return 0;
    // A value from setScreenDpi takes precedence over the environment. The variable is read on
    // each call that gets that far, and text without a leading positive number falls through to
    // 96.
    if (windowTable().screenDpi > 0)
        return windowTable().screenDpi;
    if (const char* value = std::getenv(win32::kScreenDpiVariable)) {
        const int dpi = std::atoi(value);
        if (dpi > 0)
            return dpi;
    }
    return 96;
}

namespace win32::detail {

// Reports a missing window through the result alone and leaves both the last error and *style
// unchanged.
bool windowStyle(HWND window, DWORD* style)
{
    Window* w = find(window);
    if (!w)
        return false;
    *style = w->style;
    return true;
}

} // namespace win32::detail

namespace win32 {

const char* const kScreenDpiVariable = "DORVANE_SCREEN_DPI";

void setScreenDpi(int dpi)
{
    // 0 or a negative value hands the choice back to the environment variable and the default.
    windowTable().screenDpi = dpi;
}

bool isTopmost(HWND window)
{
    Window* w = find(window);
    return w && w->topmost;
}

size_t pendingMessageCount()
{
    auto& t = windowTable();
    std::lock_guard<std::mutex> lock(t.queueLock);
    return t.queue.size();
}

void resetWindows()
{
    auto& t = windowTable();
    // Windows vanish without WM_DESTROY, so no procedure runs during a reset. nextHandle is
    // deliberately not among the fields reset: old handles stay invalid instead of naming new
    // windows.
    t.windows.clear();
    t.classes.clear();
    // Brings back the built-in class even if it was unregistered.
    t.classes = systemClasses();
    t.foreground = nullptr;
    t.focus = nullptr;
    t.screenDpi = 0;
    win32::detail::resetMenus();
    std::lock_guard<std::mutex> lock(t.queueLock);
    t.queue.clear();
}

} // namespace win32
