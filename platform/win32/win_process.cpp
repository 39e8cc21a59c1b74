// Module path and command-line splitting.
#include "win_process.h"

#include "win_text.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <unistd.h>

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size)
{
    if (fileName == nullptr || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    char target[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", target, sizeof target - 1);
    if (n <= 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    std::wstring path = win32::toWide(std::string(target, static_cast<size_t>(n)));
    // A short buffer gets the truncated path with its terminator and reports its size.
    if (path.size() >= size) {
        std::wmemcpy(fileName, path.data(), size - 1);
        fileName[size - 1] = L'\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::wmemcpy(fileName, path.c_str(), path.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
}

namespace {

bool isBlank(wchar_t c)
{
    return c == L' ' || c == L'\t';
}

// The arguments after the program name: 2n backslashes before a quote give n
// and the quote toggles quoting, 2n+1 give n and a literal quote; a doubled
// quote inside quotes is a literal quote; other backslashes are literal.
void splitArguments(const wchar_t* p, std::vector<std::wstring>& out)
{
    for (;;) {
        while (isBlank(*p))
            ++p;
        if (*p == L'\0')
            return;
        std::wstring arg;
        bool quoted = false;
        while (*p != L'\0' && (quoted || !isBlank(*p))) {
            if (*p == L'\\') {
                size_t count = 0;
                while (*p == L'\\') {
                    ++count;
                    ++p;
                }
                if (*p == L'"') {
                    arg.append(count / 2, L'\\');
                    if (count % 2 == 1) {
                        arg += L'"';
                        ++p;
                    }
                } else {
                    arg.append(count, L'\\');
                }
            } else if (*p == L'"') {
                if (quoted && p[1] == L'"') {
                    arg += L'"';
                    p += 2;
                } else {
                    quoted = !quoted;
                    ++p;
                }
            } else {
                arg += *p++;
            }
        }
        out.push_back(arg);
    }
}

} // namespace

LPWSTR* CommandLineToArgvW(LPCWSTR cmdLine, int* numArgs)
{
    if (numArgs == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<std::wstring> args;
    if (cmdLine == nullptr || *cmdLine == L'\0') {
        // An empty line names the program itself.
        wchar_t path[MAX_PATH];
        GetModuleFileNameW(nullptr, path, MAX_PATH);
        args.emplace_back(path);
    } else {
        // The program name ends at the closing quote or the first blank, without escapes.
        const wchar_t* p = cmdLine;
        std::wstring program;
        if (*p == L'"') {
            for (++p; *p != L'\0' && *p != L'"'; ++p)
                program += *p;
            if (*p == L'"')
                ++p;
        } else {
            for (; *p != L'\0' && !isBlank(*p); ++p)
                program += *p;
        }
        args.push_back(program);
        splitArguments(p, args);
    }
    size_t bytes = (args.size() + 1) * sizeof(LPWSTR);
    for (const auto& a : args)
        bytes += (a.size() + 1) * sizeof(WCHAR);
    auto* block = static_cast<LPWSTR*>(std::malloc(bytes));
    if (block == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto* text = reinterpret_cast<WCHAR*>(block + args.size() + 1);
    for (size_t i = 0; i < args.size(); ++i) {
        block[i] = text;
        std::wmemcpy(text, args[i].c_str(), args[i].size() + 1);
        text += args[i].size() + 1;
    }
    block[args.size()] = nullptr;
    *numArgs = static_cast<int>(args.size());
    return block;
}

HLOCAL LocalFree(HLOCAL memory)
{
    std::free(memory);
    return nullptr;
}

namespace win32 {

std::wstring quoteArgument(const std::wstring& argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos)
        return argument;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    // Trailing backslashes are doubled so the closing quote stays a quote.
    out.append(backslashes * 2, L'\\');
    out += L'"';
    return out;
}

std::wstring joinCommandLine(const std::vector<std::wstring>& arguments)
{
    std::wstring line;
    for (const auto& a : arguments) {
        if (!line.empty())
            line += L' ';
        line += quoteArgument(a);
    }
    return line;
}

} // namespace win32
