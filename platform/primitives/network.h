// What the Network module asks the system about the machine and its sockets, beyond what
// the socket layer's provider does. Addresses are IPv4 numbers in network byte order;
// socket handles are the socket layer's: a Winsock SOCKET, or a POSIX descriptor plus one (the
// layer's 0 means closed).
#pragma once

#include <cstddef>
#include <cstdint>

// The local host name, NUL-terminated within size bytes; false when the system has none.
bool QKPlatformHostName(char *buffer, size_t size);
// The socket's local address (peer false) or its peer's (peer true); false when the system
// cannot tell (not connected, closed, not IPv4).
bool QKPlatformSocketAddress(uintptr_t handle, bool peer, uint32_t &r_address);
// Every IP address of every network adapter, in the system's order; an adapter without an
// address gives 0. False when the list cannot be read (nothing is called then).
bool QKPlatformListAdapterAddresses(void (*each)(void *data, uint32_t address), void *data);
// The first interface that is up, IPv4 and not loopback (of at most 32); false when none is.
bool QKPlatformMachineAddress(uint32_t &r_address);
