// The Interface module's locks, visual-effect descriptions and the effect queue.
#pragma once

#include "foundation/string.h"
#include "foundation/value.h"
#include "util/geometry.h"

#include <cstdint>

class QKExecutionContext;
class QKStatement;

// Execution errors.
enum : uint16_t {
    kQKExecErrorUnlockEffect = 613,
};

struct QKVisualEffectArgumentPair {
    QKStringRef key;
    QKStringRef value;
};

// What a queued effect is made of; every string is held by the description.
struct QKVisualEffectDescription {
    QKStringRef name;
    QKStringRef sound; // the empty string when none
    QKVisualEffectArgumentPair *arguments;
    uint32_t count;
    uint32_t kind;
    uint32_t direction;
    uint32_t speed;
    uint32_t image;
};

// Speed codes: "very" alone is read as very slow.
enum : uint32_t {
    kQKVisualSpeedVery = 29,
    kQKVisualSpeedVerySlow = 30,
    kQKVisualSpeedSlow = 31,
    kQKVisualSpeedNormal = 32,
    kQKVisualSpeedFast = 33,
    kQKVisualSpeedVeryFast = 34,
};

// A speed the effect player can divide by: 30 to 34, "very" alone as very slow.
uint32_t QKVisualEffectPlayableSpeed(uint32_t speed);

void QKInterfaceEvalVisualEffectArgument(QKExecutionContext &ctx, QKStringRef value, QKStringRef key, bool is_id,
                                         QKVisualEffectArgumentPair &r_pair);
void QKInterfaceFreeVisualEffectArgument(QKVisualEffectArgumentPair &x_pair);
void QKInterfaceEvalVisualEffect(QKExecutionContext &ctx, QKStringRef name, QKStringRef sound,
                                 const QKVisualEffectArgumentPair *arguments, uint32_t count, uint32_t kind,
                                 uint32_t direction, uint32_t speed, uint32_t image,
                                 QKVisualEffectDescription &r_effect);
void QKInterfaceFreeVisualEffect(QKVisualEffectDescription &x_effect);
void QKInterfaceExecVisualEffect(QKExecutionContext &ctx, const QKVisualEffectDescription &effect);

void QKInterfaceExecLockCursor(QKExecutionContext &ctx);
void QKInterfaceExecLockMenus(QKExecutionContext &ctx);
void QKInterfaceExecLockMoves(QKExecutionContext &ctx);
void QKInterfaceExecLockRecent(QKExecutionContext &ctx);
void QKInterfaceExecLockScreen(QKExecutionContext &ctx);
// rect may be null: the default stack's current card then.
void QKInterfaceExecLockScreenForEffect(QKExecutionContext &ctx, const QKRectangle *rect);
void QKInterfaceExecUnlockCursor(QKExecutionContext &ctx);
void QKInterfaceExecUnlockMenus(QKExecutionContext &ctx);
void QKInterfaceExecUnlockMoves(QKExecutionContext &ctx);
void QKInterfaceExecUnlockRecent(QKExecutionContext &ctx);
void QKInterfaceExecUnlockScreen(QKExecutionContext &ctx);
// The effect statement queues its effect first.
void QKInterfaceExecUnlockScreenWithEffect(QKExecutionContext &ctx, QKStatement *effect);

// The rectangle kept for a pending screen effect.
extern QKRectangle QKeffectrectangle;
