// The Network module: the socket commands, the host functions, the network settings behind
// the global properties and proxy auto-configuration. Each operation takes the execution
// context first; socket failures are short texts in "the result", refusals of secure mode
// are error 680. The URL operations are exec/urls.h's.
#pragma once

#include "foundation/foundation.h"

class QKExecutionContext;

constexpr uint16_t kQKExecErrorUrlVariable = 511;
constexpr uint16_t kQKExecErrorNetworkInterface = 742;
constexpr uint16_t kQKExecErrorDatagramReadMessage = 779;

// The read units that read up to a text: items end at ",", lines at a line feed, words at a
// space; every other unit reads count bytes.
constexpr uint32_t kQKNetworkUnitItem = 9;
constexpr uint32_t kQKNetworkUnitLine = 10;
constexpr uint32_t kQKNetworkUnitWord = 16;

// Socket commands. The message is the callback (null or the empty name for none); the
// expected host name is the certificate name of a secure socket.
void QKNetworkExecOpenSocket(QKExecutionContext &ctx, QKNameRef name, QKNameRef message);
void QKNetworkExecOpenSecureSocket(QKExecutionContext &ctx, QKNameRef name, QKNameRef message, QKNameRef host,
                                   bool verify);
void QKNetworkExecOpenDatagramSocket(QKExecutionContext &ctx, QKNameRef name, QKNameRef message);
void QKNetworkExecAcceptConnectionsOnPort(QKExecutionContext &ctx, uint16_t port, QKNameRef message);
void QKNetworkExecAcceptDatagramConnectionsOnPort(QKExecutionContext &ctx, uint16_t port, QKNameRef message);
void QKNetworkExecAcceptSecureConnectionsOnPort(QKExecutionContext &ctx, uint16_t port, QKNameRef message,
                                                bool verify);
void QKNetworkExecReadFromSocketFor(QKExecutionContext &ctx, QKNameRef name, uint32_t count, uint32_t unit,
                                    QKNameRef message);
// A null until text reads what is there.
void QKNetworkExecReadFromSocketUntil(QKExecutionContext &ctx, QKNameRef name, QKStringRef until,
                                      QKNameRef message);
void QKNetworkExecWriteToSocket(QKExecutionContext &ctx, QKNameRef name, QKValueRef data, QKNameRef message);
void QKNetworkExecCloseSocket(QKExecutionContext &ctx, QKNameRef name);
void QKNetworkEvalOpenSockets(QKExecutionContext &ctx, QKStringRef &r_list);

// Host functions.
void QKNetworkEvalHostName(QKExecutionContext &ctx, QKStringRef &r_name);
void QKNetworkEvalHostAddress(QKExecutionContext &ctx, QKNameRef socket, QKStringRef &r_address);
void QKNetworkEvalPeerAddress(QKExecutionContext &ctx, QKNameRef socket, QKStringRef &r_address);
void QKNetworkEvalHostAddressToName(QKExecutionContext &ctx, QKStringRef address, QKStringRef &r_name);
void QKNetworkEvalHostNameToAddress(QKExecutionContext &ctx, QKStringRef name, QKNameRef message,
                                    QKStringRef &r_addresses);
void QKNetworkEvalDNSServers(QKExecutionContext &ctx, QKStringRef &r_list);
// The dotted address of the first interface that is up, IPv4 and not loopback; empty when
// there is none (the proxy script's "__myIpAddress").
void QKNetworkEvalMachineAddress(QKStringRef &r_address);

// The answers of the scripts' URL handlers.
void QKNetworkEvalCachedUrls(QKExecutionContext &ctx, QKStringRef &r_list);
void QKNetworkEvalUrlStatus(QKExecutionContext &ctx, QKStringRef url, QKStringRef &r_status);

// Proxy auto-configuration.
void QKNetworkEvalHTTPProxyForURL(QKExecutionContext &ctx, QKStringRef url, QKStringRef host, QKStringRef &r_proxy);
void QKNetworkEvalHTTPProxyForURLWithPAC(QKExecutionContext &ctx, QKStringRef url, QKStringRef host,
                                         QKStringRef script, QKStringRef &r_proxy);

// The dotted IPv4 address the text holds anywhere (between word boundaries); false when it
// holds none. The default network interface keeps the whole text and binds to this address.
bool QKNetworkFindAddressInText(QKStringRef text, QKStringRef &r_address);
