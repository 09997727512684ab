// The Network module's socket commands and host functions over the socket layer
// (network/socket.h) and the resolver (network/resolver.h). Sockets are found by name,
// caselessly, through QKSocketsFind, which runs the time-out sweep first; the target of a
// socket's messages is the object whose handler opened, accepted or read it.

#include "exec/network.h"

#include "exec/engine_functions.h"
#include "network/resolver.h"
#include "network/socket.h"
#include "objects/object.h"
#include "objects/object_handle.h"
#include "platform/primitives/network.h"
#include "platform/services/engine_record.h"
#include "platform/services/script_environment.h"
#include "platform/services/system_services.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "script/execution_context.h"
#include "script/parameter.h"
#include "script/secure_mode_checks.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool NetworkAllowed(QKExecutionContext &ctx) {
    if (QKSecureModeCheckNetwork(ctx.line, ctx.column))
        return true;
    ctx.status = kQKExecutionStatusError;
    return false;
}

// A callback message that is the empty name means none.
QKNameRef MessageOrNone(QKNameRef message) {
    return message != nullptr && !QKNameIsEmpty(message) ? message : nullptr;
}

// The sweep first; then the first socket of the name (caseless) that the script has not
// closed: one still sending its last writes, or still resolving, is gone for the script,
// which may open the name again at once.
QKSocket *FindSocket(QKNameRef name) {
    uint16_t index = 0;
    if (!QKSocketsFind(name, index))
        return nullptr;
    for (uint16_t i = index; i < QKnsockets; i++)
        if (!QKsockets[i]->close_requested && QKNameIsEqualTo(QKsockets[i]->name, name))
            return QKsockets[i];
    return nullptr;
}

void GiveEmpty(QKStringRef &r_text) {
    r_text = static_cast<QKStringRef>(QKValueRetain(kQKEmptyString));
}

void GiveCString(QKExecutionContext &ctx, const char *text, QKStringRef &r_text) {
    if (!QKStringCreateWithCString(text, r_text))
        ctx.status = kQKExecutionStatusError;
}

void GiveText(QKExecutionContext &ctx, const std::string &text, QKStringRef &r_text) {
    if (!QKStringCreateWithNativeChars(text.data(), uint32_t(text.size()), r_text))
        ctx.status = kQKExecutionStatusError;
}

std::string Dotted(uint32_t network_order) {
    const uint8_t *b = reinterpret_cast<const uint8_t *>(&network_order);
    return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." + std::to_string(b[3]);
}

// The open or accept: a made record joins the list; one that cannot join is destroyed.
void Append(QKExecutionContext &ctx, QKSocket *socket) {
    if (socket != nullptr && !QKSocketsAdd(socket)) {
        socket->destroy();
        ctx.status = kQKExecutionStatusError;
    }
}

void Open(QKExecutionContext &ctx, QKNameRef name, QKNameRef message, bool datagram, bool secure, bool verify,
          QKNameRef host) {
    if (!NetworkAllowed(ctx))
        return;
    if (FindSocket(name) != nullptr) {
        ctx.setTheResultToCString("socket is already open");
        return;
    }
    ctx.setTheResultToEmpty();
    QKNameRef expected = host != nullptr ? host : kQKEmptyName;
    QKSocket *socket =
        QKSocketOpen(QKNameGetString(name), datagram, ctx.object, MessageOrNone(message), secure, verify, expected);
    // Every failure but a name that does not resolve words itself; an open that failed must
    // not read as one that worked.
    if (socket == nullptr && (QKPlatformResultHoldsNoValue() || QKPlatformResultIsCString("")))
        ctx.setTheResultToCString("can't resolve hostname");
    Append(ctx, socket);
}

void Listen(QKExecutionContext &ctx, uint32_t port, QKNameRef message, bool datagram, bool secure) {
    ctx.setTheResultToEmpty();
    if (!NetworkAllowed(ctx))
        return;
    Append(ctx, QKSocketListen(uint16_t(port), ctx.object, MessageOrNone(message), datagram, secure));
}

void Read(QKExecutionContext &ctx, QKNameRef name, uint32_t count, const char *until, QKNameRef message) {
    QKSocket *socket = FindSocket(name);
    if (socket == nullptr) {
        ctx.setTheResultToCString("socket is not open");
        return;
    }
    message = MessageOrNone(message);
    if (socket->datagram && message == nullptr) {
        ctx.legacyThrow(kQKExecErrorDatagramReadMessage);
        return;
    }
    ctx.setTheResultToEmpty();
    QKValueRef data = socket->read(ctx, count, until, message);
    if (message == nullptr)
        ctx.setIt(data != nullptr ? data : kQKEmptyString);
    QKValueRelease(data);
}

// The host part of an address text: before the first ":" that comes before any "|", else
// before the first "|".
bool HostPart(QKStringRef text, std::string &r_host) {
    char *chars = nullptr;
    uint32_t count = 0;
    if (!QKStringConvertToNative(text, chars, count))
        return false;
    std::string all(chars, count);
    QKMemoryDeallocate(chars);
    size_t bar = all.find('|');
    size_t colon = all.find(':');
    size_t end = colon != std::string::npos && (bar == std::string::npos || colon < bar) ? colon : bar;
    r_host = all.substr(0, end);
    return true;
}

// Every IPv4 address of a synchronous lookup, one a line.
struct AddressList {
    std::string lines;
};

bool CollectAddress(void *data, bool succeeded, bool, const QKSocketAddress *address, uint32_t) {
    if (!succeeded || address == nullptr)
        return false;
    AddressList &list = *static_cast<AddressList *>(data);
    if (!list.lines.empty())
        list.lines += '\n';
    list.lines += Dotted(address->address);
    return true;
}

// An asynchronous lookup's request: the handler's object (through its weak handle, as the
// object may be deleted first), the message and the name asked for.
struct HostLookup {
    QKObjectHandle *target;
    QKNameRef message;
    QKStringRef name;
    AddressList list;
};

void HostLookupFree(HostLookup *lookup) {
    if (lookup->target != nullptr)
        lookup->target->release();
    QKValueRelease(lookup->message);
    QKValueRelease(lookup->name);
    delete lookup;
}

bool HostLookupStep(void *data, bool succeeded, bool last, const QKSocketAddress *address, uint32_t length) {
    HostLookup *lookup = static_cast<HostLookup *>(data);
    bool more = succeeded && CollectAddress(&lookup->list, succeeded, last, address, length);
    if (more && !last)
        return true;
    // The last call (or a failure, which is called once): the list goes to the handler.
    QKObject *object = lookup->target != nullptr ? lookup->target->getObject() : nullptr;
    QKStringRef addresses = nullptr;
    if (object != nullptr && QKdisplay != nullptr &&
        QKStringCreateWithNativeChars(lookup->list.lines.data(), uint32_t(lookup->list.lines.size()), addresses))
        QKdisplay->postMessage(object, lookup->message, lookup->name, addresses);
    QKValueRelease(addresses);
    HostLookupFree(lookup);
    return false;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Socket commands

void QKNetworkExecOpenSocket(QKExecutionContext &ctx, QKNameRef name, QKNameRef message) {
    Open(ctx, name, message, false, false, false, nullptr);
}

void QKNetworkExecOpenSecureSocket(QKExecutionContext &ctx, QKNameRef name, QKNameRef message, QKNameRef host,
                                   bool verify) {
    Open(ctx, name, message, false, true, verify, verify ? host : nullptr);
}

void QKNetworkExecOpenDatagramSocket(QKExecutionContext &ctx, QKNameRef name, QKNameRef message) {
    Open(ctx, name, message, true, false, false, nullptr);
}

void QKNetworkExecAcceptConnectionsOnPort(QKExecutionContext &ctx, uint16_t port, QKNameRef message) {
    Listen(ctx, port, message, false, false);
}

void QKNetworkExecAcceptDatagramConnectionsOnPort(QKExecutionContext &ctx, uint16_t port, QKNameRef message) {
    Listen(ctx, port, message, true, false);
}

// A listener keeps no verify flag: its accepted connections start without TLS.
void QKNetworkExecAcceptSecureConnectionsOnPort(QKExecutionContext &ctx, uint16_t port, QKNameRef message, bool) {
    Listen(ctx, port, message, false, true);
}

void QKNetworkExecReadFromSocketFor(QKExecutionContext &ctx, QKNameRef name, uint32_t count, uint32_t unit,
                                    QKNameRef message) {
    const char *until = unit == kQKNetworkUnitItem   ? ","
                        : unit == kQKNetworkUnitLine ? "\n"
                        : unit == kQKNetworkUnitWord ? " "
                                                     : nullptr;
    Read(ctx, name, count, until, message);
}

void QKNetworkExecReadFromSocketUntil(QKExecutionContext &ctx, QKNameRef name, QKStringRef until,
                                      QKNameRef message) {
    if (until == nullptr) {
        Read(ctx, name, 0, nullptr, message);
        return;
    }
    char *chars = nullptr;
    uint32_t count = 0;
    if (!QKStringConvertToNative(until, chars, count)) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    // The request keeps a NUL-terminated copy: a NUL inside the text ends it there.
    std::string text(chars, strnlen(chars, count));
    QKMemoryDeallocate(chars);
    Read(ctx, name, 0, text.c_str(), message);
}

void QKNetworkExecWriteToSocket(QKExecutionContext &ctx, QKNameRef name, QKValueRef data, QKNameRef message) {
    QKSocket *socket = FindSocket(name);
    if (socket == nullptr) {
        ctx.setTheResultToCString("socket is not open");
        return;
    }
    ctx.setTheResultToEmpty();
    socket->write(data, ctx.object, MessageOrNone(message));
}

void QKNetworkExecCloseSocket(QKExecutionContext &ctx, QKNameRef name) {
    QKSocket *socket = FindSocket(name);
    if (socket == nullptr) {
        ctx.setTheResultToCString("socket is not open");
        return;
    }
    socket->close();
    ctx.setTheResultToEmpty();
}

// A socket the script closed is gone for it, even while its last writes drain.
void QKNetworkEvalOpenSockets(QKExecutionContext &ctx, QKStringRef &r_list) {
    QKSocketsCheckTimeouts(QKDisplayGetPlatform().currentTime());
    std::string lines;
    for (uint16_t i = 0; i < QKnsockets; i++) {
        if (QKsockets[i]->close_requested)
            continue;
        char *chars = nullptr;
        uint32_t count = 0;
        if (!QKStringConvertToNative(QKNameGetString(QKsockets[i]->name), chars, count)) {
            ctx.status = kQKExecutionStatusError;
            return;
        }
        if (!lines.empty())
            lines += '\n';
        lines.append(chars, count);
        QKMemoryDeallocate(chars);
    }
    GiveText(ctx, lines, r_list);
}

// ---------------------------------------------------------------------------------------
// Host functions

// A function's value only: starting the sockets leaves "the result" as it was.
void QKNetworkEvalHostName(QKExecutionContext &ctx, QKStringRef &r_name) {
    char name[kQKHostNameBytes + 1] = {};
    QKValueRef result = QKPlatformResultGet();
    if (result != nullptr)
        QKValueRetain(result);
    bool started = QKSocketsStartup();
    if (result != nullptr)
        QKPlatformResultSetValueAndRelease(result);
    else
        QKPlatformResultClear();
    if (!started || !QKPlatformHostName(name, sizeof name)) {
        GiveEmpty(r_name);
        return;
    }
    name[kQKHostNameBytes] = 0;
    GiveText(ctx, name, r_name);
}

void QKNetworkEvalHostAddress(QKExecutionContext &ctx, QKNameRef name, QKStringRef &r_address) {
    QKSocket *socket = FindSocket(name);
    if (socket == nullptr) {
        GiveCString(ctx, "not an open socket", r_address);
        return;
    }
    uint32_t address = 0;
    if (socket->handle == 0 || !QKPlatformSocketAddress(socket->handle, false, address)) {
        GiveEmpty(r_address);
        return;
    }
    GiveText(ctx, Dotted(address), r_address);
}

void QKNetworkEvalPeerAddress(QKExecutionContext &ctx, QKNameRef name, QKStringRef &r_address) {
    QKSocket *socket = FindSocket(name);
    if (socket == nullptr) {
        GiveCString(ctx, "not an open socket", r_address);
        return;
    }
    uint32_t address = 0;
    if (socket->handle == 0 || !QKPlatformSocketAddress(socket->handle, true, address)) {
        GiveEmpty(r_address);
        return;
    }
    GiveText(ctx, Dotted(address), r_address);
}

void QKNetworkEvalHostAddressToName(QKExecutionContext &ctx, QKStringRef text, QKStringRef &r_name) {
    r_name = nullptr;
    if (!NetworkAllowed(ctx))
        return;
    std::string host;
    QKSocketAddress address = {};
    bool found = false;
    if (HostPart(text, host) && QKSocketsStartup()) {
        QKStringRef host_text = nullptr;
        found = QKStringCreateWithNativeChars(host.data(), uint32_t(host.size()), host_text) &&
                QKSocketsResolve(host_text, address);
        QKValueRelease(host_text);
    }
    QKStringRef name = found ? QKSocketsAddressToString(address, sizeof address, true) : nullptr;
    if (name == nullptr || QKStringIsEmpty(name)) {
        QKValueRelease(name);
        ctx.setTheResultToCString("invalid host address");
        GiveEmpty(r_name);
        return;
    }
    ctx.setTheResultToEmpty();
    r_name = name;
}

void QKNetworkEvalHostNameToAddress(QKExecutionContext &ctx, QKStringRef name, QKNameRef message,
                                    QKStringRef &r_addresses) {
    r_addresses = nullptr;
    if (!NetworkAllowed(ctx))
        return;
    ctx.setTheResultToEmpty();
    std::string host;
    if (!HostPart(name, host) || !QKSocketsStartup()) {
        ctx.setTheResultToCString("invalid host address");
        GiveEmpty(r_addresses);
        return;
    }
    message = MessageOrNone(message);
    if (message == nullptr) {
        AddressList list;
        if (!QKNameLookupStart(host.c_str(), nullptr, 1, true, CollectAddress, &list) || list.lines.empty()) {
            ctx.setTheResultToCString("invalid host address");
            GiveEmpty(r_addresses);
            return;
        }
        GiveText(ctx, list.lines, r_addresses);
        return;
    }
    GiveEmpty(r_addresses);
    HostLookup *lookup = new (std::nothrow) HostLookup{nullptr, nullptr, nullptr, {}};
    if (lookup == nullptr) {
        ctx.setTheResultToCString("invalid host address");
        return;
    }
    // The handle comes with a reference of its own.
    if (ctx.object != nullptr)
        lookup->target = ctx.object->getHandle();
    lookup->message = static_cast<QKNameRef>(QKValueRetain(message));
    lookup->name = static_cast<QKStringRef>(QKValueRetain(name));
    // A lookup that cannot start never calls back.
    if (!QKNameLookupStart(host.c_str(), nullptr, 1, false, HostLookupStep, lookup)) {
        HostLookupFree(lookup);
        ctx.setTheResultToCString("invalid host address");
    }
}

void QKNetworkEvalDNSServers(QKExecutionContext &ctx, QKStringRef &r_list) {
    r_list = nullptr;
    if (!NetworkAllowed(ctx))
        return;
    QKSystemServices *services = QKSystemGetServices();
    if (services == nullptr || !services->getDnsServers(r_list)) {
        QKValueRelease(r_list);
        GiveEmpty(r_list);
    }
}

void QKNetworkEvalMachineAddress(QKStringRef &r_address) {
    uint32_t address = 0;
    std::string text = QKPlatformMachineAddress(address) ? Dotted(address) : std::string();
    if (!QKStringCreateWithNativeChars(text.data(), uint32_t(text.size()), r_address))
        r_address = static_cast<QKStringRef>(QKValueRetain(kQKEmptyString));
}

// The adapters' addresses as the system lists them, one a line.
void QKNetworkGetNetworkInterfaces(QKExecutionContext &ctx, QKStringRef &r_value) {
    std::string lines;
    QKPlatformListAdapterAddresses(
        [](void *data, uint32_t address) {
            std::string &text = *static_cast<std::string *>(data);
            if (!text.empty())
                text += '\n';
            text += Dotted(address);
        },
        &lines);
    GiveText(ctx, lines, r_value);
}

// ---------------------------------------------------------------------------------------
// The scripts' URL handlers

namespace {

// The message sent to the context's object with messages unlocked, the value as its one
// parameter when there is one; the answer is the text the handler leaves in "the result"
// (empty when no handler takes it).
void AskScripts(QKExecutionContext &ctx, QKNameRef message, QKValueRef value, QKStringRef &r_answer) {
    r_answer = nullptr;
    QKParameter *list = nullptr;
    if (value != nullptr && !QKParameter::createWithValue(value, list)) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    uint32_t status = kQKExecutionStatusNotHandled;
    if (ctx.object != nullptr) {
        ctx.setTheResultToEmpty();
        bool locked = QKlockmessages;
        QKlockmessages = false;
        // Sent, so that the handler's "the result" is kept for the answer.
        status = ctx.object->message(message, list, true, true, false);
        QKlockmessages = locked;
    }
    QKParameter::deleteList(list);
    if (status == kQKExecutionStatusError) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    if (status == kQKExecutionStatusNotHandled || status == kQKExecutionStatusPass) {
        GiveEmpty(r_answer);
        return;
    }
    QKValueRef result = nullptr;
    QKEngineEvalResult(ctx, result);
    if (!QKExecutionStatusIsFailure(ctx.status) &&
        !ctx.convertToString(result != nullptr ? result : kQKEmptyString, r_answer))
        ctx.status = kQKExecutionStatusError;
    QKValueRelease(result);
}

} // namespace

void QKNetworkEvalCachedUrls(QKExecutionContext &ctx, QKStringRef &r_list) {
    AskScripts(ctx, QKN_getCachedURLs, nullptr, r_list);
}

void QKNetworkEvalUrlStatus(QKExecutionContext &ctx, QKStringRef url, QKStringRef &r_status) {
    AskScripts(ctx, QKN_getURLStatus, url, r_status);
}

// ---------------------------------------------------------------------------------------
// Proxy auto-configuration
//
// The proxy script runs in a "javascript" environment of the display, with two functions of
// the engine's: "__dnsResolve" and "__myIpAddress". The environment lives until the next
// proxy script replaces it.

namespace {

QKScriptEnvironment *s_proxy_environment = nullptr;

char *CopyText(const std::string &text) {
    char *copy = static_cast<char *>(std::malloc(text.size() + 1));
    if (copy != nullptr)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

bool TakeFirstAddress(void *data, bool succeeded, bool, const QKSocketAddress *address, uint32_t) {
    if (succeeded && address != nullptr) {
        *static_cast<uint32_t *>(data) = address->address;
        static_cast<uint32_t *>(data)[1] = 1;
    }
    return false;
}

// The host name resolved synchronously to its dotted address; no value on failure or with
// a count other than one.
char *ProxyDnsResolve(const char *const *arguments, uint32_t count) {
    if (count != 1 || arguments[0] == nullptr || arguments[0][0] == 0 || !QKSocketsStartup())
        return nullptr;
    uint32_t found[2] = {0, 0};
    if (!QKNameLookupStart(arguments[0], nullptr, 1, true, TakeFirstAddress, found) || found[1] == 0)
        return nullptr;
    return CopyText(Dotted(found[0]));
}

char *ProxyMyIpAddress(const char *const *, uint32_t) {
    uint32_t address = 0;
    return CopyText(QKPlatformMachineAddress(address) ? Dotted(address) : std::string());
}

// Encoded as UTF-8 for the environment; false when memory runs out.
bool ToUtf8(QKStringRef text, std::string &r_bytes) {
    char *bytes = nullptr;
    uint32_t count = 0;
    if (!QKStringConvertToUTF8(text != nullptr ? text : kQKEmptyString, bytes, count))
        return false;
    r_bytes.assign(bytes, count);
    QKMemoryDeallocate(bytes);
    return true;
}

} // namespace

void QKNetworkEvalHTTPProxyForURL(QKExecutionContext &ctx, QKStringRef url, QKStringRef host, QKStringRef &r_proxy) {
    std::string url_bytes, host_bytes;
    if (s_proxy_environment == nullptr || !ToUtf8(url, url_bytes) || !ToUtf8(host, host_bytes)) {
        GiveEmpty(r_proxy);
        return;
    }
    const char *arguments[] = {url_bytes.c_str(), host_bytes.c_str()};
    char *answer = s_proxy_environment->callFunction("__FindProxyForURL", arguments, 2);
    if (answer == nullptr) {
        GiveEmpty(r_proxy);
        return;
    }
    bool made = QKStringCreateWithBytes(answer, uint32_t(std::strlen(answer)), kQKStringEncodingUTF8, false, r_proxy);
    std::free(answer);
    if (!made) {
        r_proxy = nullptr;
        ctx.status = kQKExecutionStatusError;
    }
}

void QKNetworkEvalHTTPProxyForURLWithPAC(QKExecutionContext &ctx, QKStringRef url, QKStringRef host,
                                         QKStringRef script, QKStringRef &r_proxy) {
    if (s_proxy_environment != nullptr) {
        s_proxy_environment->release();
        s_proxy_environment = nullptr;
    }
    if (!QKStringIsEmpty(script) && QKdisplay != nullptr) {
        QKScriptEnvironment *environment = QKdisplay->createScriptEnvironment(QKStringMakeConstant("javascript"));
        if (environment != nullptr && (!environment->defineFunction("__dnsResolve", ProxyDnsResolve) ||
                                       !environment->defineFunction("__myIpAddress", ProxyMyIpAddress))) {
            environment->release();
            environment = nullptr;
        }
        s_proxy_environment = environment;
        std::string bytes;
        QKStringRef wrapped = nullptr;
        if (environment != nullptr && ToUtf8(script, bytes) &&
            QKStringCreateWithBytes(bytes.data(), uint32_t(bytes.size()), kQKStringEncodingNative, false, wrapped))
            QKValueRelease(environment->runScript(wrapped)); // a failed run leaves the environment in place
        QKValueRelease(wrapped);
    }
    QKNetworkEvalHTTPProxyForURL(ctx, url, host, r_proxy);
}
