// Moving between cards and opening, closing, saving and reverting stacks: the operations
// behind go, push, pop, the window-mode commands, close, save, revert and the start and stop
// of editing a group or moving an object.
//
// Each operation takes the running context first, then its evaluated operands. Failures are
// reported either as an execution error at the statement (the status becomes error) or as a
// text in "the result" with the status left normal; a text is written only while "the
// result" is empty.
#pragma once

#include "foundation/foundation.h"
#include "script/exec_operation.h"
#include "util/geometry.h"

#include <cstdint>

class QKExecutionContext;
class QKObject;
class QKStack;
class QKCard;
class QKGroup;

// Window modes passed to QKStack::openInMode.
enum : int32_t {
    kQKWindowModeHome = 0, // go home only
    kQKWindowModeToplevel = 1,
    kQKWindowModeEditable = 2,
    kQKWindowModeModeless = 3,
    kQKWindowModePalette = 4,
    kQKWindowModeModal = 5,
    kQKWindowModeSheet = 6,
    kQKWindowModePulldown = 7,
    kQKWindowModePopup = 8,
    kQKWindowModeOption = 9,
    kQKWindowModeDrawer = 13,
    kQKWindowModeDefault = 16,
};

// Drawer positions and alignments.
enum : int32_t {
    kQKDrawerPositionDefault = 0,
    kQKDrawerPositionRight = 5,
    kQKDrawerPositionLeft = 6,
    kQKDrawerPositionTop = 7,
    kQKDrawerPositionBottom = 8,
};
enum : int32_t {
    kQKDrawerAlignLeft = 1,
    kQKDrawerAlignCenter = 3,
    kQKDrawerAlignRight = 5,
    kQKDrawerAlignTop = 6,
    kQKDrawerAlignBottom = 10,
};

// Execution errors.
enum : uint16_t {
    kQKExecErrorGoWindow = 229,
    kQKExecErrorGoMenu = 230,
    kQKExecErrorRevertHome = 512,
    kQKExecErrorEditGroupCantModify = 569,
    kQKExecErrorSubwindowParent = 582,
    kQKExecErrorPopupNoMouseStack = 583,
};

// The depth of the debug context stack: an operation nested deeper still runs.
constexpr uint16_t kQKNavigationContextLimit = 100;

// The identity records ("Interface.<operation>" and the arity), in the order of the table
// below. The syntax classes name them when they describe a compiled call.
extern const QKExecMethodInfo kQKInterfaceNavigationMethods[];
extern const uint32_t kQKInterfaceNavigationMethodCount;
// The record of a name ("Interface.GoCardAsMode"), or null.
const QKExecMethodInfo *QKInterfaceNavigationFindMethod(const char *name);

// Going to cards. The card is null when the reference found none ("No such card").
void QKInterfaceExecGoCardAsMode(QKExecutionContext &ctx, QKCard *card, int32_t mode, bool visible, bool this_stack);
void QKInterfaceExecGoCardInWindow(QKExecutionContext &ctx, QKCard *card, QKStringRef window, bool visible,
                                   bool this_stack);
void QKInterfaceExecGoRecentCard(QKExecutionContext &ctx);
void QKInterfaceExecGoCardRelative(QKExecutionContext &ctx, bool forward, double amount);
void QKInterfaceExecGoCardEnd(QKExecutionContext &ctx, bool is_start);
void QKInterfaceExecGoHome(QKExecutionContext &ctx, QKCard *card);

// The pushed-card list.
void QKInterfaceExecPushRecentCard(QKExecutionContext &ctx);
void QKInterfaceExecPushCurrentCard(QKExecutionContext &ctx);
void QKInterfaceExecPushCard(QKExecutionContext &ctx, QKCard *card);
void QKInterfaceExecPopToLast(QKExecutionContext &ctx);
// The popped card's long id (a new string; null when the status is error).
void QKInterfaceExecPop(QKExecutionContext &ctx, QKStringRef &r_card);

// Opening stacks in a mode; the ByName forms put "can't find stack" into the result.
void QKInterfaceExecOpenStack(QKExecutionContext &ctx, QKStack *stack, int32_t mode);
void QKInterfaceExecOpenStackByName(QKExecutionContext &ctx, QKNameRef name, int32_t mode);
void QKInterfaceExecSheetStack(QKExecutionContext &ctx, QKStack *stack, QKNameRef parent, bool in_default);
void QKInterfaceExecSheetStackByName(QKExecutionContext &ctx, QKNameRef name, QKNameRef parent, bool in_default);
void QKInterfaceExecDrawerStack(QKExecutionContext &ctx, QKStack *stack, QKNameRef parent, bool in_default,
                                int32_t position, int32_t alignment);
void QKInterfaceExecDrawerStackByName(QKExecutionContext &ctx, QKNameRef name, QKNameRef parent, bool in_default,
                                      int32_t position, int32_t alignment);
void QKInterfaceExecDrawerStackLegacy(QKExecutionContext &ctx, QKStack *stack, QKNameRef parent, bool in_default,
                                      int32_t position, int32_t alignment);
void QKInterfaceExecDrawerStackByNameLegacy(QKExecutionContext &ctx, QKNameRef name, QKNameRef parent,
                                            bool in_default, int32_t position, int32_t alignment);
// The point may be null; the mode is 7, 8 or 9.
void QKInterfaceExecPopupStack(QKExecutionContext &ctx, QKStack *stack, const QKPoint *at, int32_t mode);
void QKInterfaceExecPopupStackByName(QKExecutionContext &ctx, QKNameRef name, const QKPoint *at, int32_t mode);
void QKInterfaceExecPopupButton(QKExecutionContext &ctx, QKObject *button, const QKPoint *at);
// The relative open that no command calls: by name or file from the context's stack.
void QKInterfaceOpenStackRelativeByName(QKExecutionContext &ctx, QKNameRef name, QKNameRef parent, bool in_default,
                                        int32_t position, int32_t alignment, int32_t mode);

// Closing, saving and reverting.
void QKInterfaceExecCloseStack(QKExecutionContext &ctx, QKStack *stack);
void QKInterfaceExecCloseDefaultStack(QKExecutionContext &ctx);
void QKInterfaceExecSaveStack(QKExecutionContext &ctx, QKStack *stack);
void QKInterfaceExecSaveStackAs(QKExecutionContext &ctx, QKStack *stack, QKStringRef path);
void QKInterfaceExecRevert(QKExecutionContext &ctx);

// Background editing and moves.
void QKInterfaceExecStartEditingGroup(QKExecutionContext &ctx, QKGroup *group);
void QKInterfaceExecStopEditingGroup(QKExecutionContext &ctx, QKGroup *group);
void QKInterfaceExecStopEditingDefaultStack(QKExecutionContext &ctx);
void QKInterfaceExecStopMovingObject(QKExecutionContext &ctx, QKObject *object);

// "The result" takes the text only while it is empty.
void QKInterfaceSetResultUnlessSet(QKExecutionContext &ctx, const char *text);

// The two stack calls every card change and open ends in. The engine's are the stack's own
// (QKStack::setCard and QKStack::openInMode, which takes the drawer position as its edge);
// a test puts its recorder in their place. Null restores the stack's own.
struct QKInterfaceNavigationCalls {
    bool (*setCard)(QKStack *stack, QKCard *card, bool add_to_recent, bool set_dynamic_path);
    bool (*openInMode)(QKStack *stack, const QKRectangle &rect, int32_t mode, QKObject *parent, int32_t position,
                       int32_t alignment);
};
void QKInterfaceNavigationSetCalls(const QKInterfaceNavigationCalls *calls);
