// The "Legacy" exec module: the vocabulary of older card environments kept working: the
// classic menu commands of "domenu", functions that once reported memory and screen
// details, colour-map locking, and engine-wide properties that are stored and read back,
// or always read the same.
#pragma once

#include "foundation/foundation.h"

#include <cstdint>

class QKExecutionContext;
class QKObject;

enum : uint16_t {
    kQKExecErrorImportOpen = 262,
    kQKExecErrorImportFailed = 263,
    kQKExecErrorImportCantModify = 264,
    kQKExecErrorSelectedButtonObject = 527,
    kQKExecErrorBrowserScript = 702,
};

// The stored settings, reset at start-up by QKLegacyResetSettings.
struct QKLegacySettings {
    uint32_t runtime_behaviour;
    uint16_t script_text_size;
    QKStringRef script_text_font; // owned, or null
    uint16_t user_level;
    bool user_modify;
    bool long_window_titles, screen_no_pixmaps, low_resolution_timers, screen_shared_memory, multiple;
    bool blind_typing, power_keys, text_arrows;
    uint16_t sound_channel;
    uint16_t multi_space;
    QKStringRef video_clip_player; // owned, or null
    bool colormap_locked;
};
extern QKLegacySettings QKlegacysettings;
// The defaults, releasing stored strings.
void QKLegacyResetSettings();

// One entry of the classic menu table.
struct QKClassicMenuItem {
    const char *item;
    const char *script;
};
extern const QKClassicMenuItem kQKClassicMenuItems[32];

// Commands.
// Runs the table's script for the item (searched from the last entry down, caselessly) as
// script text of the context's object; an unknown item only puts "doMenu "item" not
// implemented" into "the result".
void QKLegacyExecDoMenu(QKExecutionContext &ctx, QKStringRef item);
// Browser scripts are not available to this engine's mode: 702.
void QKLegacyExecDoInBrowser(QKExecutionContext &ctx, QKStringRef script);
void QKLegacyExecLockColormap(QKExecutionContext &ctx);
void QKLegacyExecUnlockColormap(QKExecutionContext &ctx);
void QKLegacyExecImportEps(QKExecutionContext &ctx, QKStringRef path);
void QKLegacyExecImportHypercardStack(QKExecutionContext &ctx, QKStringRef path);

// Functions.
void QKLegacyEvalHasMemory(QKExecutionContext &ctx, uint32_t amount, bool &r_value);
void QKLegacyEvalHeapSpace(QKExecutionContext &ctx, int32_t &r_value);
void QKLegacyEvalStackSpace(QKExecutionContext &ctx, int32_t &r_value);
void QKLegacyEvalIsNumber(QKExecutionContext &ctx, QKStringRef text, bool &r_value);
// "card button n" or "bkgnd button n" (with the background flag) of the first highlighted
// button of the family among the card's (or the background's) buttons, or empty. Without an
// object the card is the default stack's current card; the object form takes a stack's
// current card or a card, any other object is 527.
void QKLegacyEvalSelectedButton(QKExecutionContext &ctx, int32_t family, bool background, QKStringRef &r_value);
void QKLegacyEvalSelectedButtonOf(QKExecutionContext &ctx, int32_t family, bool background, QKObject *object,
                                  QKStringRef &r_value);
// The object's formatted height.
void QKLegacyEvalTextHeightSum(QKExecutionContext &ctx, QKObject *object, int32_t &r_value);
void QKLegacyEvalMenus(QKExecutionContext &ctx, QKStringRef &r_value);
// The display's visual class as its name; any other class leaves the result null.
void QKLegacyEvalScreenType(QKExecutionContext &ctx, QKNameRef &r_value);
void QKLegacyEvalScreenVendor(QKExecutionContext &ctx, QKNameRef &r_value);
void QKLegacyEvalMenuObject(QKExecutionContext &ctx, QKStringRef &r_value);

// The properties' accessors are declared with the global property table (exec/
// global_property_accessors.h): stored settings read back what was set (strings retained),
// "usermodify" stays true, and the fixed rows ignore what is set.
