// Socket reads and writes: the request queues, the read buffer, the completion rules of a
// queued read, receiving stream data, serving the write queue, and the blocking loops.
//
// Each queue is circular and singly linked: the socket holds its last node, whose next is
// the first, so that appending and taking the first are both a step.
//
// The read buffer holds `held` bytes from `start` on, in `capacity`; its sizes are 32-bit, so
// every growth is summed in 64 bits and a sum beyond 32 bits fails as memory that cannot be
// had. A read's count is only a hint for the growth: the buffer grows as bytes arrive. A
// read takes its bytes from the front by moving `start`, never the bytes after them; those
// move back to the front only when the tail is used up.
#include "network/socket.h"
#include "network/socket_internal.h"

#include "objects/engine_utilities.h"
#include "objects/object.h"
#include "platform/services/engine_record.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "script/execution_context.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// One receive asks for at most this much of a plain socket, and a TLS socket for exactly it.
constexpr uint32_t kReceiveSize = 65536;
constexpr uint32_t kGrowthSlack = 4096;

// ---------------------------------------------------------------------------------------
// Queues.

template <typename T> static void Push(T *&x_last, T *node) {
    if (x_last == nullptr) {
        node->next = node;
    } else {
        node->next = x_last->next;
        x_last->next = node;
    }
    x_last = node;
}

template <typename T> static T *Pop(T *&x_last) {
    if (x_last == nullptr)
        return nullptr;
    T *first = x_last->next;
    if (first == x_last)
        x_last = nullptr;
    else
        x_last->next = first->next;
    return first;
}

template <typename T> static bool Unlink(T *&x_last, T *node) {
    if (x_last == nullptr)
        return false;
    T *before = x_last;
    do {
        if (before->next == node) {
            if (node == before) {
                x_last = nullptr;
            } else {
                before->next = node->next;
                if (x_last == node)
                    x_last = before;
            }
            return true;
        }
        before = before->next;
    } while (before != x_last);
    return false;
}

void QKSocket::pushRead(QKSocketReadRequest *request) {
    Push(m_reads, request);
}
void QKSocket::pushWrite(QKSocketWriteRequest *request) {
    Push(m_writes, request);
}
QKSocketReadRequest *QKSocket::popRead() {
    return Pop(m_reads);
}
QKSocketWriteRequest *QKSocket::popWrite() {
    return Pop(m_writes);
}
bool QKSocket::unlinkRead(QKSocketReadRequest *request) {
    return Unlink(m_reads, request);
}
bool QKSocket::unlinkWrite(QKSocketWriteRequest *request) {
    return Unlink(m_writes, request);
}

// Freed read requests are kept, each with its until block, so that a stream of reads
// allocates nothing but the values it hands over. Main thread only, like the whole layer.
namespace {
constexpr uint32_t kKeptReadsMost = 64;
QKSocketReadRequest *s_kept_reads; // linked through next
uint32_t s_kept_read_count;
} // namespace

QKSocketReadRequest *QKSocketReadRequestMake(const char *until) {
    QKSocketReadRequest *r = s_kept_reads;
    if (r != nullptr) {
        s_kept_reads = r->next;
        s_kept_read_count--;
    } else if ((r = new (std::nothrow) QKSocketReadRequest{}) == nullptr) {
        return nullptr;
    }
    char *block = r->until_block;
    uint32_t capacity = r->until_capacity;
    *r = QKSocketReadRequest{};
    r->until_block = block;
    r->until_capacity = capacity;
    if (until == nullptr)
        return r;
    size_t n = std::strlen(until) + 1;
    if (n > capacity) {
        char *grown = n <= UINT32_MAX ? static_cast<char *>(std::realloc(block, n)) : nullptr;
        if (grown == nullptr) {
            std::free(block);
            delete r;
            return nullptr;
        }
        r->until_block = grown;
        r->until_capacity = uint32_t(n);
    }
    std::memcpy(r->until_block, until, n);
    r->until = r->until_block;
    return r;
}

void QKSocketReadRequestFree(QKSocketReadRequest *request) {
    QKValueRelease(request->message);
    if (s_kept_read_count < kKeptReadsMost) {
        request->next = s_kept_reads;
        s_kept_reads = request;
        s_kept_read_count++;
        return;
    }
    std::free(request->until_block);
    delete request;
}

void QKSocketReadRequestsTrim() {
    while (QKSocketReadRequest *r = s_kept_reads) {
        s_kept_reads = r->next;
        std::free(r->until_block);
        delete r;
    }
    s_kept_read_count = 0;
}

void QKSocketWriteRequestFree(QKSocketWriteRequest *request) {
    std::free(request->bytes);
    QKValueRelease(request->message);
    delete request;
}

void QKSocket::discardReads() {
    while (QKSocketReadRequest *r = popRead())
        QKSocketReadRequestFree(r);
    held = 0;
    start = 0;
}

// ---------------------------------------------------------------------------------------
// The read buffer.

bool QKSocket::reserve(uint64_t size) {
    if (uint64_t(start) + held + size <= capacity)
        return true;
    // The held bytes go to the front once the tail is used up (and before the block changes
    // size, so that none is cut).
    if (start > 0) {
        std::memmove(buffer, buffer + start, held);
        start = 0;
        if (uint64_t(held) + size <= capacity)
            return true;
    }
    uint64_t grown = uint64_t(held) + size + kGrowthSlack;
    void *block = nullptr;
    if (grown > UINT32_MAX || !QKMemoryReallocate(buffer, size_t(grown), block)) {
        setErrorText("Out of memory");
        reportErrorOrClose();
        return false;
    }
    buffer = static_cast<uint8_t *>(block);
    capacity = uint32_t(grown);
    return true;
}

QKValueRef QKSocket::takeBytes(uint32_t n, uint32_t consumed) {
    QKDataRef data = nullptr;
    if (!QKDataCreateWithBytes(buffer + start, n, data))
        return nullptr;
    if (consumed > held)
        consumed = held;
    start += consumed;
    held -= consumed;
    if (held == 0)
        start = 0;
    return data;
}

// ---------------------------------------------------------------------------------------
// Completion of queued reads.

static bool IsLineFeedRead(const QKSocketReadRequest *r) {
    return r->until != nullptr && r->until[0] == '\n' && r->until[1] == 0;
}

bool QKSocket::readRequestIsSatisfied() {
    QKSocketReadRequest *r = firstRead();
    if (r == nullptr)
        return false;
    bool at_end = handle == 0;
    if (r->until == nullptr) {
        if (r->count <= held) {
            if (r->count > 0)
                return true;
            if (held == 0)
                return false;
            r->count = held;
            if (at_end)
                QKPlatformResultSetCString("eof");
            return true;
        }
    } else if (r->until[0] == 0) {
        r->count = held;
        if (at_end)
            QKPlatformResultSetCString("eof");
        return true;
    } else if (r->until[0] != 4) {
        // Resumes where the last scan stopped: no match starts before it.
        size_t length = std::strlen(r->until);
        if (held >= length) {
            const uint8_t *base = buffer + start;
            const uint8_t *end = base + held - length + 1;
            for (const uint8_t *p = base + r->scanned; p < end; p++) {
                p = static_cast<const uint8_t *>(std::memchr(p, uint8_t(r->until[0]), size_t(end - p)));
                if (p == nullptr)
                    break;
                if (std::memcmp(p, r->until, length) == 0) {
                    r->count = uint32_t(p - base + length);
                    return true;
                }
            }
            r->scanned = uint32_t(end - base);
        }
    }
    if (handle != 0 || error_text != nullptr)
        return false;
    r->count = held;
    QKPlatformResultSetCString("eof");
    return true;
}

// The bytes of the first read, which is complete: a line-feed read drops a carriage return
// that ends them (at the end of the stream, the last byte).
QKValueRef QKSocket::takeFirstRead() {
    QKSocketReadRequest *r = firstRead();
    uint32_t consumed = r->count;
    uint32_t n = consumed;
    if (n > 1 && IsLineFeedRead(r) && buffer[start + n - 1] == '\r')
        n--;
    return takeBytes(n, consumed);
}

void QKSocket::satisfyReads() {
    if (quiet)
        return;
    while (firstRead() != nullptr && readRequestIsSatisfied()) {
        QKValueRef data = takeFirstRead();
        if (data == nullptr) {
            setErrorText("Out of memory");
            reportErrorOrClose();
            return;
        }
        QKSocketReadRequest *r = popRead();
        bool took = r->count > 0;
        post(r->target, r->message, data);
        QKValueRelease(data);
        QKSocketReadRequestFree(r);
        // Only the read that took the last bytes: with none left the close has said so.
        if (took && held == 0 && handle == 0)
            post(target, QKNameMakeConstant("socketClosed"));
        activity = true;
    }
}

// ---------------------------------------------------------------------------------------
// Receiving and sending.

int32_t QKSocket::send(const uint8_t *bytes, uint32_t count, bool secure_send) {
    if (secure_send)
        return tlsSend(bytes, count);
    return QKSocketsProvider().send(handle, bytes, count);
}

int32_t QKSocket::receive(uint8_t *into, uint32_t size, bool secure_receive) {
    if (secure_receive)
        return tlsReceive(into, size);
    return QKSocketsProvider().receive(handle, into, size);
}

void QKSocket::readAvailable() {
    if (listener && !datagram) {
        if (handle != 0)
            acceptConnection();
        activity = true;
        return;
    }
    if (datagram) {
        if (handle != 0 && !borrowed_handle)
            receiveDatagram();
        return;
    }
    if (handle != 0) {
        const QKSocketProvider &p = QKSocketsProvider();
        uint32_t size = kReceiveSize;
        // The count of ready bytes only sizes the buffer's growth: with a whole receive's room
        // already free it is not asked (each ask is a system call, under Wine a round trip).
        if (!secure && uint64_t(start) + held + kReceiveSize > capacity) {
            uint32_t ready = 0;
            if (p.bytesReady(handle, ready) != 0 || ready == 0)
                ready = 1;
            size = ready < kReceiveSize ? ready : kReceiveSize;
        }
        if (!reserve(size))
            return;
        *QKPlatformErrnoCell() = 0;
        // A receive that ends the stream leaves no error of its own: clear the last one.
        p.setLastError(0);
        int32_t n = receive(buffer + start + held, size, secure);
        if (n < 1) {
            int32_t error = p.lastError();
            int32_t run_time = *QKPlatformErrnoCell();
            // The TLS layer's own number decides for a secure socket: the library's reads
            // leave the system's error behind, and the peer's close notification is no
            // spurious end.
            bool retry = secure ? run_time == 11 || run_time == 4
                                : read_event_pending || run_time == 11 || run_time == 4 ||
                                      error == kQKSocketErrorWouldBlock || error == kQKSocketErrorNotConnected ||
                                      (n < 0 && error == kQKSocketErrorInterrupted);
            if (!retry) {
                if (run_time != 0) {
                    char text[40];
                    std::snprintf(text, sizeof(text), "Error %d reading socket", int(run_time));
                    setErrorText(secure ? QKSocketLastTlsErrorText(this) : text);
                }
                // Reads that wait for the end complete now: no later event comes for a
                // closed handle in poll mode.
                reportErrorOrClose();
            }
        } else {
            held += uint32_t(n);
            if (QKSocketReadRequest *r = firstRead())
                r->deadline = QKSocketsNow() + QKsockettimeout;
        }
    }
    read_event_pending = false;
    // Bytes the TLS library holds bring no event of their own: ask for one (the poll reads
    // again at once when no notification can be posted).
    if (secure && handle != 0 && QKSocketTlsHoldsBytes(this) &&
        !QKSocketsProvider().postNotification(handle, kQKSocketEventRead))
        read_event_pending = true;
    satisfyReads();
}

void QKSocket::writeAvailable() {
    if (!connected && message != nullptr) {
        post(target, message);
        QKValueRelease(message);
        message = nullptr;
    }
    connected = true;
    // A TLS client speaks first: with no write queued to carry it, the handshake starts here.
    if (secure && handle != 0 && firstWrite() == nullptr && (tls_flags & kQKSocketTlsClientPending)) {
        if (!tlsConnect()) {
            setErrorText(QKSocketLastTlsErrorText(this));
            reportErrorOrClose();
            return;
        }
    }
    const QKSocketProvider &p = QKSocketsProvider();
    while (handle != 0 && firstWrite() != nullptr) {
        QKSocketWriteRequest *w = firstWrite();
        *QKPlatformErrnoCell() = 0;
        int32_t n = send(w->bytes + w->offset, w->length - w->offset, w->secure);
        if (n < 0) {
            int32_t error = p.lastError();
            bool waits = w->secure ? *QKPlatformErrnoCell() == 11
                                   : error == kQKSocketErrorWouldBlock || error == kQKSocketErrorNotConnected ||
                                         *QKPlatformErrnoCell() == 11;
            if (!waits) {
                char text[40];
                std::snprintf(text, sizeof(text), "Error %d on socket", int(error));
                setErrorText(w->secure ? QKSocketLastTlsErrorText(this) : text);
                reportErrorOrClose();
            }
            break;
        }
        w->offset += uint32_t(n) < w->length - w->offset ? uint32_t(n) : w->length - w->offset;
        w->deadline = QKSocketsNow() + QKsockettimeout;
        if (w->offset < w->length || w->message == nullptr)
            break;
        popWrite();
        post(w->target, w->message);
        QKSocketWriteRequestFree(w);
    }
    if (close_requested && m_writes == nullptr) {
        // Closes without a message. Quiet only for this step: a record left quiet would
        // never be swept away.
        bool was_quiet = quiet;
        quiet = true;
        reportErrorOrClose();
        quiet = was_quiet;
    }
}

// ---------------------------------------------------------------------------------------
// The script's reads and writes.

static bool Wait(double seconds) {
    return QKdisplay != nullptr && QKdisplay->wait(seconds, false, true);
}

QKValueRef QKSocket::read(QKExecutionContext &ctx, uint32_t count, const char *until, QKNameRef read_message) {
    if (datagram) {
        QKValueRelease(message);
        message = read_message != nullptr ? QKValueRetain(read_message) : nullptr;
        target = ctx.object;
        return nullptr;
    }
    if (listener) {
        QKPlatformResultSetCString("can't read from this socket");
        return nullptr;
    }
    QKSocketReadRequest *r = QKSocketReadRequestMake(until);
    if (r == nullptr) {
        QKPlatformResultSetCString("Out of memory");
        return nullptr;
    }
    r->count = count;
    r->deadline = QKSocketsNow() + QKsockettimeout;
    r->target = ctx.object;
    r->message = read_message != nullptr ? QKValueRetain(read_message) : nullptr;
    r->scanned = 0;
    pushRead(r);
    updateEventSelection();
    // The count is a hint: room for what one receive brings, more as bytes arrive.
    if (until == nullptr && count > held && handle != 0 &&
        !reserve(count - held < kReceiveSize ? count - held : kReceiveSize) && read_message == nullptr) {
        unlinkRead(r);
        QKSocketReadRequestFree(r);
        QKPlatformResultSetCString(error_text);
        return nullptr;
    }
    if (read_message != nullptr) {
        if (handle == 0 || !QKSocketsProvider().postNotification(handle, kQKSocketEventOutOfBand))
            read_event_pending = true;
        satisfyReads();
        QKPlatformResultClear();
        return nullptr;
    }

    quiet = true;
    readAvailable();
    const char *outcome = Wait(0.0) ? "interrupted" : nullptr;
    QKValueRef data = nullptr;
    while (outcome == nullptr) {
        if (firstRead() == r && readRequestIsSatisfied()) {
            data = takeFirstRead();
            if (data == nullptr)
                outcome = "Out of memory";
            break;
        }
        if (error_text != nullptr)
            outcome = error_text;
        else if (handle == 0)
            outcome = "eof";
        else if (r->deadline < QKSocketsNow())
            outcome = "timeout";
        else {
            QKAudioClipPollCurrent();
            if (Wait(0.25))
                outcome = "interrupted";
        }
    }
    if (outcome != nullptr)
        QKPlatformResultSetCString(outcome);
    if (unlinkRead(r))
        QKSocketReadRequestFree(r);
    quiet = false;
    return data;
}

// The value's native bytes in a block of ours.
static bool CopyNativeBytes(QKValueRef value, uint8_t *&r_bytes, uint32_t &r_length) {
    r_bytes = nullptr;
    r_length = 0;
    if (value == nullptr)
        return true;
    uint32_t type = QKValueGetTypeCode(value);
    const void *source = nullptr;
    char *native = nullptr;
    if (type == kQKValueTypeCodeData) {
        source = QKDataGetBytePtr(static_cast<QKDataRef>(value));
        r_length = QKDataGetByteCount(static_cast<QKDataRef>(value));
    } else {
        QKStringRef text = type == kQKValueTypeCodeName ? QKNameGetString(static_cast<QKNameRef>(value))
                           : type == kQKValueTypeCodeString ? static_cast<QKStringRef>(value)
                                                            : nullptr;
        if (text == nullptr)
            return true;
        if (!QKStringConvertToNative(text, native, r_length))
            return false;
        source = native;
    }
    r_bytes = static_cast<uint8_t *>(std::malloc(r_length > 0 ? r_length : 1));
    if (r_bytes != nullptr && r_length > 0)
        std::memcpy(r_bytes, source, r_length);
    if (native != nullptr)
        QKMemoryDeallocate(native);
    return r_bytes != nullptr;
}

// The address and port of a datagram child's name ("a.b.c.d:port").
static bool AddressOfName(QKNameRef name, QKSocketAddress &r_address) {
    char *native = nullptr;
    uint32_t n = 0;
    if (!QKStringConvertToNative(QKNameGetString(name), native, n))
        return false;
    char text[64];
    bool ok = n < sizeof(text);
    if (ok) {
        std::memcpy(text, native, n);
        text[n] = 0;
        unsigned a, b, c, d, port;
        char end;
        ok = std::sscanf(text, "%u.%u.%u.%u:%u%c", &a, &b, &c, &d, &port, &end) == 5 && a < 256 && b < 256 &&
             c < 256 && d < 256 && port < 65536;
        if (ok) {
            r_address = {};
            r_address.family = kQKSocketFamilyIPv4;
            const uint8_t bytes[4] = {uint8_t(a), uint8_t(b), uint8_t(c), uint8_t(d)};
            std::memcpy(&r_address.address, bytes, 4);
            const uint8_t port_bytes[2] = {uint8_t(port >> 8), uint8_t(port)};
            std::memcpy(&r_address.port, port_bytes, 2);
        }
    }
    QKMemoryDeallocate(native);
    return ok;
}

void QKSocket::write(QKValueRef value, QKObject *write_target, QKNameRef write_message) {
    uint8_t *bytes = nullptr;
    uint32_t length = 0;
    if (datagram) {
        const QKSocketProvider &p = QKSocketsProvider();
        bool sent = false;
        if (handle != 0 && CopyNativeBytes(value, bytes, length)) {
            p.setBroadcast(handle, QKallowdatagrambroadcasts);
            QKSocketAddress to;
            if (!borrowed_handle)
                sent = p.send(handle, bytes, length) >= 0;
            else if (AddressOfName(name, to))
                sent = p.sendTo(handle, bytes, length, to) >= 0;
        }
        std::free(bytes);
        if (!sent) {
            QKPlatformResultSetCString("error sending datagram");
            return;
        }
        if (write_message != nullptr)
            post(write_target, write_message);
        return;
    }
    auto *w = new (std::nothrow) QKSocketWriteRequest{};
    if (w == nullptr || !CopyNativeBytes(value, bytes, length)) {
        delete w;
        QKPlatformResultSetCString("Out of memory");
        return;
    }
    w->deadline = QKSocketsNow() + QKsockettimeout;
    w->target = write_target;
    w->message = write_message != nullptr ? QKValueRetain(write_message) : nullptr;
    w->bytes = bytes;
    w->length = length;
    w->offset = 0;
    w->secure = secure;
    pushWrite(w);
    updateEventSelection();
    if (write_message != nullptr) {
        if (connected)
            writeAvailable();
        return;
    }

    quiet = true;
    if (connected)
        writeAvailable();
    const char *outcome = nullptr;
    for (;;) {
        // The handle check comes before any look at the request: closing frees it.
        if (error_text != nullptr)
            outcome = error_text;
        else if (handle == 0)
            outcome = "socket closed";
        else if (w->deadline < QKSocketsNow())
            outcome = "timeout";
        else if (firstWrite() == w && w->offset == w->length)
            break;
        else {
            QKAudioClipPollCurrent();
            if (Wait(0.25))
                outcome = "interrupted";
        }
        if (outcome != nullptr)
            break;
    }
    if (outcome != nullptr)
        QKPlatformResultSetCString(outcome);
    if (unlinkWrite(w))
        QKSocketWriteRequestFree(w);
    quiet = false;
    updateEventSelection();
}
