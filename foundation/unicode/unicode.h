// Unicode services over ICU: character properties, case mapping, normalisation, collation.
#pragma once

// The value library's Unicode step of initialisation; nothing to prepare.
bool QKUnicodeInitialize();
void QKUnicodeFinalize();
