// The object model's side of the pending messages: how the display delivers a message to
// its receiver, lists it and frees its parameters. Installed for every program that links
// the object model (objects/object.cpp), so a display never holds a message it cannot run.
#pragma once

#include "runtime/pending_messages.h"

extern const QKPendingMessageHost kQKObjectMessageHost;
