// What the socket layer's files share and nothing above them needs.
#pragma once

#include "network/socket.h"

double QKSocketsNow();
// The installed provider; only called after QKSocketsStartup succeeded.
const QKSocketProvider &QKSocketsProvider();
// Dotted text of the address.
void QKSocketsFormatAddress(const QKSocketAddress &address, char (&r_text)[32]);
// A name formatted from a text and a number ("%s:%u").
bool QKSocketsMakeName(const char *format, const char *text, uint32_t number, QKNameRef &r_name);
// The list search without the sweep (used while a sweep may be running).
bool QKSocketsFindNoSweep(QKNameRef name, uint16_t &r_index);
// A read request for the until text (null: by count), reused from the freed ones where one
// is kept; none when memory runs out. Its other fields are the caller's to set.
QKSocketReadRequest *QKSocketReadRequestMake(const char *until);
void QKSocketReadRequestFree(QKSocketReadRequest *request);
// Frees the kept requests (engine close).
void QKSocketReadRequestsTrim();
void QKSocketWriteRequestFree(QKSocketWriteRequest *request);
// Runs the lookups' completions waiting in the layer's own queue; whether any ran.
bool QKWorkerDispatch();
// Datagram children that borrow the handle lose it.
void QKSocketsForgetBorrowed(QKSocketHandle handle);
#ifndef _WIN32
// The host's provider over POSIX sockets.
const QKSocketProvider *QKSocketsPosixProvider();
#endif
