// The Engine module's engine-wide properties (see engine_wide_properties.h).

#include "exec/engine_wide_properties.h"

#include "exec/global_property_accessors.h"
#include "exec/secure_mode.h"
#include "stacks/dispatcher.h"
#include "runtime/globals.h"
#include "objects/message_path.h"
#include "platform/services/system_services.h"
#include "stacks/stack.h"

// The catalogues of error texts: errors are numbers only.
void QKEngineGetScriptExecutionErrors(QKExecutionContext &, QKStringRef &r_value) {
    r_value = QKValueRetain(kQKEmptyString);
}
void QKEngineGetScriptParsingErrors(QKExecutionContext &, QKStringRef &r_value) {
    r_value = QKValueRetain(kQKEmptyString);
}

void QKEngineGetAllowInterrupts(QKExecutionContext &, bool &r_value) {
    r_value = QKallowinterrupts;
}
void QKEngineSetAllowInterrupts(QKExecutionContext &, bool value) {
    QKallowinterrupts = value;
}

// Any value, false included, forbids every category; nothing allows one again.
void QKEngineGetSecureMode(QKExecutionContext &, bool &r_value) {
    r_value = QKSecureModeGetForbiddenCategories() == kQKSecureModeAllCategories;
}
void QKEngineSetSecureMode(QKExecutionContext &, bool) {
    QKSecureModeForbidAll();
}
void QKEngineGetSecurityCategories(QKExecutionContext &, uint32_t &r_value) {
    r_value = kQKSecureModeAllCategories;
}
// The forbidden categories, not the permitted ones.
void QKEngineGetSecurityPermissions(QKExecutionContext &, uint32_t &r_value) {
    r_value = QKSecureModeGetForbiddenCategories();
}
void QKEngineSetSecurityPermissions(QKExecutionContext &, uint32_t value) {
    // value names the categories that may stay, so its complement is what gets forbidden; the mask
    // drops bits that belong to no known category. Writing the full mask forbids nothing further,
    // and writing 0 forbids everything.
    QKSecureModeForbidCategories(~value & kQKSecureModeAllCategories);
}

uint32_t QKEngineRecursionLimitFor(uint32_t value, uint32_t used, uint32_t effective_limit) {
    // Worked in 64 bits because three times a large use can pass 32 bits. With value 1000 and
    // 100,000 bytes used under a limit of 8,388,608, the floor is 300,000 and wins over the
    // request; with 10,000 used, 30,000 is raised to 65,536.
    uint64_t floor = uint64_t(used) * 3;
    if (floor < 65536)
        floor = 65536;
    uint64_t limit = value > floor ? value : floor;
    // The cap is applied last and so beats the floor: an effective limit of 100,000 gives 34,464,
    // although the floor is at least 65,536. The test keeps a small limit from wrapping in the
    // subtraction.
    uint64_t cap = effective_limit > 65536 ? effective_limit - 65536 : 0;
    return uint32_t(limit > cap ? cap : limit);
}

void QKEngineGetRecursionLimit(QKExecutionContext &, uint32_t &r_value) {
    r_value = QKrecursionlimit;
}
// Neither so low that the running handlers would at once exceed it, nor above what the
// running stack holds.
void QKEngineSetRecursionLimit(QKExecutionContext &, uint32_t value) {
    QKrecursionlimit = QKEngineRecursionLimitFor(value, QKMessagePathStackDepth(), QKeffectivestacklimit);
}

void QKEngineGetAddress(QKExecutionContext &ctx, QKStringRef &r_value) {
    r_value = nullptr;
    if (QKSystemGetServices() == nullptr || !QKSystemGetServices()->getAddress(r_value))
        ctx.status = kQKExecutionStatusError;
}

// Short names, newest first.
void QKEngineGetStacksInUse(QKExecutionContext &ctx, QKStringRef &r_value) {
    r_value = nullptr;
    QKStringRef text = nullptr;
    bool ok = QKStringCreateMutable(0, text);
    if (ok && QKdispatcher != nullptr) {
        const QKDispatcherStackArray &stacks = QKdispatcher->getStacksInUse();
        // The test reads i before the decrement, so the body sees count - 1 down to 0, and an
        // empty list skips it. The entry with i + 1 equal to count comes first and takes no
        // newline before it.
        for (uint32_t i = stacks.count; ok && i-- > 0;) {
            QKStringRef name = nullptr;
            ok = stacks.stacks[i]->getNameProperty(kQKNameFormShortName, name) &&
                 QKStringAppendFormat(text, i + 1 == stacks.count ? "%@" : "\n%@", name);
            if (name != nullptr)
                QKValueRelease(name);
        }
    }
    // The copy takes text over whether or not it succeeds, which is why the release below runs
    // just when an earlier step failed. Without a dispatcher the text is still made, with no lines
    // in it.
    if (ok && QKStringCopyAndRelease(text, r_value))
        return;
    if (!ok && text != nullptr)
        QKValueRelease(text);
    r_value = nullptr;
    ctx.status = kQKExecutionStatusError;
}
