// The value library: values, numbers, strings, names, byte data, arrays, text lists, sets,
// locales and the Unicode services.
#pragma once

#include "foundation/value.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/name.h"
#include "foundation/data.h"
#include "foundation/array.h"
#include "foundation/text_list.h"
#include "foundation/set.h"
#include "foundation/locale.h"
#include "foundation/unicode/unicode.h"
