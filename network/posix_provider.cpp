// The host's socket provider over POSIX sockets, so that the socket layer runs under the
// sanitizers and in the fuzzers. Its error numbers are the Windows ones; handles are the
// descriptor plus one, as 0 means closed. A pipe of its own wakes a poll that sleeps.
#include "network/socket_internal.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Each thread has its own last error, so a call on one thread can't overwrite what another has yet
// to read. It holds the translated number, not errno, and the next call that succeeds sets it back
// to 0.
thread_local int32_t t_last_error;
// The read end, then the write end: Startup makes them, Wake writes and Poll reads. Both are -1
// while there is no pipe.
int s_wake[2] = {-1, -1};

// Handle 1 is descriptor 0, and handle 0 gives -1. The range is checked before the cast, so that a
// large handle isn't cut down to some other open descriptor. The system calls refuse -1 with
// EBADF, so most callers pass the result straight on.
int Fd(QKSocketHandle handle) {
    return handle > 0 && handle <= QKSocketHandle(INT_MAX) ? int(handle - 1) : -1;
}

int32_t WindowsError(int error) {
    switch (error) {
    case 0: return 0;
    case EINTR: return kQKSocketErrorInterrupted;
    case EAGAIN: return kQKSocketErrorWouldBlock;
    case EINPROGRESS: return kQKSocketErrorWouldBlock; // a non-blocking connect, as Winsock says it
    case EALREADY: return 10037;
    case EBADF: return 10038;
    case ENOTSOCK: return 10038;
    case EMSGSIZE: return 10040;
    case EINVAL: return 10022;
    case EACCES: return 10013;
    case EMFILE: return 10024;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ECONNABORTED: return 10053;
    case ECONNRESET: return 10054;
    // Sends pass MSG_NOSIGNAL, so a stream whose peer has gone fails with EPIPE, reported with the
    // same number as a reset.
    case EPIPE: return 10054;
    case ENOBUFS: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return kQKSocketErrorNotConnected;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return kQKSocketErrorRefused;
    case EHOSTUNREACH: return 10065;
    // An unlisted error still gets a number other than 0, so it can't pass for success.
    default: return 10000 + error;
    }
}

// Call this straight after the call that failed, before anything else can change errno.
int32_t Fail() {
    t_last_error = WindowsError(errno);
    return -1;
}

int32_t Done(long result) {
    if (result < 0)
        return Fail();
    t_last_error = 0;
    // A count above INT32_MAX is capped, as the cast could make it negative and so look like a
    // failure: 3000000000 becomes 2147483647.
    return result > INT32_MAX ? INT32_MAX : int32_t(result);
}

sockaddr_in ToSystem(const QKSocketAddress &address) {
    sockaddr_in in = {};
    in.sin_family = AF_INET;
    // Port and address are copied without a swap, so QKSocketAddress must already hold network
    // order: port 80 is the bytes 0 and 80.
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

bool Startup() {
    // The test makes a second call keep the first pipe. Both ends are non-blocking: Poll's drain
    // has to stop at an empty pipe, and Wake must not hang on a full one. Without a pipe the
    // sockets still work, but a sleeping poll can't be cut short, so this isn't a failed startup.
    if (s_wake[0] < 0 && pipe2(s_wake, O_NONBLOCK | O_CLOEXEC) != 0)
        s_wake[0] = s_wake[1] = -1;
    return true;
}

QKSocketHandle Create(bool datagram) {
    int fd = socket(AF_INET, (datagram ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        Fail();
        return 0;
    }
    t_last_error = 0;
    return QKSocketHandle(fd) + 1;
}

void Close(QKSocketHandle handle) {
    if (Fd(handle) >= 0)
        ::close(Fd(handle));
}

int32_t SetNonBlocking(QKSocketHandle handle) {
    // The flags are read first so that the others survive the change. If the read fails, errno is
    // still its own when Done translates it.
    int flags = fcntl(Fd(handle), F_GETFL);
    return Done(flags < 0 ? -1 : fcntl(Fd(handle), F_SETFL, flags | O_NONBLOCK));
}

int32_t SetOption(QKSocketHandle handle, int option, bool on) {
    int value = on ? 1 : 0;
    return Done(setsockopt(Fd(handle), SOL_SOCKET, option, &value, sizeof(value)));
}

int32_t SetReuseAddress(QKSocketHandle handle) {
    return SetOption(handle, SO_REUSEADDR, true);
}

int32_t SetBroadcast(QKSocketHandle handle, bool on) {
    return SetOption(handle, SO_BROADCAST, on);
}

int32_t Bind(QKSocketHandle handle, const QKSocketAddress &address) {
    sockaddr_in in = ToSystem(address);
    return Done(::bind(Fd(handle), reinterpret_cast<sockaddr *>(&in), sizeof(in)));
}

int32_t Listen(QKSocketHandle handle, int32_t backlog) {
    return Done(::listen(Fd(handle), backlog));
}

int32_t Connect(QKSocketHandle handle, const QKSocketAddress &address) {
    sockaddr_in in = ToSystem(address);
    // On a non-blocking socket a connect under way returns -1 with the would-block error. Poll's
    // write readiness then tells when it has ended, and PendingError how.
    return Done(::connect(Fd(handle), reinterpret_cast<sockaddr *>(&in), sizeof(in)));
}

QKSocketHandle Accept(QKSocketHandle handle, QKSocketAddress &r_peer) {
    sockaddr_in in = {};
    socklen_t length = sizeof(in);
    // SOCK_NONBLOCK isn't passed, so on Linux the new socket blocks even if the listener doesn't.
    // r_peer is written only on success.
    int fd = accept4(Fd(handle), reinterpret_cast<sockaddr *>(&in), &length, SOCK_CLOEXEC);
    if (fd < 0) {
        Fail();
        return 0;
    }
    t_last_error = 0;
    r_peer = FromSystem(in);
    return QKSocketHandle(fd) + 1;
}

int32_t Send(QKSocketHandle handle, const void *bytes, uint32_t count) {
    return Done(::send(Fd(handle), bytes, count, MSG_NOSIGNAL));
}

int32_t Receive(QKSocketHandle handle, void *buffer, uint32_t size) {
    // On a stream, 0 with no error means the peer closed its side; nothing there yet is -1 with
    // the would-block error.
    return Done(::recv(Fd(handle), buffer, size, 0));
}

int32_t SendTo(QKSocketHandle handle, const void *bytes, uint32_t count, const QKSocketAddress &to) {
    sockaddr_in in = ToSystem(to);
    return Done(::sendto(Fd(handle), bytes, count, MSG_NOSIGNAL, reinterpret_cast<sockaddr *>(&in), sizeof(in)));
}

int32_t ReceiveFrom(QKSocketHandle handle, void *buffer, uint32_t size, QKSocketAddress &r_from) {
    sockaddr_in in = {};
    socklen_t length = sizeof(in);
    ssize_t n = ::recvfrom(Fd(handle), buffer, size, 0, reinterpret_cast<sockaddr *>(&in), &length);
    if (n >= 0)
        r_from = FromSystem(in);
    return Done(n);
}

int32_t BytesReady(QKSocketHandle handle, uint32_t &r_count) {
    int count = 0;
    if (ioctl(Fd(handle), FIONREAD, &count) != 0)
        return Fail();
    r_count = count > 0 ? uint32_t(count) : 0;
    t_last_error = 0;
    return 0;
}

int32_t LastError() {
    return t_last_error;
}

void SetLastError(int32_t error) {
    // ForwardCompletion uses this to give the main thread the error of a lookup that ran on a
    // worker, whose own last error it couldn't see.
    t_last_error = error;
}

// Readiness comes from the poll alone here.
int32_t SelectEvents(QKSocketHandle, uint32_t) {
    return 0;
}

bool PostNotification(QKSocketHandle, uint32_t) {
    return false;
}

int32_t Poll(QKSocketPollEntry *entries, uint32_t count, double seconds) {
    // One slot more than the entries, for the wake pipe; the others keep the index of their entry.
    std::vector<pollfd> fds(size_t(count) + 1);
    for (uint32_t i = 0; i < count; i++) {
        short events = 0;
        if (entries[i].wanted & kQKSocketPollRead)
            events |= POLLIN;
        if (entries[i].wanted & kQKSocketPollWrite)
            events |= POLLOUT;
        // A closed handle becomes -1, which poll skips with no events, so its entry is never
        // ready.
        fds[i] = {Fd(entries[i].handle), events, 0};
        entries[i].ready = 0;
    }
    fds[count] = {s_wake[0], POLLIN, 0};
    // Rounded up so that a short wait doesn't become a busy loop: 0.0004 seconds gives 1 ms, not
    // 0. Zero, negative and NaN waits return at once, and very long ones are capped at INT_MAX.
    double ms = std::ceil(seconds * 1000.0);
    int timeout = ms > 0.0 ? (ms < double(INT_MAX) ? int(ms) : INT_MAX) : 0;
    int n = ::poll(fds.data(), fds.size(), timeout);
    // A signal counts as nothing ready, not as an error.
    if (n < 0)
        return errno == EINTR ? 0 : Fail();
    if (fds[count].revents & POLLIN) {
        char drain[64];
        // Emptied fully, so that several wakes end one sleep and no leftover byte ends the next.
        // The pipe isn't counted below, so a woken poll can return 0 before its time is up.
        while (::read(s_wake[0], drain, sizeof(drain)) > 0) {
        }
    }
    int32_t ready = 0;
    for (uint32_t i = 0; i < count; i++) {
        short r = fds[i].revents;
        uint8_t out = 0;
        // A peer that hung up is readable: the receive then says so.
        if ((r & (POLLIN | POLLHUP)) && (entries[i].wanted & kQKSocketPollRead))
            out |= kQKSocketPollRead;
        if ((r & POLLOUT) && (entries[i].wanted & kQKSocketPollWrite))
            out |= kQKSocketPollWrite;
        // A failed socket is also ready both ways, as Winsock's select shows it: the call
        // made then reports the failure.
        if (r & (POLLERR | POLLNVAL))
            out |= entries[i].wanted;
        entries[i].ready = out;
        if (out != 0)
            ready++;
    }
    return ready;
}

// getaddrinfo and getnameinfo have their own error codes, apart from errno. The result is returned
// and the thread's last error left alone.
int32_t LookupError(int error) {
    switch (error) {
    case 0: return 0;
    case EAI_NONAME: return 11001;
    case EAI_AGAIN: return 11002;
    default: return 11003;
    }
}

int32_t Lookup(const char *host, const char *service, int32_t flags, QKSocketAddressList *&r_list) {
    addrinfo hints = {};
    hints.ai_family = AF_INET;
    hints.ai_flags = flags;
    addrinfo *found = nullptr;
    int error = getaddrinfo(host, service, &hints, &found);
    if (error != 0)
        return LookupError(error);
    // One entry an address: the system repeats each for every socket type.
    std::vector<QKSocketAddress> addresses;
    for (addrinfo *a = found; a != nullptr; a = a->ai_next) {
        if (a->ai_family != AF_INET || a->ai_addrlen < sizeof(sockaddr_in))
            continue;
        QKSocketAddress address = FromSystem(*reinterpret_cast<sockaddr_in *>(a->ai_addr));
        bool seen = false;
        // Duplicates are dropped but the system's order is kept, which matters as CopyFirstAddress
        // takes only the first.
        for (const QKSocketAddress &s : addresses)
            seen = seen || (s.address == address.address && s.port == address.port);
        if (!seen)
            addresses.push_back(address);
    }
    freeaddrinfo(found);
    r_list = QKSocketAddressListCreate(uint32_t(addresses.size()));
    // With no usable address this is the same answer as an unknown name; otherwise the list
    // couldn't be made.
    if (r_list == nullptr)
        return addresses.empty() ? 11001 : 11003;
    std::memcpy(r_list->addresses, addresses.data(), addresses.size() * sizeof(QKSocketAddress));
    return 0;
}

int32_t AddressToName(const QKSocketAddress &address, uint32_t length, char *host, uint32_t size, bool numeric) {
    sockaddr_in in = ToSystem(address);
    // Without NI_NAMEREQD an address that has no name succeeds with its numeric text. Unless
    // numeric is set this may block on a name server.
    int error = getnameinfo(reinterpret_cast<sockaddr *>(&in), sizeof(in), host, size, nullptr, 0,
                            numeric ? NI_NUMERICHOST : 0);
    return LookupError(error);
}

int32_t PendingError(QKSocketHandle handle) {
    int error = 0;
    socklen_t length = sizeof(error);
    // Reading SO_ERROR also clears it, so a second call gives 0: keep the first result.
    if (getsockopt(Fd(handle), SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return 0;
    return WindowsError(error);
}

void Wake() {
    if (s_wake[1] >= 0) {
        char byte = 1;
        // A full pipe makes the write fail, which does no harm, as the bytes in it already wake
        // the poll.
        ssize_t ignored = ::write(s_wake[1], &byte, 1);
        (void)ignored;
    }
}

// Designated initializers must follow the order in which QKSocketProvider declares its fields.
const QKSocketProvider kPosixProvider = {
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
    .wake = Wake,
};

} // namespace

// The table is static, so the caller must not free it. Its startup has to run before wake has any
// effect.
const QKSocketProvider *QKSocketsPosixProvider() {
    return &kPosixProvider;
}
