// The Interface module's object commands: making, copying, deleting, grouping, placing,
// re-layering and flagging objects, the templates they are made from, undo, the tool and
// the image references of objects. Operations that make an object put its long id into
// "it"; failures are numbered execution errors unless a comment says otherwise.
#pragma once

#include "foundation/foundation.h"
#include "script/debugger.h"

#include <cstdint>

class QKExecutionContext;
class QKGroup;
class QKObject;
class QKStack;

// Execution errors.
enum : uint16_t {
    kQKExecErrorObjectRefusedDeletion = 76,
    kQKExecErrorCloneObject = 104,
    kQKExecErrorCloneIntoStack = 105,
    kQKExecErrorCopyContainer = 124,
    kQKExecErrorCopyObjectKind = 126,
    kQKExecErrorCreateMainStack = 131,
    kQKExecErrorCreateCantModify = 134,
    kQKExecErrorPlaceCard = 386,
    kQKExecErrorPlaceGroupOwner = 389,
    kQKExecErrorUngroupNotGroup = 607,
    kQKExecErrorRemoveGroupInGroup = 721,
    kQKExecErrorGroupSharedGroup = 723,
    kQKExecErrorRelayerTargetOwner = 767,
    kQKExecErrorRelayerNoLayer = 768,
    kQKExecErrorRelayerNotControl = 770,
    kQKExecErrorRelayerElsewhere = 771,
    kQKExecErrorRelayerTargetControl = 774,
    kQKExecErrorRelayerIntoItself = 775,
    kQKExecErrorRelayerGone = 776,
    kQKExecErrorGroupCards = 782,
    kQKExecErrorGroupOwner = 796,
};

// Relations of the relayer core.
enum : uint32_t {
    kQKRelayerBefore = 1,
    kQKRelayerAfter = 2,
    kQKRelayerToFront = 3,
    kQKRelayerToBack = 4,
};

// Template codes of reset (the reset table's words): 1 cursors, 2 paint, 3 printing, then
// 4 audio clip ... 15 video clip, one a kind.
enum : uint32_t {
    kQKResetCursors = 1,
    kQKResetPaint = 2,
    kQKResetPrinting = 3,
    kQKResetTemplateFirst = 4,
    kQKResetTemplateLast = 15,
};

// One piece of an object's text: the card meant and the character range.
struct QKObjectChunk {
    QKObject *object;
    uint32_t part;
    uint32_t start;
    uint32_t end;
};

// The templates of every kind whose class exists (stack, card, group, audio clip), made at
// engine open and destroyed at close; false when memory runs out. A kind without a class
// keeps no template, and making or cloning one of it fails.
bool QKInterfaceTemplatesCreate();
void QKInterfaceTemplatesDestroy();

// Making objects. Owner, name and container may be null.
void QKInterfaceExecCreateStack(QKExecutionContext &ctx, QKStack *owner, QKStringRef name, bool invisible);
void QKInterfaceExecCreateStackWithGroup(QKExecutionContext &ctx, QKGroup *group, QKStringRef name, bool invisible);
void QKInterfaceExecCreateScriptOnlyStack(QKExecutionContext &ctx, QKStringRef name);
void QKInterfaceExecCreateCard(QKExecutionContext &ctx, QKStringRef name, bool invisible);
void QKInterfaceExecCreateControl(QKExecutionContext &ctx, QKStringRef name, uint32_t type, QKGroup *container,
                                  bool invisible);
void QKInterfaceExecClone(QKExecutionContext &ctx, QKObject *object, QKStringRef name, bool invisible);

// Copying and cutting to a stack, card or group: every object is checked before any is
// copied (124). Cutting moves clips and leaves cards and controls where they are.
void QKInterfaceExecCopyObjectsToContainer(QKExecutionContext &ctx, const QKObjectPart *objects, uint32_t count,
                                           QKObjectPart container);
void QKInterfaceExecCutObjectsToContainer(QKExecutionContext &ctx, const QKObjectPart *objects, uint32_t count,
                                          QKObjectPart container);

// Deleting: the selection; objects in turn (the first refusal stops with 76); pieces of
// objects' text.
void QKInterfaceExecDelete(QKExecutionContext &ctx);
void QKInterfaceExecDeleteObjects(QKExecutionContext &ctx, const QKObjectPart *objects, uint32_t count);
void QKInterfaceExecDeleteObjectChunks(QKExecutionContext &ctx, const QKObjectChunk *chunks, uint32_t count);

// Grouping: every control is checked (owner 796, shared group 723, one card 782) before
// any leaves its card.
void QKInterfaceExecGroupControls(QKExecutionContext &ctx, const QKObjectPart *controls, uint32_t count);
void QKInterfaceExecGroupSelection(QKExecutionContext &ctx);
void QKInterfaceExecUngroupObject(QKExecutionContext &ctx, QKObject *group);
void QKInterfaceExecUngroupSelection(QKExecutionContext &ctx);
void QKInterfaceExecPlaceGroupOnCard(QKExecutionContext &ctx, QKObject *group, QKObject *card);
void QKInterfaceExecRemoveGroupFromCard(QKExecutionContext &ctx, QKObjectPart group, QKObject *card);

// Re-layering a control before or after another, or to the front or back of an owner.
void QKInterfaceExecRelayer(QKExecutionContext &ctx, uint32_t relation, QKObjectPart control, QKObjectPart target);
void QKInterfaceExecRelayerRelativeToControl(QKExecutionContext &ctx, uint32_t relation, QKObjectPart control,
                                             QKObjectPart target);
void QKInterfaceExecRelayerRelativeToLayer(QKExecutionContext &ctx, uint32_t relation, QKObjectPart control,
                                           uint32_t layer);
void QKInterfaceExecRelayerRelativeToOwner(QKExecutionContext &ctx, uint32_t relation, QKObjectPart control);

// The disabled and hilite flags of objects, and the marks of a button's menu items (the
// line that starts at the offset of the button's text).
void QKInterfaceExecEnableObject(QKExecutionContext &ctx, QKObject *object, uint32_t part);
void QKInterfaceExecDisableObject(QKExecutionContext &ctx, QKObject *object, uint32_t part);
void QKInterfaceExecHiliteObject(QKExecutionContext &ctx, QKObject *object, uint32_t part);
void QKInterfaceExecUnhiliteObject(QKExecutionContext &ctx, QKObject *object, uint32_t part);
void QKInterfaceExecEnableChunkOfButton(QKExecutionContext &ctx, QKObject *button, uint32_t part, uint32_t line_start);
void QKInterfaceExecDisableChunkOfButton(QKExecutionContext &ctx, QKObject *button, uint32_t part, uint32_t line_start);
void QKInterfaceExecHiliteChunkOfButton(QKExecutionContext &ctx, QKObject *button, uint32_t part, uint32_t line_start);
void QKInterfaceExecUnhiliteChunkOfButton(QKExecutionContext &ctx, QKObject *button, uint32_t part,
                                          uint32_t line_start);
// The menu-item text operations on a plain text (the button operations' core): one new
// reference, or null when nothing changes.
QKStringRef QKInterfaceMenuItemWithFlag(QKStringRef text, uint32_t line_start, bool enable, bool hilite_op,
                                        bool value);

// Templates (codes 4-15) and cursors.
void QKInterfaceExecResetTemplate(QKExecutionContext &ctx, uint32_t code);
void QKInterfaceExecResetCursors(QKExecutionContext &ctx);
void QKInterfaceExecUndo(QKExecutionContext &ctx);
void QKInterfaceExecChooseTool(QKExecutionContext &ctx, QKStringRef name, uint32_t index);
// "it" is the image's long id, or empty when the object finds none.
void QKInterfaceExecResolveImageById(QKExecutionContext &ctx, QKObject *object, uint32_t id);
void QKInterfaceExecResolveImageByName(QKExecutionContext &ctx, QKObject *object, QKStringRef name);
