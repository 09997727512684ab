// Pending messages and the base wait.
//
// The array is sorted by due time; among equal times an entry goes after every entry that
// was there before it, so messages scheduled for one time arrive in the order they were
// sent. Delivery takes one due entry per call so that a wait can look at the window system
// between two messages.
//
// Other threads may schedule only once the display accepts cross-thread adds. From then on
// every operation here runs under the display's lock: another thread's add waits for it at
// most kQKDisplayLockTimeoutMs and fails when it cannot get it. The lock is never held
// while a message is delivered, since the receiver's scripts schedule and cancel in turn.
#include "runtime/display.h"
#include "runtime/socket_hooks.h"

#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "platform/services/engine_record.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

uint16_t QKsignal1count, QKsignal2count;
uint16_t QKwaitdepth;

namespace {

void DeliverNothing(QKObject *, QKNameRef, QKParameter *) {}
void FreeNothing(QKParameter *) {}
bool MakeNothing(QKStringRef, QKStringRef, QKParameter *&r_parameters) {
    r_parameters = nullptr;
    return false;
}
bool DescribeNothing(QKExecutionContext *, const QKPendingMessage &, QKStringRef &, QKStringRef &) {
    return false;
}
void NoPool(bool) {}

const QKPendingMessageHost kNoHost = {DeliverNothing, FreeNothing, MakeNothing, DescribeNothing, NoPool, NoPool, nullptr};
const QKPendingMessageHost *s_host = &kNoHost;

// The thread that runs the engine, recorded when cross-thread adds are accepted.
std::thread::id s_engine_thread;

bool IsEngineThread() {
    return std::this_thread::get_id() == s_engine_thread;
}

void FreeEntry(QKPendingMessage &entry) {
    s_host->free_parameters(entry.parameters);
    QKValueRelease(entry.name);
}

bool IsIdle(QKNameRef name) {
    return QKN_idle != nullptr && QKNameIsEqualTo(name, QKN_idle);
}

} // namespace

void QKPendingMessagesSetHost(const QKPendingMessageHost *host) {
    s_host = host != nullptr ? host : &kNoHost;
}

const QKPendingMessageHost &QKPendingMessagesGetHost() {
    return *s_host;
}

// Holds the display's lock, when it has one, for the engine thread's own work.
class QKDisplay::ArrayLock {
public:
    explicit ArrayLock(QKDisplay &display) : m_lock(display.m_message_lock) {
        if (m_lock != nullptr)
            m_lock->lock();
    }
    ~ArrayLock() { release(); }
    void release() {
        if (m_lock != nullptr)
            m_lock->unlock();
        m_lock = nullptr;
    }

private:
    std::recursive_timed_mutex *m_lock;
};

void QKDisplay::acceptCrossThreadMessages() {
    if (m_message_lock == nullptr)
        m_message_lock = new std::recursive_timed_mutex;
    s_engine_thread = std::this_thread::get_id();
}

// ---------------------------------------------------------------------------------------
// The array.

uint32_t QKDisplay::insertMessage(QKObject *object, QKNameRef name, double time, uint32_t id,
                                  QKParameter *parameters) {
    if (m_message_count == m_message_capacity) {
        // Grows by half: a script that schedules thousands of messages must not pay a copy of
        // the whole array for each one.
        uint32_t capacity = m_message_capacity + (m_message_capacity / 2 > 0 ? m_message_capacity / 2 : 1);
        void *grown;
        if (capacity <= m_message_capacity ||
            !QKMemoryReallocate(m_messages, size_t(capacity) * sizeof(QKPendingMessage), grown)) {
            s_host->free_parameters(parameters);
            return 0;
        }
        m_messages = static_cast<QKPendingMessage *>(grown);
        m_message_capacity = capacity;
    }
    // The first entry due strictly later than the new one.
    uint32_t low = 0, high = m_message_count;
    while (low < high) {
        uint32_t middle = low + (high - low) / 2;
        if (m_messages[middle].time > time)
            high = middle;
        else
            low = middle + 1;
    }
    std::memmove(&m_messages[low + 1], &m_messages[low], (m_message_count - low) * sizeof(QKPendingMessage));
    m_messages[low] = QKPendingMessage{object, QKValueRetain(name), time, parameters, id};
    m_message_count++;
    return 1;
}

void QKDisplay::removeMessage(uint32_t index) {
    std::memmove(&m_messages[index], &m_messages[index + 1],
                 (m_message_count - index - 1) * sizeof(QKPendingMessage));
    m_message_count--;
}

// Gives the entry at the index a new time and moves it behind every later entry due at or
// before that time; answers whether it moved.
bool QKDisplay::repositionMessage(uint32_t index, double time) {
    uint32_t end = index + 1;
    while (end < m_message_count && !(m_messages[end].time > time))
        end++;
    QKPendingMessage entry = m_messages[index];
    entry.time = time;
    std::memmove(&m_messages[index], &m_messages[index + 1], (end - index - 1) * sizeof(QKPendingMessage));
    m_messages[end - 1] = entry;
    return end - 1 != index;
}

// ---------------------------------------------------------------------------------------
// Scheduling and cancelling.

uint32_t QKDisplay::addMessageAt(QKObject *object, QKNameRef name, double time, uint32_t id,
                                 QKParameter *parameters) {
    ArrayLock hold(*this);
    return insertMessage(object, name, time, id, parameters) != 0 ? id : 0;
}

uint32_t QKDisplay::addMessageLocked(QKObject *object, QKNameRef name, double time, QKParameter *parameters) {
    bool other_thread = m_message_lock != nullptr && !IsEngineThread();
    if (other_thread) {
        if (!m_message_lock->try_lock_for(std::chrono::milliseconds(kQKDisplayLockTimeoutMs))) {
            s_host->free_parameters(parameters);
            return 0;
        }
    } else if (m_message_lock != nullptr) {
        m_message_lock->lock();
    }
    // An id is used up only by an entry that was added.
    uint32_t id = m_message_id + 1;
    if (id == 0 || insertMessage(object, name, time, id, parameters) == 0)
        id = 0;
    else
        m_message_id = id;
    if (m_message_lock != nullptr)
        m_message_lock->unlock();
    if (other_thread && id != 0)
        wakeWait();
    return id;
}

uint32_t QKDisplay::addMessage(QKObject *object, QKNameRef name, double time, QKParameter *parameters) {
    return addMessageLocked(object, name, time, parameters);
}

uint32_t QKDisplay::postMessage(QKObject *object, QKNameRef name, QKStringRef first, QKStringRef second) {
    QKParameter *parameters = nullptr;
    if (first != nullptr && !s_host->make_parameters(first, second, parameters))
        return 0;
    return addMessage(object, name, QKDisplayGetPlatform().currentTime(), parameters);
}

bool QKDisplay::sendMessageLater(QKObject *object, QKNameRef name, double time, QKParameter *parameters) {
    uint32_t count;
    {
        ArrayLock hold(*this);
        count = m_message_count;
    }
    if (count >= kQKPendingMessageLimit) {
        s_host->free_parameters(parameters);
        return false;
    }
    // The id this add got, not the counter: another thread may have added since.
    uint32_t id = addMessage(object, name, time, parameters);
    if (id == 0)
        return false;
    char text[16];
    std::snprintf(text, sizeof text, "%u", unsigned(id));
    if (!QKPlatformResultSetCString(text)) {
        // The script would not learn the id it needs to cancel the message: fail whole.
        cancelMessageById(id);
        return false;
    }
    return true;
}

void QKDisplay::cancelMessages(QKObject *object, QKNameRef name) {
    ArrayLock hold(*this);
    // One pass that keeps the order of the others: an object that goes with thousands of
    // messages pending must not pay a move of the array for each.
    uint32_t kept = 0;
    for (uint32_t i = 0; i < m_message_count; i++) {
        QKPendingMessage &entry = m_messages[i];
        if (entry.object != object || (name != nullptr && !QKNameIsEqualTo(entry.name, name))) {
            if (kept != i)
                m_messages[kept] = entry;
            kept++;
            continue;
        }
        FreeEntry(entry);
    }
    m_message_count = kept;
}

void QKDisplay::delayMessage(QKObject *object, QKNameRef name, uint32_t milliseconds) {
    ArrayLock hold(*this);
    cancelMessages(object, name);
    insertMessage(object, name, QKDisplayGetPlatform().currentTime() + milliseconds / 1000.0, 0, nullptr);
}

void QKDisplay::cancelMessageById(uint32_t id) {
    ArrayLock hold(*this);
    for (uint32_t i = 0; i < m_message_count; i++)
        if (m_messages[i].id == id) {
            FreeEntry(m_messages[i]);
            removeMessage(i);
            return;
        }
}

// The due time takes the context's number format (a new context's without one).
bool QKDisplay::listPendingMessages(QKExecutionContext *context, QKStringRef &r_text) {
    ArrayLock hold(*this);
    QKStringRef text;
    if (!QKStringCreateMutable(0, text))
        return false;
    bool ok = true;
    bool first = true;
    for (uint32_t i = 0; ok && i < m_message_count; i++) {
        const QKPendingMessage &entry = m_messages[i];
        if (entry.id == 0)
            continue;
        QKStringRef time = nullptr, long_id = nullptr;
        ok = s_host->describe(context, entry, time, long_id) &&
             QKStringAppendFormat(text, first ? "%u,%@,%@,%@" : "\n%u,%@,%@,%@", unsigned(entry.id), time,
                                  QKNameGetString(entry.name), long_id);
        first = false;
        if (time != nullptr)
            QKValueRelease(time);
        if (long_id != nullptr)
            QKValueRelease(long_id);
    }
    if (!ok) {
        QKValueRelease(text);
        return false;
    }
    return QKStringCopyAndRelease(text, r_text);
}

// ---------------------------------------------------------------------------------------
// Delivery.

double QKDisplay::getNextMessageTime(double otherwise) {
    ArrayLock hold(*this);
    return m_message_count > 0 ? m_messages[0].time : otherwise;
}

bool QKDisplay::handlePendingMessages(double &x_now, double &x_next, bool dispatch) {
    ArrayLock hold(*this);
    bool delivered = false;
    for (uint32_t i = 0; i < m_message_count;) {
        QKPendingMessage &entry = m_messages[i];
        if (entry.time > x_now)
            break;
        // Without dispatch only the engine's own timers run; "idle" waits for a later turn.
        if (!dispatch && entry.id != 0) {
            i++;
            continue;
        }
        if (!dispatch && IsIdle(entry.name)) {
            // When it moved, a later entry now stands at i and is looked at next.
            if (!repositionMessage(i, x_now + QKidlerate / 1000.0))
                i++;
            continue;
        }
        QKPendingMessage taken = entry;
        removeMessage(i);
        hold.release();

        s_host->deliver(taken.object, taken.name, taken.parameters);

        // Under the lock again: another thread's add retains names while it holds it.
        ArrayLock again(*this);
        FreeEntry(taken);
        x_now = QKDisplayGetPlatform().currentTime();
        delivered = true;
        break;
    }
    hold.release();

    // Outside the lock: "moveStopped" handlers schedule and cancel messages.
    if (hasMoves())
        stepMoves(x_now, x_next);

    // Outside the lock too: the sweep posts "socketTimeout". Its earliest deadline bounds
    // the sleep.
    if (const QKSocketHooks *sockets = QKSocketHooksGet()) {
        double deadline = sockets->checkTimeouts(x_now);
        if (deadline < x_next)
            x_next = deadline;
    }

    ArrayLock again(*this);
    if (m_message_count > 0 && (dispatch || m_messages[0].id == 0) && x_next > m_messages[0].time)
        x_next = m_messages[0].time;
    return delivered;
}

// Nothing on this platform raises the counters; the delivery is kept so that a platform
// that does is heard. A counter is read again after each message, as a handler may wait.
void QKDisplay::deliverSignals() {
    void (*signal)(uint32_t) = s_host->signal;
    while (QKsignal1count > 0) {
        QKsignal1count--;
        if (signal != nullptr)
            signal(1);
    }
    while (QKsignal2count > 0) {
        QKsignal2count--;
        if (signal != nullptr)
            signal(2);
    }
}

// ---------------------------------------------------------------------------------------
// The base wait: what the engine uses without a user interface.
//
// A wait that dispatches runs in a deletion pool of its own. The installer mode's wait hook
// does nothing, so it is not called.

bool QKDisplay::wait(double duration, bool dispatch, bool any_event) {
    const QKDisplayPlatform &platform = QKDisplayGetPlatform();
    QKwaitdepth++;
    s_host->push_pool(dispatch);
    bool aborted = false;
    double now = platform.currentTime();
    double deadline = now + (duration > 0.0 ? duration : 0.0);
    for (;;) {
        runRunloopActions();
        double next = deadline;
        bool delivered = handlePendingMessages(now, next, dispatch);
        deliverSignals();
        bool notified = platform.notifyDispatch(dispatch);
        if ((delivered || notified) && any_event)
            break;
        if (QKquitflag) {
            aborted = true;
            break;
        }
        bool woken = false;
        if (now < next) {
            // After a delivery only a look: the next message may already be due.
            woken = platform.sleep(delivered ? 0.0 : next - now);
            now = platform.currentTime();
        }
        if (!(now < deadline))
            break;
        if (any_event && (woken || delivered))
            break;
    }
    s_host->pop_pool(dispatch);
    QKwaitdepth--;
    return aborted;
}
