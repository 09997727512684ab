/*
 * Answers the network questions through Winsock and the IP Helper library. The host name and
 * socket calls need Winsock to have been started in the process, which nothing here does.
 * Addresses are handed out in network byte order, as s_addr holds them.
 */
#include "platform/primitives/network.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>

#include <cstdlib>
#include <cstring>

bool QKPlatformHostName(char *buffer, size_t size) {
    // gethostname takes an int length, so a larger size is held to the greatest int.
    if (size == 0 || gethostname(buffer, int(size > 0x7FFFFFFF ? 0x7FFFFFFF : size)) != 0)
        return false;
    buffer[size - 1] = 0;
    return true;
}

bool QKPlatformSocketAddress(uintptr_t handle, bool peer, uint32_t &r_address) {
    sockaddr_in address = {};
    int length = sizeof address;
    SOCKET s = SOCKET(handle);
    int answer = peer ? getpeername(s, reinterpret_cast<sockaddr *>(&address), &length)
                      : getsockname(s, reinterpret_cast<sockaddr *>(&address), &length);
    if (answer != 0 || address.sin_family != AF_INET)
        return false;
    r_address = address.sin_addr.s_addr;
    return true;
}

// The dotted text of an adapter's address; 0 for one that does not parse.
static uint32_t ParseDotted(const char *text) {
    in_addr address = {};
    return inet_pton(AF_INET, text, &address) == 1 ? address.s_addr : 0;
}

// The first call offers 648 bytes, as much as one adapter's record; the list then asks for
// what all of them need, and the call is repeated with that (the list may grow meanwhile).
bool QKPlatformListAdapterAddresses(void (*each)(void *data, uint32_t address), void *data) {
    ULONG size = 648;
    IP_ADAPTER_INFO *list = nullptr;
    DWORD answer = ERROR_BUFFER_OVERFLOW;
    // Only an overflow answer leads to another round, at most four in all. Each overflow has put
    // the needed size into size, and the old block is freed before the larger one is allocated.
    for (int attempt = 0; attempt < 4 && answer == ERROR_BUFFER_OVERFLOW; attempt++) {
        std::free(list);
        list = static_cast<IP_ADAPTER_INFO *>(std::malloc(size));
        if (list == nullptr)
            return false;
        answer = GetAdaptersInfo(list, &size);
    }
    if (answer != NO_ERROR) {
        std::free(list);
        // ERROR_NO_DATA means that the machine has no adapters: an empty list that was read
        // successfully, so the answer is true without a call to each.
        return answer == ERROR_NO_DATA;
    }
    for (IP_ADAPTER_INFO *adapter = list; adapter != nullptr; adapter = adapter->Next)
        for (IP_ADDR_STRING *ip = &adapter->IpAddressList; ip != nullptr; ip = ip->Next) {
            // One byte longer than the field and zeroed, so the text is terminated even if the
            // field is full.
            char text[sizeof ip->IpAddress.String + 1] = {};
            std::memcpy(text, ip->IpAddress.String, sizeof ip->IpAddress.String);
            each(data, ParseDotted(text));
        }
    std::free(list);
    return true;
}

bool QKPlatformMachineAddress(uint32_t &r_address) {
    // The socket serves only to carry the interface query; nothing is sent through it.
    SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s == INVALID_SOCKET)
        return false;
    INTERFACE_INFO entries[32];
    DWORD bytes = 0;
    bool found = false;
    if (WSAIoctl(s, SIO_GET_INTERFACE_LIST, nullptr, 0, entries, sizeof entries, &bytes, nullptr, nullptr) == 0) {
        // The query reports bytes written, which gives the number of entries actually filled.
        DWORD count = bytes / sizeof(INTERFACE_INFO);
        for (DWORD i = 0; i < count && !found; i++) {
            const INTERFACE_INFO &entry = entries[i];
            if ((entry.iiFlags & IFF_UP) == 0 || (entry.iiFlags & IFF_LOOPBACK) != 0 ||
                entry.iiAddress.Address.sa_family != AF_INET)
                continue;
            r_address = entry.iiAddress.AddressIn.sin_addr.s_addr;
            found = true;
        }
    }
    closesocket(s);
    return found;
}
