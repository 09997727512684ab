// The Dialog module: what "answer" and "ask" do, and the engine-wide properties of the
// dialogs. Every operation leaves the chosen value in "it" and, in "the result", empty, the
// chosen file type, or "Cancel" (with "it" emptied) when the user cancelled. A failure sets
// the context's status to error; only the disk check adds a numbered error.
//
// Colours, files and folders use the platform's dialogs when the selector properties ask
// for them and the display has them; everything else, and every dialog without a user
// interface, runs a dialog stack found by name. The request goes into the dialog data as
// "answer " or "ask ", the kind, then each argument after a character of code 0 (nothing
// after it for an absent argument); the stack replies by leaving its answer there.
#pragma once

#include "foundation/foundation.h"
#include "util/color.h"

#include <cstdint>

class QKExecutionContext;

// The answer types 0 to 14 have kind names; every other code uses "plain".
const char *QKDialogKindName(uint32_t type);

// Dialog-stack runners. An absent argument is null. On success the reply is a new string;
// on any failure the status is error (no number) and nothing is handed out.
void QKDialogRunAnswerStack(QKExecutionContext &ctx, QKNameRef stack_name, const char *kind, bool sheet,
                            QKStringRef const *arguments, uint32_t count, QKStringRef &r_reply);
// As above; cancelled when the reply is exactly one character of code 0.
void QKDialogRunAskStack(QKExecutionContext &ctx, QKNameRef stack_name, const char *kind, bool sheet,
                         QKStringRef const *arguments, uint32_t count, bool &r_cancelled, QKStringRef &r_reply);

// The operations. Strings may be null where the command had no operand.
void QKDialogExecAnswerColor(QKExecutionContext &ctx, const QKColor *initial, QKStringRef title, bool sheet);
void QKDialogExecAnswerFileWithFilter(QKExecutionContext &ctx, bool multiple, QKStringRef prompt,
                                      QKStringRef initial, QKStringRef filter, QKStringRef title, bool sheet);
void QKDialogExecAnswerFile(QKExecutionContext &ctx, bool multiple, QKStringRef prompt, QKStringRef initial,
                            QKStringRef title, bool sheet);
void QKDialogExecAnswerFileWithTypes(QKExecutionContext &ctx, bool multiple, QKStringRef prompt,
                                     QKStringRef initial, QKStringRef const *types, uint32_t type_count,
                                     QKStringRef title, bool sheet);
void QKDialogExecAnswerFolder(QKExecutionContext &ctx, bool multiple, QKStringRef prompt, QKStringRef initial,
                              QKStringRef title, bool sheet);
void QKDialogExecAnswerNotify(QKExecutionContext &ctx, uint32_t type, QKStringRef prompt,
                              QKStringRef const *labels, uint32_t label_count, QKStringRef title, bool sheet);
void QKDialogExecAskQuestion(QKExecutionContext &ctx, uint32_t type, QKStringRef prompt, QKStringRef answer,
                             bool hint, QKStringRef title, bool sheet);
void QKDialogExecAskPassword(QKExecutionContext &ctx, bool clear, QKStringRef prompt, QKStringRef answer,
                             bool hint, QKStringRef title, bool sheet);
void QKDialogExecAskFileWithFilter(QKExecutionContext &ctx, QKStringRef prompt, QKStringRef initial,
                                   QKStringRef filter, QKStringRef title, bool sheet);
void QKDialogExecAskFile(QKExecutionContext &ctx, QKStringRef prompt, QKStringRef initial, QKStringRef title,
                         bool sheet);
void QKDialogExecAskFileWithTypes(QKExecutionContext &ctx, QKStringRef prompt, QKStringRef initial,
                                  QKStringRef const *types, uint32_t type_count, QKStringRef title, bool sheet);

// "colordialogcolors": 16 strings, "r,g,b" for a set slot and empty for an unset one (an
// array of new references that QKMemoryDeallocate frees). Setting fills slot i from string
// i; a slot beyond the list, or whose string is empty or no colour, becomes unset.
constexpr uint32_t kQKDialogCustomColorCount = 16;
void QKDialogGetColorDialogColors(QKExecutionContext &ctx, QKStringRef *&r_list, uint32_t &r_count);
void QKDialogSetColorDialogColors(QKExecutionContext &ctx, QKStringRef const *list, uint32_t count);

// The property rows "dialogdata", "systemfileselector" and "systemcolorselector".
// Get hands out a new reference.
void QKInterfaceGetDialogData(QKExecutionContext &ctx, QKValueRef &r_value);
void QKInterfaceSetDialogData(QKExecutionContext &ctx, QKValueRef value);
void QKInterfaceGetSystemFileSelector(QKExecutionContext &ctx, bool &r_value);
void QKInterfaceSetSystemFileSelector(QKExecutionContext &ctx, bool value);
void QKInterfaceGetSystemColorSelector(QKExecutionContext &ctx, bool &r_value);
void QKInterfaceSetSystemColorSelector(QKExecutionContext &ctx, bool value);

// The colour dialog's 16 custom colours, kept by the platform layer. Read slots carry flags
// 7 and 16-bit channels (the byte times 257), or flags 0 for an unset (zero) slot; the setter
// keeps the high byte of each channel and stores zero for a slot whose flags are 0.
void QKWindowsGetCustomColors(QKColor *&r_colors, uint32_t &r_count);
void QKWindowsSetCustomColors(const QKColor colors[kQKDialogCustomColorCount]);

// The printing and media forms of answer (their modules' operations, here until those
// modules come; see dialog.cpp).
void QKPrintingExecAnswerPrinter(QKExecutionContext &ctx, bool sheet);
void QKPrintingExecAnswerPageSetup(QKExecutionContext &ctx, bool sheet);
void QKMultimediaExecAnswerEffect(QKExecutionContext &ctx);
void QKMultimediaExecAnswerRecord(QKExecutionContext &ctx);
