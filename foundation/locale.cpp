#include "foundation/locale.h"

// Minimal form: the locale records and break iterators are not built yet; initialise only
// brings ICU up so that callers can rely on it.
#include <unicode/uclean.h>

bool QKLocaleInitialize() {
    UErrorCode status = U_ZERO_ERROR;
    u_init(&status);
    return true;
}
void QKLocaleFinalize() {}
