// What every libcurl user of the engine shares: the one global start of the
// library and the options that every transfer sets the same way.
#pragma once

#include <string>

typedef void CURL;

namespace cc::network {

// curl_global_init once per process; safe from any thread.
void startCurl();

// URL, no signals (transfers run on worker threads), redirects followed,
// and the body and header sinks: each appends the bytes to its std::string
// (either may be null).
void setCommonCurlOptions(CURL* easy, const std::string& url, std::string* body, std::string* headers);

} // namespace cc::network
