// Settings of the development services, read from the environment when they
// are used (unset means the default):
// - DORVANE_CONSOLE_REMOTE_CONTROL: "1" lets console connections from other
//   machines run "workdir", "writablePath" and "shutdownapp" (default: only
//   loopback connections may).
// - DORVANE_USAGE_ENDPOINT, DORVANE_USAGE_PROPERTY, DORVANE_USAGE_CLIENT_ID:
//   the usage report's collection address, property identifier and client
//   identifier; the report is sent only when the address and the client
//   identifier are set.
#pragma once

#include <string>

namespace devsettings {

bool consoleRemoteControl();
std::string usageEndpoint();
std::string usageProperty();
std::string usageClientId();

} // namespace devsettings
