// Where an image lands when another object draws it aligned in a rectangle.
#pragma once

#include "util/geometry.h"

#include <cstdint>

// The gravity codes of "iconGravity" (Interface.ButtonGravity).
constexpr uint32_t kQKImageGravityLeft = 1;
constexpr uint32_t kQKImageGravityTop = 2;
constexpr uint32_t kQKImageGravityRight = 3;
constexpr uint32_t kQKImageGravityBottom = 4;
constexpr uint32_t kQKImageGravityTopLeft = 5;
constexpr uint32_t kQKImageGravityTopRight = 6;
constexpr uint32_t kQKImageGravityBottomLeft = 7;
constexpr uint32_t kQKImageGravityBottomRight = 8;
constexpr uint32_t kQKImageGravityCenter = 9;
constexpr uint32_t kQKImageGravityResize = 10;
constexpr uint32_t kQKImageGravityResizeAspect = 11;
constexpr uint32_t kQKImageGravityResizeAspectFill = 12;

// Where an image of width x height lands in the rectangle for the code: centred, at the far
// edge or at the near one on each axis, or stretched to the rectangle for the three resize
// codes (which keep no aspect). Halves truncate toward zero; codes outside 1-12 place the
// image at the top left at its own size. Computed in 32 bits and saturated to the
// rectangle's fields, so nothing wraps.
QKRectangle QKImageGravityPlace(const QKRectangle &rect, int32_t width, int32_t height, uint32_t code);
