// Device information through the Windows stand-in.
#include "DeviceInfo.h"

#include "windows_stub.h"

#include <cstdio>
#include <vector>

namespace {

// Both values are read once, when the static instance is constructed, and the getters then return
// copies of the cached strings. The two readers call a Windows function that reports the buffer
// size it needs, then call it again with enough room. When a call fails or finds nothing usable,
// they return a fixed constant.
const char kDefaultLanguage[] = "en";
const char kFixedGuid[] = "guid-fixed-1234567890";

} // namespace

DeviceInfo::DeviceInfo() : _language(readUILanguage())
{
    if (_userGuid.empty())
        _userGuid = readUserGuid();
}

DeviceInfo* DeviceInfo::getInstance()
{
    static DeviceInfo info;
    return &info;
}

std::string DeviceInfo::getCurrentUILanguage() const
{
    return _language;
}

std::string DeviceInfo::getUserGuid() const
{
    return _userGuid;
}

std::string DeviceInfo::readUILanguage()
{
    ULONG count = 0;
    ULONG size = 0;
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size) || size == 0)
        return kDefaultLanguage;
    std::vector<WCHAR> names(size);
    // The buffer holds NUL-terminated names one after another, so a NUL in front means an empty
    // list, and converting from the start takes just the first name.
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, names.data(), &size) || names[0] == L'\0')
        return kDefaultLanguage;
    return win32::toUtf8(names.data());
}

std::string DeviceInfo::readUserGuid()
{
    ULONG size = sizeof(IP_ADAPTER_INFO);
    std::vector<IP_ADAPTER_INFO> adapters(1);
    ULONG result = GetAdaptersInfo(adapters.data(), &size);
    if (result == ERROR_BUFFER_OVERFLOW) {
        // The failed call left the needed byte count in size. The division rounds down, so one
        // more element covers any remainder.
        adapters.resize(size / sizeof(IP_ADAPTER_INFO) + 1);
        result = GetAdaptersInfo(adapters.data(), &size);
    }
    if (result != ERROR_SUCCESS)
        return kFixedGuid;
    for (const IP_ADAPTER_INFO* a = adapters.data(); a != nullptr; a = a->Next) {
        if (a->Type == MIB_IF_TYPE_ETHERNET && a->AddressLength == 6) {
            char text[18];
            std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", a->Address[0], a->Address[1],
                          a->Address[2], a->Address[3], a->Address[4], a->Address[5]);
            return text;
        }
    }
    return kFixedGuid;
}
