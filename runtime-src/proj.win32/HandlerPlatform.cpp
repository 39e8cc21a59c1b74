// The platform hooks of HandlerPlatform (see HandlerPlatform.h).
#include "HandlerPlatform.h"

#include <cstdio>

void HandlerPlatform::InstallNewVersion(const std::string& /*package*/)
{
    std::puts("HandlerPlatform::InstallNewVersion");
}
