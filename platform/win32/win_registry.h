// Registry of the stand-in: RegOpenKeyExW, RegQueryValueExW, RegCloseKey over
// an in-memory store. Real: key and value names compare without case, open
// handles, the size and ERROR_MORE_DATA rules of a query. Simplified: nothing
// is written back; the store is seeded once, on first use, from the file named
// by DORVANE_REGISTRY (format in docs/win32-standin.md), and tests set it
// directly through win32::registry.
#pragma once

#include "win_types.h"

#include <string>

typedef struct HKEY__* HKEY;
typedef HKEY* PHKEY;
typedef DWORD REGSAM;

#define HKEY_CLASSES_ROOT ((HKEY)(uintptr_t)0x80000000)
#define HKEY_CURRENT_USER ((HKEY)(uintptr_t)0x80000001)
#define HKEY_LOCAL_MACHINE ((HKEY)(uintptr_t)0x80000002)
#define HKEY_USERS ((HKEY)(uintptr_t)0x80000003)

#define KEY_QUERY_VALUE 0x0001
#define KEY_READ 0x20019

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM desired, PHKEY result);
LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD dataSize);
LSTATUS RegCloseKey(HKEY key);

namespace win32 {
namespace registry {

// Name of the environment variable that names the seed file.
extern const char* const kSeedVariable;

// Empties the store; the seed file is not read again afterwards.
void clear();
// Stores raw value bytes under root\key (the key and its parents are created).
void setValue(HKEY root, const std::wstring& key, const std::wstring& name, DWORD type,
              const void* data, DWORD size);
// Stores a REG_SZ value given as UTF-8, with its terminator.
void setString(HKEY root, const std::string& key, const std::string& name, const std::string& value);
// Adds the keys and values of a seed file; false (with the line on standard
// error) when the file cannot be read or a line is malformed.
bool loadFile(const std::string& path);

} // namespace registry
} // namespace win32
