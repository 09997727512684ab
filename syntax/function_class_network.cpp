// The network functions' operations.
//
// Minimal form (network): there is no socket layer or resolver yet (the networking issue
// builds them): the host name is empty (as when sockets are unavailable), there are no open
// sockets, so an address of a socket is "not an open socket", and a lookup of a host or an
// address, once the network check passes, answers empty with "invalid host address" in "the
// result" (a lookup for a callback answers empty at once). httpProxyForURL answers empty:
// no proxy script can be loaded without the scripting host. Built for real: the cached URLs
// and a URL's status, which the scripts answer ("getCachedURLs", "getURLStatus"), and the
// DNS servers, which the system services list.

#include "syntax/function_classes.h"

#include "exec/engine_functions.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "objects/object.h"
#include "platform/services/system_services.h"
#include "script/parameter.h"
#include "script/secure_mode_checks.h"

namespace {

void QKNetworkGiveEmpty(QKStringRef &r_text) {
    r_text = QKValueRetain(kQKEmptyString);
}

void QKNetworkGiveCString(QKExecutionContext &ctx, const char *text, QKStringRef &r_text) {
    if (!QKStringCreateWithCString(text, r_text))
        ctx.status = kQKExecutionStatusError;
}

// The message sent to the context's object with messages unlocked, the value as its one
// parameter when there is one; the answer is the text the handler leaves in "the result"
// (empty when no handler takes it).
void QKNetworkAskScripts(QKExecutionContext &ctx, QKNameRef message, QKValueRef value, QKStringRef &r_answer) {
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
        r_answer = QKValueRetain(kQKEmptyString);
        return;
    }
    QKValueRef result = nullptr;
    QKEngineEvalResult(ctx, result);
    if (!QKExecutionStatusIsFailure(ctx.status) && !ctx.convertToString(result != nullptr ? result : kQKEmptyString,
                                                                        r_answer))
        ctx.status = kQKExecutionStatusError;
    QKValueRelease(result);
}

// A lookup once the network check has passed; false with 680 when it does not.
bool QKNetworkLookupAllowed(QKExecutionContext &ctx) {
    return QKSecureModeCheckNetwork(ctx.line, ctx.column);
}

} // namespace

void QKNetworkEvalHostName(QKExecutionContext &, QKStringRef &r_name) {
    QKNetworkGiveEmpty(r_name);
}

void QKNetworkEvalOpenSockets(QKExecutionContext &, QKStringRef &r_list) {
    QKNetworkGiveEmpty(r_list);
}

void QKNetworkEvalDNSServers(QKExecutionContext &, QKStringRef &r_list) {
    r_list = nullptr;
    QKSystemServices *services = QKSystemGetServices();
    if (services == nullptr || !services->getDnsServers(r_list)) {
        QKValueRelease(r_list);
        QKNetworkGiveEmpty(r_list);
    }
}

void QKNetworkEvalHostAddress(QKExecutionContext &ctx, QKNameRef, QKStringRef &r_address) {
    QKNetworkGiveCString(ctx, "not an open socket", r_address);
}

void QKNetworkEvalPeerAddress(QKExecutionContext &ctx, QKNameRef, QKStringRef &r_address) {
    QKNetworkGiveCString(ctx, "not an open socket", r_address);
}

void QKNetworkEvalHostAddressToName(QKExecutionContext &ctx, QKStringRef, QKStringRef &r_name) {
    r_name = nullptr;
    if (!QKNetworkLookupAllowed(ctx)) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    ctx.setTheResultToCString("invalid host address");
    QKNetworkGiveEmpty(r_name);
}

void QKNetworkEvalHostNameToAddress(QKExecutionContext &ctx, QKStringRef, QKNameRef message,
                                    QKStringRef &r_addresses) {
    r_addresses = nullptr;
    if (!QKNetworkLookupAllowed(ctx)) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    if (message == nullptr || QKNameIsEmpty(message))
        ctx.setTheResultToCString("invalid host address");
    QKNetworkGiveEmpty(r_addresses);
}

void QKNetworkEvalCachedUrls(QKExecutionContext &ctx, QKStringRef &r_list) {
    QKNetworkAskScripts(ctx, QKN_getCachedURLs, nullptr, r_list);
}

void QKNetworkEvalUrlStatus(QKExecutionContext &ctx, QKStringRef url, QKStringRef &r_status) {
    QKNetworkAskScripts(ctx, QKN_getURLStatus, url, r_status);
}

void QKNetworkEvalHTTPProxyForURL(QKExecutionContext &, QKStringRef, QKStringRef, QKStringRef &r_proxy) {
    QKNetworkGiveEmpty(r_proxy);
}

void QKNetworkEvalHTTPProxyForURLWithPAC(QKExecutionContext &ctx, QKStringRef url, QKStringRef host, QKStringRef,
                                         QKStringRef &r_proxy) {
    // The new script would need a script environment; none can be made, so none is loaded.
    QKNetworkEvalHTTPProxyForURL(ctx, url, host, r_proxy);
}
