// The words of a failed transfer's log line: the address without what may
// carry a secret (its query, fragment and user information) and the cause
// in the terms a game author acts on.
#pragma once

#include <string>

#include "base/AddressForLog.h"

namespace cc::network {

struct TransferResult;

using cc::addressForLog;

// The cause of a failed transfer: "connection refused", "host not found",
// "host unreachable", "TLS refused (detail)", "HTTP status N", "timed out
// (detail)", "answer larger than N bytes", else curl's text and code.
std::string failureCause(const TransferResult& result);

} // namespace cc::network
