// The user's locale as the operating system names it.
#pragma once

#include <cstdint>

// The Windows locale identifier of the user's default locale. Off Windows there is no such
// identifier: the answer is 0x0409 (en_US).
uint32_t QKPlatformGetUserDefaultLocaleId();
