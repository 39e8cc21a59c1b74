// Process information of the stand-in: the module path (from /proc/self/exe)
// and the command-line splitter with its memory release. Real: truncation,
// return values and the splitting rules of quotes and backslashes. Simplified:
// only the calling process's own module is known (any module handle means it).
#pragma once

#include "win_types.h"

#include <string>
#include <vector>

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);

// Splits a command line as the C runtime does; the first entry is the program
// name. The array lives in one block that LocalFree releases.
LPWSTR* CommandLineToArgvW(LPCWSTR cmdLine, int* numArgs);
HLOCAL LocalFree(HLOCAL memory);

namespace win32 {

// One argument quoted for a command line so that CommandLineToArgvW gives it
// back unchanged: left as it is unless it is empty or holds a blank, a tab or a
// double quote.
std::wstring quoteArgument(const std::wstring& argument);
// The arguments after the program's path joined into a command line.
std::wstring joinCommandLine(const std::vector<std::wstring>& arguments);

} // namespace win32
