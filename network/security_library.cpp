// The security library and the cryptographic functions over it.
//
// Salted format (the one the library's command-line encryption tool writes):
//
//   offset  size  field
//   0       8     "Salted__"
//   8       8     salt
//   16      ...   cipher text
//
// Key and IV come from the password and the salt by the library's key derivation with MD5
// and one iteration.
#include "network/security.h"
#include "network/security_library.h"

#include "platform/primitives/security.h"
#include "util/random_sort.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Loads the security library on first use, binds its functions by name into the one global table
// QKssl, and builds the block ciphers, RSA, the cipher list and the error texts on that table. The
// public functions that call the library start with QKSecurityInitialize, directly or through
// another, or test s_initialised, because the slots are null before binding and after
// QKSecurityFinalize. The script cipher converts its strings to bytes, hands them to
// QKSecurityBlockCipher and turns the returned code into text. Library errors sit in the library's
// own queue, so the order of reading and clearing it decides which reason a caller sees.
const char kQKSecurityLibraryName[] =
#ifdef _WIN32
    "sflsecurity.dll";
#else
    "sflsecurity.so";
#endif

QKSecurityEntries QKssl;

// Turns each entry of a group into its quoted name and a comma; the nullptr written after the
// group closes the array, so a reader can walk it without a count.
#define QK_SECURITY_NAME(name, result, parameters) #name,
const char *const kQKSecurityCryptoNames[] = {QK_SECURITY_CRYPTO_GROUP(QK_SECURITY_NAME) nullptr};
const char *const kQKSecurityTlsNames[] = {QK_SECURITY_TLS_GROUP(QK_SECURITY_NAME) nullptr};
#undef QK_SECURITY_NAME

namespace {

// The handle outlives QKSecurityFinalize, so a later initialisation binds again without loading
// again. A failed load leaves it null and the next call tries once more.
void *s_library;
bool s_initialised;
char *s_certificates;

constexpr uint32_t kSaltSize = 8;
constexpr uint32_t kIvSize = 16;
constexpr uint32_t kMaxKeyBits = 2048;
const char kSaltedMagic[] = "Salted__";

// Binds one group: every name or none.
template <typename Bind>
bool BindGroup(void *library, Bind bind) {
    // Every slot is written even after a miss, so a failed group can leave a mix of bound and null
    // slots; QKSecurityInitialize clears the whole table in that case.
    bool all = true;
    bind([&](const char *name, void *&slot) {
        slot = QKPlatformLibrarySymbol(library, name);
        all = all && slot != nullptr;
    });
    return all;
}

bool BindCrypto(void *library) {
    return BindGroup(library, [&](auto one) {
// Passes the quoted name and its slot in QKssl, viewed as a void pointer, to BindGroup's lambda.
// BindTls uses this macro too, which is why it is undefined only there; keep the two functions in
// this order.
#define QK_SECURITY_BIND(name, result, parameters) one(#name, reinterpret_cast<void *&>(QKssl.name));
        QK_SECURITY_CRYPTO_GROUP(QK_SECURITY_BIND)
    });
}

bool BindTls(void *library) {
    return BindGroup(library, [&](auto one) { QK_SECURITY_TLS_GROUP(QK_SECURITY_BIND) });
#undef QK_SECURITY_BIND
}

char *CopyText(const char *text) {
    size_t n = std::strlen(text);
    char *copy = static_cast<char *>(std::malloc(n + 1));
    if (copy != nullptr)
        std::memcpy(copy, text, n + 1);
    return copy;
}

// " (SSL error: %s)" after the text when the library has an error queued.
char *WithLibraryReason(const char *text) {
    // Takes the oldest error off the queue, so a second call reports the next one. With nothing
    // queued the text is copied unchanged, and a null text stays null. The result is a heap copy,
    // or null when memory runs out.
    unsigned long error = QKssl.ERR_get_error();
    if (error == 0)
        return text != nullptr ? CopyText(text) : nullptr;
    const char *reason = QKssl.ERR_reason_error_string(error);
    char buffer[512];
    std::snprintf(buffer, sizeof(buffer), "%s (SSL error: %s)", text != nullptr ? text : "",
                  reason != nullptr ? reason : "unknown");
    return CopyText(buffer);
}

} // namespace

bool QKSecurityInitialize() {
    if (s_initialised)
        return true;
    if (s_library == nullptr)
        s_library = QKPlatformLoadLibraryBesideExecutable(kQKSecurityLibraryName);
    if (s_library == nullptr)
        return false;
    // Both groups are required even for callers that only want ciphers. On a miss the table is
    // emptied, so no half-bound set remains, and the flag stays false so that the next call binds
    // again.
    if (!BindCrypto(s_library) || !BindTls(s_library)) {
        QKssl = QKSecurityEntries{};
        return false;
    }
    QKssl.ERR_load_crypto_strings();
    QKssl.OpenSSL_add_all_ciphers();
    // The engine's own state, beginning with the random seed, stirred into the pool.
    uint8_t state[16] = {};
    std::memcpy(state, &QKrandomseed, sizeof(QKrandomseed));
    const void *where = &state;
    std::memcpy(state + 8, &where, sizeof(where) < 8 ? sizeof(where) : 8);
    // The entropy estimate of 0.0 tells the library to mix these bytes in without counting them as
    // randomness.
    QKssl.RAND_add(state, int(sizeof(state)), 0.0);
    s_initialised = true;
    return true;
}

void QKSecurityFinalize() {
    if (s_initialised) {
        // The clean-ups are called through the table, so they must run before it is cleared.
        // Without a completed initialisation those slots may be null, hence the test of the flag.
        QKssl.EVP_cleanup();
        QKssl.ERR_free_strings();
    }
    QKssl = QKSecurityEntries{};
    s_initialised = false;
    std::free(s_certificates);
    s_certificates = nullptr;
    // The library stays mapped: the library's own exit handlers run from it.
}

void QKSecurityReset() {
    s_initialised = false;
}

bool QKSocketsEnsureTls() {
    if (!QKSecurityInitialize())
        return false;
    // Kept apart from s_initialised: the TLS start-up runs at most once in the life of the
    // process, and only after the table is bound.
    static bool tls_started;
    if (!tls_started) {
        QKssl.SSL_library_init();
        QKssl.SSL_load_error_strings();
        tls_started = true;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Block ciphers.

namespace {

// Owns the library context and the key buffer, so that each early return of QKSecurityBlockCipher
// releases both. The output buffer is not covered and is freed by hand there.
struct CipherContext {
    void *context = nullptr;
    uint8_t *key = nullptr;
    ~CipherContext() {
        if (context != nullptr)
            QKssl.EVP_CIPHER_CTX_free(context);
        std::free(key);
    }
};

} // namespace

// Initialises the context in two steps: first with the cipher alone, so that the key length can be
// changed and read back, then with key and IV once they are known. In between, the key is either
// copied as given or derived from the password. The outputs are cleared first and set only on full
// success; the caller then owns r_bytes.
bool QKSecurityBlockCipher(const QKSecurityCipherRequest &rq, uint8_t *&r_bytes, uint32_t &r_length,
                           int32_t &r_code) {
    r_bytes = nullptr;
    r_length = 0;
    r_code = 0;
    if (!QKSecurityInitialize() || rq.key_bits > kMaxKeyBits)
        return false;
    const void *cipher = QKssl.EVP_get_cipherbyname(rq.cipher);
    if (cipher == nullptr) {
        r_code = kQKSecurityErrorCipherName;
        return false;
    }
    int encrypt = rq.decrypt ? 0 : 1;
    CipherContext c;
    c.context = QKssl.EVP_CIPHER_CTX_new();
    if (c.context == nullptr || QKssl.EVP_CipherInit_ex(c.context, cipher, nullptr, nullptr, nullptr, encrypt) != 1)
        return false;
    // A key size under 8 bits would set a key of no bytes, which some ciphers of the library
    // read past: refused like a length the cipher does not take.
    if (rq.key_bits != 0 && (rq.key_bits < 8 || QKssl.EVP_CIPHER_CTX_set_key_length(c.context, int(rq.key_bits / 8)) != 1))
        return false;
    // These differ when a key size was asked for: 64 bits on a cipher whose own key is 16 bytes
    // gives 8 here and 16 below, and the derivation still writes 16.
    int key_length = QKssl.EVP_CIPHER_CTX_key_length(c.context);
    int cipher_key_length = QKssl.EVP_CIPHER_key_length(cipher);
    if (key_length < 0 || cipher_key_length < 0)
        return false;
    // The derivation writes the cipher's own key length, which a key size may exceed or
    // undercut: the buffer holds the larger.
    size_t key_buffer = size_t(key_length > cipher_key_length ? key_length : cipher_key_length);
    // The extra byte keeps the request above zero for a cipher without a key.
    c.key = static_cast<uint8_t *>(std::calloc(key_buffer + 1, 1));
    if (c.key == nullptr) {
        r_code = kQKSecurityErrorMemory;
        return false;
    }
    uint8_t iv[64] = {};
    // The derivation writes as many IV bytes as the cipher takes, so a longer IV than this buffer
    // must be refused before it runs.
    if (QKssl.EVP_CIPHER_CTX_iv_length(c.context) > int(sizeof(iv)))
        return false;
    const uint8_t *data = rq.data;
    uint32_t length = rq.length;
    uint8_t salt[kSaltSize] = {};
    if (!rq.password) {
        // A raw key must fit exactly, with no padding or cutting: a cipher with a 16-byte key
        // refuses 15 or 17 bytes with the key size code.
        if (rq.key_length != uint32_t(key_length)) {
            r_code = kQKSecurityErrorKeySize;
            return false;
        }
        if (key_length > 0)
            std::memcpy(c.key, rq.key, size_t(key_length));
    } else {
        // A given salt is cut to 8 bytes or filled up with zeros: "abc" becomes those three bytes
        // and five zeros.
        if (rq.salt != nullptr)
            std::memcpy(salt, rq.salt, rq.salt_length < kSaltSize ? rq.salt_length : kSaltSize);
        else if (QKssl.RAND_bytes(salt, int(kSaltSize)) != 1)
            return false;
        // The header is removed whether or not a salt was given, but a given salt wins over the
        // stored one. For 48 bytes of input with the header, the salt is bytes 8 to 15 and the 32
        // bytes from offset 16 are deciphered. Input without the header is deciphered from its
        // first byte.
        if (rq.decrypt && length >= 16 && std::memcmp(data, kSaltedMagic, 8) == 0) {
            if (rq.salt == nullptr)
                std::memcpy(salt, data + 8, kSaltSize);
            data += 16;
            length -= 16;
        }
        if (rq.key_length > uint32_t(INT_MAX))
            return false;
        // Stands in for a null password: given null data, the derivation only returns the key
        // length and derives nothing.
        static const uint8_t nothing = 0;
        if (QKssl.EVP_BytesToKey(cipher, QKssl.EVP_md5(), salt, rq.key != nullptr ? rq.key : &nothing,
                                 int(rq.key_length), 1, c.key, iv) <= 0)
            return false;
    }
    if (rq.iv != nullptr && rq.iv_length > 0) {
        // Clears the derived IV first, so that a short explicit one is followed by zeros and not
        // by derived bytes.
        std::memset(iv, 0, sizeof(iv));
        std::memcpy(iv, rq.iv, rq.iv_length < kIvSize ? rq.iv_length : kIvSize);
    }
    if (QKssl.EVP_CipherInit_ex(c.context, nullptr, nullptr, c.key, iv, encrypt) != 1)
        return false;
    int block = QKssl.EVP_CIPHER_block_size(cipher);
    // Covers the 16-byte header, the data and one block of padding. Encrypting 20 bytes with a
    // 16-byte block reserves 54 and uses 16 + 32 = 48. The sum is 64-bit so that it cannot wrap
    // before the comparison, and the comparison also keeps the length within the int that the
    // library takes.
    uint64_t capacity = uint64_t(length) + uint64_t(block > 0 ? block : 0) + 18;
    if (capacity > uint64_t(INT_MAX)) {
        r_code = kQKSecurityErrorMemory;
        return false;
    }
    uint8_t *out = static_cast<uint8_t *>(std::malloc(size_t(capacity) + 1));
    if (out == nullptr) {
        r_code = kQKSecurityErrorMemory;
        return false;
    }
    uint32_t written = 0;
    // Only password encryption writes the header, since decryption needs the salt to derive the
    // same key. A raw key yields bare cipher text.
    if (rq.password && !rq.decrypt) {
        std::memcpy(out, kSaltedMagic, 8);
        std::memcpy(out + 8, salt, kSaltSize);
        written = 16;
    }
    static const uint8_t empty = 0;
    int n = 0, tail = 0;
    // The final call writes directly after the n bytes of the update, and it is here that bad
    // padding shows when deciphering. A failure drops the whole output, including what the update
    // already produced.
    if (QKssl.EVP_CipherUpdate(c.context, out + written, &n, length > 0 ? data : &empty, int(length)) != 1 ||
        QKssl.EVP_CipherFinal_ex(c.context, out + written + n, &tail) != 1) {
        std::free(out);
        return false;
    }
    written += uint32_t(n) + uint32_t(tail);
    out[written] = 0;
    r_bytes = out;
    r_length = written;
    return true;
}

namespace {

// The native bytes of a string (none for null): a native string's own (not NUL-terminated),
// else a converted copy (NUL-terminated, freed with free). The data is read in place, since
// it may be large.
struct NativeText {
    char *chars = nullptr;
    uint32_t count = 0;
    bool ok = true;
    bool owned = false;
    explicit NativeText(QKStringRef string, bool terminated = false) {
        if (string == nullptr)
            return;
        // The borrowed pointer is valid only as long as the string lives unchanged. A caller that
        // needs a NUL at the end passes terminated and gets a converted copy instead.
        if (!terminated && QKStringIsNative(string) && (chars = QKStringGetNativeCharPtr(string)) != nullptr) {
            count = QKStringGetLength(string);
            return;
        }
        // A failed conversion clears both flags, so the destructor frees nothing and the caller
        // sees ok false.
        ok = owned = QKStringConvertToNative(string, chars, count);
    }
    ~NativeText() {
        if (owned)
            std::free(chars);
    }
    NativeText(const NativeText &) = delete;
    NativeText &operator=(const NativeText &) = delete;
    const uint8_t *bytes() const { return reinterpret_cast<const uint8_t *>(chars); }
};

} // namespace

bool QKSecurityEncryptDecrypt(bool decrypt, QKStringRef cipher, QKStringRef data, QKStringRef key, bool password,
                              QKStringRef salt, QKStringRef iv, uint32_t key_bits, QKStringRef &r_result,
                              char *&r_error, bool &r_out_of_memory) {
    r_result = nullptr;
    r_error = nullptr;
    r_out_of_memory = false;
    if (!QKSecurityInitialize()) {
        r_error = CopyText("ssl library not found");
        r_out_of_memory = r_error == nullptr;
        return false;
    }
    NativeText name(cipher, true), source(data), secret(key), salt_text(salt), iv_text(iv);
    if (!name.ok || !source.ok || !secret.ok || !salt_text.ok || !iv_text.ok) {
        r_out_of_memory = true;
        return false;
    }
    QKSecurityCipherRequest rq = {};
    rq.decrypt = decrypt;
    rq.cipher = name.chars != nullptr ? name.chars : "";
    rq.data = source.bytes();
    rq.length = source.count;
    rq.key = secret.bytes();
    rq.key_length = secret.count;
    rq.password = password;
    rq.key_bits = key_bits;
    // A null salt asks for a random one, while an empty string is still a given salt: it needs a
    // non-null pointer even if it has no characters, and then counts as eight zero bytes.
    rq.salt = salt != nullptr ? (salt_text.chars != nullptr ? salt_text.bytes() : reinterpret_cast<const uint8_t *>(""))
                              : nullptr;
    rq.salt_length = salt_text.count;
    rq.iv = iv != nullptr ? iv_text.bytes() : nullptr;
    rq.iv_length = iv_text.count;
    uint8_t *bytes = nullptr;
    uint32_t length = 0;
    int32_t code = 0;
    if (QKSecurityBlockCipher(rq, bytes, length, code)) {
        // Hands the malloc'd bytes over to the new string, so they are not freed here.
        bool made = QKStringCreateWithNativeCharsAndRelease(reinterpret_cast<char *>(bytes), length, r_result);
        r_out_of_memory = !made;
        return made;
    }
    switch (code) {
    case kQKSecurityErrorCipherName:
        r_error = CopyText("invalid cipher name");
        break;
    case kQKSecurityErrorKeySize:
        r_error = CopyText("invalid keystring for specified keysize");
        break;
    case kQKSecurityErrorMemory:
        r_out_of_memory = true;
        return false;
    default:
        // Peeks first, so that a failure without a library reason leaves r_error null. This path
        // returns directly, because below the switch a null text means that memory ran out.
        if (s_initialised && QKssl.ERR_peek_error() != 0)
            r_error = WithLibraryReason(nullptr);
        return false;
    }
    r_out_of_memory = r_error == nullptr;
    return false;
}

// ---------------------------------------------------------------------------------------
// RSA.

void *QKSecurityLoadKey(const char *pem, uint32_t length, int kind, const char *passphrase) {
    // The library takes the length as an int and reads a negative one as "measure the string", so
    // larger lengths are refused.
    if (!QKSecurityInitialize() || length > uint32_t(INT_MAX))
        return nullptr;
    void *bio = QKssl.BIO_new_mem_buf(length > 0 ? pem : "", int(length));
    if (bio == nullptr)
        return nullptr;
    // A pass phrase as the callback's data: the library's default callback answers it, and
    // the empty one when none is given, so it never asks at a console.
    void *phrase = const_cast<char *>(passphrase != nullptr ? passphrase : "");
    void *key = nullptr;
    if (kind == kQKSecurityKeyPrivate) {
        key = QKssl.PEM_read_bio_PrivateKey(bio, nullptr, nullptr, phrase);
    } else if (kind == kQKSecurityKeyCertificate) {
        if (void *certificate = QKssl.PEM_read_bio_X509(bio, nullptr, nullptr, phrase)) {
            // The key carries its own reference, so it stays valid after the certificate is freed.
            key = QKssl.X509_get_pubkey(certificate);
            QKssl.X509_free(certificate);
        }
    } else {
        key = QKssl.PEM_read_bio_PUBKEY(bio, nullptr, nullptr, phrase);
    }
    // The BIO reads the caller's text in place; it is released before returning, so the text need
    // not outlive the call.
    QKssl.BIO_free(bio);
    return key;
}

void QKSecurityFreeKey(void *key) {
    // After QKSecurityFinalize the slot is null, so the flag is tested before calling through it.
    if (key != nullptr && s_initialised)
        QKssl.EVP_PKEY_free(key);
}

// Runs down a chain of checks in which the first failure picks the text, then releases everything
// in one place. A non-null r_bytes marks success.
bool QKSecurityRsa(bool encrypt, bool public_key, const uint8_t *data, uint32_t length, const char *pem,
                   uint32_t pem_length, const char *passphrase, uint8_t *&r_bytes, uint32_t &r_length,
                   char *&r_error, int32_t &r_code) {
    r_bytes = nullptr;
    r_length = 0;
    r_error = nullptr;
    r_code = 0;
    if (!QKSecurityInitialize()) {
        r_error = CopyText("error: ssl library initialization failed");
        r_code = r_error == nullptr ? 1 : 0;
        return false;
    }
    const char *text = nullptr;
    void *key = QKSecurityLoadKey(pem, pem_length, public_key ? kQKSecurityKeyPublic : kQKSecurityKeyPrivate,
                                  passphrase);
    void *rsa = key != nullptr ? QKssl.EVP_PKEY_get1_RSA(key) : nullptr;
    uint8_t *out = nullptr;
    int size = 0;
    if (key == nullptr) {
        text = "error: invalid key";
    } else if (rsa == nullptr) {
        text = "error: not an RSA key";
    } else if ((size = QKssl.RSA_size(rsa)) <= 0) {
        text = "error: SSL operation failed";
    } else if ((out = static_cast<uint8_t *>(std::malloc(size_t(size) + 1))) == nullptr) {
        // No text is set here: code 1 with a null r_error is how the caller learns that memory ran
        // out.
        r_code = 1;
    } else if (encrypt && uint64_t(length) > uint64_t(size) - 11) {
        // The padding takes at least 11 bytes, so a 256-byte key carries at most 245. Deciphering
        // instead wants exactly one block of the key's size, 256 bytes here.
        text = "error: message too large";
    } else if (!encrypt && length != uint32_t(size)) {
        text = "error: invalid message size";
    } else {
        static const uint8_t empty = 0;
        const uint8_t *from = length > 0 ? data : &empty;
        int n = encrypt ? (public_key ? QKssl.RSA_public_encrypt : QKssl.RSA_private_encrypt)(
                              int(length), from, out, rsa, kQKRsaPkcs1Padding)
                        : (public_key ? QKssl.RSA_public_decrypt : QKssl.RSA_private_decrypt)(
                              int(length), from, out, rsa, kQKRsaPkcs1Padding);
        if (n < 0) {
            text = "error: SSL operation failed";
        } else {
            out[n] = 0;
            r_bytes = out;
            r_length = uint32_t(n);
            // Passes ownership to r_bytes, so that the shared free below does nothing.
            out = nullptr;
        }
    }
    std::free(out);
    if (rsa != nullptr)
        QKssl.RSA_free(rsa);
    QKSecurityFreeKey(key);
    if (r_bytes != nullptr)
        return true;
    if (text != nullptr) {
        // Must come before the queue is cleared, or the library's reason would be lost. Clearing
        // then keeps the remaining errors from turning up in a later, unrelated call.
        r_error = WithLibraryReason(text);
        if (r_error == nullptr)
            r_code = 1;
    }
    QKssl.ERR_clear_error();
    return false;
}

// ---------------------------------------------------------------------------------------
// The cipher list, the error text, the certificate setting.

namespace {

struct CipherList {
    QKStringRef list = nullptr;
    bool ok = true;
};

void AddCipherName(const void *cipher, const char *from, const char *, void *data) {
    CipherList &c = *static_cast<CipherList *>(data);
    // Only names starting with a lower-case letter are listed. After a failed append the remaining
    // callbacks do nothing, since the enumeration cannot be stopped.
    if (!c.ok || from == nullptr || from[0] < 'a' || from[0] > 'z')
        return;
    char line[160];
    const void *resolved = QKssl.EVP_get_cipherbyname(from);
    // The library gives key lengths in bytes: 16 becomes "aes-128-cbc,128".
    if (resolved != nullptr)
        std::snprintf(line, sizeof(line), "%s,%d", from, QKssl.EVP_CIPHER_key_length(resolved) * 8);
    else
        std::snprintf(line, sizeof(line), "%s", from);
    // The separator goes before each name but the first, so the list has no trailing line break.
    if (!QKStringIsEmpty(c.list) && !QKStringAppendNativeChars(c.list, "\n", 1))
        c.ok = false;
    if (c.ok && !QKStringAppendNativeChars(c.list, line, uint32_t(std::strlen(line))))
        c.ok = false;
    (void)cipher;
}

} // namespace

bool QKSecurityCipherNames(QKStringRef &r_list, char *&r_error) {
    r_error = nullptr;
    r_list = nullptr;
    if (!QKSecurityInitialize()) {
        r_error = CopyText("ssl library not found");
        QKStringCreateWithCString("", r_list);
        return false;
    }
    CipherList c;
    if (!QKStringCreateMutable(0, c.list))
        return false;
    QKssl.EVP_CIPHER_do_all_sorted(AddCipherName, &c);
    if (!c.ok) {
        QKValueRelease(c.list);
        return false;
    }
    r_list = c.list;
    return true;
}

void QKSecurityLastErrorText(char (&r_text)[256]) {
    if (!QKSecurityInitialize()) {
        std::snprintf(r_text, sizeof(r_text), "%s", "ssl library not found");
        return;
    }
    // Leaves an empty text when nothing is queued. Otherwise the oldest error is removed, so
    // repeated calls walk through the queue.
    r_text[0] = 0;
    if (unsigned long error = QKssl.ERR_get_error())
        QKssl.ERR_error_string_n(error, r_text, sizeof(r_text));
}

const char *QKSecurityGetCertificatesSetting() {
    // Still owned here: the pointer is good until the next successful set or QKSecurityFinalize.
    return s_certificates;
}

bool QKSecuritySetCertificatesSetting(const char *text, uint32_t length) {
    // The copy is made before the old text is freed, so a failed allocation keeps the old setting,
    // and the new text may even lie within the old one.
    char *copy = static_cast<char *>(std::malloc(size_t(length) + 1));
    if (copy == nullptr)
        return false;
    if (length > 0)
        std::memcpy(copy, text, length);
    copy[length] = 0;
    std::free(s_certificates);
    s_certificates = copy;
    return true;
}
