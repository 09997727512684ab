// Socket names and the lookups behind them. A lookup's request belongs to its worker until
// the worker posts it; from then on only the main thread touches it: the completion calls
// back and frees an asynchronous request, or marks a synchronous one done for its waiter.
#include "network/resolver.h"

#include "network/socket.h"

#include "platform/services/engine_record.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "util/cstring.h"

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

// ---------------------------------------------------------------------------------------
// Workers and the hand-back to the main thread.
//
// Where no notification queue is installed, completions wait in a queue of our own that the
// main thread runs from the socket sweep (each turn of the event wait) and from the
// synchronous waits.

namespace {

struct Completion {
    Completion *next;
    void (*run)(void *);
    void *data;
};

struct CompletionQueue {
    std::mutex mutex;
    std::condition_variable posted;
    Completion *first = nullptr;
    Completion **tail = &first;
};

CompletionQueue &Queue() {
    static CompletionQueue *queue = new CompletionQueue; // outlives detached workers
    return *queue;
}

QKWorkerPostRoutine s_post;
uint32_t s_pending; // main thread only

// Appends to our queue; wakes the main thread's wait unless told it will look anyway.
bool QueuePost(void (*run)(void *), void *data, bool wake = true) {
    Completion *c = new (std::nothrow) Completion{nullptr, run, data};
    if (c == nullptr)
        return false;
    CompletionQueue &q = Queue();
    {
        std::lock_guard<std::mutex> hold(q.mutex);
        *q.tail = c;
        q.tail = &c->next;
    }
    q.posted.notify_all();
    if (wake)
        QKDisplayGetPlatform().wake();
    return true;
}

struct WorkerStart {
    void (*work)(void *);
    void (*completion)(void *);
    void *data;
};

// Hands a completion to the main thread. From a worker it also ends a sockets' poll that
// sleeps, so that the wait takes it up at once rather than at the end of its step; the main
// thread posting is not asleep, and a wake would cost it a system call.
void PostCompletion(void (*completion)(void *), void *data, bool from_worker) {
    QKWorkerPostRoutine post = s_post;
    // A queue that refuses (shut down) leaves the completion to ours, which nobody may run
    // again: the request is then lost with the process, never touched freed.
    if (post == nullptr || !post(completion, data))
        QueuePost(completion, data);
    if (!from_worker)
        return;
    if (const QKSocketProvider *provider = QKSocketProviderGet())
        if (provider->wake != nullptr)
            provider->wake();
}

void WorkerMain(WorkerStart start) {
    start.work(start.data);
    PostCompletion(start.completion, start.data, true);
}

} // namespace

void QKWorkerSetPost(QKWorkerPostRoutine post) {
    s_post = post;
}

uint32_t QKNameLookupsPending() {
    return s_pending;
}

bool QKWorkerRun(void (*work)(void *), void (*completion)(void *), void *data) {
    try {
        std::thread(WorkerMain, WorkerStart{work, completion, data}).detach();
    } catch (...) {
        return false;
    }
    return true;
}

// Runs the completions our own queue holds; whether any ran. Main thread only.
bool QKWorkerDispatch() {
    CompletionQueue &q = Queue();
    Completion *list;
    {
        std::lock_guard<std::mutex> hold(q.mutex);
        list = q.first;
        q.first = nullptr;
        q.tail = &q.first;
    }
    bool ran = list != nullptr;
    while (list != nullptr) {
        Completion *c = list;
        list = c->next;
        c->run(c->data);
        delete c;
    }
    return ran;
}

// Waits until *done: in the display's wait (no script messages, back on any event), at
// most the socket time-out each turn, running our own queue's completions meanwhile.
static void WaitUntilDone(const bool &done) {
    while (!done) {
        if (QKWorkerDispatch())
            continue;
        if (QKdisplay != nullptr && s_post != nullptr) {
            QKdisplay->wait(QKsockettimeout, false, true);
            continue;
        }
        CompletionQueue &q = Queue();
        std::unique_lock<std::mutex> hold(q.mutex);
        if (q.first == nullptr) {
            if (QKdisplay != nullptr) {
                hold.unlock();
                QKdisplay->wait(QKsockettimeout, false, true);
            } else {
                q.posted.wait_for(hold, std::chrono::duration<double>(QKsockettimeout));
            }
        }
    }
}

// ---------------------------------------------------------------------------------------
// Forward and reverse lookups.

static char *CopyText(const char *text) {
    if (text == nullptr)
        return nullptr;
    size_t n = std::strlen(text);
    char *copy = static_cast<char *>(std::malloc(n + 1));
    if (copy != nullptr)
        std::memcpy(copy, text, n + 1);
    return copy;
}

static void FreeForward(QKNameLookupRequest *request) {
    QKSocketAddressListFree(request->result);
    std::free(request->host);
    std::free(request->service);
    delete request;
}

static void ForwardWork(void *data) {
    auto *request = static_cast<QKNameLookupRequest *>(data);
    const QKSocketProvider *provider = QKSocketProviderGet();
    request->result = nullptr;
    request->error = provider != nullptr
                         ? provider->lookup(request->host, request->service, request->flags, request->result)
                         : kQKSocketErrorNotConnected;
    request->succeeded = request->error == 0 && request->result != nullptr;
}

static void ForwardCompletion(void *data) {
    auto *request = static_cast<QKNameLookupRequest *>(data);
    s_pending--;
    if (const QKSocketProvider *provider = QKSocketProviderGet())
        provider->setLastError(request->error);
    if (request->succeeded) {
        QKSocketAddressList *list = request->result;
        for (uint32_t i = 0; i < list->count; i++)
            if (!request->callback(request->callback_data, true, i + 1 == list->count, &list->addresses[i],
                                   sizeof(QKSocketAddress)))
                break;
    } else {
        request->callback(request->callback_data, false, true, nullptr, 0);
    }
    QKSocketAddressListFree(request->result);
    request->result = nullptr;
    if (request->synchronous)
        request->done = true;
    else
        FreeForward(request);
}

// A host written as four decimal numbers of at most 255 ("127.0.0.1"), without leading zeros
// (which some systems read as octal), and no service: the address needs no lookup.
static bool ParseDottedAddress(const char *host, const char *service, uint32_t &r_address) {
    if (host == nullptr || service != nullptr)
        return false;
    uint8_t bytes[4];
    const char *p = host;
    for (int part = 0; part < 4; part++) {
        if (part > 0 && *p++ != '.')
            return false;
        if (*p < '0' || *p > '9' || (p[0] == '0' && p[1] >= '0' && p[1] <= '9'))
            return false;
        uint32_t value = 0;
        for (int digits = 0; *p >= '0' && *p <= '9'; p++)
            if (++digits > 3 || (value = value * 10 + uint32_t(*p - '0')) > 255)
                return false;
        bytes[part] = uint8_t(value);
    }
    if (*p != 0)
        return false;
    std::memcpy(&r_address, bytes, 4); // network order is the text's order
    return true;
}

// The numeric address as the lookup's answer, without a worker.
static void NumericWork(QKNameLookupRequest *request, uint32_t address) {
    request->result = QKSocketAddressListCreate(1);
    request->error = request->result != nullptr ? 0 : kQKSocketErrorNotConnected;
    request->succeeded = request->result != nullptr;
    if (request->succeeded) {
        QKSocketAddress &a = request->result->addresses[0];
        std::memset(&a, 0, sizeof(a));
        a.family = kQKSocketFamilyIPv4;
        a.address = address;
    }
}

// Whether the main thread's wait sleeps in the sockets' poll, which runs our queue before it
// looks at the sockets (poll mode, a socket open, a provider that can be woken).
static bool SocketPollIsTheSleep() {
    const QKSocketProvider *provider = QKSocketProviderGet();
    return QKsocketcount > 0 && provider != nullptr && provider->wake != nullptr;
}

// for_socket: the callback is a socket's, whose outcome the sockets' poll sees (the connect
// started, or the error posted with the socket's activity set).
static bool LookupStart(const char *host, const char *service, int32_t flags, bool synchronous,
                        QKNameLookupCallback callback, void *data, bool for_socket) {
    auto *request = new (std::nothrow) QKNameLookupRequest{};
    if (request == nullptr)
        return false;
    request->host = CopyText(host);
    request->service = CopyText(service);
    if ((host != nullptr && request->host == nullptr) || (service != nullptr && request->service == nullptr)) {
        FreeForward(request);
        return false;
    }
    request->flags = flags;
    request->synchronous = synchronous;
    request->callback = callback;
    request->callback_data = data;
    s_pending++;
    uint32_t numeric = 0;
    if (ParseDottedAddress(host, service, numeric)) {
        // Answered at once, but the callback still runs as a worker's would: synchronously
        // before the return, else later from the main thread's queue, never inside the call.
        NumericWork(request, numeric);
        if (synchronous) {
            ForwardCompletion(request);
            bool succeeded = request->succeeded;
            FreeForward(request);
            return succeeded;
        }
        // A socket's: the poll that sleeps next runs it before its look, so the connect
        // goes out in that same turn and no event is set and reset for it.
        if (for_socket && SocketPollIsTheSleep() && QueuePost(ForwardCompletion, request, false))
            return true;
        PostCompletion(ForwardCompletion, request, false);
        return true;
    }
    if (!QKWorkerRun(ForwardWork, ForwardCompletion, request)) {
        s_pending--;
        FreeForward(request);
        return false;
    }
    if (!synchronous)
        return true;
    WaitUntilDone(request->done);
    bool succeeded = request->succeeded;
    FreeForward(request);
    return succeeded;
}

bool QKNameLookupStart(const char *host, const char *service, int32_t flags, bool synchronous,
                       QKNameLookupCallback callback, void *data) {
    return LookupStart(host, service, flags, synchronous, callback, data, false);
}

static void ReverseWork(void *data) {
    auto *request = static_cast<QKNameLookupReverseRequest *>(data);
    const QKSocketProvider *provider = QKSocketProviderGet();
    request->host[0] = 0;
    request->succeeded =
        provider != nullptr &&
        provider->addressToName(request->address, request->address_length, request->host, kQKHostNameBytes, false) == 0;
    request->host[kQKHostNameBytes - 1] = 0;
}

static void ReverseCompletion(void *data) {
    auto *request = static_cast<QKNameLookupReverseRequest *>(data);
    s_pending--;
    request->callback(request->callback_data, request->succeeded, request->host);
    if (request->synchronous)
        request->done = true;
    else
        delete request;
}

bool QKNameLookupReverse(const QKSocketAddress &address, uint32_t length, bool synchronous,
                         QKNameLookupReverseCallback callback, void *data) {
    auto *request = new (std::nothrow) QKNameLookupReverseRequest{};
    if (request == nullptr)
        return false;
    request->address = address;
    request->address_length = length < sizeof(QKSocketAddress) ? length : uint32_t(sizeof(QKSocketAddress));
    request->synchronous = synchronous;
    request->callback = callback;
    request->callback_data = data;
    s_pending++;
    if (!QKWorkerRun(ReverseWork, ReverseCompletion, request)) {
        s_pending--;
        delete request;
        return false;
    }
    if (!synchronous)
        return true;
    WaitUntilDone(request->done);
    bool succeeded = request->succeeded;
    delete request;
    return succeeded;
}

bool QKSocketsAddressToText(const QKSocketAddress &address, uint32_t length, bool lookup_name, bool synchronous,
                            QKNameLookupReverseCallback callback, void *data) {
    if (lookup_name)
        return QKNameLookupReverse(address, length, synchronous, callback, data);
    const QKSocketProvider *provider = QKSocketProviderGet();
    char host[kQKHostNameBytes] = {0};
    bool succeeded = provider != nullptr && provider->addressToName(address, length, host, sizeof(host), true) == 0;
    host[sizeof(host) - 1] = 0;
    callback(data, succeeded, host);
    return succeeded;
}

static void KeepText(void *data, bool succeeded, const char *host) {
    if (succeeded)
        QKStringCreateWithNativeChars(host, uint32_t(std::strlen(host)), *static_cast<QKStringRef *>(data));
}

QKStringRef QKSocketsAddressToString(const QKSocketAddress &address, uint32_t length, bool lookup_name) {
    QKStringRef text = nullptr;
    QKSocketsAddressToText(address, length, lookup_name, true, KeepText, &text);
    return text != nullptr ? text : QKValueRetain(kQKEmptyString);
}

// ---------------------------------------------------------------------------------------
// Socket names.

static bool SetInvalidPort() {
    QKPlatformResultSetCString("not a valid port");
    return false;
}

bool QKSocketsParseHostPortChars(const char *name, uint32_t length, char *&r_host, uint16_t &r_port) {
    const char *bar = static_cast<const char *>(std::memchr(name, '|', length));
    if (bar != nullptr)
        length = uint32_t(bar - name);
    const char *colon = static_cast<const char *>(std::memchr(name, ':', length));
    uint32_t host_length = colon != nullptr ? uint32_t(colon - name) : length;
    uint16_t port = 80;
    if (colon != nullptr) {
        const char *text = colon + 1;
        uint32_t n = length - host_length - 1;
        bool digits = n > 0;
        uint32_t value = 0;
        for (uint32_t i = 0; i < n && digits; i++) {
            if (text[i] < '0' || text[i] > '9')
                digits = false;
            else if ((value = value * 10 + uint32_t(text[i] - '0')) > 65535)
                return SetInvalidPort(); // never cut to 16 bits: that would name another port
        }
        if (digits)
            port = uint16_t(value);
        else if (!QKServiceLookup(text, n, port))
            return SetInvalidPort();
    }
    char *host = static_cast<char *>(std::malloc(size_t(host_length) + 1));
    if (host == nullptr)
        return false;
    std::memcpy(host, name, host_length);
    host[host_length] = 0;
    r_host = host;
    r_port = port;
    return true;
}

bool QKSocketsParseHostPort(QKStringRef name, QKStringRef &r_host, uint16_t &r_port) {
    char *native = nullptr;
    uint32_t count = 0;
    if (!QKStringConvertToNative(name, native, count))
        return false;
    char *host = nullptr;
    bool ok = QKSocketsParseHostPortChars(native, count, host, r_port);
    QKMemoryDeallocate(native);
    if (!ok)
        return false;
    ok = QKStringCreateWithNativeChars(host, uint32_t(std::strlen(host)), r_host);
    std::free(host);
    return ok;
}

static bool CopyFirstAddress(void *data, bool succeeded, bool last, const QKSocketAddress *address, uint32_t length) {
    if (succeeded && address != nullptr)
        static_cast<QKSocketAddress *>(data)->address = address->address;
    return false;
}

static uint16_t ToNetwork16(uint16_t value) {
    const uint8_t bytes[2] = {uint8_t(value >> 8), uint8_t(value)};
    uint16_t out;
    std::memcpy(&out, bytes, 2);
    return out;
}

bool QKSocketsResolveHostPort(QKStringRef name, QKSocketAddress &r_address, QKNameLookupCallback callback,
                              void *data) {
    if (!QKSocketsStartup())
        return false;
    char *native = nullptr;
    uint32_t count = 0;
    if (!QKStringConvertToNative(name, native, count))
        return false;
    char *host = nullptr;
    uint16_t port = 0;
    bool parsed = QKSocketsParseHostPortChars(native, count, host, port);
    QKMemoryDeallocate(native);
    if (!parsed)
        return false;
    std::memset(&r_address, 0, sizeof(r_address));
    r_address.family = kQKSocketFamilyIPv4;
    r_address.port = ToNetwork16(port);
    bool ok = callback == nullptr ? QKNameLookupStart(host, nullptr, 1, true, CopyFirstAddress, &r_address)
                                  : LookupStart(host, nullptr, 1, false, callback, data, true);
    std::free(host);
    return ok;
}

bool QKSocketsResolve(QKStringRef name, QKSocketAddress &r_address) {
    return QKSocketsResolveHostPort(name, r_address, nullptr, nullptr);
}
