/*
 * Turns a failed transfer's curl code into a short cause: the code picks the wording, and the
 * system error number, HTTP status or detail text refines it.
 */
#include "network/TransferFailure.h"

#include <curl/curl.h>

#include <cerrno>

#include "network/HttpTransport.h"

namespace cc::network {

namespace {

std::string lowerFirst(std::string text)
{
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = char(text[0] - 'A' + 'a');
    return text;
}

} // namespace

std::string failureCause(const TransferResult& result)
{
    // The general error text stands in when there is no detail. The size case below tests
    // errorDetail itself, so it falls back to fixed words instead.
    const std::string detail = result.errorDetail.empty() ? result.error : result.errorDetail;
    switch (result.code) {
    case CURLE_COULDNT_CONNECT:
        // One curl code covers these connect failures, so only osError tells an unreachable host
        // or network from a refusal; other values keep the detail text.
        if (result.osError == EHOSTUNREACH || result.osError == ENETUNREACH)
            return "host unreachable";
        return result.osError == ECONNREFUSED ? "connection refused" : "cannot connect (" + detail + ")";
    case CURLE_COULDNT_RESOLVE_HOST:
        return "host not found";
    case CURLE_HTTP_RETURNED_ERROR:
        return "HTTP status " + std::to_string(result.status);
    case CURLE_OPERATION_TIMEDOUT:
        return "timed out (" + detail + ")";
    case CURLE_FILESIZE_EXCEEDED:
        return result.errorDetail.empty() ? "answer too large" : lowerFirst(result.errorDetail);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return "TLS refused (" + detail + ")";
    default:
        return detail + " (curl code " + std::to_string(result.code) + ")";
    }
}

} // namespace cc::network
