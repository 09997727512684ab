// What the security glue asks of the system: its library, loaded by full path from the
// engine's own folder (never through the library search path), and the current user's
// trusted root certificates.
#pragma once

#include <cstddef>
#include <cstdint>

// Loads the named library from the folder of the running executable; null when it is not
// there or does not load.
void *QKPlatformLoadLibraryBesideExecutable(const char *file_name);
void *QKPlatformLibrarySymbol(void *library, const char *name);
void QKPlatformUnloadLibrary(void *library);

// Calls each with the DER bytes of every certificate of the current user's "ROOT" store that
// is valid now, then of every such CRL (crl true); each answers false to stop. False when the
// store cannot be read or each stopped. A system without such a store answers true having
// called nothing.
bool QKPlatformListRootCertificates(bool (*each)(void *data, const uint8_t *der, size_t size, bool crl),
                                    void *data);
