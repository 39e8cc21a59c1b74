// Bounds shared by the engine's HTTP front ends; docs/network.md and
// docs/asset-manager.md state each of them.
#pragma once

#include <cstdint>

namespace cc::network::limits {

// Redirects a transfer follows before it fails, and the schemes a redirect
// may lead to.
constexpr long kMaxRedirects = 30;
constexpr const char* kRedirectSchemes = "http,https";

// The largest answer body the HTTP client (and so XMLHttpRequest) keeps.
constexpr int64_t kMaxResponseBytes = int64_t(64) << 20;

// The least speed of a download, in bytes a second: from the answer body's
// first byte on, a transfer whose last time-out's worth of seconds (45 s
// unless the caller sets another) brought less than that on average fails
// (a burst buys at most that window).
constexpr int64_t kMinimumDownloadRate = int64_t(16) << 10;

} // namespace cc::network::limits
