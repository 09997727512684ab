// The native theme's scroll-bar geometry: where a themed scroll bar, small scroll bar, scale
// or progress bar has its arrows, tracks and thumb, and which part a point falls on. Pure
// functions: the theme measures its minimum thumb length and hands it in, so the geometry is
// the same on every platform and testable without one.
//
// Along the bar (vertical when attribute 0x4000) the arrows are squares of the bar's
// thickness g at both ends and the track between them is f - 2g long. A bar too short for a
// thumb (2g >= f) is two halves, each an arrow.
#pragma once

#include <cstdint>

#include "util/geometry.h"

struct QKThemeScrollbarLayout {
    // Too short for a thumb: the first half is the end arrow, the second the start arrow
    // (the hit test swaps them back so that part 2 is always the upper or left half).
    bool too_short;
    QKRectangle start_arrow, end_arrow, track_before, thumb, track_after;
};

// The range is {start, thumb position, end, thumb size}. min_thumb is the theme's minimum
// thumb length; proportional is the engine-wide "proportionalthumbs".
QKThemeScrollbarLayout QKThemeScrollbarLayoutMake(const QKRectangle &rect, bool vertical, bool disabled,
                                                  const double *range, int32_t min_thumb, bool proportional);
// The part code under the point (2-6; 0 none).
uint32_t QKThemeScrollbarHitTest(const QKThemeScrollbarLayout &layout, int16_t x, int16_t y);
// The rectangle of part 2-6; an empty rectangle at the bar's origin for any other part.
QKRectangle QKThemeScrollbarPartRect(const QKThemeScrollbarLayout &layout, uint32_t part, const QKRectangle &rect);

// The filled length of a progress bar whose content is length long: (value - start) /
// (end - start) of it, nothing for an empty range, clamped to [0, length].
int32_t QKThemeProgressFill(const double *range, int32_t length);
