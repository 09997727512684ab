// The save version of stack files (the global "stackfileversion"): set as a dotted version
// of two or three numbers, major.minor[.third], kept as major x 1000 + minor x 100 +
// third x 10, and only 2400-6998 or exactly 7000 (2.4 to 6.9.9, and 7.0).
#pragma once

#include "foundation/foundation.h"

#include <cstdint>

// The setting's failure: "stackfileversion" out of range or not a version.
constexpr uint16_t kQKErrorBadStackFileVersion = 632;

// 0 with the version, or kQKErrorBadStackFileVersion.
uint16_t QKStackFileVersionParse(QKStringRef text, uint32_t &r_version);
