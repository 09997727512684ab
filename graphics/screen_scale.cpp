#include "graphics/screen_scale.h"

#include <cmath>

namespace {

// The value within [low, high] (NaN: 0), then converted: in range the conversion is defined.
template <typename T> T Clamp(float value, float low, float high) {
    if (!(value == value))
        return 0;
    return T(value < low ? low : value > high ? high : value);
}

} // namespace

int16_t QKScaleTruncateToInt16(float value) {
    return Clamp<int16_t>(std::trunc(value), INT16_MIN, INT16_MAX);
}
int16_t QKScaleFloorToInt16(float value) {
    return Clamp<int16_t>(std::floor(value), INT16_MIN, INT16_MAX);
}
int16_t QKScaleCeilToInt16(float value) {
    return Clamp<int16_t>(std::ceil(value), INT16_MIN, INT16_MAX);
}
uint16_t QKScaleTruncateToUInt16(float value) {
    return Clamp<uint16_t>(std::trunc(value), 0, UINT16_MAX);
}
uint16_t QKScaleFloorToUInt16(float value) {
    return Clamp<uint16_t>(std::floor(value), 0, UINT16_MAX);
}
uint16_t QKScaleCeilToUInt16(float value) {
    return Clamp<uint16_t>(std::ceil(value), 0, UINT16_MAX);
}

// Back to logical pixels divides by the scale rather than multiplying by its inverse: a
// screen value that is an exact multiple then comes back exact, which the product with a
// rounded inverse does not promise (a hair above an integer takes the next ceiling).
QKPoint QKScaleLogicalToScreenPoint(QKPoint point, float scale) {
    return {QKScaleTruncateToInt16(point.x * scale), QKScaleTruncateToInt16(point.y * scale)};
}

QKPoint QKScaleScreenToLogicalPoint(QKPoint point, float scale) {
    return {QKScaleTruncateToInt16(point.x / scale), QKScaleTruncateToInt16(point.y / scale)};
}

QKRectangle QKScaleLogicalToScreenRect(QKRectangle rect, float scale) {
    return {QKScaleFloorToInt16(rect.x * scale), QKScaleFloorToInt16(rect.y * scale),
            QKScaleFloorToUInt16(rect.width * scale), QKScaleFloorToUInt16(rect.height * scale)};
}

QKRectangle QKScaleScreenToLogicalRect(QKRectangle rect, float scale) {
    return {QKScaleCeilToInt16(rect.x / scale), QKScaleCeilToInt16(rect.y / scale),
            QKScaleCeilToUInt16(rect.width / scale), QKScaleCeilToUInt16(rect.height / scale)};
}
