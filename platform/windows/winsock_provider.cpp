// The socket provider over Windows Sockets 1.1.
//
// With a user interface, readiness arrives as message 1024 to the hidden 8 x 8 popup
// "QKsocket" of the engine's window class, made when the sockets start; without one, no
// window exists and the select of the services' wait alone says what is ready (a
// registration against the null event object would do nothing, so none is made).
//
// In poll mode a datagram socket of our own, bound to the loopback address, is in every
// select's read set: a wake-up is a datagram sent to it, so a select that sleeps ends as soon
// as another thread has news (select cannot wait for an event object).
//
// The select sets are sized for every socket asked about: Winsock reads fd_count entries,
// so a set of our own size takes any number of handles, never a fixed 64.
#include "platform/windows/winsock_provider.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/services/engine_record.h"
#include "platform/windows/system_library.h"

namespace {

constexpr UINT kSocketMessage = WM_USER; // 1024
HWND s_window;
std::atomic<SOCKET> s_wake{INVALID_SOCKET}; // never closed: a late worker may still wake it
sockaddr_in s_wake_address;

typedef int(WSAAPI *GetAddrInfoProc)(const char *, const char *, const ADDRINFOA *, ADDRINFOA **);
typedef void(WSAAPI *FreeAddrInfoProc)(ADDRINFOA *);
typedef int(WSAAPI *GetNameInfoProc)(const sockaddr *, socklen_t, char *, DWORD, char *, DWORD, int);

// The lookup calls of the system's socket library, or of its IPv6 support library.
template <typename F> F LookupCall(const char *name) {
    F f = QKWindowsSystemFunction<F>(L"ws2_32.dll", name);
    return f != nullptr ? f : QKWindowsSystemFunction<F>(L"wship6.dll", name);
}

QKSocketHandle FromSystem(SOCKET s) {
    return s == INVALID_SOCKET ? 0 : QKSocketHandle(s);
}

sockaddr_in ToSystem(const QKSocketAddress &address) {
    sockaddr_in in = {};
    in.sin_family = AF_INET;
    in.sin_port = address.port;
    in.sin_addr.s_addr = address.address;
    return in;
}

QKSocketAddress FromSystem(const sockaddr_in &in) {
    QKSocketAddress address = {};
    address.family = kQKSocketFamilyIPv4;
    address.port = in.sin_port;
    address.address = in.sin_addr.s_addr;
    return address;
}

int32_t Result(int result) {
    return result == SOCKET_ERROR ? -1 : result;
}

void Wake();
extern QKSocketProvider kWinsockProvider;

// Without it a poll still ends, only at the end of its step.
void OpenWakeSocket() {
    SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s == INVALID_SOCKET)
        return;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof(address);
    u_long on = 1;
    if (bind(s, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr *>(&address), &length) != 0 || ioctlsocket(s, FIONBIO, &on) != 0) {
        closesocket(s);
        return;
    }
    s_wake_address = address;
    s_wake.store(s);
    kWinsockProvider.wake = Wake;
}

void DrainWakeSocket(SOCKET s) {
    char drain[64];
    while (recv(s, drain, sizeof(drain), 0) > 0) {
    }
}

void Wake() {
    SOCKET s = s_wake.load();
    if (s != INVALID_SOCKET) {
        int saved = WSAGetLastError(); // a worker's own error stays as it was
        char byte = 1;
        sendto(s, &byte, 1, 0, reinterpret_cast<const sockaddr *>(&s_wake_address), sizeof(s_wake_address));
        WSASetLastError(saved);
    }
}

bool Startup() {
    static bool started = false;
    if (started)
        return true;
    WSADATA data;
    if (WSAStartup(MAKEWORD(1, 1), &data) != 0)
        return false;
    started = true;
    // With a user interface the engine's window class exists; the notification window is ours.
    if (!QKplatformengine.no_user_interface) {
        HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSA info;
        if (GetClassInfoA(instance, "QKWinClass", &info))
            s_window = CreateWindowExA(0, "QKWinClass", "QKsocket", WS_POPUP, 0, 0, 8, 8, nullptr, nullptr,
                                       instance, nullptr);
    }
    if (s_window == nullptr)
        OpenWakeSocket();
    return true;
}

QKSocketHandle Create(bool datagram) {
    return FromSystem(socket(AF_INET, datagram ? SOCK_DGRAM : SOCK_STREAM, 0));
}

void Close(QKSocketHandle handle) {
    closesocket(SOCKET(handle));
}

// A socket that accept returns has its listener's properties, non-blocking included (the
// layer's listeners all are), so the layer's call for it costs nothing; under Wine each
// ioctlsocket is a round trip to the server.
SOCKET s_just_accepted = INVALID_SOCKET;

int32_t SetNonBlocking(QKSocketHandle handle) {
    if (SOCKET(handle) == s_just_accepted) {
        s_just_accepted = INVALID_SOCKET;
        return 0;
    }
    u_long on = 1;
    return Result(ioctlsocket(SOCKET(handle), FIONBIO, &on));
}

int32_t SetOption(QKSocketHandle handle, int option, bool on) {
    BOOL value = on ? TRUE : FALSE;
    return Result(setsockopt(SOCKET(handle), SOL_SOCKET, option, reinterpret_cast<const char *>(&value), sizeof(value)));
}

int32_t SetReuseAddress(QKSocketHandle handle) {
    return SetOption(handle, SO_REUSEADDR, true);
}

int32_t SetBroadcast(QKSocketHandle handle, bool on) {
    return SetOption(handle, SO_BROADCAST, on);
}

int32_t Bind(QKSocketHandle handle, const QKSocketAddress &address) {
    sockaddr_in in = ToSystem(address);
    return Result(bind(SOCKET(handle), reinterpret_cast<sockaddr *>(&in), sizeof(in)));
}

int32_t Listen(QKSocketHandle handle, int32_t backlog) {
    return Result(listen(SOCKET(handle), backlog));
}

int32_t Connect(QKSocketHandle handle, const QKSocketAddress &address) {
    sockaddr_in in = ToSystem(address);
    return Result(connect(SOCKET(handle), reinterpret_cast<sockaddr *>(&in), sizeof(in)));
}

QKSocketHandle Accept(QKSocketHandle handle, QKSocketAddress &r_peer) {
    sockaddr_in in = {};
    int length = sizeof(in);
    SOCKET s = accept(SOCKET(handle), reinterpret_cast<sockaddr *>(&in), &length);
    s_just_accepted = s;
    if (s != INVALID_SOCKET)
        r_peer = FromSystem(in);
    return FromSystem(s);
}

int32_t Send(QKSocketHandle handle, const void *bytes, uint32_t count) {
    int n = count > INT32_MAX ? INT32_MAX : int(count);
    return Result(send(SOCKET(handle), static_cast<const char *>(bytes), n, 0));
}

int32_t Receive(QKSocketHandle handle, void *buffer, uint32_t size) {
    int n = size > INT32_MAX ? INT32_MAX : int(size);
    return Result(recv(SOCKET(handle), static_cast<char *>(buffer), n, 0));
}

int32_t SendTo(QKSocketHandle handle, const void *bytes, uint32_t count, const QKSocketAddress &to) {
    sockaddr_in in = ToSystem(to);
    int n = count > INT32_MAX ? INT32_MAX : int(count);
    return Result(sendto(SOCKET(handle), static_cast<const char *>(bytes), n, 0, reinterpret_cast<sockaddr *>(&in),
                         sizeof(in)));
}

int32_t ReceiveFrom(QKSocketHandle handle, void *buffer, uint32_t size, QKSocketAddress &r_from) {
    sockaddr_in in = {};
    int length = sizeof(in);
    int n = size > INT32_MAX ? INT32_MAX : int(size);
    int got = recvfrom(SOCKET(handle), static_cast<char *>(buffer), n, 0, reinterpret_cast<sockaddr *>(&in), &length);
    // A datagram larger than the buffer arrives cut; the bytes that fit are kept.
    if (got == SOCKET_ERROR && WSAGetLastError() == WSAEMSGSIZE)
        got = n;
    if (got != SOCKET_ERROR)
        r_from = FromSystem(in);
    return Result(got);
}

int32_t BytesReady(QKSocketHandle handle, uint32_t &r_count) {
    u_long count = 0;
    if (ioctlsocket(SOCKET(handle), FIONREAD, &count) == SOCKET_ERROR)
        return -1;
    r_count = uint32_t(count);
    return 0;
}

int32_t LastError() {
    return WSAGetLastError();
}

void SetLastError(int32_t error) {
    WSASetLastError(error);
}

int32_t SelectEvents(QKSocketHandle handle, uint32_t events) {
    if (s_window == nullptr)
        return 0;
    return Result(WSAAsyncSelect(SOCKET(handle), s_window, kSocketMessage, long(events)));
}

bool PostNotification(QKSocketHandle handle, uint32_t event) {
    return s_window != nullptr && PostMessageA(s_window, kSocketMessage, WPARAM(handle), MAKELPARAM(event, 0));
}

// A set of any size in Winsock's layout.
struct Set {
    std::vector<SOCKET> storage; // [0] holds the count
    void reset(size_t capacity) { storage.assign(capacity + 1, 0); }
    void add(SOCKET s) { storage[1 + storage[0]++] = s; }
    fd_set *get() { return reinterpret_cast<fd_set *>(storage.data()); }
    bool has(SOCKET s) const {
        for (size_t i = 0; i < storage[0]; i++)
            if (storage[1 + i] == s)
                return true;
        return false;
    }
};
static_assert(sizeof(u_int) <= sizeof(SOCKET), "the count leads the set");

int32_t Poll(QKSocketPollEntry *entries, uint32_t count, double seconds) {
    double ms = std::ceil(seconds * 1000.0);
    SOCKET wake = s_wake.load();
    if (count == 0 && wake == INVALID_SOCKET) {
        // Select refuses empty sets: only the time passes.
        Sleep(ms > 0.0 ? DWORD(ms < 4294967294.0 ? ms : 4294967294.0) : 0);
        return 0;
    }
    static Set read, write, error;
    read.reset(size_t(count) + 1);
    write.reset(count);
    error.reset(count);
    if (wake != INVALID_SOCKET)
        read.add(wake);
    for (uint32_t i = 0; i < count; i++) {
        SOCKET s = SOCKET(entries[i].handle);
        entries[i].ready = 0;
        if ((entries[i].wanted & kQKSocketPollRead) && !read.has(s))
            read.add(s);
        if ((entries[i].wanted & kQKSocketPollWrite) && !write.has(s))
            write.add(s);
        if ((entries[i].wanted & kQKSocketPollError) && !error.has(s))
            error.add(s);
    }
    timeval timeout;
    double whole = std::floor(seconds > 0.0 ? seconds : 0.0);
    timeout.tv_sec = long(whole < 2147483647.0 ? whole : 2147483647.0);
    timeout.tv_usec = long((seconds > whole ? seconds - whole : 0.0) * 1e6);
    int n = select(0, read.storage[0] ? read.get() : nullptr, write.storage[0] ? write.get() : nullptr,
                   error.storage[0] ? error.get() : nullptr, &timeout);
    if (n == SOCKET_ERROR)
        return -1;
    if (wake != INVALID_SOCKET && read.has(wake)) {
        DrainWakeSocket(wake);
        n--;
    }
    int32_t ready = 0;
    for (uint32_t i = 0; i < count && n > 0; i++) {
        SOCKET s = SOCKET(entries[i].handle);
        uint8_t out = 0;
        if ((entries[i].wanted & kQKSocketPollRead) && read.has(s))
            out |= kQKSocketPollRead;
        if ((entries[i].wanted & kQKSocketPollWrite) && write.has(s))
            out |= kQKSocketPollWrite;
        if ((entries[i].wanted & kQKSocketPollError) && error.has(s))
            out |= kQKSocketPollError;
        entries[i].ready = out;
        ready += out != 0;
    }
    return ready;
}

int32_t Lookup(const char *host, const char *service, int32_t flags, QKSocketAddressList *&r_list) {
    static GetAddrInfoProc get = LookupCall<GetAddrInfoProc>("getaddrinfo");
    static FreeAddrInfoProc free_list = LookupCall<FreeAddrInfoProc>("freeaddrinfo");
    std::vector<QKSocketAddress> addresses;
    if (get != nullptr && free_list != nullptr) {
        ADDRINFOA hints = {};
        hints.ai_family = AF_INET;
        hints.ai_flags = flags;
        ADDRINFOA *found = nullptr;
        int error = get(host, service, &hints, &found);
        if (error != 0)
            return error;
        for (ADDRINFOA *a = found; a != nullptr; a = a->ai_next)
            if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(sockaddr_in))
                addresses.push_back(FromSystem(*reinterpret_cast<sockaddr_in *>(a->ai_addr)));
        free_list(found);
    } else {
        // The built-in fallback: the Winsock 1.1 lookup (numeric text first).
        unsigned long numeric = host != nullptr ? inet_addr(host) : INADDR_ANY;
        if (host == nullptr || (numeric != INADDR_NONE && std::strcmp(host, "255.255.255.255") != 0)) {
            QKSocketAddress a = {};
            a.family = kQKSocketFamilyIPv4;
            a.address = uint32_t(numeric);
            addresses.push_back(a);
        } else {
            hostent *entry = gethostbyname(host);
            if (entry == nullptr || entry->h_addrtype != AF_INET)
                return WSAGetLastError() != 0 ? WSAGetLastError() : WSAHOST_NOT_FOUND;
            for (char **p = entry->h_addr_list; *p != nullptr; p++) {
                QKSocketAddress a = {};
                a.family = kQKSocketFamilyIPv4;
                std::memcpy(&a.address, *p, 4);
                addresses.push_back(a);
            }
        }
    }
    r_list = QKSocketAddressListCreate(uint32_t(addresses.size()));
    if (r_list == nullptr)
        return addresses.empty() ? WSAHOST_NOT_FOUND : WSA_NOT_ENOUGH_MEMORY;
    std::memcpy(r_list->addresses, addresses.data(), addresses.size() * sizeof(QKSocketAddress));
    return 0;
}

int32_t AddressToName(const QKSocketAddress &address, uint32_t length, char *host, uint32_t size, bool numeric) {
    static GetNameInfoProc get = LookupCall<GetNameInfoProc>("getnameinfo");
    sockaddr_in in = ToSystem(address);
    if (get != nullptr)
        return get(reinterpret_cast<sockaddr *>(&in), sizeof(in), host, size, nullptr, 0, numeric ? NI_NUMERICHOST : 0);
    const char *text = nullptr;
    if (!numeric) {
        hostent *entry = gethostbyaddr(reinterpret_cast<const char *>(&in.sin_addr), 4, AF_INET);
        if (entry != nullptr)
            text = entry->h_name;
    }
    if (text == nullptr)
        text = inet_ntoa(in.sin_addr);
    if (text == nullptr || std::strlen(text) >= size)
        return WSAHOST_NOT_FOUND;
    std::memcpy(host, text, std::strlen(text) + 1);
    return 0;
}

int32_t PendingError(QKSocketHandle handle) {
    int error = 0;
    int length = sizeof(error);
    if (getsockopt(SOCKET(handle), SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error), &length) != 0)
        return 0;
    return error;
}

QKSocketProvider kWinsockProvider = {
    .startup = Startup,
    .create = Create,
    .close = Close,
    .setNonBlocking = SetNonBlocking,
    .setReuseAddress = SetReuseAddress,
    .setBroadcast = SetBroadcast,
    .bind = Bind,
    .listen = Listen,
    .connect = Connect,
    .accept = Accept,
    .send = Send,
    .receive = Receive,
    .sendTo = SendTo,
    .receiveFrom = ReceiveFrom,
    .bytesReady = BytesReady,
    .lastError = LastError,
    .setLastError = SetLastError,
    .selectEvents = SelectEvents,
    .postNotification = PostNotification,
    .poll = Poll,
    .lookup = Lookup,
    .addressToName = AddressToName,
    .pendingError = PendingError,
    .wake = nullptr, // Wake, once its socket is open
};

} // namespace

const QKSocketProvider *QKWindowsSocketProvider() {
    return &kWinsockProvider;
}

bool QKWindowsSocketsUseWindow() {
    return s_window != nullptr;
}

void QKWindowsSocketsCloseWindow() {
    if (s_window != nullptr) {
        DestroyWindow(s_window);
        s_window = nullptr;
    }
}
