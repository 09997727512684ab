// The socket record: making, opening, listening, accepting, datagrams, the event selection,
// errors and closing. Reads and writes are in socket_io.cpp, the list, the sweep and the two
// notification modes in socket_list.cpp.
//
// A client socket with a callback message resolves its name on a worker; the lookup holds a
// link to the record rather than the record, and destroy clears the link, so that a lookup
// that completes after its socket went away frees itself and does nothing.
#include "network/socket.h"
#include "network/resolver.h"
#include "network/socket_internal.h"

#include "objects/object.h"
#include "platform/services/engine_record.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "script/parameter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// The link ties a record to its running lookup: the record's lookup field points at it and its
// socket field points back. It is heap memory that LookupCompleted frees, or QKSocketOpen when the
// lookup cannot be started. destroy never frees it, because the worker may still hold the pointer.
struct QKSocketLookupLink {
    QKSocket *socket; // null once the record is destroyed
    QKSocketAddress address;
};


bool QKallowdatagrambroadcasts;
QKStringRef QKdefaultnetworkinterface;

// Connect deadlines and the times of posted messages both come from this clock, so they can be
// compared with each other.
double QKSocketsNow() {
    return QKDisplayGetPlatform().currentTime();
}

// Dereferences the provider without a test. QKSocketsStartup is what turns a null provider down,
// which is why opening and listening call it first.
const QKSocketProvider &QKSocketsProvider() {
    return *QKSocketProviderGet();
}

// A failed start leaves the flag unset, so the next call tries again. Once started, later calls
// return true and leave the result as it was.
bool QKSocketsStartup() {
    static bool started = false;
    if (!started) {
        const QKSocketProvider *provider = QKSocketProviderGet();
        if (provider == nullptr || !provider->startup()) {
            QKPlatformResultSetCString("can't find a usable winsock.dll");
            return false;
        }
        started = true;
        QKPlatformResultClear();
    }
    return true;
}

// Works on the bytes in memory order, so the answer does not depend on the machine's byte order:
// bytes 0x1F 0x90 give 0x1F90, which is 8080.
static uint16_t FromNetwork16(uint16_t value) {
    uint8_t bytes[2];
    std::memcpy(bytes, &value, 2);
    return uint16_t(bytes[0] << 8 | bytes[1]);
}

void QKSocketsFormatAddress(const QKSocketAddress &address, char (&r_text)[32]) {
    uint8_t b[4];
    std::memcpy(b, &address.address, 4);
    std::snprintf(r_text, sizeof(r_text), "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
}

// The format must take a string and then an unsigned number. snprintf answers the length the full
// text needs, and that length is handed on, so the text has to stay under 64 characters. An
// address with a ten-digit number is at most 26.
bool QKSocketsMakeName(const char *format, const char *text, uint32_t number, QKNameRef &r_name) {
    char buffer[64];
    int n = std::snprintf(buffer, sizeof(buffer), format, text, number);
    return n > 0 && QKNameCreateWithNativeChars(buffer, uint32_t(n), r_name);
}

// A socket without a message is a blocking one, so null is an ordinary value here and passes
// through.
static QKNameRef RetainName(QKNameRef name) {
    return name != nullptr ? QKValueRetain(name) : nullptr;
}

// ---------------------------------------------------------------------------------------
// The record.

QKSocket *QKSocket::create(QKNameRef name, QKObject *target, QKNameRef message, bool datagram, bool listener,
                           bool borrowed, QKSocketHandle handle, bool secure) {
    // The record takes its own references to the name and the message, so the caller still
    // releases its own. The handle passes to the record only on success; on null the caller must
    // close it. The target is kept as a plain pointer.
    QKSocket *s = new (std::nothrow) QKSocket;
    if (s == nullptr)
        return nullptr;
    s->name = QKValueRetain(name);
    s->close_requested = s->quiet = s->read_event_pending = s->activity = false;
    // A datagram socket has no connection to wait for, so it counts as connected from the start
    // and updateEventSelection asks for reads at once.
    s->datagram = s->connected = datagram;
    s->listener = listener;
    s->borrowed_handle = borrowed;
    s->resolve_state = kQKSocketResolveNone;
    s->target = target;
    s->message = RetainName(message);
    s->m_reads = nullptr;
    s->m_writes = nullptr;
    s->buffer = nullptr;
    s->capacity = s->held = s->start = 0;
    s->error_text = nullptr;
    // With a time-out of 10, a socket made at second 100 has until second 110 to connect.
    s->connect_deadline = QKSocketsNow() + QKsockettimeout;
    s->handle = handle;
    // Starts as a real name rather than null, so that whoever replaces it can release the old
    // value without a test.
    s->expected_host = QKValueRetain(kQKEmptyName);
    s->tls_flags = 0;
    s->verify_peer = false;
    s->secure = secure;
    s->tls_connection = s->tls_context = nullptr;
    s->tls_report = nullptr;
    s->lookup = nullptr;
    return s;
}

// Posts nothing to the target and does not touch the open-socket list. The link is cut first, so a
// lookup that is still running cannot reach the record once it is freed.
void QKSocket::destroy() {
    if (lookup != nullptr)
        lookup->socket = nullptr;
    QKValueRelease(name);
    QKValueRelease(message);
    discardReads();
    closeConnection();
    QKMemoryDeallocate(buffer);
    std::free(error_text);
    std::free(tls_report);
    QKValueRelease(expected_host);
    delete this;
}

// The first failure is usually the cause and later ones its consequences, so a text already stored
// stays. The text is copied, which lets callers pass a local buffer.
void QKSocket::setErrorText(const char *text) {
    if (error_text != nullptr)
        return;
    size_t n = std::strlen(text);
    error_text = static_cast<char *>(std::malloc(n + 1));
    if (error_text != nullptr)
        std::memcpy(error_text, text, n + 1);
}

void QKSocket::post(QKObject *object, QKNameRef name_of_message, QKValueRef second, QKValueRef third) {
    postValues(object, name_of_message, QKNameGetString(name), second, third);
}

void QKSocket::postValues(QKObject *object, QKNameRef name_of_message, QKValueRef first, QKValueRef second,
                          QKValueRef third) {
    // Set before the test below, so a socket with no target or message still counts as having had
    // activity.
    activity = true;
    if (object == nullptr || name_of_message == nullptr || QKdisplay == nullptr)
        return;
    QKValueRef values[3] = {first, second, third};
    QKParameter *list = nullptr;
    QKParameter **tail = &list;
    // The first null value ends the list, so a third value given after a null second is not sent.
    // The tail pointer keeps the parameters in the order given.
    for (QKValueRef v : values) {
        if (v == nullptr)
            break;
        QKParameter *p = nullptr;
        if (!QKParameter::createWithValue(v, p)) {
            // A message with parameters missing would mislead the handler, so the partial list is
            // freed and nothing is posted.
            QKParameter::deleteList(list);
            return;
        }
        *tail = p;
        tail = &p->next;
    }
    QKdisplay->addMessage(object, name_of_message, QKSocketsNow(), list);
}

void QKSocket::postText(QKNameRef name_of_message, const char *text) {
    QKStringRef value = nullptr;
    if (!QKStringCreateWithCString(text, value))
        return;
    post(target, name_of_message, value);
    QKValueRelease(value);
}

// ---------------------------------------------------------------------------------------
// Event selection.

void QKSocket::updateEventSelection() {
    // A borrowed handle belongs to the datagram listener's record, and the selection on it is that
    // record's to make.
    if (handle == 0 || borrowed_handle)
        return;
    // The whole set is worked out afresh from the record's state, so this must be called after a
    // change to that state. A connecting client gets close, connect and write; a connected plain
    // one with a queued write and no read gets close and write.
    uint32_t events = kQKSocketEventClose;
    if (!connected)
        events |= kQKSocketEventConnect | kQKSocketEventWrite;
    else if (m_writes != nullptr)
        events |= kQKSocketEventWrite;
    // Without a queued read, a connected stream does not ask for read events, and arriving data
    // waits in the system. After a close request reads stop, while queued writes can still drain.
    if (connected && !close_requested && (m_reads != nullptr || listener || datagram))
        events |= kQKSocketEventRead;
    // A handshake in progress reads the peer's answers whether or not a read is queued.
    if (secure && (tls_flags & (kQKSocketTlsClientPending | kQKSocketTlsReadWaits | kQKSocketTlsWriteWaits)))
        events |= kQKSocketEventRead;
    QKSocketsProvider().selectEvents(handle, events);
}

// ---------------------------------------------------------------------------------------
// Errors and closing.

void QKSocket::closeConnection() {
    // Unsent writes are freed without a message to their targets.
    while (QKSocketWriteRequest *w = popWrite())
        QKSocketWriteRequestFree(w);
    if (handle != 0 && !borrowed_handle) {
        // TLS is ended while the handle is still open; after the close it would have nothing to
        // work on.
        tlsShutdown();
        QKSocketsProvider().close(handle);
        // Records made in receiveDatagram carry a copy of this handle, which means nothing once it
        // is closed.
        QKSocketsForgetBorrowed(handle);
    }
    // A borrowed record only drops its copy. Zero also makes a second call harmless, as when an
    // error closes the connection and destroy follows.
    handle = 0;
}

// The handle is already 0 when the target hears of it, and the record itself stays. A stored error
// takes precedence over the plain close. With no error but bytes still held, nothing is posted,
// since those bytes have not been read yet. A quiet socket closes without any message.
void QKSocket::reportErrorOrClose() {
    closeConnection();
    if (quiet)
        return;
    if (error_text != nullptr) {
        postText(QKNameMakeConstant("socketError"), error_text);
    } else if (held == 0) {
        post(target, QKNameMakeConstant("socketClosed"));
    }
}

void QKSocket::close() {
    discardReads();
    // Queued writes keep the connection open so they can still go out.
    if (m_writes == nullptr)
        closeConnection();
    // Has to be set before the selection is renewed, because that is what drops the read event. If
    // the connection was closed above, the handle is 0 and the renewal does nothing.
    close_requested = true;
    updateEventSelection();
}

// Only marks the record. On a socket that is already secure the call changes nothing, so a later
// verify setting or host name is ignored.
void QKSocket::makeSecure(bool verify, QKNameRef expected) {
    if (secure)
        return;
    tls_flags |= kQKSocketTlsClientPending;
    secure = true;
    verify_peer = verify;
    if (verify && expected != nullptr) {
        QKValueRelease(expected_host);
        expected_host = QKValueRetain(expected);
    }
}

// ---------------------------------------------------------------------------------------
// Opening and connecting.

bool QKSocket::connectTo(QKSocketAddress address) {
    resolve_state = kQKSocketResolved;
    if (handle == 0)
        return false;
    const QKSocketProvider &p = QKSocketsProvider();
    // The local address must be bound before connecting, since connect otherwise picks one itself.
    if (QKdefaultnetworkinterface != nullptr && !QKStringIsEmpty(QKdefaultnetworkinterface)) {
        QKSocketAddress local;
        if (!QKSocketsResolve(QKdefaultnetworkinterface, local)) {
            setErrorText("can't resolve network interface");
            reportErrorOrClose();
            return false;
        }
        // Port 0 lets the system choose a free port on that interface.
        local.port = 0;
        if (p.bind(handle, local) != 0) {
            setErrorText("can't bind to network interface address");
            reportErrorOrClose();
            return false;
        }
    }
    // Events are selected before the connect starts, so its completion cannot slip by unnoticed.
    updateEventSelection();
    if (p.connect(handle, address) != 0) {
        int32_t error = p.lastError();
        // A non-blocking connect normally answers with one of these codes, meaning it is under
        // way. A true result therefore says the connection was started, not that it is
        // established.
        if (error != kQKSocketErrorInterrupted && error != kQKSocketErrorWouldBlock &&
            error != kQKSocketErrorInProgress) {
            setErrorText("can't connect to host");
            reportErrorOrClose();
            return false;
        }
    }
    return true;
}

void QKSocket::lookupDone(bool succeeded, const QKSocketAddress *address) {
    // The script may have closed the socket while the name was being looked up; then there is
    // neither a connection nor a message.
    if (close_requested || handle == 0) {
        resolve_state = kQKSocketResolveClosed;
        return;
    }
    if (!succeeded || address == nullptr) {
        resolve_state = kQKSocketResolveFailed;
        setErrorText("can't resolve hostname");
        reportErrorOrClose();
        return;
    }
    // The result can be ignored because connectTo reports its own failures.
    connectTo(*address);
}

// The asynchronous lookup's completion: only the first address is used.
static bool LookupCompleted(void *data, bool succeeded, bool last, const QKSocketAddress *address, uint32_t length) {
    auto *link = static_cast<QKSocketLookupLink *>(data);
    QKSocket *socket = link->socket;
    // The name gave the family and port; the lookup gives the address.
    QKSocketAddress to = link->address;
    if (address != nullptr)
        to.address = address->address;
    // The socket and address were copied out above, so the link can go before the record is
    // called.
    delete link;
    if (socket != nullptr) {
        // Cleared so that a later destroy does not write through the freed link.
        socket->lookup = nullptr;
        socket->lookupDone(succeeded, address != nullptr ? &to : nullptr);
    }
    // No further address is wanted, and the link a second call would need is gone.
    return false;
}

// Call it straight after the failing provider call, before another one replaces the last error.
static void SetErrnoFromProvider() {
    *QKPlatformErrnoCell() = QKSocketsProvider().lastError();
}

QKSocket *QKSocketOpen(QKStringRef name_text, bool datagram, QKObject *target, QKNameRef message, bool secure,
                       bool verify, QKNameRef expected_host) {
    if (!QKSocketsStartup())
        return nullptr;
    QKSocketAddress address;
    // A blocking open resolves the name before anything is made, so a failure here has nothing to
    // undo.
    if (message == nullptr && !QKSocketsResolve(name_text, address))
        return nullptr;
    QKNameRef name = nullptr;
    if (!QKNameCreate(name_text, name))
        return nullptr;
    const QKSocketProvider &p = QKSocketsProvider();
    QKSocketHandle handle = p.create(datagram);
    if (handle == 0) {
        SetErrnoFromProvider();
        QKPlatformResultSetCString("can't create socket");
        QKValueRelease(name);
        return nullptr;
    }
    p.setNonBlocking(handle);
    QKSocket *s = QKSocket::create(name, target, message, datagram, false, false, handle, secure);
    QKValueRelease(name);
    if (s == nullptr) {
        // No record took the handle over, so it is closed here; after this point destroy closes
        // it.
        p.close(handle);
        return nullptr;
    }
    s->updateEventSelection();
    // makeSecure would return at once here, since create has already set secure, so its fields are
    // filled in directly.
    if (secure)
        s->tls_flags |= kQKSocketTlsClientPending;
    s->verify_peer = verify;
    if (verify && expected_host != nullptr) {
        QKValueRelease(s->expected_host);
        s->expected_host = QKValueRetain(expected_host);
    }
    if (message == nullptr) {
        if (!s->connectTo(address)) {
            // The text belongs to the record, so it goes into the result before destroy frees it.
            QKPlatformResultSetCString(s->error_text != nullptr ? s->error_text : "can't connect to host");
            s->destroy();
            return nullptr;
        }
        return s;
    }
    auto *link = new (std::nothrow) QKSocketLookupLink{s, {}};
    if (link == nullptr) {
        s->destroy();
        return nullptr;
    }
    // Both fields are set before the lookup starts. Set afterwards, they could overwrite what a
    // quick completion had stored and leave lookup pointing at a freed link.
    s->resolve_state = kQKSocketResolving;
    s->lookup = link;
    if (!QKSocketsResolveHostPort(name_text, link->address, LookupCompleted, link)) {
        // Nothing was started, so nothing else refers to the link.
        s->lookup = nullptr;
        delete link;
        s->destroy();
        if (QKPlatformResultHoldsNoValue() || QKPlatformResultIsCString(""))
            QKPlatformResultSetCString("can't resolve hostname");
        return nullptr;
    }
    return s;
}

QKSocket *QKSocketListen(uint16_t port, QKObject *target, QKNameRef message, bool datagram, bool secure) {
    if (!QKSocketsStartup())
        return nullptr;
    const QKSocketProvider &p = QKSocketsProvider();
    QKSocketHandle handle = p.create(datagram);
    if (handle == 0) {
        SetErrnoFromProvider();
        QKPlatformResultSetCString("can't create socket");
        return nullptr;
    }
    p.setNonBlocking(handle);
    p.setReuseAddress(handle);
    QKSocketAddress any = {};
    any.family = kQKSocketFamilyIPv4;
    // Swaps the two bytes into network order for a little-endian machine: port 8080 is 0x1F90 and
    // becomes 0x901F, stored as 1F 90. The address stays zero, which means every local interface.
    any.port = uint16_t((port >> 8) | (port << 8));
    // The chain stops at the first step that fails, so the last error belongs to that step.
    // Datagram sockets have no listen step and wait for reads instead of connections.
    bool ok = p.bind(handle, any) == 0 && (datagram || p.listen(handle, 2147483647) == 0) &&
              p.selectEvents(handle, datagram ? kQKSocketEventRead : kQKSocketEventAccept) == 0;
    if (!ok) {
        // Read before the close below, which could replace it.
        int32_t error = p.lastError();
        *QKPlatformErrnoCell() = error;
        char text[40];
        std::snprintf(text, sizeof(text), "Error %d on socket", int(error));
        QKPlatformResultSetCString(text);
        p.close(handle);
        return nullptr;
    }
    // A listener is named by its port in decimal, at most five digits.
    char digits[8];
    int n = std::snprintf(digits, sizeof(digits), "%d", int(port));
    QKNameRef name = nullptr;
    if (!QKNameCreateWithNativeChars(digits, uint32_t(n), name)) {
        p.close(handle);
        return nullptr;
    }
    QKSocket *s = QKSocket::create(name, target, message, datagram, true, false, handle, secure);
    QKValueRelease(name);
    if (s == nullptr)
        p.close(handle);
    return s;
}

// ---------------------------------------------------------------------------------------
// Accepting and datagrams.

void QKSocket::acceptConnection() {
    QKSocketAddress peer = {};
    QKSocketHandle accepted = QKSocketsProvider().accept(handle, peer);
    if (accepted == 0)
        return;
    QKSocketsProvider().setNonBlocking(accepted);
    char address[32];
    QKSocketsFormatAddress(peer, address);
    QKNameRef child_name = nullptr;
    if (!QKSocketsMakeName("%s:%u", address, uint32_t(accepted), child_name)) {
        QKSocketsProvider().close(accepted);
        return;
    }
    QKSocket *child = QKSocket::create(child_name, target, nullptr, false, false, false, accepted, false);
    if (child != nullptr) {
        // Accepting completes the connection, so this is set before the selection, which would
        // otherwise ask for a connect event.
        child->connected = true;
        // A child that cannot be listed is destroyed, which also closes the accepted handle.
        if (QKSocketsAdd(child))
            child->updateEventSelection();
        else
            child->destroy();
    } else {
        QKSocketsProvider().close(accepted);
    }
    // The listener hears of the connection even when its record could not be made.
    postValues(target, message, QKNameGetString(child_name), QKNameGetString(name));
    QKValueRelease(child_name);
}

void QKSocket::receiveDatagram() {
    const QKSocketProvider &p = QKSocketsProvider();
    uint32_t ready = 0;
    // If the count cannot be had, zero is used and the receive is still tried.
    if (p.bytesReady(handle, ready) != 0)
        ready = 0;
    // A datagram is at most 65535 bytes; the count the system answers is a hint.
    if (ready > 65535)
        ready = 65535;
    uint8_t *bytes = nullptr;
    // The extra byte keeps the block from being empty when the count is 0; at the cap of 65535 it
    // is 65536 bytes.
    if (!QKMemoryAllocate(size_t(ready) + 1, bytes)) {
        setErrorText("Out of memory");
        reportErrorOrClose();
        return;
    }
    QKSocketAddress from = {};
    int32_t n = p.receiveFrom(handle, bytes, ready + 1, from);
    // Only a negative count is a failure. Zero is a valid empty datagram and is posted as empty
    // data.
    if (n < 0) {
        QKMemoryDeallocate(bytes);
        int32_t error = p.lastError();
        // Nothing was waiting after all, which is no error, so the socket stays open.
        if (error == kQKSocketErrorWouldBlock)
            return;
        char text[40];
        std::snprintf(text, sizeof(text), "Error %d on socket", int(error));
        setErrorText(text);
        reportErrorOrClose();
        return;
    }
    // Without a message the datagram has still been taken from the system, and its bytes are
    // simply freed.
    if (message != nullptr) {
        char address[32];
        QKSocketsFormatAddress(from, address);
        QKNameRef sender = nullptr;
        if (QKSocketsMakeName("%s:%u", address, FromNetwork16(from.port), sender)) {
            uint16_t index;
            // A listener gets one record for each new sender, named by address and port, and later
            // datagrams from that sender find it again. It borrows the listener's handle, so
            // destroying it leaves that handle open. The datagram is posted even if the record
            // could not be made.
            if (listener && !QKSocketsFindNoSweep(sender, index)) {
                QKSocket *child = QKSocket::create(sender, target, nullptr, true, false, true, handle, false);
                if (child != nullptr && !QKSocketsAdd(child))
                    child->destroy();
            }
            QKDataRef data = nullptr;
            if (QKDataCreateWithBytesAndRelease(bytes, uint32_t(n), data)) {
                // The data value now owns the block, so the pointer is cleared to keep the free
                // below from releasing it a second time.
                bytes = nullptr;
                postValues(target, message, QKNameGetString(sender), data, QKNameGetString(name));
                QKValueRelease(data);
            }
            QKValueRelease(sender);
        }
    }
    if (bytes != nullptr)
        QKMemoryDeallocate(bytes);
    read_event_pending = false;
    activity = true;
}
