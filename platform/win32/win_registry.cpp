// In-memory registry: keys are "root\path" in lower case, values per key by
// lower-case name; handles index a table of open key paths.
#include "win_registry.h"

#include "win_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace win32 {
namespace registry {

// Keeps registry keys and values in one process-wide store and answers the Win32 registry calls
// from it. Each call that needs the store goes through seededStore, which takes the mutex and, the
// first time, loads the seed file before anything else sees the data. A predefined root or an open
// handle is turned into a path string, joinPath appends the sub-key in lower case, and that string
// is looked up in the key set or the value map. The helpers ending in Locked expect the caller to
// hold the mutex already, which is not recursive, so they must not call seededStore.
const char* const kSeedVariable = "DORVANE_REGISTRY";

namespace {

struct Value {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// `keys` decides whether an open succeeds, while `values` gets an entry for a key only once a
// value is set on it. A key without values is therefore in the first and missing from the second.
struct Store {
    std::mutex mutex;
    bool seeded = false;
    std::set<std::wstring> keys;
    std::map<std::wstring, std::map<std::wstring, Value>> values;
    std::map<uintptr_t, std::wstring> open;
    // Counts up and is not reset, so the number of a closed handle is not given out again.
    uintptr_t nextHandle = 1;
};

Store& store()
{
    static Store instance;
    return instance;
}

// isRoot and parseSection both work from this table. A predefined handle missing here would be
// looked up as an open handle and be refused.
const struct {
    HKEY root;
    const char* name;
    const char* shortName;
} kRoots[] = {
    {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT", "HKCR"},
    {HKEY_CURRENT_USER, "HKEY_CURRENT_USER", "HKCU"},
    {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", "HKLM"},
    {HKEY_USERS, "HKEY_USERS", "HKU"},
};

bool isRoot(HKEY key)
{
    for (const auto& r : kRoots)
        if (r.root == key)
            return true;
    return false;
}

// "root\a\b" with separators collapsed and no trailing "\".
std::wstring joinPath(const std::wstring& base, const std::wstring& sub)
{
    std::wstring path = base;
    std::wstring piece;
    // An empty piece adds nothing, which is what collapses doubled, leading and trailing
    // separators. With sub `\Software\\Foo/` the result is the base followed by `\software\foo`.
    auto flush = [&] {
        if (!piece.empty())
            path += L'\\' + piece;
        piece.clear();
    };
    for (wchar_t c : sub) {
        if (c == L'\\' || c == L'/')
            flush();
        else
            piece += c;
    }
    // The last piece has no separator after it, so it still has to be appended here.
    flush();
    return win32::lowered(path);
}

std::wstring rootPath(HKEY root)
{
    // The root's numeric value serves as its name in decimal: HKEY_CURRENT_USER, 0x80000001, gives
    // "2147483649". It is never empty, so keyPath can use an empty string for an unknown handle.
    return std::to_wstring(reinterpret_cast<uintptr_t>(root));
}

// Adds a key and every parent of it; the store's lock is held.
void addKey(Store& s, const std::wstring& path)
{
    // For `2147483649\a\b` this inserts `2147483649` and `2147483649\a`, and the line after the
    // loop inserts the full path. Without the parents, opening `a` alone would fail.
    for (size_t pos = path.find(L'\\'); pos != std::wstring::npos; pos = path.find(L'\\', pos + 1))
        s.keys.insert(path.substr(0, pos));
    s.keys.insert(path);
}

void setValueLocked(Store& s, HKEY root, const std::wstring& key, const std::wstring& name, DWORD type,
                    const void* data, DWORD size)
{
    std::wstring path = joinPath(rootPath(root), key);
    addKey(s, path);
    // Setting an existing name again, in whatever case, replaces its type and bytes.
    Value& v = s.values[path][win32::lowered(name)];
    v.type = type;
    const auto* bytes = static_cast<const BYTE*>(data);
    v.data.assign(bytes, bytes + size);
}

void setStringLocked(Store& s, HKEY root, const std::wstring& key, const std::wstring& name,
                     const std::wstring& text)
{
    // The terminator becomes part of the stored data, so a query for "ab" reports 3 *
    // sizeof(WCHAR) bytes.
    std::wstring withTerminator = text + L'\0';
    setValueLocked(s, root, key, name, REG_SZ, withTerminator.data(),
                   static_cast<DWORD>(withTerminator.size() * sizeof(WCHAR)));
}

// Reads a double-quoted text at line[pos] with \\ and \" escapes.
bool readQuoted(const std::string& line, size_t& pos, std::string& out)
{
    if (pos >= line.size() || line[pos] != '"')
        return false;
    out.clear();
    // On success `pos` is left just behind the closing quote, where parseValue goes on. When the
    // text ends without a closing quote the result is false.
    for (++pos; pos < line.size(); ++pos) {
        char c = line[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        // The character after a backslash is taken literally, whatever it is, so `\n` gives the
        // letter n and not a line break.
        if (c == '\\' && pos + 1 < line.size())
            c = line[++pos];
        out += c;
    }
    return false;
}

bool parseSection(const std::string& line, HKEY& root, std::wstring& key)
{
    if (line.size() < 2 || line.back() != ']')
        return false;
    std::string inner = line.substr(1, line.size() - 2);
    // Without a backslash, find gives npos and the whole inner text is the root name, so `[HKCU]`
    // selects the root with an empty key. Root names are compared with case, unlike the key path
    // behind them.
    std::string rootName = inner.substr(0, inner.find('\\'));
    for (const auto& r : kRoots) {
        if (rootName == r.name || rootName == r.shortName) {
            root = r.root;
            key = toWide(rootName.size() < inner.size() ? inner.substr(rootName.size() + 1) : "");
            return true;
        }
    }
    return false;
}

bool parseValue(Store& s, const std::string& line, HKEY root, const std::wstring& key)
{
    size_t pos = 0;
    std::string name;
    // `@` leaves the name empty, which is the entry RegQueryValueExW finds for a null or empty
    // value name.
    if (line[0] == '@')
        pos = 1;
    else if (!readQuoted(line, pos, name))
        return false;
    if (pos >= line.size() || line[pos] != '=')
        return false;
    ++pos;
    std::string text;
    // When the value does not start with a quote, readQuoted leaves `pos` alone, so the dword test
    // below still starts right after the equals sign.
    if (readQuoted(line, pos, text) && pos == line.size()) {
        setStringLocked(s, root, key, toWide(name), toWide(text));
        return true;
    }
    static const char kDword[] = "dword:";
    if (line.compare(pos, std::strlen(kDword), kDword) == 0) {
        std::string digits = line.substr(pos + std::strlen(kDword));
        char* end = nullptr;
        unsigned long number = std::strtoul(digits.c_str(), &end, 16);
        // Eight hex digits are the most that fit 32 bits, and `*end` must be the terminator, so
        // `1f` gives 31 while `1g` is refused.
        if (digits.empty() || digits.size() > 8 || *end != '\0')
            return false;
        DWORD dword = static_cast<DWORD>(number);
        setValueLocked(s, root, key, toWide(name), REG_DWORD, &dword, sizeof dword);
        return true;
    }
    return false;
}

bool loadFileLocked(Store& s, const std::string& path)
{
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "registry: cannot read %s\n", path.c_str());
        return false;
    }
    // A malformed line turns the result to false but does not stop the loop; the good lines before
    // and after it stay in the store.
    bool ok = true;
    bool inSection = false;
    HKEY root = nullptr;
    std::wstring key;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // Trailing blanks and the carriage return of CRLF files must go first, since a section has
        // to end in `]` and a quoted value at the end of the line.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#' || line[start] == ';')
            continue;
        line.erase(0, start);
        bool good;
        if (line[0] == '[') {
            // A bad section header clears `inSection`, so the values below it are reported as
            // malformed instead of landing in the previous section's key.
            good = inSection = parseSection(line, root, key);
            if (good)
                addKey(s, joinPath(rootPath(root), key));
        } else {
            good = inSection && parseValue(s, line, root, key);
        }
        if (!good) {
            std::fprintf(stderr, "registry: %s:%d: malformed line: %s\n", path.c_str(), number, line.c_str());
            ok = false;
        }
    }
    return ok;
}

// Reads the seed file once, on the first registry call.
Store& seededStore(std::unique_lock<std::mutex>& lock)
{
    Store& s = store();
    // The lock is handed back through the caller's variable, so the returned store stays protected
    // until that variable goes out of scope.
    lock = std::unique_lock<std::mutex>(s.mutex);
    if (!s.seeded) {
        // Set before the load, so a seed file that cannot be read is reported once and not tried
        // again; the registry calls then work on what was loaded.
        s.seeded = true;
        const char* path = std::getenv(kSeedVariable);
        if (path != nullptr && *path != '\0')
            loadFileLocked(s, path);
    }
    return s;
}

// Path of an open handle or a root; empty when the handle is unknown.
std::wstring keyPath(Store& s, HKEY key)
{
    if (isRoot(key))
        return rootPath(key);
    auto it = s.open.find(reinterpret_cast<uintptr_t>(key));
    return it == s.open.end() ? std::wstring() : it->second;
}

} // namespace

void clear()
{
    std::unique_lock<std::mutex> lock;
    // Going through seededStore uses up the seed first. With plain store(), the next call would
    // load the file into the emptied store. Open handles keep their paths and become useful again
    // once values are set there.
    Store& s = seededStore(lock);
    s.keys.clear();
    s.values.clear();
}

void setValue(HKEY root, const std::wstring& key, const std::wstring& name, DWORD type, const void* data,
              DWORD size)
{
    std::unique_lock<std::mutex> lock;
    setValueLocked(seededStore(lock), root, key, name, type, data, size);
}

void setString(HKEY root, const std::string& key, const std::string& name, const std::string& value)
{
    std::unique_lock<std::mutex> lock;
    setStringLocked(seededStore(lock), root, toWide(key), toWide(name), toWide(value));
}

bool loadFile(const std::string& path)
{
    std::unique_lock<std::mutex> lock;
    return loadFileLocked(seededStore(lock), path);
}

} // namespace registry
} // namespace win32

using namespace win32::registry;

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM desired, PHKEY result)
{
    if (result == nullptr)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::unique_lock<std::mutex> lock;
    auto& s = win32::registry::seededStore(lock);
    std::wstring base = keyPath(s, key);
    if (base.empty())
        return ERROR_INVALID_HANDLE;
    std::wstring path = win32::registry::joinPath(base, subKey != nullptr ? subKey : L"");
    // A root opened without a sub-key succeeds even in an empty store, since roots are not in
    // `keys` until something is added below them. Any other path must exist.
    if (!isRoot(key) || path != base) {
        if (s.keys.count(path) == 0)
            return ERROR_FILE_NOT_FOUND;
    }
    // Handles count up from 1 and never collide with the predefined roots.
    uintptr_t handle = s.nextHandle++;
    // The handle keeps the path, not a pointer into the maps, so later changes to the store cannot
    // leave it dangling. Opening a key twice gives two handles, each to be closed.
    s.open[handle] = path;
    *result = reinterpret_cast<HKEY>(handle);
    return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD dataSize)
{
    if (reserved != nullptr || (data != nullptr && dataSize == nullptr))
        return ERROR_INVALID_PARAMETER;
    std::unique_lock<std::mutex> lock;
    auto& s = win32::registry::seededStore(lock);
    std::wstring path = keyPath(s, key);
    if (path.empty())
        return ERROR_INVALID_HANDLE;
    // A key that exists but has no values ends here with the same error as a missing value.
    auto keyIt = s.values.find(path);
    if (keyIt == s.values.end())
        return ERROR_FILE_NOT_FOUND;
    auto valueIt = keyIt->second.find(win32::lowered(valueName != nullptr ? valueName : L""));
    if (valueIt == keyIt->second.end())
        return ERROR_FILE_NOT_FOUND;
    const auto& value = valueIt->second;
    auto size = static_cast<DWORD>(value.data.size());
    if (type != nullptr)
        *type = value.type;
    // Without a size pointer the call only asks for existence and type, and the type has been
    // written above.
    if (dataSize == nullptr)
        return ERROR_SUCCESS;
    // Nothing is copied in part: a 4-byte value with a 2-byte buffer sets the size to 4 and leaves
    // the buffer untouched. With null data the check is skipped, so a caller can ask for the size
    // first and get success.
    if (data != nullptr && *dataSize < size) {
        *dataSize = size;
        return ERROR_MORE_DATA;
    }
    if (data != nullptr)
        std::memcpy(data, value.data.data(), size);
    *dataSize = size;
    return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key)
{
    // Predefined roots are not in the handle table, so closing one succeeds without touching the
    // store and the root stays usable.
    if (isRoot(key))
        return ERROR_SUCCESS;
    std::unique_lock<std::mutex> lock;
    auto& s = win32::registry::seededStore(lock);
    return s.open.erase(reinterpret_cast<uintptr_t>(key)) == 1 ? LSTATUS(ERROR_SUCCESS)
                                                              : LSTATUS(ERROR_INVALID_HANDLE);
}
