/*
 * Gives scripts random bytes, the cipher list, the certificates setting, secure sockets, and RSA
 * and block encryption, all done by the network layer. The code here converts arguments, frees
 * buffers and turns each outcome into what a script can see. The RSA and block commands run
 * through RsaCrypt and BlockCrypt, which both end in GiveOutcome: output goes into "it", an error
 * text into "the result", and a failure without text may throw.
 */
#include "exec/security.h"

#include "exec/global_property_accessors.h"
#include "network/security.h"
#include "network/socket.h"
#include "script/execution_context.h"
#include "util/filters.h"

#include <cstdlib>

void QKSecurityEvalRandomBytes(QKExecutionContext &ctx, uint32_t count, QKDataRef &r_data) {
    r_data = nullptr;
    // The library has to be ready before bytes are drawn; if it is not, the call throws and r_data
    // stays null.
    if (!QKSecurityInitialize()) {
        ctx.legacyThrow(kQKSecurityErrorNoLibrary);
        return;
    }
    if (QKRandomBytes(count, r_data)) {
        ctx.setTheResultToEmpty();
        return;
    }
    // A failed draw is no execution error: the script runs on with empty data, and only "the
    // result" tells it apart from success, which empties "the result".
    ctx.setTheResultToCString("error: could not get random bytes");
    if (!QKDataCreateWithBytes(nullptr, 0, r_data))
        ctx.status = kQKExecutionStatusError;
}

void QKSecurityEvalCipherNames(QKExecutionContext &ctx, QKStringRef &r_list) {
    char *error = nullptr;
    if (QKSecurityCipherNames(r_list, error))
        return;
    // A failure with a text still counts as an answer when a list came with it: the text goes into
    // "the result" and the list is kept. With no list, or no text, the status becomes error and
    // null is handed out.
    if (error != nullptr) {
        ctx.setTheResultToOwnedCString(error);
        if (r_list != nullptr)
            return;
    }
    QKValueRelease(r_list);
    r_list = nullptr;
    ctx.status = kQKExecutionStatusError;
}

void QKSecurityEvalEncrypt(QKExecutionContext &ctx, QKStringRef, QKStringRef &r_result) {
    r_result = nullptr;
    ctx.status = kQKExecutionStatusError;
}

void QKSecurityGetSslCertificates(QKExecutionContext &ctx, QKStringRef &r_value) {
    const char *text = QKSecurityGetCertificatesSetting();
    if (!QKStringCreateWithCString(text != nullptr ? text : "", r_value))
        ctx.status = kQKExecutionStatusError;
}

void QKSecuritySetSslCertificates(QKExecutionContext &ctx, QKStringRef value) {
    char *chars = nullptr;
    uint32_t count = 0;
    // Null is stored as an empty setting, without a conversion.
    if (value == nullptr) {
        if (!QKSecuritySetCertificatesSetting("", 0))
            ctx.status = kQKExecutionStatusError;
        return;
    }
    // The setting is tried only after a good conversion; either failure ends in the error status.
    // The buffer is freed straight after, so the setter must not keep the pointer.
    if (!QKStringConvertToNative(value, chars, count) || !QKSecuritySetCertificatesSetting(chars, count))
        ctx.status = kQKExecutionStatusError;
    std::free(chars);
}

void QKSecurityExecSecureSocket(QKExecutionContext &ctx, QKNameRef socket, bool verify, QKNameRef host) {
    uint16_t index = 0;
    if (!QKSocketsFind(socket, index)) {
        ctx.setTheResultToCString("socket is not open");
        return;
    }
    // The index is valid only because the find succeeded. A null host is passed on as the empty
    // name, so makeSecure never receives null.
    QKsockets[index]->makeSecure(verify, host != nullptr ? host : kQKEmptyName);
    ctx.setTheResultToEmpty();
}

namespace {

// The three outcomes: the bytes into "it", a text into "the result", or an execution error.
void GiveOutcome(QKExecutionContext &ctx, bool ok, QKValueRef output, char *error, bool out_of_memory) {
    // Takes over both output and error, whatever the outcome. The order matters: a text wins over
    // the memory flag, so error 1 is thrown only when there is no text to show.
    if (ok) {
        ctx.setIt(output);
    } else if (error != nullptr) {
        ctx.setTheResultToOwnedCString(error);
        // The context owns the text now; without this the free below would release it a second
        // time.
        error = nullptr;
    } else if (out_of_memory) {
        ctx.legacyThrow(1);
    }
    std::free(error);
    QKValueRelease(output);
}

void RsaCrypt(QKExecutionContext &ctx, bool decrypt, QKStringRef source, bool is_public, QKStringRef key,
              QKStringRef passphrase) {
    ctx.setTheResultToEmpty();
    char *data = nullptr, *pem = nullptr, *phrase = nullptr;
    uint32_t data_count = 0, pem_count = 0, phrase_count = 0;
    // A null passphrase stays a null pointer, which keeps "none given" apart from an empty one.
    // The chain stops at the first failure, and the buffers not reached are still null, which
    // std::free accepts.
    bool converted = QKStringConvertToNative(source, data, data_count) && QKStringConvertToNative(key, pem, pem_count) &&
                     (passphrase == nullptr || QKStringConvertToNative(passphrase, phrase, phrase_count));
    uint8_t *bytes = nullptr;
    uint32_t length = 0;
    char *error = nullptr;
    // A failed conversion starts with code 1, so with no error text it ends as error 1 in
    // GiveOutcome, and QKSecurityRsa is not called.
    int32_t code = converted ? 0 : 1;
    // This function's flag means encrypt, hence the negation; QKSecurityEncryptDecrypt in
    // BlockCrypt takes decrypt as it is.
    bool ok = converted && QKSecurityRsa(!decrypt, is_public, reinterpret_cast<const uint8_t *>(data), data_count, pem,
                                         pem_count, phrase, bytes, length, error, code);
    std::free(data);
    std::free(pem);
    std::free(phrase);
    QKStringRef output = nullptr;
    // If the output string can't be made, success is withdrawn, so "it" keeps its value and the
    // failure is reported like a failed conversion.
    if (ok && !QKStringCreateWithNativeCharsAndRelease(reinterpret_cast<char *>(bytes), length, output)) {
        ok = false;
        code = 1;
    }
    GiveOutcome(ctx, ok, output, error, code != 0);
}

void BlockCrypt(QKExecutionContext &ctx, bool decrypt, QKStringRef source, QKNameRef cipher, QKStringRef key,
                bool password, QKStringRef salt, QKStringRef iv, uint32_t bits) {
    // Emptied first, so that after a success no text from an earlier command is left to look like
    // an error.
    ctx.setTheResultToEmpty();
    QKStringRef output = nullptr;
    char *error = nullptr;
    bool out_of_memory = false;
    bool ok = QKSecurityEncryptDecrypt(decrypt, QKNameGetString(cipher), source, key, password, salt, iv, bits,
                                       output, error, out_of_memory);
    // A failure with neither text nor code (a key size above 2048 bits, say) leaves the
    // result empty and "it" as it was.
    GiveOutcome(ctx, ok, output, error, out_of_memory);
}

} // namespace

void QKSecurityExecRsaEncrypt(QKExecutionContext &ctx, QKStringRef source, bool is_public, QKStringRef key,
                              QKStringRef passphrase) {
    RsaCrypt(ctx, false, source, is_public, key, passphrase);
}

void QKSecurityExecRsaDecrypt(QKExecutionContext &ctx, QKStringRef source, bool is_public, QKStringRef key,
                              QKStringRef passphrase) {
    RsaCrypt(ctx, true, source, is_public, key, passphrase);
}

void QKSecurityExecBlockEncryptWithPassword(QKExecutionContext &ctx, QKStringRef source, QKNameRef cipher,
                                            QKStringRef password, QKStringRef salt, QKStringRef iv, uint32_t bits) {
    BlockCrypt(ctx, false, source, cipher, password, true, salt, iv, bits);
}

void QKSecurityExecBlockDecryptWithPassword(QKExecutionContext &ctx, QKStringRef source, QKNameRef cipher,
                                            QKStringRef password, QKStringRef salt, QKStringRef iv, uint32_t bits) {
    BlockCrypt(ctx, true, source, cipher, password, true, salt, iv, bits);
}

// With a raw key the password flag is false and there is no salt, so null is passed in its place.
void QKSecurityExecBlockEncryptWithKey(QKExecutionContext &ctx, QKStringRef source, QKNameRef cipher,
                                       QKStringRef key, QKStringRef iv, uint32_t bits) {
    BlockCrypt(ctx, false, source, cipher, key, false, nullptr, iv, bits);
}

void QKSecurityExecBlockDecryptWithKey(QKExecutionContext &ctx, QKStringRef source, QKNameRef cipher,
                                       QKStringRef key, QKStringRef iv, uint32_t bits) {
    BlockCrypt(ctx, true, source, cipher, key, false, nullptr, iv, bits);
}
