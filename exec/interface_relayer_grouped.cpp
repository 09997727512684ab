// The Interface module's "relayergroupedcontrols": whether setting a grouped control's
// layer may move it out of its group (and whether undoing a deletion restores a grouped
// control at its layer).
#include "exec/global_property_accessors.h"

#include "runtime/globals.h"

void QKInterfaceGetRelayerGroupedControls(QKExecutionContext &ctx, bool &r_value) {
    r_value = QKrelayergroupedcontrols;
}

void QKInterfaceSetRelayerGroupedControls(QKExecutionContext &ctx, bool value) {
    QKrelayergroupedcontrols = value;
}
