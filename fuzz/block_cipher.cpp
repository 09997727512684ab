// Block ciphers over the security library: the cipher, key or password, salt, IV, key size
// and data all come from the input. Every call ends with bytes or one of the cipher codes;
// what encrypts decrypts back to the data (the password form with no salt given, the header
// carrying it); the input itself, decrypted, is salted headers cut anywhere.
//
// Input: byte 0 picks the cipher; byte 1 bits: 0 password form, 1 salt given, 2 IV given,
// 3 key size given; bytes 2-3 the key size (at most 2303 bits, so that the refusal above 2048
// is met); byte 4 the key length; byte 5 the salt length; byte 6 the IV length; then key,
// salt, IV and data in turn, each cut short by the end of the input.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/foundation.h"
#include "fuzz_check.h"
#include "network/security.h"

namespace {

const char *const kCiphers[] = {"aes-128-cbc", "aes-256-cbc", "aes-192-ctr", "aes-128-ecb", "aes-256-cfb8",
                                "des-ede3-cbc", "bf-cbc", "rc4", "chacha20", "camellia-256-ofb", "cast5-cbc",
                                "aes-128-xts", "nosuch", "", "rc2-40-cbc", "seed-cbc"};

struct Cursor {
    const uint8_t *p;
    size_t left;
    const uint8_t *take(size_t wanted, uint32_t &r_got) {
        size_t n = wanted < left ? wanted : left;
        const uint8_t *at = p;
        p += n;
        left -= n;
        r_got = uint32_t(n);
        return at;
    }
};

bool KnownCode(int32_t code) {
    return code == 0 || code == kQKSecurityErrorCipherName || code == kQKSecurityErrorKeySize ||
           code == kQKSecurityErrorMemory;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    if (!QKFoundationInitialize() || !QKSecurityInitialize())
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size) {
    if (size < 7 || size > 8192)
        return 0;
    QKSecurityCipherRequest rq = {};
    rq.cipher = kCiphers[bytes[0] % (sizeof(kCiphers) / sizeof(kCiphers[0]))];
    uint8_t flags = bytes[1];
    rq.password = (flags & 1) != 0;
    rq.key_bits = (flags & 8) != 0 ? (uint32_t(bytes[2]) << 8 | bytes[3]) % 2304 : 0;
    Cursor c = {bytes + 7, size - 7};
    rq.key = c.take(bytes[4], rq.key_length);
    uint32_t salt_length = 0, iv_length = 0;
    const uint8_t *salt = c.take(bytes[5], salt_length);
    const uint8_t *iv = c.take(bytes[6], iv_length);
    if (flags & 2) {
        rq.salt = salt;
        rq.salt_length = salt_length;
    }
    if (flags & 4) {
        rq.iv = iv;
        rq.iv_length = iv_length;
    }
    rq.data = c.p;
    rq.length = uint32_t(c.left);

    uint8_t *out = nullptr;
    uint32_t length = 0;
    int32_t code = 0;
    // The input as cipher text: any outcome, but a known one.
    rq.decrypt = true;
    if (QKSecurityBlockCipher(rq, out, length, code))
        CHECK(out[length] == 0);
    else
        CHECK(out == nullptr && KnownCode(code));
    std::free(out);

    rq.decrypt = false;
    out = nullptr;
    if (QKSecurityBlockCipher(rq, out, length, code)) {
        CHECK(out[length] == 0);
        QKSecurityCipherRequest back = rq;
        back.decrypt = true;
        back.data = out;
        back.length = length;
        back.salt = nullptr; // the header brings it
        back.salt_length = 0;
        uint8_t *plain = nullptr;
        uint32_t plain_length = 0;
        int32_t back_code = 0;
        CHECK(QKSecurityBlockCipher(back, plain, plain_length, back_code));
        CHECK(plain_length == rq.length && (rq.length == 0 || std::memcmp(plain, rq.data, rq.length) == 0));
        std::free(plain);
    } else {
        CHECK(out == nullptr && KnownCode(code));
    }
    std::free(out);
    return 0;
}
