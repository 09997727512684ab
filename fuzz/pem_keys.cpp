// Key texts through the security library: the input is the PEM text (and, for the locked
// kind, a pass phrase). Each read gives a key or none; RSA over it gives bytes or one of the
// RSA texts, never a prompt and never a text of another kind.
//
// Input: byte 0 picks the kind (0 public, 1 certificate, 2 private) and, bit 2, a pass
// phrase of the next byte's length; the rest is the key text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "foundation/foundation.h"
#include "fuzz_check.h"
#include "network/security.h"

namespace {

bool StartsWith(const char *text, const char *prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool RsaText(const char *text) {
    for (const char *known : {"error: invalid key", "error: not an RSA key", "error: message too large",
                              "error: invalid message size", "error: SSL operation failed"})
        if (StartsWith(text, known))
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    if (!QKFoundationInitialize() || !QKSecurityInitialize())
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size) {
    if (size < 2 || size > 16384)
        return 0;
    int kind = bytes[0] % 3;
    char phrase[256] = {};
    size_t used = 1;
    const char *passphrase = nullptr;
    if (bytes[0] & 4) {
        size_t n = bytes[1] < size - 2 ? bytes[1] : size - 2;
        std::memcpy(phrase, bytes + 2, n);
        passphrase = phrase;
        used = 2 + n;
    }
    const char *pem = reinterpret_cast<const char *>(bytes + used);
    uint32_t pem_length = uint32_t(size - used);
    QKSecurityFreeKey(QKSecurityLoadKey(pem, pem_length, kind, passphrase));
    static const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (bool encrypt : {true, false}) {
        for (bool public_key : {true, false}) {
            uint8_t *out = nullptr;
            uint32_t length = 0;
            char *error = nullptr;
            int32_t code = 0;
            bool ok = QKSecurityRsa(encrypt, public_key, data, sizeof(data), pem, pem_length, passphrase, out, length,
                                    error, code);
            CHECK(ok ? out != nullptr && error == nullptr : out == nullptr && error != nullptr && RsaText(error));
            std::free(out);
            std::free(error);
        }
    }
    return 0;
}
