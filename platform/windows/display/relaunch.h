// The installer start-up's single-instance step, over the display's hidden window and the
// process's command line.
#pragma once

#include "foundation/foundation.h"

// When another instance of this executable runs for the same main stack, hands it this
// process's command line and answers true (the process should then end with exit code 0);
// otherwise registers this instance and answers false. Every failure answers false.
bool QKRelaunchHandOver(QKStringRef main_stack_name);
