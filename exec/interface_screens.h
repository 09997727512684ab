// The screen rectangles of the Interface module: "the working screenrect" (the main
// screen) and "the working screenrects" (every screen, one line each), as left, top, right
// and bottom. Working asks for the work area (without task bars) instead of the viewport.
#pragma once

#include "script/execution_context.h"
#include "util/geometry.h"

void QKInterfaceGetScreenRect(QKExecutionContext &ctx, bool working, bool effective, QKRectangle &r_rect);
void QKInterfaceGetScreenRects(QKExecutionContext &ctx, bool working, bool effective, QKStringRef &r_list);
