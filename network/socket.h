// The socket layer: one QKSocket record per socket in an engine-wide list, known to scripts
// by name. Sockets never block the engine: they are non-blocking system sockets whose
// readiness arrives as notifications (window-message mode) or through the poll of the
// services' wait (poll mode), and every event a script must learn of is posted to the
// socket's target through the pending-message list, due at once. Main thread only.
#pragma once

#include "foundation/foundation.h"
#include "platform/services/socket_provider.h"

#include <cstdint>

class QKObject;
class QKExecutionContext;

// A queued read; the node of the socket's circular read queue. Owns its until text and a
// reference to its message.
struct QKSocketReadRequest {
    QKSocketReadRequest *next;
    // Bytes wanted without an until text; on completion the bytes to hand over.
    uint32_t count;
    // None: by count. Empty: what is there. Starting with 4: until the peer closes. Else up to
    // and including the first occurrence.
    char *until;
    double deadline;
    QKObject *target;
    QKNameRef message; // none: a blocking read
    // Where the until scan resumes: the buffer before it holds no match.
    uint32_t scanned;
    // The block the until text is kept in (until is it or null) and its size; a reused
    // request keeps its block for the next until read.
    char *until_block;
    uint32_t until_capacity;
};

// A queued write; the node of the socket's circular write queue. Owns its bytes and a
// reference to its message.
struct QKSocketWriteRequest {
    QKSocketWriteRequest *next;
    double deadline;
    QKObject *target;
    QKNameRef message; // none: a blocking write
    uint8_t *bytes;
    uint32_t length;
    uint32_t offset;
    bool secure;
};

// Resolve states.
constexpr uint32_t kQKSocketResolveNone = 0;
constexpr uint32_t kQKSocketResolving = 1;
constexpr uint32_t kQKSocketResolved = 2;
constexpr uint32_t kQKSocketResolveClosed = 3;
constexpr uint32_t kQKSocketResolveFailed = 4;

// TLS flags.
constexpr uint16_t kQKSocketTlsHandshakeDone = 2;
constexpr uint16_t kQKSocketTlsClientPending = 4;
constexpr uint16_t kQKSocketTlsReadWaits = 8;
constexpr uint16_t kQKSocketTlsWriteWaits = 0x10;
constexpr uint16_t kQKSocketTlsServerPending = 0x40;

struct QKSocketLookupLink;

class QKSocket {
public:
    // A record as a new socket starts (see socket.cpp); null when memory runs out.
    static QKSocket *create(QKNameRef name, QKObject *target, QKNameRef message, bool datagram, bool listener,
                            bool borrowed, QKSocketHandle handle, bool secure);
    // Destroys and frees the record.
    void destroy();

    // The script's close: reads dropped, the handle closed once queued writes are sent.
    void close();
    // TLS client from now on; the next read or write runs the handshake.
    void makeSecure(bool verify, QKNameRef expected_host);

    // Blocking (no message): the data or none, the outcome text in the result. Queued: none.
    // until: null reads by count.
    QKValueRef read(QKExecutionContext &ctx, uint32_t count, const char *until, QKNameRef message);
    // Queues the bytes (a datagram is sent at once); blocking without a message.
    void write(QKValueRef value, QKObject *target, QKNameRef message);

    // The notification steps.
    void readAvailable();
    void writeAvailable();
    void acceptConnection();
    void reportErrorOrClose();
    void updateEventSelection();

    // Deletes the write requests and closes the handle (unless borrowed); handle 0.
    void closeConnection();
    // Deletes every read request and drops the buffered bytes.
    void discardReads();

    bool readRequestIsSatisfied();
    void satisfyReads();
    int32_t send(const uint8_t *bytes, uint32_t count, bool secure);
    int32_t receive(uint8_t *buffer, uint32_t size, bool secure);

    // TLS (network/tls.cpp). The context, once: false with the reason in tls_report.
    bool prepareTls();
    // One step of the client handshake; false on a fatal failure (run-time error number set).
    bool tlsConnect();
    // Ends the TLS connection and frees the context (unless shared); the flags cleared.
    void tlsShutdown();
    int32_t tlsSend(const uint8_t *bytes, uint32_t count);
    int32_t tlsReceive(uint8_t *buffer, uint32_t size);
    // Replaces the kept report (the text copied; null clears it).
    void setTlsReport(const char *text);

    // Stores the first failure's text (later ones are dropped).
    void setErrorText(const char *text);
    // Called by a lookup started for this record.
    void lookupDone(bool succeeded, const QKSocketAddress *address);
    // Starts the connection to the resolved address (see "Connecting").
    bool connectTo(QKSocketAddress address);

    QKSocketReadRequest *firstRead() const { return m_reads != nullptr ? m_reads->next : nullptr; }
    QKSocketWriteRequest *firstWrite() const { return m_writes != nullptr ? m_writes->next : nullptr; }

    // The record, in the order of its description.
    QKNameRef name;
    bool close_requested;
    bool quiet;
    bool datagram;
    bool listener;
    bool read_event_pending;
    bool activity;
    bool connected;
    bool borrowed_handle;
    uint32_t resolve_state;
    QKObject *target;
    QKNameRef message;
    QKSocketReadRequest *m_reads;   // the last node; its next is the first
    QKSocketWriteRequest *m_writes; // likewise
    uint8_t *buffer;
    uint32_t capacity;
    uint32_t held;
    char *error_text;
    double connect_deadline;
    QKSocketHandle handle;
    QKNameRef expected_host;
    uint16_t tls_flags;
    bool verify_peer;
    bool secure;
    void *tls_connection;
    void *tls_context;
    // This socket's last TLS failure (a verification report or a context's error text),
    // consumed by the next error-text request; heap text or null.
    char *tls_report;
    // The pending lookup's link (cleared by destroy, so that a late completion finds none).
    QKSocketLookupLink *lookup;
    // Where the held bytes of the read buffer begin.
    uint32_t start;

    // Queue helpers.
    void pushRead(QKSocketReadRequest *request);
    void pushWrite(QKSocketWriteRequest *request);
    QKSocketReadRequest *popRead();
    QKSocketWriteRequest *popWrite();
    // Removes the request wherever it stands; false when it is not queued.
    bool unlinkRead(QKSocketReadRequest *request);
    bool unlinkWrite(QKSocketWriteRequest *request);

    // Ensures room for size more bytes after the held ones; false ("Out of memory" stored
    // and reported) when it cannot be made.
    bool reserve(uint64_t size);
    // Takes n bytes as a data value and removes consumed bytes from the front; none when
    // memory runs out.
    QKValueRef takeBytes(uint32_t n, uint32_t consumed);
    // Posts a message to the target (none: nothing) with the socket name and the further
    // values; sets activity.
    void post(QKObject *object, QKNameRef message, QKValueRef second = nullptr, QKValueRef third = nullptr);
    // The same with the first parameter given.
    void postValues(QKObject *object, QKNameRef message, QKValueRef first, QKValueRef second = nullptr,
                    QKValueRef third = nullptr);
    // Posts the message to the target with the socket name and the text.
    void postText(QKNameRef message, const char *text);
    // The first read's bytes (it is complete), taken from the buffer.
    QKValueRef takeFirstRead();
    // One datagram into a message (the datagram part of readAvailable).
    void receiveDatagram();

private:
    QKSocket() = default;
};

// The text of a secure socket's failure: "cannot load SSL library" without the library, else
// the socket's kept report (then dropped), else the library's next queued error (at most 255
// characters). Valid until the next call.
const char *QKSocketLastTlsErrorText(QKSocket *socket);
// True when the library holds read bytes of a secure socket while the wire has none: no
// event will come for them, so the socket must be read again without one.
bool QKSocketTlsHoldsBytes(const QKSocket *socket);

// Opens a client (or datagram) socket; the caller appends it. None on failure, the reason in
// the result.
QKSocket *QKSocketOpen(QKStringRef name, bool datagram, QKObject *target, QKNameRef message, bool secure, bool verify,
                       QKNameRef expected_host);
// A listening socket on the port; the caller appends it. None on failure, the result says why.
QKSocket *QKSocketListen(uint16_t port, QKObject *target, QKNameRef message, bool datagram, bool secure);

// The open-socket list.
extern QKSocket **QKsockets;
extern uint16_t QKnsockets;
bool QKSocketsAdd(QKSocket *socket);
void QKSocketsRemove(uint16_t index);
// Runs the time-out sweep, then finds the first socket of the name (caseless).
bool QKSocketsFind(QKNameRef name, uint16_t &r_index);
bool QKSocketsFindString(QKStringRef name, uint16_t &r_index);
// The time-out sweep; the earliest pending deadline.
double QKSocketsCheckTimeouts(double now);
// Poll mode: fills the sets (growing the array as needed); whether a socket had activity.
bool QKSocketsPrepareSelect(QKSocketPollEntry *&x_entries, uint32_t &x_capacity, uint32_t &r_count);
void QKSocketsDispatchSelect(const QKSocketPollEntry *entries, uint32_t count);
// The poll of an engine without windows (the services' pollSockets).
bool QKSocketsPoll(double seconds, int32_t extra_descriptor);
// Window-message mode: notification message 1024 for the handle.
void QKSocketsNotify(QKSocketHandle handle, uint16_t event, uint16_t error);
// Deleting an object closes the sockets whose target it is.
void QKSocketsCloseForObject(QKObject *object);
// Engine close: every record destroyed, last first, and the array freed.
void QKSocketsDestroyAll();
// The names of the open sockets, one a line, in list order (after a sweep).
bool QKSocketsCopyNames(QKStringRef &r_names);

// Starts the system's sockets once; false with "can't find a usable winsock.dll" in the
// result. The result is emptied on success.
bool QKSocketsStartup();

// Engine-wide settings.
// The socket time-out in seconds (10 at start); runtime/globals.h holds it.
extern double QKsockettimeout;
extern bool QKallowdatagrambroadcasts;
// The address a connecting socket binds to first (the Network module sets it from the
// "defaultnetworkinterface" text); none: any.
extern QKStringRef QKdefaultnetworkinterface;

// Puts the socket layer's seams in place: the provider (when none is installed, the host's
// own), the destructor's close, the delivery's time-outs, the services' poll.
void QKNetworkInstall();
