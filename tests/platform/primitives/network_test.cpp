// The machine and socket questions of the Network module, over a real loopback connection
// made with the system's own calls.
#include "platform/primitives/network.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
typedef SOCKET Handle;
// Shares its name with a Windows system call; the SOCKET argument selects this one.
static void CloseHandle(Handle h) { closesocket(h); }
// The socket layer's handle of a system socket.
static uintptr_t Layer(Handle h) { return uintptr_t(h); }
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
typedef int Handle;
static void CloseHandle(Handle h) { close(h); }
// The layer's handle is the descriptor plus one. Descriptor 0 is valid here and becomes 1, which
// leaves 0 free to mean a closed handle; a failed socket's -1 also becomes 0.
static uintptr_t Layer(Handle h) { return uintptr_t(h) + 1; }
#endif

#include <algorithm>
#include <string>
#include <vector>

namespace {

// In network byte order, as the socket addresses are, so results can be compared without
// conversion.
uint32_t Loopback() {
    return htonl(0x7F000001);
}

class PlatformNetwork : public testing::Test {
protected:
    void SetUp() override {
#ifdef _WIN32
        // Winsock must be started before the first socket call; TearDown ends it after the last
        // close.
        WSADATA data;
        ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &data));
#endif
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = Loopback();
        // The port is still zero, so the system picks a free one; getsockname below writes it into
        // the address that the client connects to.
        ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address));
        ASSERT_EQ(0, listen(listener, 1));
        socklen_t length = sizeof address;
        ASSERT_EQ(0, getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length));
        port = address.sin_port;
        client = socket(AF_INET, SOCK_STREAM, 0);
        // One thread can do both ends: the listener's queue completes the connection, and accept
        // then finds it waiting.
        ASSERT_EQ(0, connect(client, reinterpret_cast<sockaddr *>(&address), sizeof address));
        accepted = accept(listener, nullptr, nullptr);
    }
    void TearDown() override {
        CloseHandle(accepted);
        CloseHandle(client);
        CloseHandle(listener);
#ifdef _WIN32
        WSACleanup();
#endif
    }
    Handle listener{}, client{}, accepted{};
    uint16_t port = 0;
};

TEST_F(PlatformNetwork, BothEndsOfALoopbackConnection) {
    for (Handle h : {client, accepted}) {
        uint32_t local = 0, peer = 0;
        ASSERT_TRUE(QKPlatformSocketAddress(Layer(h), false, local));
        ASSERT_TRUE(QKPlatformSocketAddress(Layer(h), true, peer));
        EXPECT_EQ(Loopback(), local);
        EXPECT_EQ(Loopback(), peer);
    }
    // A listener has a local address and no peer.
    uint32_t address = 0;
    EXPECT_TRUE(QKPlatformSocketAddress(Layer(listener), false, address));
    EXPECT_FALSE(QKPlatformSocketAddress(Layer(listener), true, address));
}

TEST_F(PlatformNetwork, AClosedHandleHasNoAddress) {
    Handle h = socket(AF_INET, SOCK_STREAM, 0);
    uint32_t address = 0;
    EXPECT_FALSE(QKPlatformSocketAddress(Layer(h), true, address)) << "not connected";
    CloseHandle(h);
    // Nothing may open a socket or file between the close and this call, since the system could
    // hand out the same descriptor again.
    EXPECT_FALSE(QKPlatformSocketAddress(Layer(h), false, address));
    EXPECT_FALSE(QKPlatformSocketAddress(0, false, address)) << "the layer's closed handle";
}

TEST_F(PlatformNetwork, HostNameFitsItsBuffer) {
    char name[65];
    ASSERT_TRUE(QKPlatformHostName(name, sizeof name));
    EXPECT_GT(std::string(name).size(), 0u);
    // A size of zero has no room even for the terminator, so the call must fail.
    EXPECT_FALSE(QKPlatformHostName(name, 0));
}

// The machine address is never loopback, and one of the adapters' when there is one.
TEST_F(PlatformNetwork, MachineAddressIsAnAdaptersAndNotLoopback) {
    std::vector<uint32_t> adapters;
    // The lambda captures nothing, so that it converts to a plain function pointer; the vector
    // travels through the data argument.
    ASSERT_TRUE(QKPlatformListAdapterAddresses(
        [](void *data, uint32_t address) { static_cast<std::vector<uint32_t> *>(data)->push_back(address); },
        &adapters));
    uint32_t machine = 0;
    // A machine may have no address besides loopback; the test then ends here without failing.
    if (!QKPlatformMachineAddress(machine))
        return;
    // Converted to host order, the top byte is the first number of the address, and 127 marks the
    // loopback network.
    EXPECT_NE((ntohl(machine) >> 24), 127u);
#ifndef _WIN32
    EXPECT_NE(adapters.end(), std::find(adapters.begin(), adapters.end(), machine));
    // The host's list holds the loopback interface too.
    EXPECT_NE(adapters.end(), std::find(adapters.begin(), adapters.end(), Loopback()));
#endif
}

} // namespace
