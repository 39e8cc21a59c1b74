/*
 * Holds the process-wide libcurl start and the shared transfer options, with callbacks that
 * collect or discard what arrives.
 */
#include "network/CurlSupport.h"

#include <curl/curl.h>

#include <mutex>

namespace cc::network {

namespace {

// curl's write callbacks: append, and never let an exception escape.
size_t appendBytes(char* data, size_t size, size_t count, void* user) noexcept
{
    const size_t bytes = size * count;
    try {
        static_cast<std::string*>(user)->append(data, bytes);
        return bytes;
    } catch (...) {
        // A count other than the one offered makes curl abort the transfer with a write error.
        return 0;
    }
}

size_t dropBytes(char*, size_t size, size_t count, void*) noexcept { return size * count; }

} // namespace

void startCurl()
{
    static std::once_flag started;
    std::call_once(started, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void setCommonCurlOptions(CURL* easy, const std::string& url, std::string* body, std::string* headers)
{
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    // A null body still needs a callback, because curl's default one writes to a FILE*. The
    // strings are passed by address and must outlive the transfer.
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, body ? &appendBytes : &dropBytes);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, body);
    if (headers) {
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &appendBytes);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, headers);
    }
}

} // namespace cc::network
