// A clock and a sleep for the display's wait that never sleep: the sleep moves the clock on
// by what it was asked (or less when a test makes it wake early) and records each request.
#pragma once

#include "runtime/display.h"
#include "objects/object.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

struct FakeDisplayPlatform {
    static inline double now = 1000.0;
    static inline std::vector<double> sleeps;
    // When set, the next sleep wakes after this many seconds and answers woken.
    static inline double wake_after = -1.0;
    static inline std::atomic<int> wakes{0};
    static inline int dispatches = 0;

    static double currentTime() { return now; }
    static bool sleep(double seconds) {
        sleeps.push_back(seconds);
        if (wake_after >= 0.0 && wake_after <= seconds) {
            now += wake_after;
            wake_after = -1.0;
            return true;
        }
        now += seconds;
        return false;
    }
    static bool notifyInitialize() { return true; }
    static void notifyFinalize() {}
    static bool notifyDispatch(bool run_unsafe) {
        dispatches++;
        return false;
    }
    static void wake() { wakes++; }

    static void reset() {
        now = 1000.0;
        sleeps.clear();
        wake_after = -1.0;
        wakes = 0;
        dispatches = 0;
    }
    static const QKDisplayPlatform &table() {
        static const QKDisplayPlatform t = {
            .currentTime = currentTime,
            .sleep = sleep,
            .notifyInitialize = notifyInitialize,
            .notifyFinalize = notifyFinalize,
            .notifyDispatch = notifyDispatch,
            .wake = wake,
            .eventTime = nullptr,
        };
        return t;
    }
};

// An object that records the messages its timer receives, as "name" or "name(a,b)", and
// runs an optional action on each.
class RecordingObject : public QKObject {
public:
    explicit RecordingObject(uint32_t id = 0) { setId(id); }
    void timer(QKNameRef name, QKParameter *parameters) override;

    std::vector<std::string> received;
    std::function<void(QKNameRef)> on_timer;
};

// A name (one reference) held for the test.
QKNameRef TestName(const char *text);
// The text of a string value.
std::string TestText(QKValueRef value);
