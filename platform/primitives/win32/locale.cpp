/*
 * Gives the user's default LCID as a plain 32-bit number.
 */
#include "platform/primitives/locale.h"

#include <windows.h>

uint32_t QKPlatformGetUserDefaultLocaleId() { return static_cast<uint32_t>(GetUserDefaultLCID()); }
