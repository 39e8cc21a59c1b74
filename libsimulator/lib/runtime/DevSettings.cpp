#include "runtime/DevSettings.h"

#include <cstdlib>

namespace devsettings {

namespace {
std::string setting(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}
} // namespace

bool consoleRemoteControl()
{
    return setting("DORVANE_CONSOLE_REMOTE_CONTROL") == "1";
}

std::string usageEndpoint()
{
    return setting("DORVANE_USAGE_ENDPOINT");
}

std::string usageProperty()
{
    return setting("DORVANE_USAGE_PROPERTY");
}

std::string usageClientId()
{
    return setting("DORVANE_USAGE_CLIENT_ID");
}

} // namespace devsettings
