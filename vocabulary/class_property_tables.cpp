// The engine's property tables, searched by the table checks.

#include "vocabulary/class_property_tables.h"

#include "controls/button.h"
#include "controls/graphic.h"
#include "controls/player.h"
#include "controls/scrollbar.h"
#include "images/image.h"
#include "objects/audio_clip.h"
#include "objects/video_clip.h"
#include "script/global_properties.h"
#include "stacks/dispatcher.h"
#include "stacks/stack.h"
#include "text/field/field.h"

namespace {

struct ClassTable {
    const char *name;
    const QKPropertyTable *table;
};

const ClassTable kClassTables[] = {
    {"object", &kQKObjectPropertyTable},
    {"root object", &kQKDispatcherPropertyTable},
    {"stack", &kQKStackPropertyTable},
    {"card", &kQKCardPropertyTable},
    {"scrollbar", &kQKScrollbarPropertyTable},
    {"button", &kQKButtonPropertyTable},
    {"field", &kQKFieldPropertyTable},
    {"image", &kQKImagePropertyTable},
    {"audio clip", &kQKAudioClipPropertyTable},
    {"video clip", &kQKVideoClipPropertyTable},
    {"player", &kQKPlayerPropertyTable},
    {"graphic", &kQKGraphicPropertyTable},
};

} // namespace

bool QKPropertyTablesFindUndescribed(QKPropertyTableFault &r_fault) {
    if (const QKPropertyInfo *found = QKPropertyFindUndescribed(QKGlobalPropertyTable(), kQKGlobalPropertyCount)) {
        r_fault = {"global", found};
        return true;
    }
    for (const ClassTable &entry : kClassTables)
        for (const QKPropertyTable *table = entry.table; table != nullptr; table = table->parent)
            if (const QKPropertyInfo *found = QKPropertyFindUndescribed(table->records, table->count)) {
                r_fault = {entry.name, found};
                return true;
            }
    return false;
}
