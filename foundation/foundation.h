// The value library: values, numbers, strings, byte data, and (as they come) names,
// arrays, text lists, sets, locales and the Unicode services.
#pragma once

#include "foundation/value.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/data.h"
#include "foundation/locale.h"
#include "foundation/unicode/unicode.h"
