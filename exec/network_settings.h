// The settings of the Network module that the socket layer reads when it connects and
// sends datagrams.
#pragma once

// The address every later connect binds to (a native dotted address), or null for none.
// False when it cannot be stored.
bool QKNetworkSettingsSetInterfaceAddress(const char *address);
void QKNetworkSettingsSetBroadcasts(bool allow);
bool QKNetworkSettingsGetBroadcasts();
