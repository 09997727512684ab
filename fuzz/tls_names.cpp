// The host-name matcher against the library's own X509_check_host with its default flags,
// over a certificate that carries the pattern as its one DNS name. Hosts beginning with a
// dot are left out: the library reads them as "any subdomain", which no socket name asks.
//
// Input: byte 0 is the pattern's length; the pattern follows, then the host.
#include <cstdint>
#include <cstring>
#include <string>

#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "foundation/foundation.h"
#include "fuzz_check.h"
#include "network/security.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    if (!QKFoundationInitialize() || !QKSecurityInitialize())
        __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size) {
    if (size < 2 || size > 600)
        return 0;
    size_t pattern_length = bytes[0] < size - 1 ? bytes[0] : size - 1;
    std::string pattern(reinterpret_cast<const char *>(bytes + 1), pattern_length);
    std::string host(reinterpret_cast<const char *>(bytes + 1 + pattern_length), size - 1 - pattern_length);
    if (host.empty() || host[0] == '.' || host.find('\0') != std::string::npos || pattern.empty())
        return 0;
    X509 *certificate = X509_new();
    GENERAL_NAMES *names = sk_GENERAL_NAME_new_null();
    GENERAL_NAME *name = GENERAL_NAME_new();
    ASN1_IA5STRING *text = ASN1_IA5STRING_new();
    ASN1_STRING_set(text, pattern.data(), int(pattern.size()));
    GENERAL_NAME_set0_value(name, GEN_DNS, text);
    sk_GENERAL_NAME_push(names, name);
    X509_add1_ext_i2d(certificate, NID_subject_alt_name, names, 0, 0);
    GENERAL_NAMES_free(names);
    int library = X509_check_host(certificate, host.data(), host.size(), 0, nullptr);
    X509_free(certificate);
    bool ours = QKTlsNameMatches(pattern.data(), pattern.size(), host.c_str());
    CHECK(library >= 0);
    CHECK(ours == (library == 1));
    return 0;
}
