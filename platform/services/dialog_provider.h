// The system's file, folder and colour dialogs, as a table the platform layer installs when
// its services are made. Without one (host builds) the Dialog module's native forms fail.
//
// The file operations answer 0 or an error code (a dialog error, a COM failure, 14 when the
// initial path cannot be converted) and give two new references: the chosen path or paths
// (one a line; null when none was chosen) and the chosen type's name, or "Cancel" when the
// user cancelled or the dialog failed. The flags are the dialog flags of dialog_rules.h.
#pragma once

#include "foundation/value.h"
#include "util/color.h"

#include <cstdint>

struct QKDialogProvider {
    uint32_t (*answerFileWithFilter)(QKStringRef title, QKStringRef prompt, QKStringRef filter, QKStringRef initial,
                                     uint32_t flags, QKStringRef &r_paths, QKStringRef &r_type);
    uint32_t (*answerFileWithTypes)(QKStringRef title, QKStringRef prompt, QKStringRef const *types, uint32_t count,
                                    QKStringRef initial, uint32_t flags, QKStringRef &r_paths, QKStringRef &r_type);
    uint32_t (*askFileWithFilter)(QKStringRef title, QKStringRef prompt, QKStringRef filter, QKStringRef initial,
                                  uint32_t flags, QKStringRef &r_path, QKStringRef &r_type);
    uint32_t (*askFileWithTypes)(QKStringRef title, QKStringRef prompt, QKStringRef const *types, uint32_t count,
                                 QKStringRef initial, uint32_t flags, QKStringRef &r_path, QKStringRef &r_type);
    uint32_t (*answerFolder)(QKStringRef title, QKStringRef prompt, QKStringRef initial, uint32_t flags,
                             QKStringRef &r_folder, QKStringRef &r_type);
    // The prompt is not shown. False when the dialog cannot be shown; r_chosen false when
    // the user cancelled.
    bool (*answerColor)(QKStringRef prompt, const QKColor &initial, bool &r_chosen, QKColor &r_color);
};

void QKDialogProviderInstall(const QKDialogProvider *provider);
// Null when none is installed.
const QKDialogProvider *QKDialogProviderGet();
