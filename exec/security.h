// The Security module: random bytes, the cipher list, the block ciphers and RSA for the
// encrypt and decrypt commands, the "sslcertificates" setting and the secure command. The
// cryptography is the security glue's (network/security.h); this module decides how each
// outcome reaches the script: the value, "it", "the result" or an execution error.
#pragma once

#include "foundation/foundation.h"

#include <cstdint>

class QKExecutionContext;

// Execution error of random bytes without the security library.
constexpr uint16_t kQKSecurityErrorNoLibrary = 720;

void QKSecurityEvalRandomBytes(QKExecutionContext &ctx, uint32_t count, QKDataRef &r_data);
void QKSecurityEvalCipherNames(QKExecutionContext &ctx, QKStringRef &r_list);
// The legacy text encryption is not available here: always the status error.
void QKSecurityEvalEncrypt(QKExecutionContext &ctx, QKStringRef text, QKStringRef &r_result);

void QKSecurityExecSecureSocket(QKExecutionContext &ctx, QKNameRef socket, bool verify, QKNameRef host);

void QKSecurityExecRsaEncrypt(QKExecutionContext &ctx, QKStringRef source, bool is_public, QKStringRef key,
                              QKStringRef passphrase);
void QKSecurityExecRsaDecrypt(QKExecutionContext &ctx, QKStringRef source, bool is_public, QKStringRef key,
                              QKStringRef passphrase);
void QKSecurityExecBlockEncryptWithPassword(QKExecutionContext &ctx, QKStringRef source, QKNameRef cipher,
                                            QKStringRef password, QKStringRef salt, QKStringRef iv, uint32_t bits);
void QKSecurityExecBlockDecryptWithPassword(QKExecutionContext &ctx, QKStringRef source, QKNameRef cipher,
                                            QKStringRef password, QKStringRef salt, QKStringRef iv, uint32_t bits);
void QKSecurityExecBlockEncryptWithKey(QKExecutionContext &ctx, QKStringRef source, QKNameRef cipher,
                                       QKStringRef key, QKStringRef iv, uint32_t bits);
void QKSecurityExecBlockDecryptWithKey(QKExecutionContext &ctx, QKStringRef source, QKNameRef cipher,
                                       QKStringRef key, QKStringRef iv, uint32_t bits);
