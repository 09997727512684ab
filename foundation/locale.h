// Locales and shared break iterators over ICU.
#pragma once

// The value library's locale step: ICU's u_init, then the default locale "en_US".
bool QKLocaleInitialize();
void QKLocaleFinalize();
