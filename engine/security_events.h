// Window messages as entropy for the security library's pool.
#pragma once

#include <cstdint>

// Every window message with its two parameters. Nothing happens unless the mode hook asks
// for the feeding (the installer mode never does, so its window procedure does not call
// this); then, once, the library's "RAND_event" is looked up (a missing library or export
// disables the feeding for good) and takes each message.
void QKSecurityFeedEvent(uint32_t message, uintptr_t wparam, intptr_t lparam);
