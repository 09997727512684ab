// The object model's side of the graphics context: fill patterns from the pattern list's
// records and text through fonts. Installed for every program that links the object model
// (objects/object.cpp).
#pragma once

#include "graphics/graphics_context.h"

extern const QKGraphicsContextHost kQKObjectGraphicsHost;
