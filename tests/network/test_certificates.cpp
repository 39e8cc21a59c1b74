/*
 * Makes P-256 keys and X.509 certificates in memory with OpenSSL and writes them as PEM files into
 * an existing folder. The constructor builds two self-signed CAs, then signs three leaves with the
 * first one's key, and records each path in the struct's fields. The CA keys are not written out,
 * so nothing more can be signed once it returns. A failed check throws std::runtime_error out of
 * the constructor.
 */
#include "test_certificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace nettest {

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

void check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("test certificates: ") + what);
}

Key newKey()
{
    Key key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    check(key != nullptr, "key");
    return key;
}

// The subject's public key must be set before this is called for "hash", which is computed from
// it.
void addExtension(X509* certificate, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    check(extension != nullptr, value);
    // Position -1 appends; the certificate takes a copy, so the extension is freed here.
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

// Valid from `fromDays` to `toDays` days from now; self-signed when no issuer
// is given, a CA when `altNames` is empty.
Certificate makeCertificate(const char* commonName, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey,
                            const char* altNames, long fromDays, long toDays)
{
    // Shared by all calls, so no two certificates of one run have the same issuer and serial.
    static long serial = 1;
    Certificate certificate(X509_new(), X509_free);
    X509* c = certificate.get();
    // The field counts from zero: 2 means version 3, which extensions need.
    X509_set_version(c, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c), serial++);
    // A day is 86400 seconds, so -1 puts the start 86400 seconds before now and the certificate is
    // already valid.
    X509_gmtime_adj(X509_getm_notBefore(c), fromDays * 86400);
    X509_gmtime_adj(X509_getm_notAfter(c), toDays * 86400);
    X509_set_pubkey(c, key);
    X509_NAME* name = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1,
                               -1, 0);
    // When self-signed, the issuer name is copied from c's own subject, so the subject must be
    // filled in first.
    X509* signer = issuer ? issuer : c;
    X509_set_issuer_name(c, X509_get_subject_name(signer));
    if (*altNames) {
        addExtension(c, signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(c, signer, NID_subject_alt_name, altNames);
    } else {
        addExtension(c, signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(c, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        addExtension(c, signer, NID_subject_key_identifier, "hash");
    }
    // Signing comes last because the signature covers every field above; X509_sign returns the
    // signature's length, or 0 on failure.
    check(X509_sign(c, issuerKey ? issuerKey : key, EVP_sha256()) > 0, "sign");
    return certificate;
}

void writeCertificates(const std::string& path, std::initializer_list<X509*> certificates)
{
    FILE* file = std::fopen(path.c_str(), "w");
    check(file != nullptr, path.c_str());
    for (X509* certificate : certificates)
        PEM_write_X509(file, certificate);
    std::fclose(file);
}

void writeKey(const std::string& path, EVP_PKEY* key)
{
    FILE* file = std::fopen(path.c_str(), "w");
    check(file != nullptr, path.c_str());
    // No cipher is given, so the key is stored unencrypted and loads without a passphrase.
    PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(file);
}

} // namespace

TestCertificates::TestCertificates(const std::string& folder)
{
    const Key caKey = newKey();
    const Certificate ca = makeCertificate("Test CA", caKey.get(), nullptr, nullptr, "", -1, 30);
    const Key otherKey = newKey();
    const Certificate other = makeCertificate("Other CA", otherKey.get(), nullptr, nullptr, "", -1, 30);
    caFile = folder + "/ca.pem";
    otherCaFile = folder + "/other-ca.pem";
    writeCertificates(caFile, {ca.get()});
    writeCertificates(otherCaFile, {other.get()});

    struct Made {
        Leaf* leaf;
        const char* name;
        const char* altNames;
        long fromDays, toDays;
    };
    // The expired leaf carries the same alternative names as the localhost one, so its dates,
    // ended ten days ago, are what rule it out.
    const Made made[] = {
        {&localhost, "localhost", "DNS:localhost,IP:127.0.0.1", -1, 30},
        {&expired, "expired", "DNS:localhost,IP:127.0.0.1", -20, -10},
        {&otherHost, "elsewhere", "DNS:elsewhere.test", -1, 30},
    };
    for (const Made& m : made) {
        const Key key = newKey();
        const Certificate leaf =
            makeCertificate(m.name, key.get(), ca.get(), caKey.get(), m.altNames, m.fromDays, m.toDays);
        // For folder "/tmp/t" the first leaf gives "/tmp/t/localhost.pem" and
        // "/tmp/t/localhost-key.pem".
        m.leaf->certificate = folder + "/" + m.name + ".pem";
        m.leaf->key = folder + "/" + m.name + "-key.pem";
        writeCertificates(m.leaf->certificate, {leaf.get()});
        writeKey(m.leaf->key, key.get());
    }
}

} // namespace nettest
