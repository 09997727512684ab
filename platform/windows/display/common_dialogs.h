// The system's file, folder and colour dialogs: from Windows 6.0 the shell's item dialogs,
// before it the classic open and save dialogs and the folder browser; the colour dialog in
// every version (its custom colours are the slots of dialog_rules.h, which the Dialog
// module's QKWindowsSetCustomColors and QKWindowsGetCustomColors set and read). Their text rules are platform/services/dialog_rules.h; the Dialog module
// reaches them through the provider table the display installs when it opens.
#pragma once

#include <cstdint>

#include "foundation/foundation.h"
#include "util/color.h"

// See platform/services/dialog_provider.h for the answers.
uint32_t QKWindowsAnswerFileWithFilter(QKStringRef title, QKStringRef prompt, QKStringRef filter, QKStringRef initial,
                                       uint32_t flags, QKStringRef &r_paths, QKStringRef &r_type);
uint32_t QKWindowsAnswerFileWithTypes(QKStringRef title, QKStringRef prompt, QKStringRef const *types, uint32_t count,
                                      QKStringRef initial, uint32_t flags, QKStringRef &r_paths, QKStringRef &r_type);
uint32_t QKWindowsAskFileWithFilter(QKStringRef title, QKStringRef prompt, QKStringRef filter, QKStringRef initial,
                                    uint32_t flags, QKStringRef &r_path, QKStringRef &r_type);
uint32_t QKWindowsAskFileWithTypes(QKStringRef title, QKStringRef prompt, QKStringRef const *types, uint32_t count,
                                   QKStringRef initial, uint32_t flags, QKStringRef &r_path, QKStringRef &r_type);
uint32_t QKWindowsAnswerFolder(QKStringRef title, QKStringRef prompt, QKStringRef initial, uint32_t flags,
                               QKStringRef &r_folder, QKStringRef &r_type);
bool QKWindowsAnswerColor(QKStringRef prompt, const QKColor &initial, bool &r_chosen, QKColor &r_color);

// Installs the dialogs as the Dialog module's provider.
void QKWindowsInstallDialogProvider();

// After every dialog: the mouse messages of the click that closed it are dropped (while the
// primary button, swapped or not, is held, and then those queued), and the engine's
// modifier state is read again, so that the click does not reach a stack.
void QKWindowsDialogPurgeMouse();
