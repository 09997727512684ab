// Mapping engine bitmaps onto palettes: the palette operations are in images/palette.h.
#pragma once

#include "images/palette.h"
