// The object model's side of the display's moving objects and colour picking: how the
// display reads and moves an object, sends it "moveStopped", names it, and finds the stack
// of a window. Installed for every program that links the object model (objects/object.cpp).
#pragma once

#include "runtime/display.h"

extern const QKDisplayObjectHost kQKObjectDisplayHost;
