// Engine-level state of the message path: the target of the message being handled, the
// message watcher, and the test that the tracked control messages use (the try depth and
// the passed flag are the script core's, script/script_state.h).
//
// A message travels: the drop checks, the front scripts, then the target's handle (its
// behaviour's before handlers, its own handler, its behaviour's handlers, its behaviour's
// after handlers), then each owner's handle up to the dispatcher. Each step answers 1
// (handled), 8 (passed), 10 (not handled), 0 (error) or 6 (exit to top); 8 and 10 go on,
// and a pass stays a pass when what follows answers 10. The sends, the handler chain and
// handler execution are in message_path.cpp; the key, drag, timer and help sends of the
// object base in object_messages.cpp.
#pragma once

#include "foundation/foundation.h"

#include <cstdint>

class QKObject;
class QKHandlerList;

// "The target" of scripts: the object that received the message being handled.
extern QKObject *QKtarget;

// The target as it stood before a message, given back after it. A handler of the message
// may destroy that object: its destructor forgets it in every record still held (forget),
// so the target given back is none, never a freed object. Records nest on the C stack.
class QKSavedTarget {
public:
    QKSavedTarget() : m_target(QKtarget), m_outer(s_innermost) { s_innermost = this; }
    ~QKSavedTarget() { unlink(); }
    QKSavedTarget(const QKSavedTarget &) = delete;
    QKSavedTarget &operator=(const QKSavedTarget &) = delete;
    void restore() {
        QKtarget = m_target;
        unlink();
    }
    static void forget(const QKObject *object) {
        for (QKSavedTarget *s = s_innermost; s != nullptr; s = s->m_outer)
            if (s->m_target == object)
                s->m_target = nullptr;
    }

private:
    void unlink() {
        if (m_linked) {
            s_innermost = m_outer;
            m_linked = false;
        }
    }
    QKObject *m_target;
    QKSavedTarget *m_outer;
    bool m_linked = true;
    static inline QKSavedTarget *s_innermost = nullptr;
};
// "messagemessages": while set, "messageHandled" and "messageNotHandled" are sent.
extern bool QKmessagemessages;

// The list has a non-private message handler of that name, or a before or after handler.
bool QKHandlerListHasMessageHandler(QKNameRef name, QKHandlerList *list);

// The distance from the base of the running fiber's stack (QKstacktop) to the caller's
// frame, divided by kQKStackDepthScale; 0 when none is known. The depth checks compare it
// with the recursion limit.
uint32_t QKMessagePathStackDepth();

// An AddressSanitizer build spends several times the stack on each frame. Its depths count
// that many bytes as one, and its script stacks are that many times larger, so that a limit
// allows about as many nested handlers there as in the product.
#if defined(__SANITIZE_ADDRESS__)
constexpr uint32_t kQKStackDepthScale = 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr uint32_t kQKStackDepthScale = 4;
#else
constexpr uint32_t kQKStackDepthScale = 1;
#endif
#else
constexpr uint32_t kQKStackDepthScale = 1;
#endif

// The message watcher's names of the handler kinds 0-7 ("undefined" ... "private").
const char *QKHandlerKindName(uint8_t kind);
