// The Interface module's settings of the edit tools: "selectionhandlecolor", the colour the
// selection handles are filled with, and "centered", whether a resize keeps the control's
// centre (the paint tools read it too).
#include "exec/global_property_accessors.h"

#include "exec/interface_values.h"
#include "objects/control.h"
#include "objects/object_list.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "stacks/group.h"
#include "stacks/stack.h"

// The text the colour was given by (null for channels).
static QKStringRef s_handle_color_name = nullptr;

// Minimal form (controlbase): the selection list (objects/selection_list.h) joins with its
// own step; until then the selected controls are found by their selected bit in the open
// stacks, groups searched too.
static void RedrawSelected(QKControl *head) {
    QKControl *control = head;
    if (control == nullptr)
        return;
    do {
        if (control->getStateBits(kQKObjectStateSelected))
            control->redrawAll();
        if (control->getType() == kQKObjectTypeGroup)
            RedrawSelected(static_cast<QKGroup *>(control)->getChildren());
        control = static_cast<QKControl *>(control->next());
    } while (control != head);
}

void QKInterfaceGetSelectionHandleColor(QKExecutionContext &ctx, void *r_value) {
    QKInterfaceNamedColorMake(QKselectionhandlecolor, s_handle_color_name, *static_cast<QKInterfaceNamedColor *>(r_value));
}

void QKInterfaceSetSelectionHandleColor(QKExecutionContext &ctx, void *value) {
    QKColor color;
    QKInterfaceNamedColorSplit(*static_cast<const QKInterfaceNamedColor *>(value), color, s_handle_color_name);
    QKDisplay::pixelFromColor(color);
    QKselectionhandlecolor = color;
    if (QKstacks == nullptr)
        return;
    for (QKStack *stack = QKstacks->getFront(); stack != nullptr; stack = QKstacks->getNext(stack))
        RedrawSelected(stack->getControls());
}

void QKInterfaceGetCentered(QKExecutionContext &ctx, bool &r_value) {
    r_value = QKcentered;
}

void QKInterfaceSetCentered(QKExecutionContext &ctx, bool value) {
    QKcentered = value;
}
