// The Network module's settings behind the global properties: the socket time-out, the
// default interface, datagram broadcasts, the HTTP and FTP proxies, the HTTP headers and the
// URL response. The time-out (QKsockettimeout), the headers and the FTP proxy's host live in
// runtime/globals; the HTTP proxy is the engine record's, which the system services fill
// from the registry at start.

#include "exec/global_property_accessors.h"
#include "exec/module_reset_ranks.h"
#include "exec/network.h"

#include "network/socket.h"
#include "platform/services/engine_record.h"
#include "runtime/globals.h"
#include "script/execution_context.h"
#include "script/variable.h"
#include "util/regex.h"

// The FTP proxy's port; 80 until a text names another.
static uint16_t s_ftp_proxy_port = 80;
// The default interface as the script gave it (native text), or null.
static QKStringRef s_interface_text = nullptr;

static void ClearInterface() {
    QKValueRelease(s_interface_text);
    s_interface_text = nullptr;
    QKValueRelease(QKdefaultnetworkinterface);
    QKdefaultnetworkinterface = nullptr;
}

static void ResetSettings() {
    s_ftp_proxy_port = 80;
    ClearInterface();
    QKallowdatagrambroadcasts = false;
}
[[maybe_unused]] static const bool s_reset_registered = QKRegisterModuleReset(kQKModuleResetRankNetwork, ResetSettings);

// Decimal digits only, at most 65535.
static bool ParsePort(QKStringRef text, uint32_t &r_port) {
    uint32_t length = QKStringGetLength(text);
    if (length == 0 || length > 5)
        return false;
    uint32_t port = 0;
    for (uint32_t i = 0; i < length; i++) {
        char16_t c = QKStringGetCharAtIndex(text, i);
        if (c < '0' || c > '9')
            return false;
        port = port * 10 + uint32_t(c - '0');
    }
    if (port > 65535)
        return false;
    r_port = port;
    return true;
}

static void GiveRetained(QKStringRef value, QKStringRef &r_value) {
    r_value = static_cast<QKStringRef>(QKValueRetain(value != nullptr ? value : kQKEmptyString));
}

static void Replace(QKStringRef &x_setting, QKStringRef value) {
    QKStringRef old = x_setting;
    x_setting = static_cast<QKStringRef>(QKValueRetain(value));
    QKValueRelease(old);
}

// Only the native characters of a text survive, as the setting is kept in native form.
static bool NativeCopy(QKStringRef value, QKStringRef &r_native) {
    char *chars = nullptr;
    uint32_t count = 0;
    if (!QKStringConvertToNative(value, chars, count))
        return false;
    return QKStringCreateWithNativeCharsAndRelease(chars, count, r_native);
}

bool QKNetworkFindAddressInText(QKStringRef text, QKStringRef &r_address) {
    r_address = nullptr;
    static const char kPattern[] = "\\b(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\."
                                   "(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\b";
    QKStringRef pattern = nullptr;
    if (!QKStringCreateWithCString(kPattern, pattern))
        return false;
    QKRegex *regex = QKRegexCompileCached(pattern, true);
    QKValueRelease(pattern);
    if (regex == nullptr || !QKRegexExecute(regex, text, 0, QKStringGetLength(text)))
        return false;
    const QKRegexPair &whole = regex->matches[0];
    if (whole.start < 0 || whole.end < whole.start)
        return false;
    return QKStringCopySubstring(text, uint32_t(whole.start), uint32_t(whole.end - whole.start), r_address);
}

void QKNetworkGetSocketTimeoutInterval(QKExecutionContext &, double &r_value) {
    r_value = QKsockettimeout * 1000.0;
}

void QKNetworkSetSocketTimeoutInterval(QKExecutionContext &, double value) {
    QKsockettimeout = value < 1.0 ? 0.001 : value / 1000.0;
}

void QKNetworkGetDefaultNetworkInterface(QKExecutionContext &, QKStringRef &r_value) {
    GiveRetained(s_interface_text, r_value);
}

// The whole text is kept, as scripts read back what they set; the socket layer binds to the
// address found in it, so that words around the address do not make every connect fail.
void QKNetworkSetDefaultNetworkInterface(QKExecutionContext &ctx, QKStringRef value) {
    if (QKStringIsEmpty(value)) {
        ClearInterface();
        return;
    }
    QKStringRef native = nullptr, address = nullptr;
    if (!NativeCopy(value, native)) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    if (!QKNetworkFindAddressInText(native, address)) {
        QKValueRelease(native);
        ctx.legacyThrow(kQKExecErrorNetworkInterface);
        return;
    }
    ClearInterface();
    s_interface_text = native;
    QKdefaultnetworkinterface = address;
}

void QKNetworkGetAllowDatagramBroadcasts(QKExecutionContext &, bool &r_value) {
    r_value = QKallowdatagrambroadcasts;
}

void QKNetworkSetAllowDatagramBroadcasts(QKExecutionContext &, bool value) {
    QKallowdatagrambroadcasts = value;
}

void QKNetworkGetHttpProxy(QKExecutionContext &, QKStringRef &r_value) {
    GiveRetained(QKplatformengine.http_proxy, r_value);
}

void QKNetworkSetHttpProxy(QKExecutionContext &, QKStringRef value) {
    QKPlatformEngineSetString(QKplatformengine.http_proxy, value);
}

void QKNetworkGetFtpProxy(QKExecutionContext &ctx, QKStringRef &r_value) {
    if (QKftpproxy == nullptr || QKStringIsEmpty(QKftpproxy)) {
        GiveRetained(kQKEmptyString, r_value);
        return;
    }
    if (!QKStringFormat(r_value, "%@:%d", QKftpproxy, int(s_ftp_proxy_port)))
        ctx.status = kQKExecutionStatusError;
}

// The host is the text before the first colon. A port text that is not a number up to 65535
// leaves the port as it was: a port cut to 16 bits would name another service.
void QKNetworkSetFtpProxy(QKExecutionContext &ctx, QKStringRef value) {
    uint32_t colon = 0;
    uint32_t length = QKStringGetLength(value);
    bool found = QKStringFirstIndexOfChar(value, ':', 0, kQKStringOptionExact, colon);
    QKStringRef host = nullptr;
    if (!QKStringCopySubstring(value, 0, found ? colon : length, host)) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    Replace(QKftpproxy, host);
    QKValueRelease(host);
    if (!found) {
        s_ftp_proxy_port = 80;
        return;
    }
    QKStringRef port_text = nullptr;
    if (!QKStringCopySubstring(value, colon + 1, length - colon - 1, port_text)) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    uint32_t port = 0;
    if (ParsePort(port_text, port))
        s_ftp_proxy_port = uint16_t(port);
    QKValueRelease(port_text);
}

void QKNetworkGetHttpHeaders(QKExecutionContext &, QKStringRef &r_value) {
    GiveRetained(QKhttpheaders, r_value);
}

void QKNetworkSetHttpHeaders(QKExecutionContext &, QKStringRef value) {
    Replace(QKhttpheaders, value);
}

void QKNetworkGetUrlResponse(QKExecutionContext &ctx, QKStringRef &r_value) {
    QKValueRef value = QKurlresult != nullptr ? QKurlresult->getValueRef() : nullptr;
    if (value == nullptr) {
        GiveRetained(kQKEmptyString, r_value);
        return;
    }
    if (!ctx.convertToString(value, r_value))
        ctx.status = kQKExecutionStatusError;
}
