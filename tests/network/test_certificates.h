// Certificates made when a test runs: a CA, leaves it signed (one for
// "localhost" and 127.0.0.1, one long expired, one for another host) and a
// second CA that signed nothing here, written as PEM files into a folder.
#pragma once

#include <string>

namespace nettest {

struct Leaf {
    std::string certificate;  // PEM file: the leaf alone
    std::string key;          // PEM file: the leaf's private key
};

struct TestCertificates {
    explicit TestCertificates(const std::string& folder);

    std::string caFile;
    std::string otherCaFile;
    Leaf localhost;
    Leaf expired;
    Leaf otherHost;
};

} // namespace nettest
