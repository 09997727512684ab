// The Legacy module (see legacy.h).

#include "exec/legacy.h"

#include "kernel/display.h"
#include "kernel/globals.h"
#include "objects/object.h"
#include "script/execution_context.h"
#include "stacks/stack.h"
#include "util/number_conversion.h"

#include <new>

QKLegacySettings QKlegacysettings = {
    .runtime_behaviour = 0,
    .script_text_size = 0,
    .script_text_font = nullptr,
    .import_status = nullptr,
    .user_level = 8,
    .user_modify = true,
    .long_window_titles = false,
    .screen_no_pixmaps = false,
    .low_resolution_timers = false,
    .screen_shared_memory = false,
    .multiple = false,
    .blind_typing = true,
    .power_keys = true,
    .text_arrows = true,
    .sound_channel = 0,
    .multi_space = 1,
    .video_clip_player = nullptr,
    .colormap_locked = false,
};

static void QKLegacyStoreString(QKStringRef &x_slot, QKStringRef value) {
    QKStringRef old = x_slot;
    x_slot = value != nullptr ? static_cast<QKStringRef>(QKValueRetain(value)) : nullptr;
    if (old != nullptr)
        QKValueRelease(old);
}

void QKLegacyResetSettings() {
    QKLegacyStoreString(QKlegacysettings.script_text_font, nullptr);
    QKLegacyStoreString(QKlegacysettings.import_status, nullptr);
    QKLegacyStoreString(QKlegacysettings.video_clip_player, nullptr);
    QKlegacysettings = QKLegacySettings{.runtime_behaviour = 0,
                                        .script_text_size = 0,
                                        .script_text_font = nullptr,
                                        .import_status = nullptr,
                                        .user_level = 8,
                                        .user_modify = true,
                                        .long_window_titles = false,
                                        .screen_no_pixmaps = false,
                                        .low_resolution_timers = false,
                                        .screen_shared_memory = false,
                                        .multiple = false,
                                        .blind_typing = true,
                                        .power_keys = true,
                                        .text_arrows = true,
                                        .sound_channel = 0,
                                        .multi_space = 1,
                                        .video_clip_player = nullptr,
                                        .colormap_locked = false};
}

// Every line after the first is indented, which does not change how they run.
const QKClassicMenuItem kQKClassicMenuItems[32] = {
    {"new stack...", "create stack\n  set the mainStack of the topStack to \"Home\"\n  modal \"Stack Properties\""},
    {"open stack...", "answer file \"Choose a stack to open...\"\n  if it is not empty then\n"
                      "    set the cursor to watch\n    topLevel it\n  end if"},
    {"close stack", "close this stack"},
    {"compact stack", "compact stack"},
    {"print card", "print this card"},
    {"print stack...", "print this stack"},
    {"quit hypercard", "quit"},
    {"quit", "quit"},
    {"undo", "undo"},
    {"cut", "cut"},
    {"copy", "copy"},
    {"paste", "paste"},
    {"new card", "create card"},
    {"delete card", "delete this card"},
    {"cut card", "cut this card"},
    {"copy card", "copy this card"},
    {"background", "edit background"},
    {"back", "go back"},
    {"home", "go home"},
    {"help", "help"},
    {"recent", "go recent"},
    {"first", "go to first card"},
    {"prev", "go to prev card"},
    {"next", "go to next card"},
    {"last", "go to last card"},
    {"find...", "modeless \"Find\""},
    {"message", "modeless \"Message Box\""},
    {"bring closer", "set the layer of the selobj to the layer of the selobj+1"},
    {"send farther", "set the layer of the selobj to the layer of the selobj-1"},
    {"new button", "create button"},
    {"new field", "create field"},
    {"new background", "create background"},
};

// ---------------------------------------------------------------------------------------
// Commands.

static void QKLegacyRunScript(QKExecutionContext &ctx, const char *script) {
    QKStringRef text = nullptr;
    if (ctx.object == nullptr || !QKStringCreateWithCString(script, text)) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    ctx.object->doScript(text);
    QKValueRelease(text);
}

void QKLegacyExecDoMenu(QKExecutionContext &ctx, QKStringRef item) {
    for (uint32_t i = 32; i-- > 0;)
        if (QKStringIsEqualToCString(item, kQKClassicMenuItems[i].item, kQKStringOptionCaseless)) {
            QKLegacyRunScript(ctx, kQKClassicMenuItems[i].script);
            return;
        }
    QKStringRef text = nullptr;
    if (!QKStringFormat(text, "doMenu \"%@\" not implemented", item) || !ctx.setTheResultToValue(text))
        ctx.status = kQKExecutionStatusError;
    if (text != nullptr)
        QKValueRelease(text);
}

// Minimal form: the installer mode has no browser-script hook of its own (issue 'Installer
// mode ...'); its refusal is made here.
void QKLegacyExecDoInBrowser(QKExecutionContext &ctx, QKStringRef) {
    ctx.legacyThrow(kQKExecErrorBrowserScript);
}

void QKLegacyExecLockColormap(QKExecutionContext &) {
    QKlegacysettings.colormap_locked = true;
}

void QKLegacyExecUnlockColormap(QKExecutionContext &) {
    QKlegacysettings.colormap_locked = false;
}

// Minimal form: the PostScript control's reader and the older-format stack converter
// (QKEPS::importFromStream, QKHyperCardStackImport; issues of the controls and of the stack
// files) are not built, so after the checks every import fails with 263 and the file is
// not opened.
void QKLegacyExecImportEps(QKExecutionContext &ctx, QKStringRef) {
    if (!ctx.ensureDiskAccessIsAllowed())
        return;
    if (QKdefaultstack != nullptr && QKdefaultstack->getCantModify()) {
        ctx.legacyThrow(kQKExecErrorImportCantModify);
        return;
    }
    ctx.legacyThrow(kQKExecErrorImportFailed);
}

void QKLegacyExecImportHypercardStack(QKExecutionContext &ctx, QKStringRef) {
    if (!ctx.ensureDiskAccessIsAllowed())
        return;
    ctx.legacyThrow(kQKExecErrorImportFailed);
}

// ---------------------------------------------------------------------------------------
// Functions.

void QKLegacyEvalHasMemory(QKExecutionContext &, uint32_t amount, bool &r_value) {
    char *block = new (std::nothrow) char[size_t(amount) + 1];
    r_value = block != nullptr;
    delete[] block;
}

void QKLegacyEvalHeapSpace(QKExecutionContext &, int32_t &r_value) {
    r_value = 1000000;
}

void QKLegacyEvalStackSpace(QKExecutionContext &, int32_t &r_value) {
    r_value = 1000000;
}

void QKLegacyEvalIsNumber(QKExecutionContext &, QKStringRef text, bool &r_value) {
    double number = 0;
    r_value = QKStringToReal(text, number, false);
}

void QKLegacyEvalMenus(QKExecutionContext &, QKStringRef &r_value) {
    r_value = static_cast<QKStringRef>(QKValueRetain(kQKEmptyString));
}

void QKLegacyEvalScreenType(QKExecutionContext &, QKNameRef &r_value) {
    static const char *const kClasses[] = {"StaticGray",  "GrayScale", "StaticColor",
                                           "PseudoColor", "TrueColor", "DirectColor"};
    r_value = nullptr;
    uint16_t visual = QKdisplay != nullptr ? QKdisplay->getVisualClass() : 0xFFFF;
    if (visual < 6)
        QKNameCreateWithNativeChars(kClasses[visual], uint32_t(std::char_traits<char>::length(kClasses[visual])),
                                    r_value);
}

void QKLegacyEvalScreenVendor(QKExecutionContext &, QKNameRef &r_value) {
    QKNameRef vendor = QKdisplay != nullptr ? QKdisplay->getVendorName() : kQKEmptyName;
    r_value = static_cast<QKNameRef>(QKValueRetain(vendor));
}

// Minimal form: there are no menus yet (the menu object global comes with the menu and
// button issues); no object's menu is ever open.
void QKLegacyEvalMenuObject(QKExecutionContext &, QKStringRef &r_value) {
    r_value = static_cast<QKStringRef>(QKValueRetain(kQKEmptyString));
}

// ---------------------------------------------------------------------------------------
// Properties.

static void QKLegacyGetString(QKStringRef stored, QKStringRef &r_value) {
    r_value = static_cast<QKStringRef>(QKValueRetain(stored != nullptr ? stored : kQKEmptyString));
}

void QKLegacyGetSflRuntimeBehaviour(QKExecutionContext &, uint32_t &r_value) { r_value = QKlegacysettings.runtime_behaviour; }
void QKLegacySetSflRuntimeBehaviour(QKExecutionContext &, uint32_t value) { QKlegacysettings.runtime_behaviour = value; }
void QKLegacyGetScriptTextSize(QKExecutionContext &, uint32_t &r_value) { r_value = QKlegacysettings.script_text_size; }
void QKLegacySetScriptTextSize(QKExecutionContext &, uint32_t value) { QKlegacysettings.script_text_size = uint16_t(value); }
void QKLegacyGetScriptTextFont(QKExecutionContext &, QKStringRef &r_value) { QKLegacyGetString(QKlegacysettings.script_text_font, r_value); }
void QKLegacySetScriptTextFont(QKExecutionContext &, QKStringRef value) { QKLegacyStoreString(QKlegacysettings.script_text_font, value); }
void QKLegacyGetHcImportStat(QKExecutionContext &, QKStringRef &r_value) { QKLegacyGetString(QKlegacysettings.import_status, r_value); }
void QKLegacySetHcImportStat(QKExecutionContext &, QKStringRef value) { QKLegacyStoreString(QKlegacysettings.import_status, value); }
void QKLegacyGetUserLevel(QKExecutionContext &, uint32_t &r_value) { r_value = QKlegacysettings.user_level; }
void QKLegacySetUserLevel(QKExecutionContext &, uint32_t value) { QKlegacysettings.user_level = uint16_t(value); }
void QKLegacyGetUserModify(QKExecutionContext &, bool &r_value) { r_value = QKlegacysettings.user_modify; }
void QKLegacySetUserModify(QKExecutionContext &, bool) { QKlegacysettings.user_modify = true; }
void QKLegacyGetLongWindowTitles(QKExecutionContext &, bool &r_value) { r_value = QKlegacysettings.long_window_titles; }
void QKLegacySetLongWindowTitles(QKExecutionContext &, bool value) { QKlegacysettings.long_window_titles = value; }
void QKLegacyGetBlindTyping(QKExecutionContext &, bool &r_value) { r_value = QKlegacysettings.blind_typing; }
void QKLegacySetBlindTyping(QKExecutionContext &, bool value) { QKlegacysettings.blind_typing = value; }
void QKLegacyGetPowerKeys(QKExecutionContext &, bool &r_value) { r_value = QKlegacysettings.power_keys; }
void QKLegacySetPowerKeys(QKExecutionContext &, bool value) { QKlegacysettings.power_keys = value; }
void QKLegacyGetTextArrows(QKExecutionContext &, bool &r_value) { r_value = QKlegacysettings.text_arrows; }
void QKLegacySetTextArrows(QKExecutionContext &, bool value) { QKlegacysettings.text_arrows = value; }
void QKLegacyGetScreenNoPixmaps(QKExecutionContext &, bool &r_value) { r_value = QKlegacysettings.screen_no_pixmaps; }
void QKLegacySetScreenNoPixmaps(QKExecutionContext &, bool value) { QKlegacysettings.screen_no_pixmaps = value; }
void QKLegacyGetLowResolutionTimers(QKExecutionContext &, bool &r_value) { r_value = QKlegacysettings.low_resolution_timers; }
void QKLegacySetLowResolutionTimers(QKExecutionContext &, bool value) { QKlegacysettings.low_resolution_timers = value; }
void QKLegacyGetScreenVcSharedMemory(QKExecutionContext &, bool &r_value) { r_value = QKlegacysettings.screen_shared_memory; }
void QKLegacySetScreenVcSharedMemory(QKExecutionContext &, bool value) { QKlegacysettings.screen_shared_memory = value; }
void QKLegacyGetMultiple(QKExecutionContext &, bool &r_value) { r_value = QKlegacysettings.multiple; }
void QKLegacySetMultiple(QKExecutionContext &, bool value) { QKlegacysettings.multiple = value; }
void QKLegacyGetSoundChannel(QKExecutionContext &, uint32_t &r_value) { r_value = QKlegacysettings.sound_channel; }
void QKLegacySetSoundChannel(QKExecutionContext &, uint32_t value) { QKlegacysettings.sound_channel = uint16_t(value); }
void QKLegacyGetMultiSpace(QKExecutionContext &, uint32_t &r_value) { r_value = QKlegacysettings.multi_space; }
void QKLegacySetMultiSpace(QKExecutionContext &, uint32_t value) { QKlegacysettings.multi_space = uint16_t(value); }
void QKLegacyGetVcPlayer(QKExecutionContext &, QKStringRef &r_value) { QKLegacyGetString(QKlegacysettings.video_clip_player, r_value); }
void QKLegacySetVcPlayer(QKExecutionContext &, QKStringRef value) { QKLegacyStoreString(QKlegacysettings.video_clip_player, value); }

void QKLegacyGetStackFiles(QKExecutionContext &, QKStringRef &r_value) { QKLegacyGetString(nullptr, r_value); }
void QKLegacySetStackFiles(QKExecutionContext &, QKStringRef) {}
// Minimal form: the engine has no menu-bar object yet (the menu issues); the answer is the
// one for none.
void QKLegacyGetMenuBar(QKExecutionContext &, QKStringRef &r_value) { QKLegacyGetString(nullptr, r_value); }
void QKLegacySetMenuBar(QKExecutionContext &, QKStringRef) {}
void QKLegacyGetEditMenus(QKExecutionContext &, bool &r_value) { r_value = true; }
void QKLegacySetEditMenus(QKExecutionContext &, bool) {}
void QKLegacyGetMultiEffect(QKExecutionContext &, bool &r_value) { r_value = false; }
void QKLegacySetMultiEffect(QKExecutionContext &, bool) {}

static void QKLegacyGetFixed(const char *text, QKStringRef &r_value) {
    r_value = nullptr;
    QKStringCreateWithCString(text, r_value);
}
void QKLegacyGetBufferMode(QKExecutionContext &ctx, QKStringRef &r_value) {
    QKLegacyGetFixed("millions", r_value);
    if (r_value == nullptr)
        ctx.status = kQKExecutionStatusError;
}
void QKLegacySetBufferMode(QKExecutionContext &, QKStringRef) {}
void QKLegacyGetColormap(QKExecutionContext &ctx, QKStringRef &r_value) {
    QKLegacyGetFixed("fixed", r_value);
    if (r_value == nullptr)
        ctx.status = kQKExecutionStatusError;
}
void QKLegacySetColormap(QKExecutionContext &, QKStringRef) {}
#define QK_LEGACY_EMPTY_PROPERTY(op)                                                                                   \
    void QKLegacyGet##op(QKExecutionContext &, QKValueRef &r_value) { r_value = QKValueRetain(kQKEmptyString); }      \
    void QKLegacySet##op(QKExecutionContext &, QKValueRef) {}
QK_LEGACY_EMPTY_PROPERTY(PrintTextAlign)
QK_LEGACY_EMPTY_PROPERTY(TextFont)
QK_LEGACY_EMPTY_PROPERTY(TextHeight)
QK_LEGACY_EMPTY_PROPERTY(TextSize)
QK_LEGACY_EMPTY_PROPERTY(PrintTextStyle)
