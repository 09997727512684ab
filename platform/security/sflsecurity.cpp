// The security library the engine loads at run time: OpenSSL's own functions, exported under
// their names (exports.txt), and functions for the names that OpenSSL has since turned into
// macros, so that an engine written for the older interface binds every name it asks for.
//
// The functions defined here take and answer the untyped pointers the engine declares, so
// that a call through its table has exactly the function's own type.
//
// The first initialisation loads the default and the legacy providers, so that every cipher
// the cipher list names really runs (the legacy ones among them).
#include <openssl/conf.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <csignal>
#ifndef _WIN32
#include <signal.h>
#endif
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#ifdef _WIN32
#define QK_EXPORT extern "C" __declspec(dllexport)
#else
#define QK_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

OSSL_PROVIDER *s_default;
OSSL_PROVIDER *s_legacy;

void UnloadProviders() {
    if (s_legacy != nullptr)
        OSSL_PROVIDER_unload(s_legacy);
    if (s_default != nullptr)
        OSSL_PROVIDER_unload(s_default);
    s_legacy = s_default = nullptr;
}

// The providers stay loaded until the process ends: one unloaded under a live context would
// take its cipher code with it. A provider loaded by name is the caller's to unload.
void LoadProviders() {
    static std::once_flag once;
    std::call_once(once, [] {
        s_default = OSSL_PROVIDER_load(nullptr, "default");
        s_legacy = OSSL_PROVIDER_load(nullptr, "legacy");
        ERR_clear_error();
        std::atexit(UnloadProviders);
    });
}

} // namespace

#undef OpenSSL_add_all_ciphers
QK_EXPORT void OpenSSL_add_all_ciphers(void) {
    OPENSSL_init_crypto(OPENSSL_INIT_ADD_ALL_CIPHERS, nullptr);
    LoadProviders();
}

#undef ERR_load_crypto_strings
QK_EXPORT void ERR_load_crypto_strings(void) {
    OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
}

// Clean-ups that the library now does by itself at exit.
#undef EVP_cleanup
QK_EXPORT void EVP_cleanup(void) {}
#undef ERR_free_strings
QK_EXPORT void ERR_free_strings(void) {}

#undef EVP_CIPHER_key_length
QK_EXPORT int EVP_CIPHER_key_length(const void *cipher) {
    return EVP_CIPHER_get_key_length(static_cast<const EVP_CIPHER *>(cipher));
}
#undef EVP_CIPHER_block_size
QK_EXPORT int EVP_CIPHER_block_size(const void *cipher) {
    return EVP_CIPHER_get_block_size(static_cast<const EVP_CIPHER *>(cipher));
}
#undef EVP_CIPHER_CTX_key_length
QK_EXPORT int EVP_CIPHER_CTX_key_length(const void *context) {
    return EVP_CIPHER_CTX_get_key_length(static_cast<const EVP_CIPHER_CTX *>(context));
}
#undef EVP_CIPHER_CTX_iv_length
QK_EXPORT int EVP_CIPHER_CTX_iv_length(const void *context) {
    return EVP_CIPHER_CTX_get_iv_length(static_cast<const EVP_CIPHER_CTX *>(context));
}

#undef SSL_library_init
QK_EXPORT int SSL_library_init(void) {
#ifndef _WIN32
    // The library writes to sockets without asking the system to spare the process a
    // signal when the peer has gone; the failed write reports it anyway.
    struct sigaction old = {};
    if (sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
        signal(SIGPIPE, SIG_IGN);
#endif
    int done = OPENSSL_init_ssl(0, nullptr);
    LoadProviders();
    return done;
}
#undef SSL_load_error_strings
QK_EXPORT void SSL_load_error_strings(void) {
    OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
}
#undef SSLv23_method
QK_EXPORT const void *SSLv23_method(void) {
    return TLS_method();
}
#undef SSL_get_peer_certificate
QK_EXPORT void *SSL_get_peer_certificate(const void *ssl) {
    return SSL_get1_peer_certificate(static_cast<const SSL *>(ssl));
}

// The window-message entropy hook: the message and its two parameters mixed into the pool,
// credited with no entropy.
QK_EXPORT int RAND_event(unsigned int message, uintptr_t wparam, intptr_t lparam) {
    unsigned char bytes[sizeof(message) + sizeof(wparam) + sizeof(lparam)];
    std::memcpy(bytes, &message, sizeof(message));
    std::memcpy(bytes + sizeof(message), &wparam, sizeof(wparam));
    std::memcpy(bytes + sizeof(message) + sizeof(wparam), &lparam, sizeof(lparam));
    RAND_add(bytes, int(sizeof(bytes)), 0.0);
    return RAND_status();
}

