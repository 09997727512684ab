// The Interface module's global properties over the engine's object lists: the recent
// cards and the stacking of open stacks.
#include "exec/global_property_accessors.h"

#include "objects/object.h"
#include "objects/object_list.h"
#include "runtime/globals.h"
#include "script/execution_context.h"

// A failed or absent list reads as empty.
static void GetRecent(QKExecutionContext &ctx, uint32_t property, QKStringRef &r_value) {
    r_value = nullptr;
    if (QKrecentcards == nullptr || !QKrecentcards->getCards(ctx, r_value, nullptr, property))
        r_value = QKValueRetain(kQKEmptyString);
}

void QKInterfaceGetRecentCards(QKExecutionContext &ctx, QKStringRef &r_value) {
    GetRecent(ctx, kQKNameFormLongId, r_value);
}

void QKInterfaceGetRecentNames(QKExecutionContext &ctx, QKStringRef &r_value) {
    GetRecent(ctx, kQKNameFormShortName, r_value);
}

void QKInterfaceGetLockRecent(QKExecutionContext &ctx, bool &r_value) {
    r_value = QKlockrecent;
}

void QKInterfaceSetLockRecent(QKExecutionContext &ctx, bool value) {
    QKlockrecent = value;
}

void QKInterfaceGetRaisePalettes(QKExecutionContext &ctx, bool &r_value) {
    r_value = QKraisepalettes;
}

void QKInterfaceSetRaisePalettes(QKExecutionContext &ctx, bool value) {
    QKraisepalettes = value;
}
