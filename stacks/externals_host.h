// The stacks' and the dispatcher's way to their external handler tables. The tables live in
// a layer above this one, which installs the host at engine open; without a host no table
// is made and none is asked.
#pragma once

#include <cstdint>

#include "foundation/foundation.h"

class QKExternalHandlerList;
class QKObject;
class QKParameter;

struct QKExternalHost {
    QKExternalHandlerList *(*create)();
    bool (*load)(QKExternalHandlerList *list, QKStringRef name);
    bool (*is_empty)(QKExternalHandlerList *list);
    // 10 when the table has no handler of the name.
    uint32_t (*handle)(QKExternalHandlerList *list, QKObject *object, uint8_t kind, QKNameRef name,
                       QKParameter *parameters);
    bool (*list_handlers)(QKExternalHandlerList *list, uint32_t kind, QKStringRef &r_list);
    bool (*list_externals)(QKExternalHandlerList *list, QKStringRef &r_list);
    void (*destroy)(QKExternalHandlerList *list);
};

// A table's first member: two bits a caseless key in 8,192. A message that no entry has is
// most often turned away here, inline on the message path, without a call (an unhandled
// message passes every stack on its path).
struct QKExternalHandlerFilter {
    static constexpr uint32_t kWords = 128;
    uint64_t words[kWords] = {};

    // The key's address mixed into two bit positions.
    static void bits(QKNameRef key, uint32_t &r_first, uint32_t &r_second) {
        uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(key)) * 0x9E3779B97F4A7C15ull;
        r_first = uint32_t(h >> 51);
        r_second = uint32_t(h >> 38) & 0x1FFF;
    }
    void add(QKNameRef key) {
        uint32_t a, b;
        bits(key, a, b);
        words[a >> 6] |= uint64_t(1) << (a & 63);
        words[b >> 6] |= uint64_t(1) << (b & 63);
    }
    bool mayHold(QKNameRef key) const {
        uint32_t a, b;
        bits(key, a, b);
        return ((words[a >> 6] >> (a & 63)) & (words[b >> 6] >> (b & 63)) & 1) != 0;
    }
    void clear() {
        for (uint64_t &word : words)
            word = 0;
    }
};

// Whether the table may have a handler of the name: false means it has none. The table is
// standard-layout with the filter first (exec/externals/externals.h asserts it), so the
// filter sits at the table's own address.
inline bool QKExternalHostMayHandle(const QKExternalHandlerList *list, QKNameRef name) {
    return list != nullptr && name != nullptr &&
           reinterpret_cast<const QKExternalHandlerFilter *>(list)->mayHold(QKNameGetKey(name));
}

void QKExternalHostSet(const QKExternalHost *host);
const QKExternalHost *QKExternalHostGet();

// A table loaded with each non-empty line of the text in order; null when none of them
// registered a handler (or there is no host).
QKExternalHandlerList *QKExternalHostLoadLines(QKStringRef lines);
// The table's answer for a message; 10 without a table or a host. Out of line: the
// message path's own code stays small for the messages that never come here.
uint32_t QKExternalHostHandle(QKExternalHandlerList *list, QKObject *object, uint8_t kind, QKNameRef name,
                              QKParameter *parameters);
void QKExternalHostDestroy(QKExternalHandlerList *list);
