// Sockets on 127.0.0.1, each row against a plain Winsock loop doing the same transfer in
// the same run. The engine's side is the socket layer in poll mode: queued reads and
// writes whose messages the event wait (QKdisplay->wait) delivers to an object without
// handlers, which counts them and the bytes they carry.
//
// - receive: 64 MiB from a plain sender thread, read in queued reads of 64 KiB, against a
//   select/recv loop into one 64 KiB buffer (and, for reference, the loop that selects only
//   when recv would block);
// - send: 64 MiB in queued writes of 64 KiB to a plain receiver thread, against a
//   select/send loop of the same buffer (and the send-first loop);
// - 2,000 cycles of connect, accept and close with their messages, against plain
//   connect/accept/closesocket;
// - reads until a line feed over 1 MB and 16 MB of 80-byte lines, against select/recv and
//   memchr: the 16 MB row's time per byte should stay within 1.2 x the 1 MB row's.
//
// Every sender and receiver thread serves one connection for the whole program; a side
// releases its sender's semaphore once per unit. At the end the engine's allocations per
// read, write and cycle go to standard error.
#include "win32_bench.h"

#include <winsock2.h>

#include <atomic>

#include "foundation/foundation.h"
#include "network/socket.h"
#include "network/socket_internal.h"
#include "objects/object.h"
#include "platform/services/engine_record.h"
#include "platform/windows/winsock_provider.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "script/execution_context.h"
#include "script/parameter.h"
#include "util/name_services.h"

// Every allocation through the C library is counted: the program links with
// --wrap=malloc,calloc,realloc (bench/win32/CMakeLists.txt), which the engine's libraries
// and libstdc++, linked statically, reach as well.
static std::atomic<uint64_t> s_allocations{0};
extern "C" {
void *__real_malloc(size_t);
void *__real_calloc(size_t, size_t);
void *__real_realloc(void *, size_t);
void *__wrap_malloc(size_t size) {
    s_allocations.fetch_add(1, std::memory_order_relaxed);
    return __real_malloc(size);
}
void *__wrap_calloc(size_t count, size_t size) {
    s_allocations.fetch_add(1, std::memory_order_relaxed);
    return __real_calloc(count, size);
}
void *__wrap_realloc(void *block, size_t size) {
    s_allocations.fetch_add(1, std::memory_order_relaxed);
    return __real_realloc(block, size);
}
}

namespace {

// Allocations made by the engine's side and the reads (or writes, cycles) they served.
struct AllocationTally {
    const char *what;
    uint64_t allocations = 0, units = 0;
    uint64_t queueing = 0; // of the allocations, those of the read or write calls
};
AllocationTally g_tally_receive{"receive, per 64 KiB read"}, g_tally_send{"send, per 64 KiB write"},
    g_tally_lines{"lines, per line read"}, g_tally_cycles{"per connect, accept and close cycle"};
uint64_t g_value_allocations; // of one data value made and released

constexpr uint32_t kChunk = 65536;
constexpr uint64_t kBulkBytes = uint64_t(64) << 20;
constexpr uint32_t kBulkReads = uint32_t(kBulkBytes / kChunk);
constexpr uint32_t kLineLength = 80;
constexpr int kCycles = 2000;
// Reads (or writes) kept queued ahead, as a script that asks for the next before it needs it.
constexpr uint32_t kBulkDepth = 4;
constexpr uint32_t kLineDepth = 256;

void Fail(const char *what) {
    std::fprintf(stderr, "sockets bench: %s\n", what);
    std::fflush(stderr);
    ExitProcess(1);
}

// Receives every message of the engine's sockets; counts them and the bytes of data values.
QKNameRef g_connected, g_got, g_sent, g_accepted;

class Sink : public QKObject {
public:
    void timer(QKNameRef name, QKParameter *parameters) override {
        messages++;
        if (QKNameIsEqualTo(name, g_connected))
            connects++;
        else if (QKNameIsEqualTo(name, g_accepted))
            accepts++;
        if (parameters != nullptr && parameters->next != nullptr) {
            QKValueRef v = parameters->next->getValue();
            if (v != nullptr && QKValueGetTypeCode(v) == kQKValueTypeCodeData) {
                QKDataRef data = static_cast<QKDataRef>(v);
                uint32_t n = QKDataGetByteCount(data);
                bytes += n;
                if (lines && (n == 0 || QKDataGetBytePtr(data)[n - 1] != '\n'))
                    bad_lines++;
            }
        }
        // The default delivery: no handler takes it.
        QKObject::timer(name, parameters);
    }
    uint64_t messages = 0, connects = 0, accepts = 0, bytes = 0, bad_lines = 0;
    bool lines = false;
};

Sink *g_sink;

void Pump() {
    QKdisplay->wait(1.0, true, true);
}

// Runs the event wait until the sink has counted the messages; fails after 30 s.
void PumpUntilMessages(uint64_t messages) {
    double deadline = QKBenchClock::Now() + 30;
    while (g_sink->messages < messages) {
        if (QKBenchClock::Now() > deadline)
            Fail("the engine's messages did not come");
        Pump();
    }
}

// A plain listening socket on a free loopback port.
SOCKET Listener(uint16_t &r_port) {
    SOCKET l = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at = {};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof(at);
    if (l == INVALID_SOCKET || bind(l, reinterpret_cast<sockaddr *>(&at), sizeof(at)) != 0 || listen(l, 64) != 0 ||
        getsockname(l, reinterpret_cast<sockaddr *>(&at), &size) != 0)
        Fail("no listener");
    r_port = ntohs(at.sin_port);
    return l;
}

SOCKET PlainConnect(uint16_t port) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (s == INVALID_SOCKET || connect(s, reinterpret_cast<sockaddr *>(&to), sizeof(to)) != 0)
        Fail("plain connect failed");
    return s;
}

void MakeNonBlocking(SOCKET s) {
    u_long on = 1;
    ioctlsocket(s, FIONBIO, &on);
}

// One connection's far end, run by a plain thread: sends `bytes` of `data` (repeated) each
// time the semaphore is released, or (no semaphore) receives and drops everything.
struct Peer {
    SOCKET listener = INVALID_SOCKET;
    SOCKET connection = INVALID_SOCKET;
    HANDLE go = nullptr;
    const uint8_t *data = nullptr;
    uint64_t size = 0;  // of data
    uint64_t bytes = 0; // per unit
    uint16_t port = 0;
};

DWORD WINAPI PeerThread(void *argument) {
    Peer &p = *static_cast<Peer *>(argument);
    p.connection = accept(p.listener, nullptr, nullptr);
    if (p.connection == INVALID_SOCKET)
        Fail("accept failed");
    if (p.go == nullptr) {
        std::vector<char> sink(kChunk);
        while (recv(p.connection, sink.data(), int(sink.size()), 0) > 0) {
        }
        return 0;
    }
    for (;;) {
        WaitForSingleObject(p.go, INFINITE);
        for (uint64_t sent = 0; sent < p.bytes;) {
            uint64_t at = sent % p.size;
            uint64_t n = std::min<uint64_t>(p.size - at, std::min<uint64_t>(p.bytes - sent, kChunk));
            int r = send(p.connection, reinterpret_cast<const char *>(p.data + at), int(n), 0);
            if (r <= 0)
                Fail("the sender's send failed");
            sent += uint64_t(r);
        }
    }
}

// Starts a peer listening; the caller connects to peer.port.
Peer *StartPeer(const uint8_t *data, uint64_t size, uint64_t bytes, bool sender) {
    Peer *p = new Peer;
    p->listener = Listener(p->port);
    p->data = data;
    p->size = size;
    p->bytes = bytes;
    if (sender)
        p->go = CreateSemaphoreA(nullptr, 0, 1 << 20, nullptr);
    if (CreateThread(nullptr, 0, PeerThread, p, 0, nullptr) == nullptr)
        Fail("no thread");
    return p;
}

QKSocket *EngineConnect(uint16_t port) {
    std::string name = "127.0.0.1:" + std::to_string(port);
    QKStringRef text = nullptr;
    if (!QKStringCreateWithNativeChars(name.data(), uint32_t(name.size()), text))
        Fail("no string");
    uint64_t before = g_sink->messages;
    QKSocket *s = QKSocketOpen(text, false, g_sink, g_connected, false, false, nullptr);
    QKValueRelease(text);
    if (s == nullptr || !QKSocketsAdd(s))
        Fail("the engine's open failed");
    PumpUntilMessages(before + 1);
    return s;
}

// A plain connected socket from a peer, made non-blocking.
SOCKET PlainPeerConnect(Peer *p) {
    SOCKET s = PlainConnect(p->port);
    MakeNonBlocking(s);
    return s;
}

// ---------------------------------------------------------------------------------------
// receive

std::vector<uint8_t> g_bulk(kChunk);
Peer *g_receive_engine_peer, *g_receive_plain_peer;
QKSocket *g_receive_socket;
SOCKET g_receive_plain;

void EngineReceive(int64_t n) {
    for (int64_t k = 0; k < n; k++) {
        ReleaseSemaphore(g_receive_engine_peer->go, 1, nullptr);
        uint64_t first = g_sink->messages, bytes = g_sink->bytes;
        uint64_t allocations = s_allocations.load();
        uint32_t issued = 0;
        QKExecutionContext ctx(g_sink);
        while (g_sink->messages - first < kBulkReads) {
            while (issued < kBulkReads && issued - (g_sink->messages - first) < kBulkDepth) {
                uint64_t queued = s_allocations.load();
                g_receive_socket->read(ctx, kChunk, nullptr, g_got);
                g_tally_receive.queueing += s_allocations.load() - queued;
                issued++;
            }
            Pump();
        }
        g_tally_receive.allocations += s_allocations.load() - allocations;
        g_tally_receive.units += kBulkReads;
        if (g_sink->bytes - bytes != kBulkBytes)
            Fail("the engine received the wrong byte count");
    }
}

// A select before every call (the loop as the goal states it), or the call first and the
// select only when it would block (the plain loop at its best).
bool Wait(SOCKET s, bool write) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    return select(0, write ? nullptr : &set, write ? &set : nullptr, nullptr, nullptr) == 1;
}

void PlainReceive(SOCKET s, uint64_t bytes, bool select_first, const std::function<void(const char *, int)> &each) {
    static std::vector<char> buffer(kChunk);
    for (uint64_t got = 0; got < bytes;) {
        if (select_first && !Wait(s, false))
            Fail("select failed");
        int r = recv(s, buffer.data(), int(std::min<uint64_t>(kChunk, bytes - got)), 0);
        if (r <= 0) {
            if (r < 0 && WSAGetLastError() == WSAEWOULDBLOCK) {
                if (!select_first && !Wait(s, false))
                    Fail("select failed");
                continue;
            }
            Fail("the plain recv failed");
        }
        each(buffer.data(), r);
        got += uint64_t(r);
    }
}

void BaselineReceive(int64_t n, bool select_first) {
    for (int64_t k = 0; k < n; k++) {
        ReleaseSemaphore(g_receive_plain_peer->go, 1, nullptr);
        PlainReceive(g_receive_plain, kBulkBytes, select_first, [](const char *, int) {});
    }
}

// ---------------------------------------------------------------------------------------
// send

QKSocket *g_send_socket;
SOCKET g_send_plain;
QKDataRef g_chunk_value;

void EngineSend(int64_t n) {
    for (int64_t k = 0; k < n; k++) {
        uint64_t first = g_sink->messages;
        uint64_t allocations = s_allocations.load();
        uint32_t issued = 0;
        while (g_sink->messages - first < kBulkReads) {
            while (issued < kBulkReads && issued - (g_sink->messages - first) < kBulkDepth) {
                uint64_t queued = s_allocations.load();
                g_send_socket->write(g_chunk_value, g_sink, g_sent);
                g_tally_send.queueing += s_allocations.load() - queued;
                issued++;
            }
            Pump();
        }
        g_tally_send.allocations += s_allocations.load() - allocations;
        g_tally_send.units += kBulkReads;
    }
}

void BaselineSend(int64_t n, bool select_first) {
    for (int64_t k = 0; k < n; k++) {
        for (uint64_t sent = 0; sent < kBulkBytes;) {
            if (select_first && !Wait(g_send_plain, true))
                Fail("select failed");
            uint64_t at = sent % kChunk;
            int r = send(g_send_plain, reinterpret_cast<const char *>(g_bulk.data() + at), int(kChunk - at), 0);
            if (r <= 0) {
                if (r < 0 && WSAGetLastError() == WSAEWOULDBLOCK) {
                    if (!select_first && !Wait(g_send_plain, true))
                        Fail("select failed");
                    continue;
                }
                Fail("the plain send failed");
            }
            sent += uint64_t(r);
        }
    }
}

// ---------------------------------------------------------------------------------------
// connect, accept, close

uint16_t g_cycle_port, g_cycle_plain_port;
SOCKET g_cycle_plain_listener;

void EngineCycles(int64_t n) {
    uint64_t allocations = s_allocations.load();
    g_tally_cycles.units += uint64_t(n) * kCycles;
    for (int64_t k = 0; k < n; k++) {
        for (int c = 0; c < kCycles; c++) {
            std::string name = "127.0.0.1:" + std::to_string(g_cycle_port);
            QKStringRef text = nullptr;
            if (!QKStringCreateWithNativeChars(name.data(), uint32_t(name.size()), text))
                Fail("no string");
            uint64_t connects = g_sink->connects + 1, accepts = g_sink->accepts + 1;
            QKSocket *s = QKSocketOpen(text, false, g_sink, g_connected, false, false, nullptr);
            QKValueRelease(text);
            if (s == nullptr || !QKSocketsAdd(s))
                Fail("the engine's open failed");
            double deadline = QKBenchClock::Now() + 30;
            while (g_sink->connects < connects || g_sink->accepts < accepts) {
                if (QKBenchClock::Now() > deadline)
                    Fail("the engine's connection did not come");
                Pump();
            }
            if (QKnsockets != 3)
                Fail("the engine did not accept");
            QKsockets[1]->close();
            QKsockets[2]->close();
            QKSocketsCheckTimeouts(QKSocketsNow());
            while (QKnsockets != 1) {
                if (QKBenchClock::Now() > deadline)
                    Fail("the engine's sockets did not close");
                Pump();
                QKSocketsCheckTimeouts(QKSocketsNow());
            }
        }
    }
    g_tally_cycles.allocations += s_allocations.load() - allocations;
}

void BaselineCycles(int64_t n) {
    for (int64_t k = 0; k < n; k++) {
        for (int c = 0; c < kCycles; c++) {
            SOCKET s = PlainConnect(g_cycle_plain_port);
            SOCKET a = accept(g_cycle_plain_listener, nullptr, nullptr);
            if (a == INVALID_SOCKET)
                Fail("plain accept failed");
            closesocket(s);
            closesocket(a);
        }
    }
}

// ---------------------------------------------------------------------------------------
// reads until a line feed

std::vector<uint8_t> g_lines;

struct LineRow {
    uint64_t bytes;
    Peer *engine_peer, *plain_peer;
    QKSocket *socket;
    SOCKET plain;
};
LineRow g_line_rows[2] = {{uint64_t(12500) * kLineLength, nullptr, nullptr, nullptr, INVALID_SOCKET},
                          {uint64_t(200000) * kLineLength, nullptr, nullptr, nullptr, INVALID_SOCKET}};

void EngineLines(LineRow &row, int64_t n) {
    char until[] = "\n";
    uint64_t count = row.bytes / kLineLength;
    g_sink->lines = true;
    for (int64_t k = 0; k < n; k++) {
        ReleaseSemaphore(row.engine_peer->go, 1, nullptr);
        uint64_t first = g_sink->messages, bytes = g_sink->bytes;
        uint64_t allocations = s_allocations.load();
        uint64_t issued = 0;
        QKExecutionContext ctx(g_sink);
        while (g_sink->messages - first < count) {
            while (issued < count && issued - (g_sink->messages - first) < kLineDepth) {
                uint64_t queued = s_allocations.load();
                row.socket->read(ctx, 0, until, g_got);
                g_tally_lines.queueing += s_allocations.load() - queued;
                issued++;
            }
            Pump();
        }
        g_tally_lines.allocations += s_allocations.load() - allocations;
        g_tally_lines.units += count;
        if (g_sink->bytes - bytes != row.bytes || g_sink->bad_lines != 0)
            Fail("the engine's lines are wrong");
    }
    g_sink->lines = false;
}

void BaselineLines(LineRow &row, int64_t n) {
    for (int64_t k = 0; k < n; k++) {
        ReleaseSemaphore(row.plain_peer->go, 1, nullptr);
        uint64_t lines = 0;
        PlainReceive(row.plain, row.bytes, true, [&](const char *p, int size) {
            for (const char *end = p + size; (p = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)))) != nullptr;) {
                lines++;
                p++;
            }
        });
        if (lines != row.bytes / kLineLength)
            Fail("the plain loop's lines are wrong");
    }
}

// ---------------------------------------------------------------------------------------

bool Initialise() {
    if (!QKFoundationInitialize())
        return false;
    QKNamesInitialize();
    QKDisplaySetPlatform(nullptr);
    QKdisplay = new QKDisplay;
    QKplatformengine.no_user_interface = true;
    QKSocketProviderInstall(QKWindowsSocketProvider());
    QKNetworkInstall();
    QKsockettimeout = 60;
    if (!QKSocketsStartup())
        return false;
    g_sink = new Sink;
    if (!QKNameCreateWithNativeChars("connected", 9, g_connected) || !QKNameCreateWithNativeChars("gotData", 7, g_got) ||
        !QKNameCreateWithNativeChars("sent", 4, g_sent) || !QKNameCreateWithNativeChars("accepted", 8, g_accepted))
        return false;
    for (uint32_t i = 0; i < kChunk; i++)
        g_bulk[i] = uint8_t(i * 7 + 1);
    if (!QKDataCreateWithBytes(g_bulk.data(), kChunk, g_chunk_value))
        return false;
    uint64_t before = s_allocations.load();
    QKDataRef value = nullptr;
    if (!QKDataCreateWithBytes(g_bulk.data(), 80, value))
        return false;
    QKValueRelease(value);
    g_value_allocations = s_allocations.load() - before;
    // 80-byte lines: 79 letters and a line feed.
    g_lines.resize(size_t(g_line_rows[1].bytes));
    for (size_t i = 0; i < g_lines.size(); i++)
        g_lines[i] = i % kLineLength == kLineLength - 1 ? '\n' : uint8_t('a' + i % 26);

    g_receive_engine_peer = StartPeer(g_bulk.data(), kChunk, kBulkBytes, true);
    g_receive_socket = EngineConnect(g_receive_engine_peer->port);
    g_receive_plain_peer = StartPeer(g_bulk.data(), kChunk, kBulkBytes, true);
    g_receive_plain = PlainPeerConnect(g_receive_plain_peer);

    Peer *drain = StartPeer(nullptr, 0, 0, false);
    g_send_socket = EngineConnect(drain->port);
    drain = StartPeer(nullptr, 0, 0, false);
    g_send_plain = PlainPeerConnect(drain);

    for (LineRow &row : g_line_rows) {
        row.engine_peer = StartPeer(g_lines.data(), g_lines.size(), row.bytes, true);
        row.socket = EngineConnect(row.engine_peer->port);
        row.plain_peer = StartPeer(g_lines.data(), g_lines.size(), row.bytes, true);
        row.plain = PlainPeerConnect(row.plain_peer);
    }
    return true;
}

// The cycle row needs the engine's listener first in the list, alone: it runs last, after
// the other rows' sockets are gone.
void StartCycles() {
    QKSocketsDestroyAll();
    uint16_t port = 0;
    // A free port for the engine's listener.
    closesocket(Listener(port));
    g_cycle_plain_listener = Listener(g_cycle_plain_port);
    QKSocket *l = QKSocketListen(port, g_sink, g_accepted, false, false);
    if (l == nullptr || !QKSocketsAdd(l))
        Fail("the engine's listen failed");
    g_cycle_port = port;
}

// The tallies go to standard error (run.sh keeps standard output out of its table).
void Finalise() {
    std::fprintf(stderr, "allocations (one data value made: %llu):\n", (unsigned long long)g_value_allocations);
    for (const AllocationTally *t : {&g_tally_receive, &g_tally_send, &g_tally_lines, &g_tally_cycles})
        if (t->units > 0)
            std::fprintf(stderr, "  %s: %.3f, of which in the read or write call %.3f\n", t->what,
                         double(t->allocations) / double(t->units), double(t->queueing) / double(t->units));
    // The peers block in their sockets; the process ends them.
}

const bool s_rows = [] {
    QKBenchAddPair(
        "sockets_receive_64MiB",
        {"receive 64 MiB in queued reads of 64 KiB (messages through the event wait)",
         "select/recv into one 64 KiB buffer (goal: ratio at most 1.25)", 1},
        EngineReceive, [](int64_t n) { BaselineReceive(n, true); });
    QKBenchAddPair("sockets_receive_64MiB_recv_first",
                   {"the same", "recv into one 64 KiB buffer, select only when it would block (reference)", 1},
                   EngineReceive, [](int64_t n) { BaselineReceive(n, false); });
    QKBenchAddPair("sockets_send_64MiB",
                   {"send 64 MiB in queued writes of 64 KiB (messages through the event wait)",
                    "select/send of one 64 KiB buffer (goal: ratio at most 1.25)", 1},
                   EngineSend, [](int64_t n) { BaselineSend(n, true); });
    QKBenchAddPair("sockets_send_64MiB_send_first",
                   {"the same", "send of one 64 KiB buffer, select only when it would block (reference)", 1},
                   EngineSend, [](int64_t n) { BaselineSend(n, false); });
    QKBenchAddPair("sockets_lines_1MB",
                   {"read until a line feed over 1 MB of 80-byte lines, per byte",
                    "select/recv into 64 KiB and memchr for the line feeds", double(g_line_rows[0].bytes)},
                   [](int64_t n) { EngineLines(g_line_rows[0], n); },
                   [](int64_t n) { BaselineLines(g_line_rows[0], n); });
    QKBenchAddPair("sockets_lines_16MB",
                   {"read until a line feed over 16 MB of 80-byte lines, per byte (goal: at most 1.2 x the 1 MB row)",
                    "select/recv into 64 KiB and memchr for the line feeds", double(g_line_rows[1].bytes)},
                   [](int64_t n) { EngineLines(g_line_rows[1], n); },
                   [](int64_t n) { BaselineLines(g_line_rows[1], n); });
    QKBenchAddPair("sockets_connect_accept_close_2000",
                   {"2,000 cycles of connect, accept and close with their messages, per cycle",
                    "plain connect/accept/closesocket (goal: ratio at most 1.5)", double(kCycles)},
                   [](int64_t n) {
                       static bool started = false;
                       if (!started) {
                           StartCycles();
                           started = true;
                       }
                       EngineCycles(n);
                   },
                   BaselineCycles);
    return true;
}();

} // namespace

int main(int argc, char **argv) {
    return QKBenchMain(argc, argv, Initialise, Finalise);
}
