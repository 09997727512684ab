// The watchdog of the script fuzzers: the plain display, whose abort check answers true once
// the input's time is up, so that a loop the input made ends as an aborted script.
#pragma once

#include <chrono>

#include "runtime/display.h"

namespace {

using Clock = std::chrono::steady_clock;
Clock::time_point s_deadline;

class WatchdogDisplay : public QKDisplay {
public:
    WatchdogDisplay() { setAbortCheckDue(&kQKAbortCheckAlways); }
    bool checkAbortKey() override { return Clock::now() > s_deadline; }
};

} // namespace
