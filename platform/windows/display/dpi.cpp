// DPI awareness and the pixel scale.
#include "platform/windows/display/windows_display.h"

QKPoint QKWindowsDisplay::logicalToScreenPoint(QKPoint point) {
    return QKDisplay::logicalToScreenPoint(point);
}

QKPoint QKWindowsDisplay::screenToLogicalPoint(QKPoint point) {
    return QKDisplay::screenToLogicalPoint(point);
}

QKRectangle QKWindowsDisplay::logicalToScreenRect(QKRectangle rect) {
    return QKDisplay::logicalToScreenRect(rect);
}

QKRectangle QKWindowsDisplay::screenToLogicalRect(QKRectangle rect) {
    return QKDisplay::screenToLogicalRect(rect);
}
