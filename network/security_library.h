// The entry points of the security library, bound by name (network/security_library.cpp).
// The engine declares them itself over opaque pointers: it calls functions only and never
// reaches into one of the library's structures.
#pragma once

#include <cstddef>
#include <cstdint>

// X(name, result, parameters): the cryptographic group, then the TLS group.
#define QK_SECURITY_CRYPTO_GROUP(X)                                                                                    \
    X(OpenSSL_add_all_ciphers, void, (void))                                                                           \
    X(ERR_load_crypto_strings, void, (void))                                                                           \
    X(EVP_cleanup, void, (void))                                                                                       \
    X(ERR_free_strings, void, (void))                                                                                  \
    X(RAND_add, void, (const void *, int, double))                                                                     \
    X(RAND_bytes, int, (unsigned char *, int))                                                                         \
    X(EVP_get_cipherbyname, const void *, (const char *))                                                              \
    X(EVP_CIPHER_do_all_sorted, void, (void (*)(const void *, const char *, const char *, void *), void *))            \
    X(EVP_CIPHER_key_length, int, (const void *))                                                                      \
    X(EVP_CIPHER_block_size, int, (const void *))                                                                      \
    X(EVP_CIPHER_CTX_new, void *, (void))                                                                              \
    X(EVP_CIPHER_CTX_free, void, (void *))                                                                             \
    X(EVP_CipherInit_ex, int, (void *, const void *, void *, const unsigned char *, const unsigned char *, int))       \
    X(EVP_CIPHER_CTX_set_key_length, int, (void *, int))                                                               \
    X(EVP_CIPHER_CTX_key_length, int, (const void *))                                                                  \
    X(EVP_CIPHER_CTX_iv_length, int, (const void *))                                                                   \
    X(EVP_CipherUpdate, int, (void *, unsigned char *, int *, const unsigned char *, int))                             \
    X(EVP_CipherFinal_ex, int, (void *, unsigned char *, int *))                                                       \
    X(EVP_BytesToKey, int,                                                                                             \
      (const void *, const void *, const unsigned char *, const unsigned char *, int, int, unsigned char *,            \
       unsigned char *))                                                                                               \
    X(EVP_md5, const void *, (void))                                                                                   \
    X(ERR_get_error, unsigned long, (void))                                                                            \
    X(ERR_peek_error, unsigned long, (void))                                                                           \
    X(ERR_error_string_n, void, (unsigned long, char *, size_t))                                                       \
    X(ERR_reason_error_string, const char *, (unsigned long))                                                          \
    X(ERR_clear_error, void, (void))                                                                                   \
    X(BIO_new_mem_buf, void *, (const void *, int))                                                                    \
    X(BIO_free, int, (void *))                                                                                         \
    X(PEM_read_bio_PUBKEY, void *, (void *, void **, void *, void *))                                                  \
    X(PEM_read_bio_PrivateKey, void *, (void *, void **, void *, void *))                                              \
    X(PEM_read_bio_X509, void *, (void *, void **, void *, void *))                                                    \
    X(X509_get_pubkey, void *, (void *))                                                                               \
    X(X509_free, void, (void *))                                                                                       \
    X(EVP_PKEY_get1_RSA, void *, (void *))                                                                             \
    X(EVP_PKEY_free, void, (void *))                                                                                   \
    X(RSA_size, int, (const void *))                                                                                   \
    X(RSA_free, void, (void *))                                                                                        \
    X(RSA_public_encrypt, int, (int, const unsigned char *, unsigned char *, void *, int))                             \
    X(RSA_private_encrypt, int, (int, const unsigned char *, unsigned char *, void *, int))                            \
    X(RSA_public_decrypt, int, (int, const unsigned char *, unsigned char *, void *, int))                             \
    X(RSA_private_decrypt, int, (int, const unsigned char *, unsigned char *, void *, int))                            \
    X(X509_STORE_CTX_get_error, int, (void *))                                                                         \
    X(X509_STORE_CTX_get_error_depth, int, (void *))                                                                   \
    X(X509_STORE_CTX_get_current_cert, void *, (void *))                                                               \
    X(X509_get_issuer_name, void *, (const void *))                                                                    \
    X(X509_get_subject_name, void *, (const void *))                                                                   \
    X(X509_NAME_oneline, char *, (const void *, char *, int))                                                          \
    X(X509_verify_cert_error_string, const char *, (long))                                                             \
    X(X509_get_ext_d2i, void *, (const void *, int, int *, int *))                                                     \
    X(GENERAL_NAMES_free, void, (void *))                                                                              \
    X(GENERAL_NAME_get0_value, void *, (const void *, int *))                                                          \
    X(ASN1_STRING_get0_data, const unsigned char *, (const void *))                                                    \
    X(ASN1_STRING_length, int, (const void *))                                                                         \
    X(OPENSSL_sk_num, int, (const void *))                                                                             \
    X(OPENSSL_sk_value, void *, (const void *, int))                                                                   \
    X(X509_NAME_get_text_by_NID, int, (void *, int, char *, int))                                                      \
    X(d2i_X509, void *, (void **, const unsigned char **, long))                                                       \
    X(d2i_X509_CRL, void *, (void **, const unsigned char **, long))                                                   \
    X(X509_CRL_free, void, (void *))                                                                                   \
    X(X509_STORE_add_cert, int, (void *, void *))                                                                      \
    X(X509_STORE_add_crl, int, (void *, void *))

// This list and the one above are each expanded three times: into the slots of QKSecurityEntries,
// the name arrays and the binding calls. A new entry therefore needs one line here, but it also
// becomes a requirement: if the library does not export that name, QKSecurityInitialize answers
// false and the ciphers and RSA are lost along with TLS. Binding goes by name alone, so nothing
// checks the result and parameter types written here against the library; a wrong one still
// compiles and binds. A name may stand in only one of the two groups, since both share one struct.
#define QK_SECURITY_TLS_GROUP(X)                                                                                       \
    X(SSL_library_init, int, (void))                                                                                   \
    X(SSL_load_error_strings, void, (void))                                                                            \
    X(SSLv23_method, const void *, (void))                                                                             \
    X(SSL_CTX_new, void *, (const void *))                                                                             \
    X(SSL_CTX_free, void, (void *))                                                                                    \
    X(SSL_CTX_set_verify, void, (void *, int, int (*)(int, void *)))                                                   \
    X(SSL_CTX_set_verify_depth, void, (void *, int))                                                                   \
    X(SSL_CTX_load_verify_locations, int, (void *, const char *, const char *))                                        \
    X(SSL_CTX_get_cert_store, void *, (const void *))                                                                  \
    X(SSL_new, void *, (void *))                                                                                       \
    X(SSL_free, void, (void *))                                                                                        \
    X(SSL_set_fd, int, (void *, int))                                                                                  \
    X(SSL_set_connect_state, void, (void *))                                                                           \
    X(SSL_set_accept_state, void, (void *))                                                                            \
    X(SSL_connect, int, (void *))                                                                                      \
    X(SSL_accept, int, (void *))                                                                                       \
    X(SSL_read, int, (void *, void *, int))                                                                            \
    X(SSL_write, int, (void *, const void *, int))                                                                     \
    X(SSL_get_error, int, (const void *, int))                                                                         \
    X(SSL_shutdown, int, (void *))                                                                                     \
    X(SSL_clear, int, (void *))                                                                                        \
    X(SSL_get_peer_certificate, void *, (const void *))                                                                \
    X(SSL_get_verify_result, long, (const void *))                                                                     \
    X(SSL_ctrl, long, (void *, int, long, void *))                                                                   \
    X(SSL_pending, int, (const void *))

// One function pointer for each name of both groups and nothing else, so assigning an empty
// QKSecurityEntries unbinds everything at once. QKSecurityInitialize does that when a name is
// missing and QKSecurityFinalize when the engine closes. Slots are filled by name, so the order of
// the entries does not matter to the binding. A pointer copied out of the table is not cleared
// with it, so call through QKssl each time.
struct QKSecurityEntries {
// Writes one member from an entry: SSL_pending becomes a pointer named SSL_pending to a function
// that takes a const void pointer and returns int. The parameter list keeps its own parentheses in
// the X-macro, so its commas do not split it into several macro arguments. Binding later stores
// into the member through a void pointer reference, which relies on function and data pointers
// having the same size.
#define QK_SECURITY_SLOT(name, result, parameters) result(*name) parameters;
    QK_SECURITY_CRYPTO_GROUP(QK_SECURITY_SLOT)
    QK_SECURITY_TLS_GROUP(QK_SECURITY_SLOT)
#undef QK_SECURITY_SLOT
};

// The bound entry points; valid while QKSecurityInitialize has answered true.
extern QKSecurityEntries QKssl;

// The names of each group in order, null-terminated (for the export check).
extern const char *const kQKSecurityCryptoNames[];
// Built from the same group macro as the slots, so names and slots cannot drift apart. A loop runs
// until the null pointer; there is no separate count. The names are listed whether or not the
// library is loaded.
extern const char *const kQKSecurityTlsNames[];

// Library constants the engine passes (the same values in every version of the interface).
constexpr int kQKSslErrorWantRead = 2;
// An answer of SSL_get_error, not a failure: the same call is to be repeated once the socket can
// be written. A read can give it too, because the protocol may have to send before it can go on.
constexpr int kQKSslErrorWantWrite = 3;
// A mode for SSL_CTX_set_verify. On the client side the certificate is still checked and the
// outcome kept for SSL_get_verify_result, but a bad one does not stop the handshake.
constexpr int kQKSslVerifyNone = 0;
// With this mode a client's handshake fails when the server's certificate does not verify, unless
// the verify callback overrules it. The chain check does not compare the host name; that is the
// separate task of QKTlsCheckHostName.
constexpr int kQKSslVerifyPeer = 1;
// The command number for SSL_ctrl. The library offers this setting as a macro over that function,
// so there is no name of its own to bind. The host name goes in the last argument, and it must be
// set before the handshake to be sent with the first message.
constexpr int kQKSslCtrlSetServerName = 55; // SSL_CTRL_SET_TLSEXT_HOSTNAME
// The name type that goes with the command above, as the long argument of SSL_ctrl. It is the only
// type the server name extension defines.
constexpr long kQKSslServerNameHostName = 0;
// A verification result that the library leaves to applications for their own checks. It is a
// long, like the results of SSL_get_verify_result and QKTlsCheckHostName, and differs from 0,
// which means verified.
constexpr long kQKX509ApplicationVerification = 50; // X509_V_ERR_APPLICATION_VERIFICATION
// QKSecurityRsa passes it in all four directions. Its check for messages that are too large, the
// key size less 11, holds for this padding only, so the two must change together.
constexpr int kQKRsaPkcs1Padding = 1;
// Selects the common name in X509_NAME_get_text_by_NID, which copies the text into the caller's
// buffer, cuts it to fit, and returns -1 when the subject has none.
constexpr int kQKNidCommonName = 13;
// Selects the extension in X509_get_ext_d2i. For this one the result is a newly built list of
// general names, walked with OPENSSL_sk_num and OPENSSL_sk_value and released with
// GENERAL_NAMES_free, or null when the certificate has none.
constexpr int kQKNidSubjectAltName = 85;
// The type that GENERAL_NAME_get0_value reports for a DNS name. The value belongs to the list and
// is read with ASN1_STRING_get0_data and ASN1_STRING_length; go by that length, since the bytes
// may contain a NUL.
constexpr int kQKGeneralNameDns = 2;
constexpr int kQKGeneralNameIpAddress = 7;
// The library's type number for an RSA key. QKSecurityRsa does not compare types: it asks
// EVP_PKEY_get1_RSA and takes null to mean that the key is of another kind.
constexpr int kQKEvpPkeyRsa = 6;
