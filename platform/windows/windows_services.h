// The Windows system-services object and the helpers of it that other Windows units use.
#pragma once

#include <cstdint>

#include "foundation/foundation.h"
#include "platform/services/system_services.h"

// The Windows services object, not yet initialised.
QKSystemServices *QKWindowsSystemServicesCreate();

// The charset of a 16-bit language identifier: the charset of the first row of the charset
// table with that language, 0 when none has it.
uint32_t QKCharsetFromLanguage(uint16_t language);

// Reads the HTTP proxy from the user's Internet settings (used only while ProxyEnable is a
// non-zero number) or else from the old browser's proxy information; null when none is set.
bool QKWindowsReadProxySettings(QKSystemExtraServices *extra, QKStringRef &r_proxy);

// The DNS servers of the TCP/IP service's own setting, one a line, which the services answer
// when the network parameters list none; the empty string when it is not set.
bool QKWindowsReadDnsServersFromRegistry(QKStringRef &r_servers);

// The system version word: major version << 8 | minor version (6.1 is 0x0601).
uint16_t QKWindowsGetSystemVersionWord();

// Windows Sockets start-up: the first successful call starts version 1.1; every call clears
// the error number and answers whether sockets are started.
bool QKWindowsSocketsInitialize();
