// Shell state and the script-visible command line.
#include "ShellState.h"

#include <cstdio>

namespace {

const wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\plomvar";
const char kFileParamValue[] = "fileparam";
const char kFileParamOption[] = " --fileparam=";
// The value buffer: 256 units, zeroed before each query.
constexpr size_t kValueUnits = 256;

// Closes an open registry key when it goes out of scope.
struct KeyCloser {
    HKEY key;
    ~KeyCloser() { RegCloseKey(key); }
};

} // namespace

ShellState& shellState()
{
    static ShellState state;
    return state;
}

std::string fileParamSuffix(const std::string& value)
{
    std::vector<std::string> pieces;
    splitString(value, ".", pieces);
    if (pieces.empty())
        return {};
    const std::string& token = pieces.front();
    size_t underscore = token.find('_');
    if (underscore == std::string::npos || underscore == 0)
        return {};
    return token.substr(underscore + 1);
}

void setCommandLine(const std::string& commandLine)
{
    std::string& line = shellState().shellCommandLine;
    line = commandLine + kFileParamOption + fileParamSuffix(readUninstallValue(kFileParamValue));
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
}

std::string readUninstallValue(const std::string& valueName)
{
    std::wstring name = win32::toWide(valueName, CP_ACP);
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kUninstallKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    KeyCloser closer{key};
    // The bytes are taken as text units whatever type the value has.
    WCHAR buffer[kValueUnits] = {};
    DWORD type = REG_SZ;
    DWORD size = sizeof buffer;
    if (RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size) !=
        ERROR_SUCCESS)
        return {};
    size_t length = 0;
    while (length < kValueUnits && buffer[length] != L'\0')
        ++length;
    return win32::fromWide(std::wstring(buffer, length), CP_ACP);
}

void setApplicationPath(const std::string& path)
{
    shellState().shellApplicationPath = path;
}

void setMainWindow(HWND window)
{
    shellState().mainWindow = window;
}

std::string wideToOemString(const std::wstring& text)
{
    // The text up to its terminator, as a zero-ended conversion would take it.
    return win32::fromWide(text.c_str(), CP_OEMCP);
}

void splitString(const std::string& text, const std::string& delimiters, std::vector<std::string>& pieces)
{
    size_t start = text.find_first_not_of(delimiters);
    while (start != std::string::npos) {
        size_t end = text.find_first_of(delimiters, start);
        pieces.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? end : text.find_first_not_of(delimiters, end);
    }
}
