// Popup menus made from menu texts, the pick path of a chosen item, and the status icon's
// image (see windows_menus.cpp).
#pragma once

#include <windows.h>

#include <cstdint>

#include "foundation/foundation.h"

struct QKImageBitmap;

// A popup menu of the text's lines (an empty one for empty text); none when the system
// cannot make one. Free it with QKWindowsFreeMenu, which frees the items' data too.
HMENU QKWindowsParseMenuText(QKStringRef text);
void QKWindowsFreeMenu(HMENU menu);
// The chosen item's data, then "|" and each enclosing item's, innermost first; false when
// no item has the identifier.
bool QKWindowsMenuPickPath(HMENU menu, UINT id, QKStringRef &r_path);
// An icon of the system icon size from the image control with the id; none when there is
// no such image or its frame cannot be made an icon.
HICON QKWindowsStatusIconImage(uint32_t image_id);

