/*
 * Loads a library by a full path built from the executable's folder, and lists the certificates
 * and revocation lists of the user's ROOT store. The listing passes over the certificates first,
 * then the revocation lists, and a refusal from the callback ends both.
 */
#include "platform/primitives/security.h"

#include <windows.h>
#include <wincrypt.h>

#include <string>

void *QKPlatformLoadLibraryBesideExecutable(const char *file_name) {
    wchar_t path[MAX_PATH + 1];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A return equal to the buffer size means that the path was cut, so it is refused rather than
    // used.
    if (n == 0 || n >= MAX_PATH)
        return nullptr;
    std::wstring full(path, n);
    size_t slash = full.find_last_of(L"\\/");
    if (slash == std::wstring::npos)
        return nullptr;
    // The separator is kept, so the file name can be appended directly.
    full.resize(slash + 1);
    // Each byte becomes one wide character, which suits ASCII names; the unsigned cast keeps bytes
    // from 0x80 up from being sign-extended.
    for (const char *p = file_name; *p != 0; p++)
        full.push_back(wchar_t(static_cast<unsigned char>(*p)));
    // The altered search path: the library's own dependencies come from its folder too.
    return LoadLibraryExW(full.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

void *QKPlatformLibrarySymbol(void *library, const char *name) {
    if (library == nullptr)
        return nullptr;
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void QKPlatformUnloadLibrary(void *library) {
    if (library != nullptr)
        FreeLibrary(static_cast<HMODULE>(library));
}

bool QKPlatformListRootCertificates(bool (*each)(void *, const uint8_t *, size_t, bool), void *data) {
    HCERTSTORE store = CertOpenSystemStoreW(0, L"ROOT");
    if (store == nullptr)
        return false;
    bool ok = true;
    // Each enumeration call frees the context passed to it, so the loop frees one itself only when
    // it stops early. ok is tested first, so a freed context is never passed back.
    for (PCCERT_CONTEXT c = nullptr; ok && (c = CertEnumCertificatesInStore(store, c)) != nullptr;) {
        // 0 means valid at the present time; expired and not yet valid certificates are skipped.
        if (CertVerifyTimeValidity(nullptr, c->pCertInfo) == 0 && !each(data, c->pbCertEncoded, c->cbCertEncoded, false)) {
            CertFreeCertificateContext(c);
            ok = false;
        }
    }
    for (PCCRL_CONTEXT c = nullptr; ok && (c = CertEnumCRLsInStore(store, c)) != nullptr;) {
        if (CertVerifyCRLTimeValidity(nullptr, c->pCrlInfo) == 0 && !each(data, c->pbCrlEncoded, c->cbCrlEncoded, true)) {
            CertFreeCRLContext(c);
            ok = false;
        }
    }
    CertCloseStore(store, 0);
    return ok;
}
