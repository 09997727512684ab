// Coordinates between logical pixels and screen pixels at a pixel scale (screen pixels per
// logical pixel), in 16 bits: points truncate toward zero; rectangles floor on the way to the
// screen and take the ceiling on the way back, so that a rectangle comes back whole. Every
// float reaches 16 bits clamped to the range (not a number gives 0).
#pragma once

#include <cstdint>

#include "util/geometry.h"

int16_t QKScaleTruncateToInt16(float value);
int16_t QKScaleFloorToInt16(float value);
int16_t QKScaleCeilToInt16(float value);
// Lengths: 0-65535.
uint16_t QKScaleTruncateToUInt16(float value);
uint16_t QKScaleFloorToUInt16(float value);
uint16_t QKScaleCeilToUInt16(float value);

QKPoint QKScaleLogicalToScreenPoint(QKPoint point, float scale);
QKPoint QKScaleScreenToLogicalPoint(QKPoint point, float scale);
QKRectangle QKScaleLogicalToScreenRect(QKRectangle rect, float scale);
QKRectangle QKScaleScreenToLogicalRect(QKRectangle rect, float scale);
