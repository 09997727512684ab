/*
 * Gathers stateless adapter functions into one constant table; they forward to the object passed
 * in, or to the global dispatcher and pattern list, either of which may be null.
 */
#include "objects/object_moves.h"

#include "objects/control.h"
#include "objects/object.h"
#include "objects/pattern_list.h"
#include "stacks/card_hooks.h"
#include "stacks/dispatcher.h"
#include "stacks/stack.h"
#include "runtime/globals.h"

namespace {

QKRectangle GetRect(QKObject *object) {
    return object->getRect();
}

void SetRect(QKObject *object, const QKRectangle &rect) {
    // Controls move through layerSetRect; the cast gives null for any other object, which takes
    // plain setRect.
    if (QKControl *control = dynamic_cast<QKControl *>(object))
        control->layerSetRect(rect);
    else
        object->setRect(rect);
}

void Send(QKObject *object, QKNameRef name) {
    object->message(name, nullptr, true, false, false);
}

bool GetLongId(QKObject *object, QKStringRef &r_id) {
    return object->getNameProperty(kQKNameFormLongId, r_id);
}

// On false, with no dispatcher or no stack for the window, r_origin is left untouched.
bool StackWindowOrigin(QKWindowRef window, QKPoint &r_origin) {
    QKStack *stack = QKdispatcher != nullptr ? QKdispatcher->findStackByWindow(window) : nullptr;
    if (stack == nullptr)
        return false;
    const QKRectangle &rect = stack->getRect();
    r_origin = QKPoint{rect.x, rect.y};
    return true;
}

// A picked colour replaces the tool's pattern: a colour and a pattern are never both in use.
void ReleaseToolPattern(bool brush) {
    // A reference to the global itself, so the null stored below clears it and not a local copy.
    QKPattern *&pattern = brush ? QKbrushpatternobject : QKpenpatternobject;
    if (pattern != nullptr && QKpatterns != nullptr)
        QKpatterns->release(pattern);
    // Cleared after the release, so a second call finds null and cannot release the same pattern
    // twice.
    pattern = nullptr;
}

} // namespace

const QKDisplayObjectHost kQKObjectDisplayHost = {
    .getRect = GetRect,
    .setRect = SetRect,
    .send = Send,
    .getLongId = GetLongId,
    .stackWindowOrigin = StackWindowOrigin,
    .releaseToolPattern = ReleaseToolPattern,
};
