// The words of a failed transfer's log line: the address without what may
// carry a secret (its query, fragment and user information) and the cause
// in the terms a game author acts on.
#pragma once

#include <string>

namespace cc::network {

struct TransferResult;

// The URL as every log line names it: "scheme://host:port/path", without
// user information, query or fragment. When an '@' follows the first '/',
// '?' or '#' (a password may hold them unencoded) only "scheme://host" is
// given, the host being what follows the last '@'; when the host is not
// plainly one, only "scheme://" (without a scheme: "(address not shown)").
std::string addressForLog(const std::string& url);

// The cause of a failed transfer: "connection refused", "host not found",
// "host unreachable", "TLS refused (detail)", "HTTP status N", "timed out
// (detail)", "answer larger than N bytes", else curl's text and code.
std::string failureCause(const TransferResult& result);

} // namespace cc::network
