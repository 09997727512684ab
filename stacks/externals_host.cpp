/*
 * Keeps one shared pointer to a table of host functions and routes table calls through it. The
 * host struct is not copied, so it must outlive its use here. Loading cuts text at newlines and
 * hands over a table only if it ended up with content; the caller then owns it and returns it
 * through the destroy call.
 */
#include "stacks/externals_host.h"

#include "script/execution_context.h"
#include "util/cstring.h"

static const QKExternalHost *s_host = nullptr;

void QKExternalHostSet(const QKExternalHost *host) {
    s_host = host;
}

const QKExternalHost *QKExternalHostGet() {
    return s_host;
}

QKExternalHandlerList *QKExternalHostLoadLines(QKStringRef lines) {
    if (s_host == nullptr || QKStringIsEmpty(lines))
        return nullptr;
    QKExternalHandlerList *list = s_host->create();
    if (list == nullptr)
        return nullptr;
    QKStringRange *ranges = nullptr;
    uint32_t count = 0;
    if (QKStringSplitByCharIntoRanges(lines, '\n', kQKStringOptionExact, ranges, count)) {
        for (uint32_t i = 0; i < count; i++) {
            QKStringRef line = nullptr;
            // Empty ranges are skipped, so "a\n\nb" loads just "a" and "b".
            if (ranges[i].count != 0 && QKStringCopySubstring(lines, ranges[i].start, ranges[i].count, line))
                s_host->load(list, line);
            QKValueReleaseAny(line);
        }
        QKMemoryDeallocate(ranges);
    }
    if (!s_host->is_empty(list))
        return list;
    s_host->destroy(list);
    return nullptr;
}

uint32_t QKExternalHostHandle(QKExternalHandlerList *list, QKObject *object, uint8_t kind, QKNameRef name,
                              QKParameter *parameters) {
    if (list == nullptr || s_host == nullptr)
        return kQKExecutionStatusNotHandled;
    return s_host->handle(list, object, kind, name, parameters);
}

void QKExternalHostDestroy(QKExternalHandlerList *list) {
    if (list != nullptr && s_host != nullptr)
        s_host->destroy(list);
}
