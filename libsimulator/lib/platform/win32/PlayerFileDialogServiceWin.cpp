// The file dialog service of the Windows player (see PlayerFileDialogServiceWin.h).
#include "platform/win32/PlayerFileDialogServiceWin.h"

#include "base/Ref.h"

namespace player {

namespace {

// Characters of a path buffer without its terminator.
constexpr size_t kPathUnits = MAX_PATH;
// The buffer of a multiple selection.
constexpr DWORD kMultipleSelectionUnits = 16640;

constexpr DWORD kOpenOneFlags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_LONGNAMES |
                                OFN_ENABLESIZING | OFN_DONTADDTORECENT;
// OFN_EXPLORER makes the dialog separate the chosen names with zero characters, the form
// splitMultipleSelection reads.
constexpr DWORD kOpenMultipleFlags = kOpenOneFlags | OFN_ALLOWMULTISELECT | OFN_EXPLORER;
// OFN_FILEMUSTEXIST is left out because a file to be saved may not exist yet.
constexpr DWORD kSaveFlags =
    OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_LONGNAMES | OFN_ENABLESIZING | OFN_DONTADDTORECENT;
constexpr UINT kFolderFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_NONEWFOLDERBUTTON;

// Keeps empty pieces: "a;;b" gives "a", "" and "b", and an empty text gives one empty piece. The
// result therefore has at least one element.
std::vector<std::wstring> split(const std::wstring& text, wchar_t separator)
{
    std::vector<std::wstring> pieces;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        if (end == std::wstring::npos)
            return pieces;
        // After a trailing separator, start equals the text's length; find and substr both accept
        // that, and the last piece is empty.
        start = end + 1;
    }
}

void appendWithZero(std::wstring& list, const std::wstring& text)
{
    list += text;
    list.push_back(L'\0');
}

// The folder picker has no field for a start folder, so it is selected from this callback once the
// dialog exists. data is the lParam of BROWSEINFOW, zero when there is no folder; TRUE tells the
// dialog that it is a path and not an item list.
int CALLBACK selectStartFolder(HWND dialog, UINT message, LPARAM /*lParam*/, LPARAM data)
{
    if (message == BFFM_INITIALIZED && data)
        SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, data);
    return 0;
}

} // namespace

// Entries are separated by ";", description and pattern by "|", and the patterns of one entry by
// ",". "Images|*.png,*.jpg" becomes "Images (*.png;*.jpg)", zero, "*.png;*.jpg", zero, and then
// the closing zero.
std::wstring PlayerFileDialogServiceWin::filterList(const std::string& extensions)
{
    std::wstring list;
    if (!extensions.empty()) {
        for (const std::wstring& entry : split(win32::toWide(extensions), L';')) {
            if (entry.empty())
                continue;
            const std::vector<std::wstring> parts = split(entry, L'|');
            // Without a "|" the whole entry serves as both: "*.txt" is listed as "*.txt (*.txt)".
            // Parts after the second are ignored.
            const std::wstring description = parts.size() >= 2 ? parts[0] : entry;
            std::wstring pattern = parts.size() >= 2 ? parts[1] : entry;
            // Windows wants ";" between patterns, but in the extensions text that character
            // already separates entries, hence the comma there.
            for (wchar_t& c : pattern)
                if (c == L',')
                    c = L';';
            appendWithZero(list, description + L" (" + pattern + L")");
            appendWithZero(list, pattern);
        }
    }
    // Also reached when the text held nothing but separators, such as ";;".
    if (list.empty()) {
        appendWithZero(list, L"All Files (*.*)");
        appendWithZero(list, L"*.*");
    }
    list.push_back(L'\0');
    return list;
}

std::vector<std::string> PlayerFileDialogServiceWin::splitMultipleSelection(const WCHAR* buffer, size_t size)
{
    std::vector<std::wstring> texts;
    // An empty text marks the end of the list; the size check stops the scan in a buffer that has
    // no such end.
    for (size_t at = 0; at < size && buffer[at] != L'\0';) {
        size_t end = at;
        while (end < size && buffer[end] != L'\0')
            ++end;
        texts.emplace_back(buffer + at, end - at);
        at = end + 1;
    }
    std::vector<std::string> results;
    // With one chosen file the dialog writes its full path as the only text, so there is no folder
    // to join.
    if (texts.size() == 1) {
        results.push_back(win32::toUtf8(texts.front()));
        return results;
    }
    if (texts.empty())
        return results;
    // With several files the first text is the folder and the rest are bare names: "C:\d",
    // "a.txt", "b.txt" gives "C:\d\a.txt" and "C:\d\b.txt".
    std::wstring folder = texts.front();
    const bool slashOnly = folder.find(L'\\') == std::wstring::npos && folder.find(L'/') != std::wstring::npos;
    // A drive root such as "C:\" already ends in a separator and must not get a second one. back()
    // is valid because the loop above stores no empty text.
    if (folder.back() != L'\\' && folder.back() != L'/')
        folder.push_back(slashOnly ? L'/' : L'\\');
    for (size_t i = 1; i < texts.size(); ++i)
        results.push_back(win32::toUtf8(folder + texts[i]));
    return results;
}

std::wstring PlayerFileDialogServiceWin::startFolder(const std::string& directory, const char* operation)
{
    if (!directory.empty()) {
        const std::wstring folder = win32::toWide(directory);
        if (folder.size() <= kPathUnits)
            return folder;
        cc::log("PlayerFileDialogServiceWin::%s() - start folder longer than %u characters, not used", operation,
                static_cast<unsigned>(kPathUnits));
    }
    WCHAR current[kPathUnits + 1] = {};
    const DWORD length = GetCurrentDirectoryW(kPathUnits, current);
    // Zero means failure. A result as large as the buffer or larger is the size needed, not a
    // length, and the buffer then holds no usable path.
    if (length == 0 || length >= kPathUnits)
        return std::wstring();
    return std::wstring(current, length);
}

std::string PlayerFileDialogServiceWin::openFile(const std::string& title, const std::string& directory,
                                                 const std::string& extensions)
{
    const std::vector<std::string> results = openMultipleInternal(title, directory, extensions, false);
    // Empty when the user cancels or the dialog fails; only the log tells the two apart.
    return results.empty() ? std::string() : results.front();
}

std::vector<std::string> PlayerFileDialogServiceWin::openMultiple(const std::string& title,
                                                                  const std::string& directory,
                                                                  const std::string& extensions)
{
    return openMultipleInternal(title, directory, extensions, true);
}

std::vector<std::string> PlayerFileDialogServiceWin::openMultipleInternal(const std::string& title,
                                                                          const std::string& directory,
                                                                          const std::string& extensions,
                                                                          bool multiple)
{
    const std::wstring folder = startFolder(directory, "openMultipleInternal");
    const std::wstring filters = filterList(extensions);
    const std::wstring caption = win32::toWide(title);
    const DWORD size = multiple ? kMultipleSelectionUnits : static_cast<DWORD>(kPathUnits);
    std::vector<WCHAR> buffer(size + 1, L'\0'); // one more zero than the dialog may fill

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(OPENFILENAMEW);
    ofn.hwndOwner = _hwnd;
    // The structure only borrows these pointers, so filters, caption, folder and buffer have to
    // live until the dialog returns.
    ofn.lpstrFilter = filters.c_str();
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = size;
    ofn.lpstrTitle = caption.c_str();
    ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    ofn.Flags = multiple ? kOpenMultipleFlags : kOpenOneFlags;

    std::vector<std::string> results;
    // FALSE covers both a cancelled dialog and an error; CommDlgExtendedError returns 0 for a
    // cancel, which is therefore not logged.
    if (GetOpenFileNameW(&ofn)) {
        if (multiple)
            results = splitMultipleSelection(buffer.data(), size);
        else
            results.push_back(win32::toUtf8(std::wstring(buffer.data())));
    } else if (const DWORD error = CommDlgExtendedError()) {
        cc::log("PlayerFileDialogServiceWin::openMultipleInternal() - failed, title (%s),  error code = %u",
                title.c_str(), error);
    }
    return results;
}

std::string PlayerFileDialogServiceWin::saveFile(const std::string& title, const std::string& path)
{
    // Zeroed because wstring::copy writes no terminator. With the strict comparison below, a name
    // of up to 259 characters is taken and its terminator still lies within the 260 given as
    // nMaxFile.
    WCHAR buffer[kPathUnits + 1] = {};
    const std::wstring name = win32::toWide(path);
    if (name.size() < kPathUnits)
        name.copy(buffer, name.size());
    else
        cc::log("PlayerFileDialogServiceWin::saveFile() - path longer than %u characters, not used",
                static_cast<unsigned>(kPathUnits - 1));
    const std::wstring filters = filterList(std::string());
    const std::wstring caption = win32::toWide(title);

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(OPENFILENAMEW);
    ofn.hwndOwner = _hwnd;
    ofn.lpstrFilter = filters.c_str();
    ofn.lpstrFile = buffer;
    ofn.nMaxFile = kPathUnits;
    ofn.lpstrTitle = caption.c_str();
    ofn.Flags = kSaveFlags;

    if (GetSaveFileNameW(&ofn))
        return win32::toUtf8(std::wstring(buffer));
    if (const DWORD error = CommDlgExtendedError())
        cc::log("PlayerFileDialogServiceWin::saveFile() - failed, title (%s),  error code = %u", title.c_str(),
                error);
    return std::string();
}

std::string PlayerFileDialogServiceWin::openDirectory(const std::string& title, const std::string& directory)
{
    const std::wstring folder = startFolder(directory, "openDirectory");
    const std::wstring caption = win32::toWide(title);
    WCHAR displayName[kPathUnits + 1] = {};

    BROWSEINFOW info{};
    info.hwndOwner = _hwnd;
    info.pszDisplayName = displayName;
    info.lpszTitle = caption.c_str();
    info.ulFlags = kFolderFlags;
    info.lpfn = selectStartFolder;
    // Handed to selectStartFolder as its data. It points into folder, which must outlive the
    // browse call.
    info.lParam = folder.empty() ? 0 : reinterpret_cast<LPARAM>(folder.c_str());

    PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&info);
    // No list means that the user cancelled.
    if (!list)
        return std::string();
    WCHAR path[kPathUnits + 1] = {};
    // Fails for a shell item that has no file system path; the result is then empty, as after a
    // cancel.
    const bool found = SHGetPathFromIDListW(list, path) != FALSE;
    // The caller owns the list the picker returns, so it is freed on both outcomes, before the
    // return.
    CoTaskMemFree(list);
    return found ? win32::toUtf8(std::wstring(path)) : std::string();
}

} // namespace player
