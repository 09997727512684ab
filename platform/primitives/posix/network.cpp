/*
 * Answers the network questions from the socket calls and the system's interface list. Addresses
 * are passed on as s_addr, so they stay in network byte order. Both interface walks free the list
 * before they return.
 */
#include "platform/primitives/network.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>
#include <cstring>

bool QKPlatformHostName(char *buffer, size_t size) {
    if (size == 0 || gethostname(buffer, size) != 0)
        return false;
    // gethostname need not terminate a name that it cuts to fit, so the last byte is set here.
    buffer[size - 1] = 0;
    return true;
}

bool QKPlatformSocketAddress(uintptr_t handle, bool peer, uint32_t &r_address) {
    sockaddr_in address = {};
    socklen_t length = sizeof address;
    // The upper bound keeps the conversion to int in range; handle 1 stands for descriptor 0.
    if (handle == 0 || handle > uintptr_t(INT_MAX))
        return false;
    // The host's socket table (network/posix_provider.cpp) hands out the descriptor plus one,
    // so that 0 stays "no socket".
    int descriptor = int(handle - 1);
    int answer = peer ? getpeername(descriptor, reinterpret_cast<sockaddr *>(&address), &length)
                      : getsockname(descriptor, reinterpret_cast<sockaddr *>(&address), &length);
    // An IPv6 address is cut to the size of sockaddr_in, but its family field still arrives, so
    // this test rejects it.
    if (answer != 0 || address.sin_family != AF_INET)
        return false;
    r_address = address.sin_addr.s_addr;
    return true;
}

// The host has no adapter list of the Windows kind: each IPv4 interface address stands for
// one adapter.
bool QKPlatformListAdapterAddresses(void (*each)(void *data, uint32_t address), void *data) {
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    // An interface may have a null ifa_addr. Such entries and those of other families are passed
    // over, not reported as 0.
    for (ifaddrs *entry = list; entry != nullptr; entry = entry->ifa_next)
        if (entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_INET)
            each(data, reinterpret_cast<const sockaddr_in *>(entry->ifa_addr)->sin_addr.s_addr);
    freeifaddrs(list);
    return true;
}

bool QKPlatformMachineAddress(uint32_t &r_address) {
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool found = false;
    uint32_t seen = 0;
    for (ifaddrs *entry = list; entry != nullptr && !found && seen < 32; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        // Loopback and inactive IPv4 entries count towards the 32 as well, since the count comes
        // before the flag test.
        seen++;
        if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0)
            continue;
        r_address = reinterpret_cast<const sockaddr_in *>(entry->ifa_addr)->sin_addr.s_addr;
        found = true;
    }
    freeifaddrs(list);
    return found;
}
