// TLS and the block cipher over the security library stand-in (sflsecurity.dll beside the
// program), each row against a plain C loop over the same library in the same run. A TLS
// server runs on plain threads of this program over its own static copy of OpenSSL (the
// stand-in exports no server-side certificate calls), with an EC P-256 key and a
// self-signed certificate made at start; neither side verifies.
//
// - receive: 64 MiB from the server through a secure socket's queued reads of 64 KiB, whose
//   messages the event wait (poll mode) delivers to an object without handlers, against a
//   loop of SSL_read into one 64 KiB buffer on a blocking socket;
// - handshakes: 200 times a secure socket opened to the server, one byte written with a
//   message (which follows the handshake) and the socket closed and swept out, against
//   connect, SSL_connect, SSL_write of one byte, SSL_shutdown and closesocket with one
//   context; for reference, the same loop making a context a connection (as the engine did
//   before its sockets over the system's roots shared one), with and without the system's
//   trusted roots loaded into it;
// - cipher: 16 MiB through "aes-256-cbc" with a key and IV as the encrypt command does it
//   (native text in, a new string out), against EVP_CipherInit_ex, EVP_CipherUpdate and
//   EVP_CipherFinal_ex over the same bytes into a new buffer; the glue's byte form
//   (QKSecurityBlockCipher) is the reference row.
#include "win32_bench.h"

#include <winsock2.h>

#include "foundation/foundation.h"
#include "network/security.h"
#include "network/security_library.h"
#include "network/socket.h"
#include "network/socket_internal.h"
#include "objects/object.h"
#include "platform/services/engine_record.h"
#include "platform/windows/winsock_provider.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "script/parameter.h"
#include "util/name_services.h"

// The server's side: the static OpenSSL linked into this program, declared over opaque
// pointers (its headers turn several of the stand-in's names into macros).
extern "C" {
int OPENSSL_init_crypto(uint64_t options, const void *settings);
void *TLS_server_method(void);
void *SSL_CTX_new(const void *method);
int SSL_CTX_use_certificate(void *context, void *certificate);
int SSL_CTX_use_PrivateKey(void *context, void *key);
void *SSL_new(void *context);
int SSL_set_fd(void *connection, int fd);
int SSL_accept(void *connection);
int SSL_read(void *connection, void *buffer, int size);
int SSL_write(void *connection, const void *buffer, int size);
int SSL_shutdown(void *connection);
void SSL_free(void *connection);
void *EVP_PKEY_Q_keygen(void *library_context, const char *properties, const char *type, ...);
void *X509_new(void);
int X509_set_version(void *certificate, long version);
void *X509_get_serialNumber(void *certificate);
int ASN1_INTEGER_set(void *integer, long value);
void *X509_getm_notBefore(const void *certificate);
void *X509_getm_notAfter(const void *certificate);
void *X509_gmtime_adj(void *time, long seconds);
int X509_set_pubkey(void *certificate, void *key);
void *X509_get_subject_name(const void *certificate);
int X509_NAME_add_entry_by_txt(void *name, const char *field, int type, const unsigned char *bytes, int length,
                               int location, int set);
int X509_set_issuer_name(void *certificate, const void *name);
const void *EVP_sha256(void);
int X509_sign(void *certificate, void *key, const void *digest);
}

namespace {

constexpr uint32_t kChunk = 65536;
constexpr uint64_t kBulkBytes = uint64_t(64) << 20;
constexpr uint32_t kBulkReads = uint32_t(kBulkBytes / kChunk);
constexpr uint32_t kBulkDepth = 4; // reads kept queued ahead
constexpr int kHandshakes = 200;
constexpr uint32_t kCipherBytes = uint32_t(16) << 20;
constexpr int kMbstringAsc = 0x1001;
const char kKey[] = "0123456789abcdef0123456789abcdef"; // 256 bits
const char kIv[] = "fedcba9876543210";

void Fail(const char *what) {
    std::fprintf(stderr, "tls bench: %s\n", what);
    std::fflush(stderr);
    ExitProcess(1);
}

QKNameRef g_connected, g_got, g_sent;

// Receives every message of the engine's sockets; counts them and the bytes of data values.
class Sink : public QKObject {
public:
    void timer(QKNameRef name, QKParameter *parameters) override {
        messages++;
        if (QKNameIsEqualTo(name, g_connected))
            connects++;
        else if (QKNameIsEqualTo(name, g_sent))
            sends++;
        if (parameters != nullptr && parameters->next != nullptr) {
            QKValueRef v = parameters->next->getValue();
            if (v != nullptr && QKValueGetTypeCode(v) == kQKValueTypeCodeData)
                bytes += QKDataGetByteCount(static_cast<QKDataRef>(v));
        }
        QKObject::timer(name, parameters);
    }
    uint64_t messages = 0, connects = 0, sends = 0, bytes = 0;
};

Sink *g_sink;

void Pump() {
    QKdisplay->wait(1.0, true, true);
}

// Runs the event wait until the condition holds; fails after 30 s.
template <typename Condition> void PumpUntil(Condition condition, const char *what) {
    double deadline = QKBenchClock::Now() + 30;
    while (!condition()) {
        if (QKBenchClock::Now() > deadline)
            Fail(what);
        Pump();
    }
}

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

// ---------------------------------------------------------------------------------------
// The server.

void *g_server_context;

void MakeServerContext() {
    // No clean-up at exit: the server threads may still be in the library then.
    constexpr uint64_t kNoAtExit = 0x00080000;
    if (OPENSSL_init_crypto(kNoAtExit, nullptr) != 1)
        Fail("the server's library does not start");
    void *key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    void *certificate = X509_new();
    if (key == nullptr || certificate == nullptr)
        Fail("no server key");
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 86400);
    X509_set_pubkey(certificate, key);
    void *name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", kMbstringAsc, reinterpret_cast<const unsigned char *>("bench.test"), -1,
                               -1, 0);
    X509_set_issuer_name(certificate, name);
    if (X509_sign(certificate, key, EVP_sha256()) <= 0)
        Fail("the server certificate cannot be signed");
    g_server_context = SSL_CTX_new(TLS_server_method());
    if (g_server_context == nullptr || SSL_CTX_use_certificate(g_server_context, certificate) != 1 ||
        SSL_CTX_use_PrivateKey(g_server_context, key) != 1)
        Fail("no server context");
}

std::vector<uint8_t> g_bulk(kChunk);

// One listener's server thread. A sender serves one connection for the whole program and
// sends `bytes` each time its semaphore is released; otherwise each connection in turn is
// accepted, read until the client closes and closed.
struct Server {
    SOCKET listener = INVALID_SOCKET;
    HANDLE go = nullptr;
    uint64_t bytes = 0;
    uint16_t port = 0;
};

void *Accept(Server &server, SOCKET &r_connection) {
    r_connection = accept(server.listener, nullptr, nullptr);
    if (r_connection == INVALID_SOCKET)
        Fail("accept failed");
    void *connection = SSL_new(g_server_context);
    if (connection == nullptr)
        Fail("no server connection");
    SSL_set_fd(connection, int(r_connection));
    return connection;
}

DWORD WINAPI ServerThread(void *argument) {
    Server &server = *static_cast<Server *>(argument);
    if (server.go != nullptr) {
        SOCKET s;
        void *connection = Accept(server, s);
        if (SSL_accept(connection) != 1)
            Fail("the sender's handshake failed");
        for (;;) {
            WaitForSingleObject(server.go, INFINITE);
            for (uint64_t sent = 0; sent < server.bytes; sent += kChunk)
                if (SSL_write(connection, g_bulk.data(), int(kChunk)) != int(kChunk))
                    Fail("the sender's write failed");
        }
    }
    for (;;) {
        SOCKET s;
        void *connection = Accept(server, s);
        if (SSL_accept(connection) == 1) {
            char byte;
            while (SSL_read(connection, &byte, 1) > 0) {
            }
            SSL_shutdown(connection);
        }
        SSL_free(connection);
        closesocket(s);
    }
}

Server *StartServer(bool sender) {
    Server *server = new Server;
    server->listener = Listener(server->port);
    if (sender) {
        server->go = CreateSemaphoreA(nullptr, 0, 1 << 20, nullptr);
        server->bytes = kBulkBytes;
    }
    if (CreateThread(nullptr, 0, ServerThread, server, 0, nullptr) == nullptr)
        Fail("no thread");
    return server;
}

// ---------------------------------------------------------------------------------------
// The engine's sockets and the plain client.

QKStringRef LoopbackName(uint16_t port) {
    std::string name = "127.0.0.1:" + std::to_string(port);
    QKStringRef text = nullptr;
    if (!QKStringCreateWithNativeChars(name.data(), uint32_t(name.size()), text))
        Fail("no string");
    return text;
}

// A secure socket to the port, connected (the handshake follows its first read or write).
QKSocket *EngineConnect(uint16_t port) {
    QKStringRef text = LoopbackName(port);
    uint64_t connects = g_sink->connects + 1;
    QKSocket *s = QKSocketOpen(text, false, g_sink, g_connected, true, false, nullptr);
    QKValueRelease(text);
    if (s == nullptr || !QKSocketsAdd(s))
        Fail("the engine's secure open failed");
    PumpUntil([&] { return g_sink->connects >= connects; }, "the engine's connection did not come");
    return s;
}

void *g_client_context;

void MakeClientContext() {
    g_client_context = QKssl.SSL_CTX_new(QKssl.SSLv23_method());
    if (g_client_context == nullptr)
        Fail("no client context");
    QKssl.SSL_CTX_set_verify(g_client_context, 0, nullptr);
}

// A blocking socket and its connection, handshake done.
void *PlainTlsConnect(uint16_t port, SOCKET &r_socket) {
    r_socket = PlainConnect(port);
    void *connection = QKssl.SSL_new(g_client_context);
    if (connection == nullptr)
        Fail("no client connection");
    QKssl.SSL_set_fd(connection, int(r_socket));
    if (QKssl.SSL_connect(connection) != 1)
        Fail("the plain handshake failed");
    return connection;
}

// ---------------------------------------------------------------------------------------
// receive

Server *g_receive_engine_server, *g_receive_plain_server;
QKSocket *g_receive_socket;
void *g_receive_plain;

void EngineReceive(int64_t n) {
    for (int64_t k = 0; k < n; k++) {
        ReleaseSemaphore(g_receive_engine_server->go, 1, nullptr);
        uint64_t first = g_sink->messages, bytes = g_sink->bytes;
        uint32_t issued = 0;
        QKExecutionContext ctx(g_sink);
        while (g_sink->messages - first < kBulkReads) {
            while (issued < kBulkReads && issued - (g_sink->messages - first) < kBulkDepth) {
                g_receive_socket->read(ctx, kChunk, nullptr, g_got);
                issued++;
            }
            Pump();
        }
        if (g_sink->bytes - bytes != kBulkBytes)
            Fail("the engine received the wrong byte count");
    }
}

void BaselineReceive(int64_t n) {
    static std::vector<char> buffer(kChunk);
    for (int64_t k = 0; k < n; k++) {
        ReleaseSemaphore(g_receive_plain_server->go, 1, nullptr);
        for (uint64_t got = 0; got < kBulkBytes;) {
            int r = QKssl.SSL_read(g_receive_plain, buffer.data(), int(kChunk));
            if (r <= 0)
                Fail("the plain SSL_read failed");
            got += uint64_t(r);
        }
    }
}

// ---------------------------------------------------------------------------------------
// handshakes

Server *g_cycle_engine_server, *g_cycle_plain_server;

// Where the engine's cycles spend their time: until "connected", until the written byte's
// message (the handshake and the write), and until the closed socket is swept out.
struct Phases {
    double connect = 0, handshake = 0, close = 0;
    uint64_t cycles = 0;
} g_phases;

void EngineHandshakes(int64_t n) {
    QKDataRef byte = nullptr;
    if (!QKDataCreateWithBytes(reinterpret_cast<const uint8_t *>("x"), 1, byte))
        Fail("no data");
    for (int64_t k = 0; k < n * kHandshakes; k++) {
        uint16_t open = QKnsockets;
        double started = QKBenchClock::Now();
        QKSocket *s = EngineConnect(g_cycle_engine_server->port);
        double connected = QKBenchClock::Now();
        uint64_t sends = g_sink->sends + 1;
        s->write(byte, g_sink, g_sent);
        PumpUntil([&] { return g_sink->sends >= sends; }, "the engine's write did not complete");
        double written = QKBenchClock::Now();
        s->close();
        QKSocketsCheckTimeouts(QKSocketsNow());
        PumpUntil(
            [&] {
                QKSocketsCheckTimeouts(QKSocketsNow());
                return QKnsockets == open;
            },
            "the engine's socket did not close");
        g_phases.connect += connected - started;
        g_phases.handshake += written - connected;
        g_phases.close += QKBenchClock::Now() - written;
        g_phases.cycles++;
    }
    QKValueRelease(byte);
}

// The plain loop with one context for all its connections, or a context a connection, with
// or without the trusted authorities loaded.
enum class Contexts { kShared, kEach, kEachWithAuthorities };

void BaselineHandshakes(int64_t n, Contexts contexts) {
    void *shared = g_client_context;
    for (int64_t k = 0; k < n * kHandshakes; k++) {
        if (contexts != Contexts::kShared) {
            g_client_context = QKssl.SSL_CTX_new(QKssl.SSLv23_method());
            char *error = nullptr;
            if (g_client_context == nullptr ||
                (contexts == Contexts::kEachWithAuthorities &&
                 !QKSecurityLoadCertificateAuthorities(g_client_context, error)))
                Fail("no context for the connection");
            QKssl.SSL_CTX_set_verify(g_client_context, 0, nullptr);
        }
        SOCKET s;
        void *connection = PlainTlsConnect(g_cycle_plain_server->port, s);
        if (QKssl.SSL_write(connection, "x", 1) != 1)
            Fail("the plain write failed");
        QKssl.SSL_shutdown(connection);
        QKssl.SSL_free(connection);
        closesocket(s);
        if (contexts != Contexts::kShared) {
            QKssl.SSL_CTX_free(g_client_context);
            g_client_context = shared;
        }
    }
}

// ---------------------------------------------------------------------------------------
// cipher

std::vector<uint8_t> g_plain_bytes(kCipherBytes);
QKStringRef g_cipher_name, g_cipher_data, g_cipher_key, g_cipher_iv;

void EngineCipher(int64_t n) {
    for (int64_t k = 0; k < n; k++) {
        QKStringRef result = nullptr;
        char *error = nullptr;
        bool out_of_memory = false;
        if (!QKSecurityEncryptDecrypt(false, g_cipher_name, g_cipher_data, g_cipher_key, false, nullptr, g_cipher_iv,
                                      0, result, error, out_of_memory) ||
            QKStringGetLength(result) != kCipherBytes + 16)
            Fail("the engine's encryption failed");
        QKValueRelease(result);
    }
}

void GlueCipher(int64_t n) {
    QKSecurityCipherRequest rq = {};
    rq.cipher = "aes-256-cbc";
    rq.data = g_plain_bytes.data();
    rq.length = kCipherBytes;
    rq.key = reinterpret_cast<const uint8_t *>(kKey);
    rq.key_length = 32;
    rq.iv = reinterpret_cast<const uint8_t *>(kIv);
    rq.iv_length = 16;
    for (int64_t k = 0; k < n; k++) {
        uint8_t *bytes = nullptr;
        uint32_t length = 0;
        int32_t code = 0;
        if (!QKSecurityBlockCipher(rq, bytes, length, code) || length != kCipherBytes + 16)
            Fail("the glue's encryption failed");
        std::free(bytes);
    }
}

void BaselineCipher(int64_t n) {
    const void *cipher = QKssl.EVP_get_cipherbyname("aes-256-cbc");
    for (int64_t k = 0; k < n; k++) {
        void *context = QKssl.EVP_CIPHER_CTX_new();
        auto *out = static_cast<uint8_t *>(std::malloc(kCipherBytes + 32));
        int written = 0, tail = 0;
        if (context == nullptr || out == nullptr ||
            QKssl.EVP_CipherInit_ex(context, cipher, nullptr, reinterpret_cast<const unsigned char *>(kKey),
                                    reinterpret_cast<const unsigned char *>(kIv), 1) != 1 ||
            QKssl.EVP_CipherUpdate(context, out, &written, g_plain_bytes.data(), int(kCipherBytes)) != 1 ||
            QKssl.EVP_CipherFinal_ex(context, out + written, &tail) != 1 ||
            uint32_t(written + tail) != kCipherBytes + 16)
            Fail("the plain encryption failed");
        std::free(out);
        QKssl.EVP_CIPHER_CTX_free(context);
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
    if (!QKSecurityInitialize() || !QKSocketsEnsureTls())
        Fail("no security library beside the program");
    g_sink = new Sink;
    if (!QKNameCreateWithNativeChars("connected", 9, g_connected) || !QKNameCreateWithNativeChars("gotData", 7, g_got) ||
        !QKNameCreateWithNativeChars("sent", 4, g_sent))
        return false;
    for (uint32_t i = 0; i < kChunk; i++)
        g_bulk[i] = uint8_t(i * 7 + 1);
    for (uint32_t i = 0; i < kCipherBytes; i++)
        g_plain_bytes[i] = uint8_t(i * 13 + 5);
    if (!QKStringCreateWithCString("aes-256-cbc", g_cipher_name) ||
        !QKStringCreateWithNativeChars(reinterpret_cast<const char *>(g_plain_bytes.data()), kCipherBytes,
                                       g_cipher_data) ||
        !QKStringCreateWithCString(kKey, g_cipher_key) || !QKStringCreateWithCString(kIv, g_cipher_iv))
        return false;
    MakeServerContext();
    MakeClientContext();

    g_receive_engine_server = StartServer(true);
    g_receive_socket = EngineConnect(g_receive_engine_server->port);
    g_receive_plain_server = StartServer(true);
    SOCKET plain;
    g_receive_plain = PlainTlsConnect(g_receive_plain_server->port, plain);
    g_cycle_engine_server = StartServer(false);
    g_cycle_plain_server = StartServer(false);
    return true;
}

// The phases go to standard error (run.sh keeps standard output out of its table).
void Finalise() {
    if (g_phases.cycles > 0)
        std::fprintf(stderr, "engine cycle phases, per cycle: connect %.0f us, handshake and write %.0f us, close %.0f us\n",
                     g_phases.connect * 1e6 / double(g_phases.cycles), g_phases.handshake * 1e6 / double(g_phases.cycles),
                     g_phases.close * 1e6 / double(g_phases.cycles));
    // The servers block in their sockets; the process ends them.
}

const bool s_rows = [] {
    QKBenchAddPair("tls_receive_64MiB",
                   {"receive 64 MiB through a secure socket's queued reads of 64 KiB (messages through the event wait)",
                    "SSL_read into one 64 KiB buffer on a blocking socket (goal: ratio at most 1.2)", 1},
                   EngineReceive, BaselineReceive);
    QKBenchAddPair("tls_handshakes_200",
                   {"200 secure connects with handshake, a one-byte write and close, per connect",
                    "connect, SSL_connect, SSL_write, SSL_shutdown, closesocket (goal: ratio at most 1.3)",
                    double(kHandshakes)},
                   EngineHandshakes, [](int64_t n) { BaselineHandshakes(n, Contexts::kShared); });
    QKBenchAddPair("tls_handshakes_200_context_each",
                   {"the same", "the plain loop with a new context a connection (reference)", double(kHandshakes)},
                   EngineHandshakes, [](int64_t n) { BaselineHandshakes(n, Contexts::kEach); });
    QKBenchAddPair("tls_handshakes_200_context_and_roots_each",
                   {"the same",
                    "the plain loop with a new context a connection and the system's trusted roots loaded into it "
                    "(reference)",
                    double(kHandshakes)},
                   EngineHandshakes, [](int64_t n) { BaselineHandshakes(n, Contexts::kEachWithAuthorities); });
    QKBenchAddPair("tls_cipher_aes256cbc_16MiB",
                   {"encrypt 16 MiB with aes-256-cbc, a key and an IV (the encrypt command's text form)",
                    "EVP_CipherInit_ex/Update/Final into a new buffer (goal: ratio at most 1.1)", 1},
                   EngineCipher, BaselineCipher);
    QKBenchAddPair("tls_cipher_aes256cbc_16MiB_bytes",
                   {"the same through the glue's byte form", "EVP_CipherInit_ex/Update/Final into a new buffer (reference)",
                    1},
                   GlueCipher, BaselineCipher);
    return true;
}();

} // namespace

int main(int argc, char **argv) {
    return QKBenchMain(argc, argv, Initialise, Finalise);
}
