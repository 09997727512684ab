// The socket tests' world: names, a display on the real clock whose wait polls the sockets,
// the socket layer's seams, an object that records what it receives, and Python peers on
// 127.0.0.1 that print their port and end by themselves.
#pragma once

#include "network/resolver.h"
#include "network/socket.h"
#include "network/socket_internal.h"

#include "objects/object.h"
#include "platform/services/engine_record.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "runtime/socket_hooks.h"
#include "script/execution_context.h"
#include "script/parameter.h"
#include "util/name_services.h"

#ifdef _WIN32
#include "platform/windows/winsock_provider.h"

#include <winsock2.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include "test_support.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

inline std::string NetText(QKValueRef value) {
    if (value == nullptr)
        return "<none>";
    uint32_t type = QKValueGetTypeCode(value);
    // A name is swapped for its string and the type code changed with it, so that it goes on to
    // the string conversion below.
    if (type == kQKValueTypeCodeName)
        value = QKNameGetString(static_cast<QKNameRef>(value)), type = kQKValueTypeCodeString;
    // Data is copied by its byte count, so NUL bytes inside it survive.
    if (type == kQKValueTypeCodeData)
        return std::string(reinterpret_cast<const char *>(QKDataGetBytePtr(static_cast<QKDataRef>(value))),
                           QKDataGetByteCount(static_cast<QKDataRef>(value)));
    if (type != kQKValueTypeCodeString)
        return "<?>";
    char *bytes = nullptr;
    uint32_t n = 0;
    if (!QKStringConvertToNative(static_cast<QKStringRef>(value), bytes, n))
        return "<?>";
    std::string out(bytes, n);
    // The conversion hands over a buffer that is released here, after the copy into out.
    QKMemoryDeallocate(bytes);
    return out;
}

inline std::string ResultText() {
    return NetText(QKPlatformResultGet()) == "<none>" ? "" : NetText(QKPlatformResultGet());
}

// The caller owns the name and releases it with QKValueRelease. A failed creation is reported as a
// test failure but does not stop the test.
inline QKNameRef NetName(const char *text) {
    QKNameRef name = nullptr;
    EXPECT_TRUE(QKNameCreateWithNativeChars(text, uint32_t(strlen(text)), name));
    return name;
}

// Takes the length from the string, so embedded NULs are passed on. The caller releases the
// result.
inline QKStringRef NetString(const std::string &text) {
    QKStringRef s = nullptr;
    EXPECT_TRUE(QKStringCreateWithNativeChars(text.data(), uint32_t(text.size()), s));
    return s;
}

// Records each message as "name(a,b,...)".
class NetRecorder : public QKObject {
public:
    // Walks the linked parameters and joins their texts with commas. A message without parameters
    // is recorded as "name()".
    void timer(QKNameRef name, QKParameter *parameters) override {
        std::string entry = NetText(name) + "(";
        for (QKParameter *p = parameters; p != nullptr; p = p->next)
            entry += NetText(p->getValue()) + (p->next != nullptr ? "," : "");
        received.push_back(entry + ")");
        // Runs after the entry is stored, so the callback can already find this message with has()
        // or count().
        if (on_message)
            on_message(NetText(name));
    }
    std::vector<std::string> received;
    std::function<void(const std::string &)> on_message;
    // Matches the start of an entry. "gotData" finds the message whatever its parameters, while
    // "gotData(abc" also checks how the first one begins.
    bool has(const std::string &prefix) const {
        for (const std::string &r : received)
            if (r.compare(0, prefix.size(), prefix) == 0)
                return true;
        return false;
    }
    int count(const std::string &prefix) const {
        int n = 0;
        for (const std::string &r : received)
            n += r.compare(0, prefix.size(), prefix) == 0;
        return n;
    }
};

// A Python peer: the script binds 127.0.0.1 port 0, prints the port, serves and ends. On
// the host it is started here; under Wine, where host programs cannot be started, through
// the launcher that the run's wrapper started (tests/network/peer_launcher.py).
class Peer {
public:
    // Returns once the peer has printed its port, which means a test can connect straight away. If
    // no port could be read, port stays 0.
    explicit Peer(const std::string &script) {
        std::string text = std::string(kPrelude) + script;
#ifdef _WIN32
        WSADATA wsa;
        WSAStartup(MAKEWORD(2, 2), &wsa);
        // Without the variable the port is 0, the connection fails and the test reports the
        // missing launcher.
        const char *port_text = std::getenv("QK_PEER_PORT");
        m_socket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to = {};
        to.sin_family = AF_INET;
        to.sin_port = htons(u_short(port_text != nullptr ? std::atoi(port_text) : 0));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_socket == INVALID_SOCKET || connect(m_socket, reinterpret_cast<sockaddr *>(&to), sizeof(to)) != 0) {
            ADD_FAILURE() << "no peer launcher (QK_PEER_PORT)";
            return;
        }
        // The script goes out behind its length in four bytes, high byte first: 300 bytes are
        // announced as 00 00 01 2C.
        uint32_t n = uint32_t(text.size());
        const uint8_t head[4] = {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
        std::string message(reinterpret_cast<const char *>(head), 4);
        message += text;
        send(m_socket, message.data(), int(message.size()), 0);
        std::string line;
        char c;
        // Reads byte by byte so that nothing after the newline is taken. What the peer prints
        // later stays in the socket for finish().
        while (recv(m_socket, &c, 1, 0) == 1 && c != '\n')
            line += c;
        port = std::atoi(line.c_str());
#else
        // The object's address is part of the file name, so two peers alive at once in this
        // process do not overwrite each other's script.
        std::string path = QKTestTempDir() + "/peer_" + std::to_string(reinterpret_cast<uintptr_t>(this)) + ".py";
        FILE *f = std::fopen(path.c_str(), "w");
        std::fputs(text.c_str(), f);
        std::fclose(f);
        // With -u Python does not buffer its output, so the port line arrives at once instead of
        // when the script ends.
        m_pipe = popen(("/usr/bin/python3 -u " + path).c_str(), "r");
        char line[64] = {0};
        if (m_pipe != nullptr && std::fgets(line, sizeof(line), m_pipe) != nullptr)
            port = std::atoi(line);
#endif
    }
    // What the peer printed after its port, once it ended.
    std::string finish() {
        // Reads until the other side closes, so it blocks while the peer still runs. The handle is
        // reset afterwards, and a second call, such as the destructor's, returns an empty string.
        std::string out;
        char buffer[256];
#ifdef _WIN32
        if (m_socket != INVALID_SOCKET) {
            int n;
            while ((n = recv(m_socket, buffer, sizeof(buffer), 0)) > 0)
                out.append(buffer, size_t(n));
            closesocket(m_socket);
            m_socket = INVALID_SOCKET;
        }
#else
        if (m_pipe != nullptr) {
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof(buffer), m_pipe)) > 0)
                out.append(buffer, n);
            // Waits for the child process as well as closing the pipe, so no peer is left behind.
            pclose(m_pipe);
            m_pipe = nullptr;
        }
#endif
        return out;
    }
    // The test is over: our sockets close first, so that a peer waiting for that ends.
    ~Peer() {
        QKSocketsDestroyAll();
        finish();
    }
    std::string name() const { return "127.0.0.1:" + std::to_string(port); }
    int port = 0;

private:
    // Put in front of each script. stream_server() listens before it prints the port, so a test
    // that has read the port finds the listener ready. The timeout of 10 seconds makes an accept()
    // that nobody answers raise an error, which ends the peer.
    static constexpr const char *kPrelude = "import socket, sys, time\n"
                                            "def stream_server():\n"
                                            "    s = socket.socket(); s.bind(('127.0.0.1', 0)); s.listen(100)\n"
                                            "    s.settimeout(10); print(s.getsockname()[1], flush=True); return s\n";
#ifdef _WIN32
    SOCKET m_socket = INVALID_SOCKET;
#else
    FILE *m_pipe = nullptr;
#endif
};

// Connects to the peer's listener and closes again: the signal a peer waits for in accept()
// before it goes on (holding a port, or reading only once the test has filled its buffers).
inline void PokePeer(int port) {
#ifdef _WIN32
    SOCKET c = socket(AF_INET, SOCK_STREAM, 0);
#else
    int c = socket(AF_INET, SOCK_STREAM, 0);
#endif
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The system completes the connection from the listen queue, so this succeeds even if the peer
    // has not reached accept() yet.
    EXPECT_EQ(connect(c, reinterpret_cast<sockaddr *>(&to), sizeof(to)), 0) << "the peer's listener";
#ifdef _WIN32
    closesocket(c);
#else
    close(c);
#endif
}

class NetworkTest : public testing::Test {
protected:
    // The names come first because later steps and the tests create and use names. The quit flag,
    // display, timeout and result are globals, so each test sets them anew and does not see what
    // the test before left there.
    void SetUp() override {
        QKNamesInitialize();
        QKDisplaySetPlatform(nullptr);
        QKquitflag = 0;
        QKdisplay = new QKDisplay;
#ifdef _WIN32
        QKSocketProviderInstall(QKWindowsSocketProvider());
#endif
        QKNetworkInstall();
        QKsockettimeout = 10.0;
        QKPlatformResultClear();
    }
    void TearDown() override {
        // The order matters. Sockets go first, then the wait for lookups, which still needs the
        // display. Messages to the recorder are cancelled before the display is deleted, and the
        // names go last.
        QKSocketsDestroyAll();
        // Lookups still running hand their requests back before the names go.
        waitFor([] { return QKNameLookupsPending() == 0; });
        QKdisplay->cancelMessages(&recorder, nullptr);
        delete QKdisplay;
        QKdisplay = nullptr;
        QKNamesFinalize();
    }

    // Runs the event wait (dispatching) until the condition holds; false after 10 s.
    bool waitFor(const std::function<bool()> &condition, double seconds = 10.0) {
        // The condition is tested before the first wait, so one that already holds returns true
        // without dispatching anything.
        double deadline = QKDisplayGetPlatform().currentTime() + seconds;
        while (!condition()) {
            if (QKDisplayGetPlatform().currentTime() > deadline)
                return false;
            // Waits in short slices, so a condition that changes without waking the display is
            // still noticed. The deadline is checked between slices and can be passed by about one
            // of them.
            QKdisplay->wait(0.05, true, true);
        }
        return true;
    }

    // Opens a socket and adds it to the socket list. Messages go to the recorder unless a target
    // is given. Returns null if the open failed, so a test of failures can check for that.
    QKSocket *open(const std::string &name, const char *message = "connected", QKObject *target = nullptr) {
        QKStringRef text = NetString(name);
        QKNameRef m = message != nullptr ? NetName(message) : nullptr;
        QKSocket *s = QKSocketOpen(text, false, target != nullptr ? target : &recorder, m, false, false, nullptr);
        // Drops the references made here. The message name may be null, when the caller asked for
        // no message.
        QKValueRelease(text);
        QKValueRelease(m);
        if (s != nullptr) {
            EXPECT_TRUE(QKSocketsAdd(s));
        }
        return s;
    }

    // A blocking read; the data as text ("<none>" for none).
    std::string readBlocking(QKSocket *s, uint32_t count, const char *until) {
        QKExecutionContext ctx(&recorder);
        // The null message name is what makes this read blocking: the data comes back as the
        // return value.
        QKValueRef data = s->read(ctx, count, until, nullptr);
        std::string out = NetText(data);
        QKValueRelease(data);
        return out;
    }

    // The counterpart of readBlocking(): with a message name the read returns null, and the data
    // comes later as a message to the recorder, seen after waitFor().
    void readQueued(QKSocket *s, uint32_t count, const char *until, const char *message = "gotData") {
        QKExecutionContext ctx(&recorder);
        QKNameRef m = NetName(message);
        EXPECT_EQ(s->read(ctx, count, until, m), nullptr);
        QKValueRelease(m);
    }

    void write(QKSocket *s, const std::string &bytes, const char *message) {
        QKDataRef data = nullptr;
        // A failed assertion leaves this helper only. The test that called it goes on with the
        // failure recorded.
        ASSERT_TRUE(QKDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), data));
        QKNameRef m = message != nullptr ? NetName(message) : nullptr;
        s->write(data, &recorder, m);
        QKValueRelease(m);
        QKValueRelease(data);
    }

    // Compares pointers and does not look inside s, so a test can ask about a socket that may
    // already be gone.
    bool inList(QKSocket *s) {
        for (uint16_t i = 0; i < QKnsockets; i++)
            if (QKsockets[i] == s)
                return true;
        return false;
    }

    // A member of the fixture, so it outlives TearDown() and is still there while sockets and
    // pending messages are being cleared.
    NetRecorder recorder;
};
