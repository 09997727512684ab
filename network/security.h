// The security glue: the security library ("sflsecurity.dll" beside the engine), bound by name
// in two groups of entry points, each all or nothing; the block ciphers, RSA, the cipher list
// and the library's error texts over it; the certificate authorities, peer verification and
// host-name check of TLS sockets (network/tls.cpp). Main thread only.
//
// Error texts come back as heap C strings (freed with free); null means no text.
#pragma once

#include "foundation/foundation.h"

#include <cstddef>
#include <cstdint>

// Loads and initialises the library once; false when it or an entry point is missing.
bool QKSecurityInitialize();
// Engine close: the library's clean-ups, both groups released, the flag cleared, the
// "sslcertificates" setting freed.
void QKSecurityFinalize();
// Engine open: the flag cleared.
void QKSecurityReset();
// Whether the TLS group is bound (after QKSecurityInitialize).
bool QKSocketsEnsureTls();

// Codes of a block cipher that has no result.
constexpr int32_t kQKSecurityErrorCipherName = 789;
constexpr int32_t kQKSecurityErrorKeySize = 790;
constexpr int32_t kQKSecurityErrorMemory = 791;

struct QKSecurityCipherRequest {
    bool decrypt;
    const char *cipher; // NUL-terminated
    const uint8_t *data;
    uint32_t length;
    const uint8_t *key; // or password
    uint32_t key_length;
    bool password;
    uint32_t key_bits; // 0: the cipher's own; at most 2048
    const uint8_t *salt; // null: none
    uint32_t salt_length;
    const uint8_t *iv; // null or empty: none
    uint32_t iv_length;
};

// The bytes (malloc'd, a NUL after them) or false: with a code above, or 0 for a failure
// that has none (the library's own error stays queued).
bool QKSecurityBlockCipher(const QKSecurityCipherRequest &request, uint8_t *&r_bytes, uint32_t &r_length,
                           int32_t &r_code);

// The scripts' block cipher: strings taken as native text, the result a native string of
// the output bytes. On failure r_error is the text (or null) and r_out_of_memory says
// whether memory ran out.
bool QKSecurityEncryptDecrypt(bool decrypt, QKStringRef cipher, QKStringRef data, QKStringRef key, bool password,
                              QKStringRef salt, QKStringRef iv, uint32_t key_bits, QKStringRef &r_result,
                              char *&r_error, bool &r_out_of_memory);

// Key kinds of QKSecurityLoadKey.
constexpr int kQKSecurityKeyPublic = 0;
constexpr int kQKSecurityKeyCertificate = 1;
constexpr int kQKSecurityKeyPrivate = 2;
// The library's key (an EVP_PKEY, freed by the caller through the library) or null. No pass
// phrase is read as the empty one, so that the library never prompts.
void *QKSecurityLoadKey(const char *pem, uint32_t length, int kind, const char *passphrase);
void QKSecurityFreeKey(void *key);

// RSA with PKCS #1 v1.5 padding; a public or a private key for either direction. r_code is 1
// when memory runs out (r_error null then).
bool QKSecurityRsa(bool encrypt, bool public_key, const uint8_t *data, uint32_t length, const char *pem,
                   uint32_t pem_length, const char *passphrase, uint8_t *&r_bytes, uint32_t &r_length,
                   char *&r_error, int32_t &r_code);

// The cipher list, one "name,bits" (or bare name) a line; without the library false with
// the error text "ssl library not found" and r_list empty. False with no text when memory
// runs out.
bool QKSecurityCipherNames(QKStringRef &r_list, char *&r_error);

// The library's next queued error as text (at most 255 characters; empty when none), or
// "ssl library not found".
void QKSecurityLastErrorText(char (&r_text)[256]);

// The library's file name, beside the engine.
extern const char kQKSecurityLibraryName[];

// The "sslcertificates" setting: native text, one path a line; null when unset.
const char *QKSecurityGetCertificatesSetting();
bool QKSecuritySetCertificatesSetting(const char *text, uint32_t length);

// Loads the trusted authorities into a TLS context (an SSL_CTX); false with the text.
bool QKSecurityLoadCertificateAuthorities(void *context, char *&r_error);
// Whether a certificate's DNS name matches a host name: ASCII without case, a "*" only in the
// left-most label, matching within that label only.
bool QKTlsNameMatches(const char *pattern, size_t pattern_length, const char *host);
// 0, or the verification code that fails the connection (an SSL) for the host name.
long QKTlsCheckHostName(void *connection, const char *host);
