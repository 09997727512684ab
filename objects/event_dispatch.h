// The object model's side of the event queue: what each record does to the stacks, cards
// and controls it names, and the references of the menu records' weak handles. Installed
// for every program that links the object model (objects/object_events.cpp).
#pragma once

#include "runtime/event_queue.h"

extern const QKEventQueueHost kQKObjectEventHost;
