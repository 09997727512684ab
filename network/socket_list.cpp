// The open-socket list, the time-out sweep, the two notification modes (window message and
// poll), and the seams the lower layers call.
//
// Records leave the list only in the sweep (and at engine close), never inside a
// notification: a notification step may post messages but runs no script, so the pointers a
// walk holds stay valid for the walk.
#include "network/socket.h"
#include "network/socket_internal.h"

#include "objects/object.h"
#include "platform/services/engine_record.h"
#include "runtime/globals.h"
#include "runtime/socket_hooks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

QKSocket **QKsockets;
uint16_t QKnsockets;

bool QKSocketsAdd(QKSocket *socket) {
    if (QKnsockets == UINT16_MAX)
        return false;
    void *grown = std::realloc(QKsockets, (size_t(QKnsockets) + 1) * sizeof(QKSocket *));
    if (grown == nullptr)
        return false;
    QKsockets = static_cast<QKSocket **>(grown);
    QKsockets[QKnsockets++] = socket;
    QKsocketcount = QKnsockets;
    return true;
}

void QKSocketsRemove(uint16_t index) {
    if (index >= QKnsockets)
        return;
    QKSocket *socket = QKsockets[index];
    std::memmove(&QKsockets[index], &QKsockets[index + 1], (QKnsockets - index - 1) * sizeof(QKSocket *));
    QKnsockets--;
    QKsocketcount = QKnsockets;
    socket->destroy();
}

bool QKSocketsFindNoSweep(QKNameRef name, uint16_t &r_index) {
    for (uint16_t i = 0; i < QKnsockets; i++)
        if (QKNameIsEqualTo(QKsockets[i]->name, name)) {
            r_index = i;
            return true;
        }
    return false;
}

bool QKSocketsFind(QKNameRef name, uint16_t &r_index) {
    QKSocketsCheckTimeouts(QKSocketsNow());
    return QKSocketsFindNoSweep(name, r_index);
}

bool QKSocketsFindString(QKStringRef text, uint16_t &r_index) {
    QKNameRef name = nullptr;
    if (!QKNameCreate(text, name))
        return false;
    bool found = QKSocketsFind(name, r_index);
    QKValueRelease(name);
    return found;
}

bool QKSocketsCopyNames(QKStringRef &r_names) {
    QKSocketsCheckTimeouts(QKSocketsNow());
    // A string of its own to append to: an empty format may answer the shared empty string.
    QKStringRef names = nullptr;
    if (!QKStringCreateMutable(0, names))
        return false;
    for (uint16_t i = 0; i < QKnsockets; i++)
        if (!QKStringAppendFormat(names, i == 0 ? "%@" : "\n%@", QKNameGetString(QKsockets[i]->name))) {
            QKValueRelease(names);
            return false;
        }
    return QKStringCopyAndRelease(names, r_names);
}

// ---------------------------------------------------------------------------------------
// The time-out sweep.

double QKSocketsCheckTimeouts(double now) {
    // Lookups that finished hand their results over here, on the main thread.
    QKWorkerDispatch();
    double result = now + 60.0;
    uint16_t i = 0;
    while (i < QKnsockets) {
        QKSocket *s = QKsockets[i];
        if (!s->quiet && s->handle == 0 && s->held == 0 && s->resolve_state != kQKSocketResolving) {
            QKSocketsRemove(i);
            continue;
        }
        QKSocketReadRequest *r = s->firstRead();
        QKSocketWriteRequest *w = s->firstWrite();
        if (!s->quiet && !s->listener &&
            ((!s->connected && s->connect_deadline < now) || (w != nullptr && w->deadline < now) ||
             (r != nullptr && r->deadline < now))) {
            double renewed = now + QKsockettimeout;
            if (!s->connected)
                s->connect_deadline = renewed;
            if (w != nullptr)
                w->deadline = renewed;
            if (r != nullptr)
                r->deadline = renewed;
            s->post(s->target, QKNameMakeConstant("socketTimeout"));
        }
        // A deadline already past belongs to a quiet socket, whose blocking loop looks at it
        // itself; as a wake-up time it would make the wait spin.
        if (w != nullptr && w->deadline > now && w->deadline < result)
            result = w->deadline;
        if (r != nullptr && r->deadline > now && r->deadline < result)
            result = r->deadline;
        i++;
    }
    return result;
}

// ---------------------------------------------------------------------------------------
// Window-message mode: message 1024 of the hidden window.

static void SetSocketError(QKSocket *s, int32_t code) {
    char text[40];
    std::snprintf(text, sizeof(text), "Error %d on socket", int(code));
    s->setErrorText(text);
}

void QKSocketsNotify(QKSocketHandle handle, uint16_t event, uint16_t error) {
    QKSocket *s = nullptr;
    for (uint16_t i = 0; i < QKnsockets; i++) {
        QKSocket *each = QKsockets[i];
        if (each->handle == 0)
            each->readAvailable();
        if (each->handle == handle && !each->borrowed_handle) {
            s = each;
            break;
        }
    }
    if (s == nullptr || handle == 0)
        return;
    if (error != 0) {
        SetSocketError(s, error);
        s->reportErrorOrClose();
        return;
    }
    QKSocketPollEntry look = {handle, kQKSocketPollRead | kQKSocketPollWrite, 0};
    if (QKSocketsProvider().poll(&look, 1, 0.0) < 0)
        look.ready = 0;
    switch (event) {
    case kQKSocketEventRead:
    case kQKSocketEventOutOfBand:
        if ((look.ready & kQKSocketPollRead) || QKSocketTlsHoldsBytes(s))
            s->readAvailable();
        break;
    case kQKSocketEventWrite:
        s->writeAvailable();
        s->updateEventSelection();
        break;
    case kQKSocketEventAccept:
        s->acceptConnection();
        break;
    case kQKSocketEventConnect:
        s->writeAvailable();
        s->readAvailable();
        s->updateEventSelection();
        break;
    case kQKSocketEventClose:
        s->readAvailable();
        if (s->handle != 0 && !s->secure)
            s->reportErrorOrClose();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------
// Poll mode. The sets hold every open socket: they grow with the list.

// The socket of each entry of the last prepared sets.
static QKSocket **s_polled;
static uint32_t s_polled_capacity;

bool QKSocketsPrepareSelect(QKSocketPollEntry *&x_entries, uint32_t &x_capacity, uint32_t &r_count) {
    bool activity = false;
    r_count = 0;
    if (x_capacity < QKnsockets) {
        void *entries = std::realloc(x_entries, size_t(QKnsockets) * sizeof(QKSocketPollEntry));
        if (entries != nullptr) {
            x_entries = static_cast<QKSocketPollEntry *>(entries);
            x_capacity = QKnsockets;
        }
    }
    if (s_polled_capacity < x_capacity) {
        void *polled = std::realloc(s_polled, size_t(x_capacity) * sizeof(QKSocket *));
        if (polled == nullptr)
            return true; // nothing polled: look again at once
        s_polled = static_cast<QKSocket **>(polled);
        s_polled_capacity = x_capacity;
    }
    for (uint16_t i = 0; i < QKnsockets && r_count < x_capacity; i++) {
        QKSocket *s = QKsockets[i];
        if (s->activity) {
            activity = true;
            s->activity = false;
        }
        if (s->handle == 0 || s->resolve_state == kQKSocketResolving || s->resolve_state == kQKSocketResolveFailed)
            continue;
        uint8_t wanted = kQKSocketPollError;
        if ((s->connected && !s->close_requested && !s->borrowed_handle) || s->listener)
            wanted |= kQKSocketPollRead;
        if (!s->connected || s->m_writes != nullptr)
            wanted |= kQKSocketPollWrite;
        x_entries[r_count] = {s->handle, wanted, 0};
        s_polled[r_count++] = s;
    }
    return activity;
}

void QKSocketsDispatchSelect(const QKSocketPollEntry *entries, uint32_t count) {
    for (uint32_t i = 0; i < count && i < s_polled_capacity; i++) {
        QKSocket *s = s_polled[i];
        uint8_t ready = entries[i].ready;
        if (ready == 0 || s->handle != entries[i].handle)
            continue;
        // A quiet socket skips the error; its read or write then meets the failure.
        if ((ready & kQKSocketPollError) && !s->quiet) {
            // A failed connect shows here: its own error says more than the select's.
            int32_t pending = QKSocketsProvider().pendingError(s->handle);
            if (pending != 0)
                SetSocketError(s, pending);
            else
                s->setErrorText("select error");
            s->reportErrorOrClose();
            continue;
        }
        if ((ready & kQKSocketPollRead) && !s->borrowed_handle)
            s->readAvailable();
        if ((ready & kQKSocketPollWrite) && s->handle != 0) {
            s->writeAvailable();
            s->updateEventSelection();
        }
    }
}

// A client whose connect has not completed: a read queued meanwhile waits for it, so that
// the "connected" message comes before any data.
static bool Connecting(const QKSocket *s) {
    return s->handle != 0 && !s->connected && !s->listener && !s->datagram;
}

bool QKSocketsPoll(double seconds, int32_t extra_descriptor) {
    static QKSocketPollEntry *entries;
    static uint32_t capacity;
    // A read just queued is tried at once; each try may change the list, so start again.
    for (bool again = true; again;) {
        again = false;
        for (uint16_t i = 0; i < QKnsockets; i++)
            if (QKsockets[i]->read_event_pending && !Connecting(QKsockets[i])) {
                QKSocket *s = QKsockets[i];
                // Cleared first: the read may set it again (bytes a secure socket's library holds).
                s->read_event_pending = false;
                s->readAvailable();
                again = true;
                break;
            }
    }
    // Completions left for the poll (a dotted address's), after the reads above as when
    // they ran in a turn of their own: a connect they start is looked at below, an error
    // they post sets its socket's activity.
    QKWorkerDispatch();
    uint32_t count = 0;
    bool activity = QKSocketsPrepareSelect(entries, capacity, count);
    const QKSocketProvider *provider = QKSocketProviderGet();
    if (provider == nullptr)
        return activity;
    int32_t ready = provider->poll(entries, count, activity ? 0.0 : seconds);
    if (ready > 0) {
        QKSocketsDispatchSelect(entries, count);
        return true;
    }
    return activity;
}

// ---------------------------------------------------------------------------------------
// Closing many.

void QKSocketsCloseForObject(QKObject *object) {
    if (QKnsockets == 0)
        return;
    QKSocketsCheckTimeouts(QKSocketsNow());
    for (uint16_t i = 0; i < QKnsockets; i++) {
        QKSocket *s = QKsockets[i];
        // Nothing may reach the object once it is gone.
        if (QKSocketReadRequest *last = s->m_reads) {
            QKSocketReadRequest *r = last;
            do {
                r = r->next;
                if (r->target == object)
                    r->target = nullptr;
            } while (r != last);
        }
        if (QKSocketWriteRequest *last = s->m_writes) {
            QKSocketWriteRequest *w = last;
            do {
                w = w->next;
                if (w->target == object)
                    w->target = nullptr;
            } while (w != last);
        }
        if (s->target == object) {
            s->target = nullptr;
            s->reportErrorOrClose();
        }
    }
}

void QKSocketsDestroyAll() {
    while (QKnsockets > 0) {
        QKnsockets--;
        QKsockets[QKnsockets]->destroy();
    }
    std::free(QKsockets);
    QKsockets = nullptr;
    QKsocketcount = 0;
    QKSocketReadRequestsTrim();
}

// The handle of a closing record may be borrowed by datagram children: they lose it too, so
// that none later writes to a handle the system has given to another socket.
void QKSocketsForgetBorrowed(QKSocketHandle handle) {
    for (uint16_t i = 0; i < QKnsockets; i++)
        if (QKsockets[i]->borrowed_handle && QKsockets[i]->handle == handle)
            QKsockets[i]->handle = 0;
}

// ---------------------------------------------------------------------------------------
// The seams.

static const QKSocketHooks kHooks = {
    .closeForObject = QKSocketsCloseForObject,
    .checkTimeouts = QKSocketsCheckTimeouts,
};

void QKNetworkInstall() {
#ifndef _WIN32
    if (QKSocketProviderGet() == nullptr)
        QKSocketProviderInstall(QKSocketsPosixProvider());
#endif
    QKSocketHooksInstall(&kHooks);
    QKSocketPollInstall(QKSocketsPoll);
}
