#include "base/AddressForLog.h"

#include <algorithm>
#include <cctype>

namespace cc {

namespace {

int hexValue(char c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

bool isSchemeChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

// A host a log line may name: a registered name or IPv4 address (letters,
// digits, "-._~", bytes past ASCII, percent forms but those of '@' and ':'),
// or an IPv6 address in brackets; then an optional port of digits.
bool isPlainHost(const std::string& text)
{
    size_t at = 0;
    if (!text.empty() && text[0] == '[') {
        const size_t close = text.find(']');
        if (close == std::string::npos || close == 1)
            return false;
        for (size_t i = 1; i < close; ++i) {
            const char c = text[i];
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.' && c != '%' &&
                !std::isalnum(static_cast<unsigned char>(c)))
                return false;
        }
        at = close + 1;
    } else {
        for (; at < text.size() && text[at] != ':'; ++at) {
            const unsigned char c = static_cast<unsigned char>(text[at]);
            if (c == '%') {
                if (at + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[at + 1])) ||
                    !std::isxdigit(static_cast<unsigned char>(text[at + 2])))
                    return false;
                const int value = hexValue(text[at + 1]) * 16 + hexValue(text[at + 2]);
                if (value == '@' || value == ':' || value < 0x21)
                    return false;
                at += 2;
            } else if (!std::isalnum(c) && c != '-' && c != '.' && c != '_' && c != '~' && c < 0x80) {
                return false;
            }
        }
        if (at == 0)
            return false;
    }
    if (at == text.size())
        return true;
    if (text[at] != ':')
        return false;
    for (size_t i = at + 1; i < text.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

} // namespace

// The user information ends at an '@'. A script may leave '/', '?', '#' and
// '@' unencoded in a password, so an '@' after the first of "/?#" may still
// end it: then the address cannot be told apart from its path, and only the
// scheme and the host after the last '@' are written. Whatever host is not
// plainly one leaves the scheme alone.
std::string addressForLog(const std::string& url)
{
    // "scheme:" followed by at least one '/'; without it the text starts
    // with the authority, as curl reads a URL without a scheme.
    size_t start = 0;
    std::string scheme;
    size_t colon = 0;
    while (colon < url.size() && isSchemeChar(url[colon]))
        ++colon;
    if (colon > 0 && colon + 1 < url.size() && url[colon] == ':' && url[colon + 1] == '/' &&
        std::isalpha(static_cast<unsigned char>(url[0]))) {
        start = colon + 1;
        while (start < url.size() && url[start] == '/')
            ++start;
        scheme = url.substr(0, colon) + "://";
    }
    const std::string nothing = scheme.empty() ? "(address not shown)" : scheme;
    const size_t end = url.find_first_of("/?#", start);
    const size_t lastAt = url.rfind('@');
    const bool atPastEnd = lastAt != std::string::npos && lastAt >= start && end != std::string::npos && lastAt > end;
    if (atPastEnd) {
        const size_t hostEnd = url.find_first_of("/?#", lastAt);
        const std::string host =
            url.substr(lastAt + 1, hostEnd == std::string::npos ? std::string::npos : hostEnd - lastAt - 1);
        return isPlainHost(host) ? scheme + host : nothing;
    }
    const size_t authorityEnd = end == std::string::npos ? url.size() : end;
    const size_t hostStart = lastAt != std::string::npos && lastAt >= start ? lastAt + 1 : start;
    const std::string host = url.substr(hostStart, authorityEnd - hostStart);
    if (!isPlainHost(host))
        return nothing;
    const size_t pathEnd = std::min(url.find_first_of("?#", authorityEnd), url.size());
    return scheme + host + url.substr(authorityEnd, pathEnd - authorityEnd);
}

} // namespace cc
