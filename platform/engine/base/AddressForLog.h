// The URL as every log line names it, so that no log line carries a secret.
#pragma once

#include <string>

namespace cc {

// "scheme://host:port/path", without user information, query or fragment.
// When an '@' follows the first '/', '?' or '#' (a password may hold them
// unencoded) only "scheme://host" is given, the host being what follows the
// last '@'; when the host is not plainly one, only "scheme://" (without a
// scheme: "(address not shown)").
std::string addressForLog(const std::string& url);

} // namespace cc
