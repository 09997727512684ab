// The stack tests' screen: one monitor of 1600 × 900 whose work area leaves a 40-pixel bar
// at the bottom; tests derive from it to log what the stack asks of the display.
#pragma once

#include "foundation/value.h"
#include "runtime/display.h"

#include <string>

namespace stack_test {

class OneMonitorDisplay : public QKDisplay {
public:
    bool listDisplays(bool, QKDisplayInfo *&r_displays, uint32_t &r_count) override {
        if (!QKMemoryNewArray(1, sizeof(QKDisplayInfo), r_displays))
            return false;
        r_displays[0] = QKDisplayInfo{0, {0, 0, 1600, 900}, {0, 0, 1600, 860}, 1.0f};
        r_count = 1;
        return true;
    }
};

// "x,y,width,height", for messages and comparisons.
inline std::string R(const QKRectangle &r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

} // namespace stack_test
