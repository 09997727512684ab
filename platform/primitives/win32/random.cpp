/*
 * Fills the buffer from a CryptoAPI provider that is opened for the call and released whether or
 * not generation succeeds.
 */
#include "platform/primitives/primitives.h"

#include <windows.h>
#include <wincrypt.h>

bool QKPlatformRandomBytes(void *buffer, size_t count) {
    HCRYPTPROV provider = 0;
    if (!CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_FULL,
                              CRYPT_VERIFYCONTEXT | CRYPT_SILENT))
        return false;
    bool ok = true;
    auto *p = static_cast<BYTE *>(buffer);
    // CryptGenRandom takes a DWORD length.
    while (ok && count > 0) {
        // A count of 0x18000000 takes two rounds, 0x10000000 and then 0x08000000 bytes.
        DWORD n = count > 0x10000000u ? 0x10000000u : static_cast<DWORD>(count);
        ok = CryptGenRandom(provider, n, p) != FALSE;
        p += n;
        count -= n;
    }
    CryptReleaseContext(provider, 0);
    return ok;
}
