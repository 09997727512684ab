// TLS for sockets: the per-socket context and connection, the trusted authorities, the
// verification report, the host-name check and the secure send and receive.
//
// The engine is the client. A handshake step runs inside a send or a receive while flag 4 is
// set; its verification report belongs to the socket whose step ran (the callback has no
// socket of its own, so the step names it in s_handshaking).
#include "network/security.h"
#include "network/security_library.h"
#include "network/socket.h"
#include "network/socket_internal.h"

#include "platform/primitives/security.h"
#include "platform/services/engine_record.h"
#include "platform/services/resolved_paths.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

QKSocket *s_handshaking;

char *CopyText(const char *text) {
    size_t n = std::strlen(text);
    char *copy = static_cast<char *>(std::malloc(n + 1));
    if (copy != nullptr)
        std::memcpy(copy, text, n + 1);
    return copy;
}

int SystemDescriptor(QKSocketHandle handle) {
#ifdef _WIN32
    return int(handle);
#else
    return int(handle - 1); // the POSIX provider's handles are descriptors plus one
#endif
}

// ---------------------------------------------------------------------------------------
// Trusted authorities.

// The Windows root store, read once for the process, as library objects.
struct RootStore {
    bool loaded = false;
    bool failed = false;
    std::vector<void *> certificates;
    std::vector<void *> crls;
};
RootStore s_roots;

bool AddRoot(void *, const uint8_t *der, size_t size, bool crl) {
    if (size > size_t(0x7FFFFFFF))
        return false;
    const unsigned char *p = der;
    void *object = crl ? QKssl.d2i_X509_CRL(nullptr, &p, long(size)) : QKssl.d2i_X509(nullptr, &p, long(size));
    if (object == nullptr)
        return false;
    (crl ? s_roots.crls : s_roots.certificates).push_back(object);
    return true;
}

bool LoadDefaultAuthorities(void *context) {
    if (!s_roots.loaded) {
        s_roots.loaded = true;
        s_roots.failed = !QKPlatformListRootCertificates(AddRoot, nullptr);
    }
    if (s_roots.failed)
        return false;
    void *store = QKssl.SSL_CTX_get_cert_store(context);
    if (store == nullptr)
        return false;
    for (void *c : s_roots.certificates) {
        // A certificate already in the store is no failure (reason 101 of the X509 library).
        if (QKssl.X509_STORE_add_cert(store, c) != 1) {
            unsigned long e = QKssl.ERR_get_error();
            if ((e & 0xFFF) != 101)
                return false;
        }
    }
    for (void *c : s_roots.crls)
        if (QKssl.X509_STORE_add_crl(store, c) != 1)
            return false;
    return true;
}

bool EndsWithPemCaseless(const std::string &name) {
    if (name.size() < 4)
        return false;
    const char *tail = name.c_str() + name.size() - 4;
    return tail[0] == '.' && (tail[1] | 0x20) == 'p' && (tail[2] | 0x20) == 'e' && (tail[3] | 0x20) == 'm';
}

// One line of the setting, resolved; false when nothing exists there or a load fails.
bool LoadAuthorityPath(void *context, const std::string &path) {
    std::error_code error;
    std::filesystem::path where = std::filesystem::u8path(path);
    if (std::filesystem::is_regular_file(where, error))
        return QKssl.SSL_CTX_load_verify_locations(context, path.c_str(), nullptr) == 1;
    if (!std::filesystem::is_directory(where, error))
        return false;
    for (std::filesystem::directory_iterator it(where, error), end; !error && it != end; it.increment(error)) {
        std::error_code kind;
        if (it->is_directory(kind))
            continue;
        std::u8string wide = it->path().filename().u8string();
        std::string name(wide.begin(), wide.end());
        if (!EndsWithPemCaseless(name))
            continue;
        std::string file = path + "/" + name;
        if (QKssl.SSL_CTX_load_verify_locations(context, file.c_str(), nullptr) != 1)
            return false;
    }
    return !error;
}

// The line as an absolute engine path in UTF-8; the line itself when no services object can
// resolve it.
std::string ResolveLine(const char *line, size_t length) {
    QKStringRef text = nullptr, resolved = nullptr;
    std::string result(line, length);
    if (QKStringCreateWithNativeChars(line, uint32_t(length), text) && QKSystemResolvePath(text, resolved)) {
        char *utf8 = nullptr;
        uint32_t count = 0;
        if (QKStringConvertToUTF8(resolved, utf8, count))
            result.assign(utf8, count);
        std::free(utf8);
    } else if (text != nullptr) {
        char *utf8 = nullptr;
        uint32_t count = 0;
        if (QKStringConvertToUTF8(text, utf8, count))
            result.assign(utf8, count);
        std::free(utf8);
    }
    QKValueRelease(text);
    QKValueRelease(resolved);
    return result;
}

} // namespace

bool QKSecurityLoadCertificateAuthorities(void *context, char *&r_error) {
    r_error = nullptr;
    const char *setting = QKSecurityGetCertificatesSetting();
    if (setting == nullptr || setting[0] == 0) {
        if (LoadDefaultAuthorities(context))
            return true;
        r_error = CopyText("Error loading default CAs");
        return false;
    }
    for (const char *line = setting; *line != 0;) {
        const char *end = std::strchr(line, '\n');
        size_t length = end != nullptr ? size_t(end - line) : std::strlen(line);
        std::string path = ResolveLine(line, length);
        if (!LoadAuthorityPath(context, path)) {
            std::string text = "Error loading CA file and/or directory " + path;
            r_error = CopyText(text.c_str());
            return false;
        }
        line += length;
        if (*line == '\n')
            line++;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Verification.

static int QKTlsVerifyCallback(int preverified, void *store) {
    if (preverified)
        return 1;
    char issuer[256] = {}, subject[256] = {};
    void *certificate = QKssl.X509_STORE_CTX_get_current_cert(store);
    if (certificate != nullptr) {
        QKssl.X509_NAME_oneline(QKssl.X509_get_issuer_name(certificate), issuer, int(sizeof(issuer)));
        QKssl.X509_NAME_oneline(QKssl.X509_get_subject_name(certificate), subject, int(sizeof(subject)));
    }
    int error = QKssl.X509_STORE_CTX_get_error(store);
    const char *reason = QKssl.X509_verify_cert_error_string(error);
    char report[1024];
    std::snprintf(report, sizeof(report), "-Error with certificate at depth: %i\n  issuer   = %s\n  subject  = %s\n  err %i:%s\n",
                  QKssl.X509_STORE_CTX_get_error_depth(store), issuer, subject, error, reason != nullptr ? reason : "");
    if (s_handshaking != nullptr)
        s_handshaking->setTlsReport(report);
    return 0;
}

namespace {

bool IsAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool EqualCaseless(const char *a, size_t a_length, const char *b, size_t b_length) {
    if (a_length != b_length)
        return false;
    for (size_t i = 0; i < a_length; i++) {
        unsigned char l = static_cast<unsigned char>(a[i]), r = static_cast<unsigned char>(b[i]);
        if (l == 0)
            return false; // a NUL inside a certificate name never matches
        if (l >= 'A' && l <= 'Z')
            l = uint8_t(l - 'A' + 'a');
        if (r >= 'A' && r <= 'Z')
            r = uint8_t(r - 'A' + 'a');
        if (l != r)
            return false;
    }
    return true;
}

bool StartsWithIdnaPrefix(const char *p, size_t n) {
    return n >= 4 && (p[0] | 0x20) == 'x' && (p[1] | 0x20) == 'n' && p[2] == '-' && p[3] == '-';
}

// The one star a pattern may use: in its first label, at the label's start or end (not
// within, not in an internationalised label), with at least two labels after it; null
// otherwise (the pattern is then compared as it stands).
const char *ValidStar(const char *p, size_t n) {
    enum { kStart = 1, kIdna = 2, kHyphen = 4 };
    const char *star = nullptr;
    int state = kStart, dots = 0;
    for (size_t i = 0; i < n; i++) {
        unsigned char c = static_cast<unsigned char>(p[i]);
        if (c == '*') {
            bool at_start = (state & kStart) != 0;
            bool at_end = i == n - 1 || p[i + 1] == '.';
            if (star != nullptr || (state & kIdna) != 0 || dots > 0 || (!at_start && !at_end))
                return nullptr;
            star = p + i;
            state &= ~kStart;
        } else if (IsAlnum(c)) {
            if ((state & kStart) != 0 && StartsWithIdnaPrefix(p + i, n - i))
                state |= kIdna;
            state &= ~(kHyphen | kStart);
        } else if (c == '.') {
            if ((state & (kHyphen | kStart)) != 0)
                return nullptr;
            state = kStart;
            dots++;
        } else if (c == '-') {
            if ((state & kStart) != 0)
                return nullptr;
            state |= kHyphen;
        } else {
            return nullptr;
        }
    }
    if ((state & (kStart | kHyphen)) != 0 || dots < 2)
        return nullptr;
    return star;
}

bool WildcardMatch(const char *prefix, size_t prefix_length, const char *suffix, size_t suffix_length,
                   const char *host, size_t host_length) {
    if (host_length < prefix_length + suffix_length)
        return false;
    if (!EqualCaseless(prefix, prefix_length, host, prefix_length))
        return false;
    const char *from = host + prefix_length, *to = host + host_length - suffix_length;
    if (!EqualCaseless(to, suffix_length, suffix, suffix_length))
        return false;
    bool whole_label = prefix_length == 0 && suffix_length > 0 && suffix[0] == '.';
    // A star that is its whole label matches at least one character.
    if (whole_label && from == to)
        return false;
    if (!whole_label && StartsWithIdnaPrefix(host, host_length))
        return false;
    if (to == from + 1 && *from == '*')
        return true;
    for (const char *p = from; p != to; p++)
        if (!IsAlnum(static_cast<unsigned char>(*p)) && *p != '-')
            return false;
    return true;
}

// A dotted IPv4 address, the four bytes in order; false for anything else.
bool ParseIpv4(const char *text, uint8_t (&r_bytes)[4]) {
    int part = 0;
    const char *p = text;
    for (; part < 4; part++) {
        if (*p < '0' || *p > '9')
            return false;
        unsigned value = 0;
        int digits = 0;
        while (*p >= '0' && *p <= '9' && digits < 4) {
            value = value * 10 + unsigned(*p++ - '0');
            digits++;
        }
        if (value > 255 || digits > 3)
            return false;
        r_bytes[part] = uint8_t(value);
        if (part < 3 && *p++ != '.')
            return false;
    }
    return *p == 0;
}

} // namespace

bool QKTlsNameMatches(const char *pattern, size_t pattern_length, const char *host) {
    size_t host_length = std::strlen(host);
    if (pattern_length == 0 || host_length == 0)
        return false;
    const char *star = host[0] == '.' ? nullptr : ValidStar(pattern, pattern_length);
    if (star == nullptr)
        return EqualCaseless(pattern, pattern_length, host, host_length);
    return WildcardMatch(pattern, size_t(star - pattern), star + 1, pattern_length - size_t(star - pattern) - 1, host,
                         host_length);
}

long QKTlsCheckHostName(void *connection, const char *host) {
    if (host == nullptr || host[0] == 0)
        return kQKX509ApplicationVerification;
    void *certificate = QKssl.SSL_get_peer_certificate(connection);
    if (certificate == nullptr)
        return kQKX509ApplicationVerification;
    uint8_t address[4];
    bool is_address = ParseIpv4(host, address);
    bool matched = false, had_dns = false;
    if (void *names = QKssl.X509_get_ext_d2i(certificate, kQKNidSubjectAltName, nullptr, nullptr)) {
        int count = QKssl.OPENSSL_sk_num(names);
        for (int i = 0; i < count && !matched; i++) {
            int type = -1;
            void *value = QKssl.GENERAL_NAME_get0_value(QKssl.OPENSSL_sk_value(names, i), &type);
            if (value == nullptr)
                continue;
            const char *bytes = reinterpret_cast<const char *>(QKssl.ASN1_STRING_get0_data(value));
            int length = QKssl.ASN1_STRING_length(value);
            if (bytes == nullptr || length <= 0)
                continue;
            if (type == kQKGeneralNameDns) {
                had_dns = true;
                matched = !is_address && QKTlsNameMatches(bytes, size_t(length), host);
            } else if (type == kQKGeneralNameIpAddress) {
                matched = is_address && length == 4 && std::memcmp(bytes, address, 4) == 0;
            }
        }
        QKssl.GENERAL_NAMES_free(names);
    }
    // The common name stands in only for a certificate without DNS names, and never for an
    // address.
    if (!matched && !had_dns && !is_address) {
        char common[256] = {};
        int n = QKssl.X509_NAME_get_text_by_NID(QKssl.X509_get_subject_name(certificate), kQKNidCommonName, common,
                                                 int(sizeof(common)));
        matched = n > 0 && size_t(n) == std::strlen(common) && QKTlsNameMatches(common, size_t(n), host);
    }
    QKssl.X509_free(certificate);
    return matched ? QKssl.SSL_get_verify_result(connection) : kQKX509ApplicationVerification;
}

// ---------------------------------------------------------------------------------------
// The socket's TLS.

void QKSocket::setTlsReport(const char *text) {
    std::free(tls_report);
    tls_report = text != nullptr ? CopyText(text) : nullptr;
}

const char *QKSocketLastTlsErrorText(QKSocket *socket) {
    static std::string s_text;
    if (!QKSocketsEnsureTls())
        return "cannot load SSL library";
    if (socket != nullptr && socket->tls_report != nullptr) {
        s_text = socket->tls_report;
        socket->setTlsReport(nullptr);
        return s_text.c_str();
    }
    char text[256] = {};
    if (unsigned long error = QKssl.ERR_get_error())
        QKssl.ERR_error_string_n(error, text, sizeof(text));
    s_text = text;
    return s_text.c_str();
}

namespace {

// With the system's roots (no "sslcertificates"), every socket's context would be the same
// (the roots are cached for the process) and making one costs more than the handshake on a
// fast link, so the sockets share one a verify mode, held until exit like the roots. A
// connection keeps its own verification result, and the callback hands its report to the
// socket whose step runs. Named files and folders are read again for each socket.
void *s_shared_contexts[2];

bool IsSharedContext(void *context) {
    return context == s_shared_contexts[0] || context == s_shared_contexts[1];
}

} // namespace

bool QKSocket::prepareTls() {
    if (!QKSocketsEnsureTls())
        return false;
    if (tls_context != nullptr)
        return true;
    const char *setting = QKSecurityGetCertificatesSetting();
    bool system_roots = setting == nullptr || setting[0] == 0;
    if (system_roots && s_shared_contexts[verify_peer ? 1 : 0] != nullptr) {
        tls_context = s_shared_contexts[verify_peer ? 1 : 0];
        return true;
    }
    void *context = QKssl.SSL_CTX_new(QKssl.SSLv23_method());
    if (context == nullptr)
        return false;
    char *error = nullptr;
    if (!QKSecurityLoadCertificateAuthorities(context, error)) {
        setTlsReport(error != nullptr ? error : "Out of memory");
        std::free(error);
        QKssl.SSL_CTX_free(context);
        return false;
    }
    QKssl.SSL_CTX_set_verify(context, verify_peer ? kQKSslVerifyPeer : kQKSslVerifyNone, QKTlsVerifyCallback);
    QKssl.SSL_CTX_set_verify_depth(context, 9);
    if (system_roots)
        s_shared_contexts[verify_peer ? 1 : 0] = context;
    tls_context = context;
    return true;
}

namespace {

// The name the peer's certificate must carry: the expected host name; else the text after a
// "|" of the socket name; else the socket name's host part.
std::string PeerName(QKSocket *s) {
    if (s->expected_host != nullptr && !QKStringIsEmpty(QKNameGetString(s->expected_host))) {
        const char *text = QKStringGetCString(QKNameGetString(s->expected_host));
        return text != nullptr ? std::string(text) : std::string();
    }
    const char *text = QKStringGetCString(QKNameGetString(s->name));
    std::string name = text != nullptr ? text : "";
    size_t bar = name.find('|');
    if (bar != std::string::npos && bar + 1 < name.size())
        return name.substr(bar + 1);
    size_t colon = name.find(':');
    return name.substr(0, colon != std::string::npos ? colon : bar);
}

void SelectHandshakeEvents(QKSocket *s) {
    uint32_t events = kQKSocketEventRead | kQKSocketEventWrite | kQKSocketEventClose;
    if (!s->connected)
        events |= kQKSocketEventConnect;
    QKSocketsProvider().selectEvents(s->handle, events);
}

} // namespace

bool QKSocket::tlsConnect() {
    tls_flags &= uint16_t(~kQKSocketTlsClientPending);
    if (!prepareTls()) {
        *QKPlatformErrnoCell() = 32;
        return false;
    }
    std::string peer = PeerName(this);
    if (tls_connection == nullptr) {
        void *connection = QKssl.SSL_new(tls_context);
        if (connection == nullptr) {
            *QKPlatformErrnoCell() = 32;
            return false;
        }
        QKssl.SSL_set_connect_state(connection);
        QKssl.SSL_set_fd(connection, SystemDescriptor(handle));
        // An address is no server name.
        uint8_t address[4];
        if (!peer.empty() && !ParseIpv4(peer.c_str(), address))
            QKssl.SSL_ctrl(connection, kQKSslCtrlSetServerName, kQKSslServerNameHostName,
                           const_cast<char *>(peer.c_str()));
        tls_connection = connection;
    }
    QKSocket *outer = s_handshaking;
    s_handshaking = this;
    int result = QKssl.SSL_connect(tls_connection);
    s_handshaking = outer;
    if (result == 1) {
        if (verify_peer) {
            long code = QKTlsCheckHostName(tls_connection, peer.c_str());
            if (code != 0) {
                setTlsReport(QKssl.X509_verify_cert_error_string(code));
                *QKPlatformErrnoCell() = 32;
                return false;
            }
        }
        tls_flags |= kQKSocketTlsHandshakeDone;
        // Writes queued during the handshake and bytes already here get no new event in
        // window-message mode: ask for them.
        const QKSocketProvider &p = QKSocketsProvider();
        if (m_writes != nullptr)
            p.postNotification(handle, kQKSocketEventWrite);
        p.postNotification(handle, kQKSocketEventRead);
    } else {
        int kind = QKssl.SSL_get_error(tls_connection, result);
        *QKPlatformErrnoCell() = kind;
        if (kind != kQKSslErrorWantRead && kind != kQKSslErrorWantWrite) {
            *QKPlatformErrnoCell() = 32;
            return false;
        }
        tls_flags |= kQKSocketTlsClientPending;
    }
    SelectHandshakeEvents(this);
    return true;
}

// A write waits only for the handshake: one that also waited for a read the peer has not
// answered would never send the request that answer waits for.
int32_t QKSocket::tlsSend(const uint8_t *bytes, uint32_t count) {
    tls_flags &= uint16_t(~kQKSocketTlsWriteWaits);
    if (!connected) {
        *QKPlatformErrnoCell() = 11; // the handshake starts once the connection stands
        return -1;
    }
    if (tls_flags & kQKSocketTlsClientPending) {
        *QKPlatformErrnoCell() = tlsConnect() ? 11 : 32;
        return -1;
    }
    if (tls_connection == nullptr)
        return 0;
    int n = QKssl.SSL_write(tls_connection, bytes, int(count > 0x40000000u ? 0x40000000u : count));
    if (n > 0)
        return n;
    int kind = QKssl.SSL_get_error(tls_connection, n);
    if (kind != kQKSslErrorWantRead && kind != kQKSslErrorWantWrite) {
        *QKPlatformErrnoCell() = 32;
        return n;
    }
    uint32_t events = kQKSocketEventClose | (kind == kQKSslErrorWantWrite ? kQKSocketEventWrite : kQKSocketEventRead);
    if (!connected)
        events |= kQKSocketEventConnect;
    QKSocketsProvider().selectEvents(handle, events | kQKSocketEventRead);
    tls_flags |= kQKSocketTlsWriteWaits;
    *QKPlatformErrnoCell() = 11;
    return -1;
}

int32_t QKSocket::tlsReceive(uint8_t *into, uint32_t size) {
    tls_flags &= uint16_t(~kQKSocketTlsReadWaits);
    if (!connected) {
        *QKPlatformErrnoCell() = 11;
        return -1;
    }
    if (tls_flags & kQKSocketTlsClientPending) {
        if (tlsConnect())
            *QKPlatformErrnoCell() = 11;
        return -1;
    }
    if (tls_connection == nullptr)
        return 0;
    int limit = int(size > 0x40000000u ? 0x40000000u : size);
    int n = QKssl.SSL_read(tls_connection, into, limit);
    if (n > 0) {
        // The next records while they are here: a read gives one record, and bytes the
        // library holds already bring no event of their own. A read that finds nothing (or
        // the stream's end, or a failure, which the next read finds again) ends the run.
        while (n < limit) {
            int more = QKssl.SSL_read(tls_connection, into + n, limit - n);
            if (more <= 0)
                break;
            n += more;
        }
        return n;
    }
    int kind = QKssl.SSL_get_error(tls_connection, n);
    if (kind == 6) {
        // The peer's close notification: the end of the stream, no failure.
        *QKPlatformErrnoCell() = 0;
        return 0;
    }
    if (kind != kQKSslErrorWantRead && kind != kQKSslErrorWantWrite) {
        *QKPlatformErrnoCell() = 32;
        return n;
    }
    uint32_t events = kQKSocketEventClose | kQKSocketEventRead | (kind == kQKSslErrorWantWrite ? kQKSocketEventWrite : 0);
    if (!connected)
        events |= kQKSocketEventConnect;
    QKSocketsProvider().selectEvents(handle, events);
    tls_flags |= kQKSocketTlsReadWaits;
    *QKPlatformErrnoCell() = 11;
    return -1;
}

bool QKSocketTlsHoldsBytes(const QKSocket *s) {
    if (s->tls_connection == nullptr || !(s->tls_flags & kQKSocketTlsHandshakeDone) ||
        QKssl.SSL_pending(s->tls_connection) <= 0)
        return false;
    uint32_t ready = 0;
    return QKSocketsProvider().bytesReady(s->handle, ready) != 0 || ready == 0;
}

void QKSocket::tlsShutdown() {
    if (tls_context != nullptr) {
        if (tls_connection != nullptr) {
            if (tls_flags & kQKSocketTlsHandshakeDone)
                QKssl.SSL_shutdown(tls_connection);
            else
                QKssl.SSL_clear(tls_connection);
            QKssl.SSL_free(tls_connection);
        }
        if (!IsSharedContext(tls_context))
            QKssl.SSL_CTX_free(tls_context);
    }
    tls_connection = tls_context = nullptr;
    tls_flags = 0;
}
