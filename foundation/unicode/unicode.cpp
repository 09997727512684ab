#include "foundation/unicode/unicode.h"

bool QKUnicodeInitialize() { return true; }
void QKUnicodeFinalize() {}
