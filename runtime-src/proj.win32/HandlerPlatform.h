// The platform hooks of the scripts' class HandlerPlatform. A new version is
// not installed on this platform: the call only names itself.
#pragma once

#include <string>

class HandlerPlatform {
public:
    // Writes "HandlerPlatform::InstallNewVersion" to standard output.
    static void InstallNewVersion(const std::string& package);
};
