// The Interface module's settings of the edit tools: "selectionhandlecolor", the colour the
// selection handles are filled with, and "centered", whether a resize keeps the control's
// centre (the paint tools read it too).
#include "exec/global_property_accessors.h"

#include "exec/interface_values.h"
#include "objects/selection_list.h"
#include "runtime/display.h"
#include "runtime/globals.h"

// The text the colour was given by (null for channels).
static QKStringRef s_handle_color_name = nullptr;

void QKInterfaceGetSelectionHandleColor(QKExecutionContext &ctx, void *r_value) {
    QKInterfaceNamedColorMake(QKselectionhandlecolor, s_handle_color_name, *static_cast<QKInterfaceNamedColor *>(r_value));
}

void QKInterfaceSetSelectionHandleColor(QKExecutionContext &ctx, void *value) {
    QKColor color;
    QKInterfaceNamedColorSplit(*static_cast<const QKInterfaceNamedColor *>(value), color, s_handle_color_name);
    QKDisplay::pixelFromColor(color);
    QKselectionhandlecolor = color;
    if (QKselectionlist != nullptr)
        QKselectionlist->redraw();
}

void QKInterfaceGetCentered(QKExecutionContext &ctx, bool &r_value) {
    r_value = QKcentered;
}

void QKInterfaceSetCentered(QKExecutionContext &ctx, bool value) {
    QKcentered = value;
}
