// The socket provider: every call the socket layer makes into the system's sockets goes
// through this one table, so that the layer itself names no system header. The Windows layer
// installs the Winsock table; the host build installs a POSIX one whose error numbers are
// mapped to the Windows ones (10035 would block, 10057 not connected, 10061 refused, ...).
//
// Handles are never 0: 0 is the socket layer's "closed". Calls that fail answer -1 (or 0 for
// a handle) and leave the reason in lastError.
#pragma once

#include <cstddef>
#include <cstdint>

typedef uintptr_t QKSocketHandle;

// An IPv4 socket address in the system's own layout (family in host order, port and address
// in network order), 16 bytes on both systems.
struct QKSocketAddress {
    uint16_t family;
    uint16_t port;    // network byte order
    uint32_t address; // network byte order
    uint8_t zero[8];
};
static_assert(sizeof(QKSocketAddress) == 16);
constexpr uint16_t kQKSocketFamilyIPv4 = 2;

// The system's address list of one lookup; freed with QKSocketAddressListFree.
struct QKSocketAddressList {
    uint32_t count;
    QKSocketAddress addresses[1];
};
QKSocketAddressList *QKSocketAddressListCreate(uint32_t count);
void QKSocketAddressListFree(QKSocketAddressList *list);

// Event bits of the selection (the system's own values).
constexpr uint32_t kQKSocketEventRead = 1;
constexpr uint32_t kQKSocketEventWrite = 2;
constexpr uint32_t kQKSocketEventOutOfBand = 4;
constexpr uint32_t kQKSocketEventAccept = 8;
constexpr uint32_t kQKSocketEventConnect = 16;
constexpr uint32_t kQKSocketEventClose = 32;

// The socket layer's error numbers, as Windows numbers them.
constexpr int32_t kQKSocketErrorInterrupted = 10004;
constexpr int32_t kQKSocketErrorWouldBlock = 10035;
constexpr int32_t kQKSocketErrorInProgress = 10036;
constexpr int32_t kQKSocketErrorNotConnected = 10057;
constexpr int32_t kQKSocketErrorRefused = 10061;

// One socket of a poll: what is asked (read, write, error bits of kQKSocketPoll...) and what
// holds afterwards.
constexpr uint8_t kQKSocketPollRead = 1;
constexpr uint8_t kQKSocketPollWrite = 2;
constexpr uint8_t kQKSocketPollError = 4;
struct QKSocketPollEntry {
    QKSocketHandle handle;
    uint8_t wanted;
    uint8_t ready;
};

struct QKSocketProvider {
    // Starts the system's sockets once (version 1.1); false when unavailable.
    bool (*startup)();
    QKSocketHandle (*create)(bool datagram);
    void (*close)(QKSocketHandle handle);
    int32_t (*setNonBlocking)(QKSocketHandle handle);
    int32_t (*setReuseAddress)(QKSocketHandle handle);
    int32_t (*setBroadcast)(QKSocketHandle handle, bool on);
    int32_t (*bind)(QKSocketHandle handle, const QKSocketAddress &address);
    int32_t (*listen)(QKSocketHandle handle, int32_t backlog);
    int32_t (*connect)(QKSocketHandle handle, const QKSocketAddress &address);
    QKSocketHandle (*accept)(QKSocketHandle handle, QKSocketAddress &r_peer);
    int32_t (*send)(QKSocketHandle handle, const void *bytes, uint32_t count);
    int32_t (*receive)(QKSocketHandle handle, void *buffer, uint32_t size);
    int32_t (*sendTo)(QKSocketHandle handle, const void *bytes, uint32_t count, const QKSocketAddress &to);
    int32_t (*receiveFrom)(QKSocketHandle handle, void *buffer, uint32_t size, QKSocketAddress &r_from);
    // The bytes ready to read (stream) or the size of the next datagram; -1 on failure.
    int32_t (*bytesReady)(QKSocketHandle handle, uint32_t &r_count);
    int32_t (*lastError)();
    void (*setLastError)(int32_t error);
    // Replaces the selected events of the handle (window message or event object).
    int32_t (*selectEvents)(QKSocketHandle handle, uint32_t events);
    // Window-message mode: asks for a notification of the event on the handle at once;
    // false in poll mode.
    bool (*postNotification)(QKSocketHandle handle, uint32_t event);
    // Waits up to the seconds (0: a look) for any entry's wanted state; answers the number
    // of ready entries, -1 on failure.
    int32_t (*poll)(QKSocketPollEntry *entries, uint32_t count, double seconds);
    // Forward lookup (IPv4, the flags as the lookup's flags); 0 or the lookup's error, the
    // list in r_list on success.
    int32_t (*lookup)(const char *host, const char *service, int32_t flags, QKSocketAddressList *&r_list);
    // Address to name into the buffer; numeric gives the dotted text. 0 or the error.
    int32_t (*addressToName)(const QKSocketAddress &address, uint32_t length, char *host, uint32_t size,
                             bool numeric);
    // The socket's pending error (a failed connect's), 0 when none.
    int32_t (*pendingError)(QKSocketHandle handle);
    // Any thread: ends a poll that sleeps (null when the provider's poll cannot be woken).
    void (*wake)();
};

// Installs the table (null: none). Set before the first socket is made.
void QKSocketProviderInstall(const QKSocketProvider *provider);
// The installed table; null when none is.
const QKSocketProvider *QKSocketProviderGet();

// The system-services socket poll: the socket layer installs its poll (the wait of an engine
// without windows), which the services' pollSockets runs. Null: nothing to poll.
typedef bool (*QKSocketPollRoutine)(double seconds, int32_t extra_descriptor);
void QKSocketPollInstall(QKSocketPollRoutine routine);
bool QKSocketPollRun(double seconds, int32_t extra_descriptor);
