// The Interface module's show and hide: objects (with a visual effect or without), groups,
// cards, the menu bar and the task bar.
#pragma once

#include "util/geometry.h"

#include <cstdint>

class QKExecutionContext;
class QKObject;
class QKStatement;

// Execution errors.
enum : uint16_t {
    kQKExecErrorEffectAborted = 240,
    kQKExecErrorHideEffect = 245,
    kQKExecErrorShowEffect = 543,
};

void QKInterfaceExecHideObject(QKExecutionContext &ctx, QKObject *object, uint32_t part);
// The effect statement queues its effect; the effects play over the object's rectangle.
void QKInterfaceExecHideObjectWithEffect(QKExecutionContext &ctx, QKObject *object, uint32_t part,
                                         QKStatement *effect);
// point may be null: the object stays where it is.
void QKInterfaceExecShowObject(QKExecutionContext &ctx, QKObject *object, uint32_t part, const QKPoint *point);
void QKInterfaceExecShowObjectWithEffect(QKExecutionContext &ctx, QKObject *object, uint32_t part,
                                         const QKPoint *point, QKStatement *effect);
void QKInterfaceExecHideGroups(QKExecutionContext &ctx);
void QKInterfaceExecShowGroups(QKExecutionContext &ctx);
void QKInterfaceExecShowAllCards(QKExecutionContext &ctx);
void QKInterfaceExecShowMarkedCards(QKExecutionContext &ctx);
void QKInterfaceExecShowCards(QKExecutionContext &ctx, uint32_t count);
void QKInterfaceExecHideMenuBar(QKExecutionContext &ctx);
void QKInterfaceExecShowMenuBar(QKExecutionContext &ctx);
void QKInterfaceExecHideTaskBar(QKExecutionContext &ctx);
void QKInterfaceExecShowTaskBar(QKExecutionContext &ctx);
