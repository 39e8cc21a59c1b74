// How a file name goes into an address: the rule of RFC 3986 2.1 by bytes.
#include "network/PathEncoding.h"

#include <gtest/gtest.h>

#include <string>

// Each byte of a name as it goes into an address: letters, digits and
// "-._~" kept, the '/' between segments kept, every other byte %XX in
// uppercase hex, each byte of a UTF-8 letter on its own.
TEST(PathEncoding, EncodesEachSegmentKeepingTheSlash)
{
    const struct {
        const char* name;
        std::string path, encoded;
    } rows[] = {
        {"unreserved kept", "AZaz09-._~", "AZaz09-._~"},
        {"slash kept", "ui/icons/ok.png", "ui/icons/ok.png"},
        {"space", "ui/Button Pressed.txt", "ui/Button%20Pressed.txt"},
        {"percent", "100%.txt", "100%25.txt"},
        {"already encoded text encoded again", "a%20b", "a%2520b"},
        {"fragment and query marks", "a#b?c", "a%23b%3Fc"},
        {"sub-delimiters and gen-delimiters", "!$&'()*+,;=:@[]", "%21%24%26%27%28%29%2A%2B%2C%3B%3D%3A%40%5B%5D"},
        {"two-byte UTF-8", "caf\xc3\xa9", "caf%C3%A9"},
        {"three-byte UTF-8", "\xe6\x97\xa5.png", "%E6%97%A5.png"},
        {"control and high bytes", std::string("\x01\x7f\xff", 3), "%01%7F%FF"},
        {"back slash and quote", "a\\b\"", "a%5Cb%22"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(cc::network::encodePath(row.path), row.encoded);
    }
}
