// The double-click settings of the Interface module, which the event queue's click state
// reads: how long (milliseconds) and how far (pixels in x and in y) a press may come after
// the last release and from the last click to count as the next click of a row. The typed
// store refuses values above 65535 (453) before the setters run.

#include "exec/global_property_accessors.h"
#include "runtime/globals.h"

void QKInterfaceGetDoubleClickDelta(QKExecutionContext &, uint32_t &r_value) {
    r_value = QKdoubleclickdelta;
}

void QKInterfaceSetDoubleClickDelta(QKExecutionContext &, uint32_t value) {
    QKdoubleclickdelta = uint16_t(value);
}

void QKInterfaceGetDoubleClickInterval(QKExecutionContext &, uint32_t &r_value) {
    r_value = QKdoubleclickinterval;
}

void QKInterfaceSetDoubleClickInterval(QKExecutionContext &, uint32_t value) {
    QKdoubleclickinterval = value;
}
