// What the utilities read of a stack: its title texts and its view transform.
#pragma once

#include "foundation/string.h"
#include "util/geometry.h"

#include <cmath>

// Minimal form: the stack record belongs to the stacks subsystem, which is not built yet.
// This holds only what the utilities read: the label, the name (as its string, until
// names exist) and the view transform reduced to a uniform scale and a device offset.
// Every member is inline so that the real class replaces it without a second definition.
class QKStack {
public:
    QKStringRef label = nullptr; // empty or null when unset
    QKStringRef name = nullptr;
    double scale = 1.0;
    int32_t deviceOffsetX = 0;
    int32_t deviceOffsetY = 0;

    // The rectangle's corners mapped, then rounded outward to whole device pixels.
    QKRectangle stackToDeviceRect(QKRectangle rect) const {
        double left = std::floor(rect.x * scale) + deviceOffsetX;
        double top = std::floor(rect.y * scale) + deviceOffsetY;
        double right = std::ceil((rect.x + rect.width) * scale) + deviceOffsetX;
        double bottom = std::ceil((rect.y + rect.height) * scale) + deviceOffsetY;
        QKRectangle r;
        r.x = int16_t(left);
        r.y = int16_t(top);
        r.width = uint16_t(right - left);
        r.height = uint16_t(bottom - top);
        return r;
    }
};
