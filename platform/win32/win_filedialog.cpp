// Common file dialogs and the folder picker of the stand-in (see win_filedialog.h).
#include "win_filedialog.h"

#include "win_text.h"

#include <cstdlib>
#include <set>

// The header leaves this type incomplete, so callers can hold a pointer to it but must use
// SHGetPathFromIDListW to get at the path.
struct ITEMIDLIST {
    std::wstring path;
};

namespace {

const wchar_t kFolderDialogClass[] = L"#32770 folder";

struct FileDialogState {
    // Separates an answer set to no paths, which is a cancel, from no answer set, which falls back
    // to the environment variable.
    bool answerSet = false;
    std::vector<std::string> answer;
    DWORD forcedError = 0;
    DWORD lastError = 0;
    bool folderAnswerSet = false;
    std::string folderAnswer;
    win32::FileDialogRecord fileRecord;
    win32::FolderDialogRecord folderRecord;
    // The item lists handed out and not yet released; a pointer is looked up here before it is
    // read or deleted.
    std::set<const ITEMIDLIST*> lists;
};

FileDialogState& fileDialogState()
{
    static FileDialogState instance;
    return instance;
}

std::vector<std::string> answerPaths()
{
    FileDialogState& s = fileDialogState();
    if (s.answerSet)
        return s.answer;
    std::vector<std::string> paths;
    const char* value = std::getenv(win32::kFileDialogAnswerVariable);
    const std::string text = value ? value : "";
    // Empty pieces are skipped: "a||b" gives "a" at 0, nothing at 2 and "b" at 3. After the last
    // piece start is one past the size, which ends the loop.
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('|', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            paths.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return paths;
}

std::string folderAnswer()
{
    FileDialogState& s = fileDialogState();
    if (s.folderAnswerSet)
        return s.folderAnswer;
    const char* value = std::getenv(win32::kFolderDialogAnswerVariable);
    return value ? value : "";
}

// A text of at most `limit` units, ended by its first zero.
std::string boundedText(LPCWSTR text, size_t limit)
{
    if (!text)
        return {};
    size_t length = 0;
    // The limit is tested before the unit is read, so a buffer filled without a terminator is not
    // read past its end.
    while (length < limit && text[length] != L'\0')
        ++length;
    return win32::toUtf8(std::wstring(text, length));
}

// Filter pairs up to the empty text that ends the list (at most 256 pairs).
std::vector<std::pair<std::string, std::string>> readFilters(LPCWSTR list)
{
    std::vector<std::pair<std::string, std::string>> filters;
    const size_t kMaxPairs = 256;
    // The list is texts laid end to end, each with its zero, and an empty description marks its
    // end. The pair limit bounds the walk when that mark is absent.
    while (list && *list && filters.size() < kMaxPairs) {
        std::wstring description = list;
        list += description.size() + 1;
        std::wstring pattern = list;
        // An empty pattern is taken as the end of the list, so the pointer does not step past its
        // zero; the pair is still recorded before the loop stops.
        list += pattern.size() + (pattern.empty() ? 0 : 1);
        filters.emplace_back(win32::toUtf8(description), win32::toUtf8(pattern));
        if (pattern.empty())
            break;
    }
    return filters;
}

size_t folderEnd(const std::wstring& path)
{
    const size_t cut = path.find_last_of(L"\\/");
    return cut == std::wstring::npos ? 0 : cut;
}

BOOL fail(DWORD error)
{
    // Stores the code that CommDlgExtendedError returns and gives back FALSE, so a caller can fail
    // in one statement.
    fileDialogState().lastError = error;
    return FALSE;
}

// The dialog's answer in the caller's buffer (see the header).
BOOL runFileDialog(LPOPENFILENAMEW ofn, bool save)
{
    FileDialogState& s = fileDialogState();
    s.lastError = 0;
    if (!ofn || ofn->lStructSize != sizeof(OPENFILENAMEW))
        return fail(CDERR_STRUCTSIZE);
    if (!ofn->lpstrFile || ofn->nMaxFile == 0)
        return fail(CDERR_INITIALIZATION);

    win32::FileDialogRecord& record = s.fileRecord;
    // The count is carried over the reset of the record. Calls refused by the checks above are not
    // counted, while cancelled and failing dialogs are, since the record is filled before the
    // answer is looked at.
    const int count = record.count + 1;
    record = win32::FileDialogRecord();
    record.count = count;
    record.save = save;
    record.owner = ofn->hwndOwner;
    record.flags = ofn->Flags;
    record.bufferSize = ofn->nMaxFile;
    record.title = boundedText(ofn->lpstrTitle, 4096);
    record.initialDirectory = boundedText(ofn->lpstrInitialDir, 4096);
    // Must be read before the answer is written, because the same buffer carries the suggested
    // name in and the result out.
    record.initialName = boundedText(ofn->lpstrFile, ofn->nMaxFile);
    record.filters = readFilters(ofn->lpstrFilter);

    // The forced error is not used up; it applies to each later dialog until it is set to 0 or the
    // dialogs are reset.
    if (s.forcedError)
        return fail(s.forcedError);
    const std::vector<std::string> paths = answerPaths();
    // Code 0 together with FALSE is how a caller tells a cancel from an error.
    if (paths.empty())
        return fail(0);

    // The flag for several files has no effect on a save dialog, which takes the first path and
    // ignores the rest.
    const bool multiple = !save && (ofn->Flags & OFN_ALLOWMULTISELECT);
    std::wstring result;
    WORD nameOffset = 0;
    if (!multiple || paths.size() == 1) {
        result = win32::toWide(paths.front());
        result.push_back(L'\0');
        // With multiple selection the caller reads a list, so a single path also needs the second
        // zero that ends one.
        if (multiple)
            result.push_back(L'\0');
        nameOffset = static_cast<WORD>(folderEnd(result) + 1);
    } else {
        const std::wstring first = win32::toWide(paths.front());
        const size_t cut = folderEnd(first);
        // For "C:\docs\a.txt" and "C:\docs\b.txt" the cut is 7 and the folder "C:\docs". The
        // result is the folder, "a.txt" and "b.txt", each with its zero, and a last zero: 21
        // units, with the first name at offset 8.
        std::wstring folder = first.substr(0, cut);
        // A root keeps its separator ("C:\", "/").
        if (folder.empty() || (folder.size() == 2 && folder[1] == L':'))
            folder = first.substr(0, cut + 1);
        // Keeps the separator, so that a path in "C:\docs2" does not pass as one in "C:\docs".
        const std::wstring prefix = first.substr(0, cut + 1);
        result = folder;
        result.push_back(L'\0');
        nameOffset = static_cast<WORD>(result.size());
        for (const std::string& path : paths) {
            const std::wstring wide = win32::toWide(path);
            // Refuses a path outside the folder, one that is the folder with no name after it, and
            // one that lies in a subfolder, as the list can hold plain names alone.
            if (wide.compare(0, prefix.size(), prefix) != 0 || wide.size() == prefix.size() ||
                wide.find_first_of(L"\\/", prefix.size()) != std::wstring::npos)
                return fail(FNERR_INVALIDFILENAME);
            result += wide.substr(prefix.size());
            result.push_back(L'\0');
        }
        result.push_back(L'\0');
    }
    // The size includes the closing zeros. The 21 units above do not fit a buffer of 20, so 21
    // goes into its first unit and the rest of the buffer is left alone.
    if (result.size() > ofn->nMaxFile) {
        ofn->lpstrFile[0] = static_cast<WCHAR>(result.size());
        return fail(FNERR_BUFFERTOOSMALL);
    }
    // The copy adds no terminator of its own; the zeros are already part of the result.
    result.copy(ofn->lpstrFile, result.size());
    ofn->nFileOffset = nameOffset;
    ofn->nFileExtension = 0;
    return TRUE;
}

LRESULT folderDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A nonzero wParam says that lParam is a path text and not an item list, so only then can it
    // be read as a string.
    if (message == BFFM_SETSELECTIONW && wParam && lParam)
        fileDialogState().folderRecord.selection = boundedText(reinterpret_cast<LPCWSTR>(lParam), 4096);
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn)
{
    return runFileDialog(ofn, false);
}

BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn)
{
    return runFileDialog(ofn, true);
}

DWORD CommDlgExtendedError()
{
    return fileDialogState().lastError;
}

PIDLIST_ABSOLUTE SHBrowseForFolderW(LPBROWSEINFOW info)
{
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    FileDialogState& s = fileDialogState();
    win32::FolderDialogRecord& record = s.folderRecord;
    const int count = record.count + 1;
    // Reset before the callback runs, since the selection it makes is written into this record by
    // folderDialogProc.
    record = win32::FolderDialogRecord();
    record.count = count;
    record.owner = info->hwndOwner;
    record.flags = info->ulFlags;
    record.title = boundedText(info->lpszTitle, 4096);

    WNDCLASSW cls{};
    cls.lpfnWndProc = folderDialogProc;
    cls.lpszClassName = kFolderDialogClass;
    RegisterClassW(&cls); // kept registered; a second registration just fails
    // A real window is needed so that the callback has something to send BFFM_SETSELECTIONW to.
    HWND dialog =
        CreateWindowExW(0, kFolderDialogClass, L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    if (info->lpfn && dialog)
        info->lpfn(dialog, BFFM_INITIALIZED, 0, info->lParam);
    if (dialog)
        DestroyWindow(dialog);

    const std::wstring chosen = win32::toWide(folderAnswer());
    // A cancel returns before any list is made, so the caller has nothing to release.
    if (chosen.empty())
        return nullptr;
    if (info->pszDisplayName) {
        // The display name is the part after the last separator: "maps" for "C:\docs\maps", or the
        // whole text when there is none.
        std::wstring name = chosen.substr(chosen.find_last_of(L"\\/") == std::wstring::npos
                                              ? 0
                                              : chosen.find_last_of(L"\\/") + 1);
        // The caller's buffer holds MAX_PATH units, so a longer name is cut to leave one for the
        // terminator.
        if (name.size() >= MAX_PATH)
            name.resize(MAX_PATH - 1);
        name.copy(info->pszDisplayName, name.size());
        info->pszDisplayName[name.size()] = L'\0';
    }
    auto* list = new ITEMIDLIST{chosen};
    // Registered so that SHGetPathFromIDListW accepts it; the caller must release it with
    // CoTaskMemFree.
    s.lists.insert(list);
    return list;
}

BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE list, LPWSTR path)
{
    if (!list || !path || !fileDialogState().lists.count(list)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A path of exactly MAX_PATH units is refused too, because its terminator would not fit; the
    // caller then gets an empty text.
    if (list->path.size() >= MAX_PATH) {
        path[0] = L'\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    list->path.copy(path, list->path.size());
    path[list->path.size()] = L'\0';
    return TRUE;
}

void CoTaskMemFree(void* memory)
{
    auto* list = static_cast<ITEMIDLIST*>(memory);
    // Erasing tells whether the pointer was a live list. Null, an unknown pointer and a list
    // already released are left alone.
    if (list && fileDialogState().lists.erase(list))
        delete list;
}

namespace win32 {

const char* const kFileDialogAnswerVariable = "DORVANE_FILE_DIALOG_ANSWER";
const char* const kFolderDialogAnswerVariable = "DORVANE_FOLDER_DIALOG_ANSWER";

void setFileDialogAnswer(const std::vector<std::string>& paths)
{
    // Set even when there are no paths, so an empty answer cancels the dialog without asking the
    // environment.
    fileDialogState().answerSet = true;
    fileDialogState().answer = paths;
}

void setFileDialogError(DWORD error)
{
    fileDialogState().forcedError = error;
}

void setFolderDialogAnswer(const std::string& path)
{
    fileDialogState().folderAnswerSet = true;
    fileDialogState().folderAnswer = path;
}

const FileDialogRecord& lastFileDialog()
{
    return fileDialogState().fileRecord;
}

const FolderDialogRecord& lastFolderDialog()
{
    return fileDialogState().folderRecord;
}

size_t liveItemIdListCount()
{
    return fileDialogState().lists.size();
}

void resetFileDialogs()
{
    FileDialogState& s = fileDialogState();
    // The lists are deleted first, because the assignment below drops the set that holds their
    // pointers. Lists a caller still keeps are invalid afterwards.
    for (const ITEMIDLIST* list : s.lists)
        delete list;
    s = FileDialogState();
}

} // namespace win32
