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
    QKStringRef import_status;    // owned, or null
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
void QKLegacyEvalMenus(QKExecutionContext &ctx, QKStringRef &r_value);
// The display's visual class as its name; any other class leaves the result null.
void QKLegacyEvalScreenType(QKExecutionContext &ctx, QKNameRef &r_value);
void QKLegacyEvalScreenVendor(QKExecutionContext &ctx, QKNameRef &r_value);
void QKLegacyEvalMenuObject(QKExecutionContext &ctx, QKStringRef &r_value);

// Properties: getters hand out one reference for strings; setters store what they are
// given (strings retained) or ignore it, as the property's row says.
void QKLegacyGetSflRuntimeBehaviour(QKExecutionContext &ctx, uint32_t &r_value);
void QKLegacySetSflRuntimeBehaviour(QKExecutionContext &ctx, uint32_t value);
void QKLegacyGetScriptTextSize(QKExecutionContext &ctx, uint32_t &r_value);
void QKLegacySetScriptTextSize(QKExecutionContext &ctx, uint32_t value);
void QKLegacyGetScriptTextFont(QKExecutionContext &ctx, QKStringRef &r_value);
void QKLegacySetScriptTextFont(QKExecutionContext &ctx, QKStringRef value);
void QKLegacyGetHcImportStat(QKExecutionContext &ctx, QKStringRef &r_value);
void QKLegacySetHcImportStat(QKExecutionContext &ctx, QKStringRef value);
void QKLegacyGetUserLevel(QKExecutionContext &ctx, uint32_t &r_value);
void QKLegacySetUserLevel(QKExecutionContext &ctx, uint32_t value);
void QKLegacyGetUserModify(QKExecutionContext &ctx, bool &r_value);
void QKLegacySetUserModify(QKExecutionContext &ctx, bool value); // always true
void QKLegacyGetLongWindowTitles(QKExecutionContext &ctx, bool &r_value);
void QKLegacySetLongWindowTitles(QKExecutionContext &ctx, bool value);
void QKLegacyGetBlindTyping(QKExecutionContext &ctx, bool &r_value);
void QKLegacySetBlindTyping(QKExecutionContext &ctx, bool value);
void QKLegacyGetPowerKeys(QKExecutionContext &ctx, bool &r_value);
void QKLegacySetPowerKeys(QKExecutionContext &ctx, bool value);
void QKLegacyGetTextArrows(QKExecutionContext &ctx, bool &r_value);
void QKLegacySetTextArrows(QKExecutionContext &ctx, bool value);
void QKLegacyGetScreenNoPixmaps(QKExecutionContext &ctx, bool &r_value);
void QKLegacySetScreenNoPixmaps(QKExecutionContext &ctx, bool value);
void QKLegacyGetLowResolutionTimers(QKExecutionContext &ctx, bool &r_value);
void QKLegacySetLowResolutionTimers(QKExecutionContext &ctx, bool value);
void QKLegacyGetScreenVcSharedMemory(QKExecutionContext &ctx, bool &r_value);
void QKLegacySetScreenVcSharedMemory(QKExecutionContext &ctx, bool value);
void QKLegacyGetMultiple(QKExecutionContext &ctx, bool &r_value);
void QKLegacySetMultiple(QKExecutionContext &ctx, bool value);
void QKLegacyGetSoundChannel(QKExecutionContext &ctx, uint32_t &r_value);
void QKLegacySetSoundChannel(QKExecutionContext &ctx, uint32_t value);
void QKLegacyGetMultiSpace(QKExecutionContext &ctx, uint32_t &r_value);
void QKLegacySetMultiSpace(QKExecutionContext &ctx, uint32_t value);
void QKLegacyGetVcPlayer(QKExecutionContext &ctx, QKStringRef &r_value);
void QKLegacySetVcPlayer(QKExecutionContext &ctx, QKStringRef value);
// Fixed answers; the setters ignore the value.
void QKLegacyGetStackFiles(QKExecutionContext &ctx, QKStringRef &r_value);
void QKLegacySetStackFiles(QKExecutionContext &ctx, QKStringRef value);
void QKLegacyGetMenuBar(QKExecutionContext &ctx, QKStringRef &r_value);
void QKLegacySetMenuBar(QKExecutionContext &ctx, QKStringRef value);
void QKLegacyGetEditMenus(QKExecutionContext &ctx, bool &r_value);
void QKLegacySetEditMenus(QKExecutionContext &ctx, bool value);
void QKLegacyGetBufferMode(QKExecutionContext &ctx, QKStringRef &r_value);
void QKLegacySetBufferMode(QKExecutionContext &ctx, QKStringRef value);
void QKLegacyGetMultiEffect(QKExecutionContext &ctx, bool &r_value);
void QKLegacySetMultiEffect(QKExecutionContext &ctx, bool value);
void QKLegacyGetColormap(QKExecutionContext &ctx, QKStringRef &r_value);
void QKLegacySetColormap(QKExecutionContext &ctx, QKStringRef value);
// "textalign"/"printtextalign" (the first read-only), "textfont"/"printtextfont",
// "textheight"/"printtextheight", "textsize"/"printtextsize", "textstyle"/
// "printtextstyle": empty, any value ignored.
void QKLegacyGetPrintTextAlign(QKExecutionContext &ctx, QKValueRef &r_value);
void QKLegacySetPrintTextAlign(QKExecutionContext &ctx, QKValueRef value);
void QKLegacyGetTextFont(QKExecutionContext &ctx, QKValueRef &r_value);
void QKLegacySetTextFont(QKExecutionContext &ctx, QKValueRef value);
void QKLegacyGetTextHeight(QKExecutionContext &ctx, QKValueRef &r_value);
void QKLegacySetTextHeight(QKExecutionContext &ctx, QKValueRef value);
void QKLegacyGetTextSize(QKExecutionContext &ctx, QKValueRef &r_value);
void QKLegacySetTextSize(QKExecutionContext &ctx, QKValueRef value);
void QKLegacyGetPrintTextStyle(QKExecutionContext &ctx, QKValueRef &r_value);
void QKLegacySetPrintTextStyle(QKExecutionContext &ctx, QKValueRef value);
