#include "platform/primitives/locale.h"

// The host build has no Windows locale identifiers; it reports en_US rather than mapping
// the POSIX locale environment.
uint32_t QKPlatformGetUserDefaultLocaleId() { return 0x0409; }
