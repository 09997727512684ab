// The Interface module's global properties of motion and pixel scale: "lockmoves",
// "movespeed", "syncrate" and the pixel-scale rows over the resolution layer.

#include "exec/global_property_accessors.h"

#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/resolution.h"

namespace {

constexpr uint16_t kErrorPixelScaleNotPositive = 801;
constexpr uint16_t kErrorPixelScaleCannotChange = 803;
constexpr uint16_t kErrorPixelScalingCannotChange = 804;

} // namespace

void QKInterfaceGetLockMoves(QKExecutionContext &ctx, bool &r_value) {
    r_value = QKdisplay != nullptr && QKdisplay->getLockMoves();
}

void QKInterfaceSetLockMoves(QKExecutionContext &ctx, bool value) {
    if (QKdisplay != nullptr)
        QKdisplay->setLockMoves(value);
}

void QKInterfaceGetMoveSpeed(QKExecutionContext &ctx, uint32_t &r_value) {
    r_value = QKmovespeed;
}

void QKInterfaceSetMoveSpeed(QKExecutionContext &ctx, uint32_t value) {
    QKmovespeed = value;
}

void QKInterfaceGetSyncRate(QKExecutionContext &ctx, uint32_t &r_value) {
    r_value = QKsyncrate;
}

// A step of 0 ms would spin the wait.
void QKInterfaceSetSyncRate(QKExecutionContext &ctx, uint32_t value) {
    QKsyncrate = value < 1 ? 1 : value;
}

void QKInterfaceGetPixelScale(QKExecutionContext &ctx, double &r_value) {
    r_value = QKResolutionGetPixelScale();
}

void QKInterfaceSetPixelScale(QKExecutionContext &ctx, double value) {
    if (!(value > 0.0)) {
        ctx.legacyThrow(kErrorPixelScaleNotPositive);
        return;
    }
    if (!QKResolutionCanChangePixelScaling()) {
        ctx.legacyThrow(kErrorPixelScaleCannotChange);
        return;
    }
    QKResolutionSetPixelScale(float(value));
}

void QKInterfaceGetSystemPixelScale(QKExecutionContext &ctx, double &r_value) {
    float scale = 1.0f;
    if (QKdisplay != nullptr)
        QKdisplay->getMaxPixelScale(scale);
    r_value = scale;
}

void QKInterfaceGetUsePixelScaling(QKExecutionContext &ctx, bool &r_value) {
    r_value = QKResolutionGetUsePixelScaling();
}

void QKInterfaceSetUsePixelScaling(QKExecutionContext &ctx, bool value) {
    if (!QKResolutionCanChangePixelScaling()) {
        ctx.legacyThrow(kErrorPixelScalingCannotChange);
        return;
    }
    QKResolutionSetUsePixelScaling(value);
}

// The main screen's; 1 without screens, as the system's scale is then. Read from the monitor
// cache directly: the list of every screen's scale would be made only to take its first.
void QKInterfaceGetScreenPixelScale(QKExecutionContext &, double &r_value) {
    const QKDisplayInfo *displays = nullptr;
    uint32_t count = QKdisplay != nullptr ? QKdisplay->getDisplays(displays, false) : 0;
    r_value = count > 0 ? displays[0].scale : 1.0;
}

void QKInterfaceGetScreenPixelScales(QKExecutionContext &ctx, uint32_t &r_count, double *&r_values) {
    if (!QKResolutionGetScreenPixelScales(true, r_values, r_count))
        ctx.status = kQKExecutionStatusError;
}
