// Host-name resolution: socket names ("host", "host:port", "host:service", a "|" and a
// certificate name after them) to IPv4 socket addresses, and the forward and reverse lookups
// that run on worker threads. A worker touches only its request and hands it back to the
// main thread through the notification queue; every callback runs on the main thread.
#pragma once

#include "foundation/foundation.h"
#include "platform/services/socket_provider.h"

#include <cstdint>

// Forward completion: (data, succeeded, is last, address, length); answers whether to go on
// with the next address. On failure it is called once with succeeded false, is last true
// and no address.
typedef bool (*QKNameLookupCallback)(void *data, bool succeeded, bool last, const QKSocketAddress *address,
                                     uint32_t length);
// Reverse completion: (data, succeeded, host name).
typedef void (*QKNameLookupReverseCallback)(void *data, bool succeeded, const char *host);

struct QKNameLookupRequest {
    char *host;
    char *service;
    int32_t flags;
    bool succeeded;
    QKSocketAddressList *result;
    bool synchronous;
    bool done;
    QKNameLookupCallback callback;
    void *callback_data;
    int32_t error; // the lookup's error code, set as the socket layer's error on completion
};

constexpr uint32_t kQKHostNameBytes = 64;
struct QKNameLookupReverseRequest {
    QKSocketAddress address;
    uint32_t address_length;
    bool succeeded;
    char host[kQKHostNameBytes];
    bool synchronous;
    bool done;
    QKNameLookupReverseCallback callback;
    void *callback_data;
};

// The service table: 204 entries searched in order, case-sensitive, first match wins.
struct QKServiceEntry {
    const char *name;
    uint16_t port;
};
extern const QKServiceEntry kQKServiceTable[];
constexpr uint32_t kQKServiceTableCount = 204;
// The port of a service name; false when the table has none.
bool QKServiceLookup(const char *name, uint32_t length, uint16_t &r_port);

// Splits a socket name into host and port without resolving: the text before the first "|",
// divided at its first ":"; a decimal port must be at most 65535, a service must be in the
// table, else "not a valid port" goes into the result. Without ":" the port is 80.
bool QKSocketsParseHostPort(QKStringRef name, QKStringRef &r_host, uint16_t &r_port);
bool QKSocketsParseHostPortChars(const char *name, uint32_t length, char *&r_host, uint16_t &r_port);

// Parses and resolves a socket name into the address; without callback synchronously, else
// the lookup completes later through the callback with the data.
bool QKSocketsResolveHostPort(QKStringRef name, QKSocketAddress &r_address, QKNameLookupCallback callback,
                              void *data);
bool QKSocketsResolve(QKStringRef name, QKSocketAddress &r_address);

// Forward lookup; synchronous: whether it succeeded (the callback has run).
bool QKNameLookupStart(const char *host, const char *service, int32_t flags, bool synchronous,
                       QKNameLookupCallback callback, void *data);
// Reverse lookup; synchronous: whether it succeeded.
bool QKNameLookupReverse(const QKSocketAddress &address, uint32_t length, bool synchronous,
                         QKNameLookupReverseCallback callback, void *data);
// Without name lookup: the numeric text at once; with it a reverse lookup.
bool QKSocketsAddressToText(const QKSocketAddress &address, uint32_t length, bool lookup_name, bool synchronous,
                            QKNameLookupReverseCallback callback, void *data);
// The text of the address as a string (synchronous); the empty string when none is found.
QKStringRef QKSocketsAddressToString(const QKSocketAddress &address, uint32_t length, bool lookup_name);

// Runs work on a detached worker, then completion on the main thread (notification queue).
// False when the worker cannot start; nothing is posted then.
bool QKWorkerRun(void (*work)(void *), void (*completion)(void *), void *data);

// How a worker's completion reaches the main thread; the engine installs the notification
// queue's post. Null: the completion runs on the worker (tests without a queue).
typedef bool (*QKWorkerPostRoutine)(void (*completion)(void *), void *data);
void QKWorkerSetPost(QKWorkerPostRoutine post);

// Lookups started whose completion has not run yet (main thread).
uint32_t QKNameLookupsPending();
