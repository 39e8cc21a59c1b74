// The user's interface language and a device identifier taken from the first
// wired network adapter.
#pragma once

#include <string>

class DeviceInfo {
public:
    // Created and filled on first use.
    static DeviceInfo* getInstance();

    std::string getCurrentUILanguage() const;
    std::string getUserGuid() const;

    // The first preferred UI language, or "en" when the system gives none.
    static std::string readUILanguage();
    // The address of the first Ethernet adapter as "AA-BB-CC-DD-EE-FF", or
    // "guid-fixed-1234567890" when there is none.
    static std::string readUserGuid();

private:
    DeviceInfo();

    std::string _language;
    std::string _userGuid;
};
