// The Legacy module (see legacy.h).

#include "exec/legacy.h"

#include "exec/engine_object_refs.h"
#include "exec/global_property_accessors.h"
#include "exec/module_reset_ranks.h"
#include "stacks/group.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/mode_hooks.h"
#include "objects/object.h"
#include "objects/object_events.h"
#include "controls/button.h"
#include "controls/eps.h"
#include "objects/engine_utilities.h"
#include "platform/services/file_contents.h"
#include "platform/services/file_streams.h"
#include "platform/services/system_services.h"
#include "script/execution_context.h"
#include "script/property_ids.h"
#include "stacks/card.h"
#include "stacks/stack.h"
#include "stacks/dispatcher.h"
#include "stacks/hypercard/hypercard_import.h"
#include "util/number_conversion.h"

#include <new>

// The settings at start-up.
static constexpr QKLegacySettings kQKLegacyDefaults = {
    .runtime_behaviour = 0,
    .script_text_size = 0,
    .script_text_font = nullptr,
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

// Starts as a copy of the defaults, so the accessors work before any reset has run. The two string
// slots each own a reference, so writes to them go through QKLegacyStoreString; a plain assignment
// would leak the old string.
QKLegacySettings QKlegacysettings = kQKLegacyDefaults;

// Puts a string, or null, into an owned slot. The new value is retained before the old one is
// released, so storing the string the slot already holds cannot drop its last reference in
// between.
static void QKLegacyStoreString(QKStringRef &x_slot, QKStringRef value) {
    QKStringRef old = x_slot;
    x_slot = value != nullptr ? static_cast<QKStringRef>(QKValueRetain(value)) : nullptr;
    if (old != nullptr)
        QKValueRelease(old);
}

// Both strings must be released before the struct assignment, which overwrites the slots with null
// and would lose the references. The import log lives in QKhypercard, outside the struct, so it is
// cleared separately.
void QKLegacyResetSettings() {
    QKLegacyStoreString(QKlegacysettings.script_text_font, nullptr);
    QKhypercard.log.clear();
    QKLegacyStoreString(QKlegacysettings.video_clip_player, nullptr);
    QKlegacysettings = kQKLegacyDefaults;
}
// The constant exists for the side effect of its initialiser, which registers the reset function
// during static initialisation under this module's rank. Nothing reads the value, hence
// maybe_unused.
[[maybe_unused]] static const bool s_reset_registered =
    QKRegisterModuleReset(kQKModuleResetRankLegacy, QKLegacyResetSettings);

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
    // The object is tested first, so without one no string is created and the early return has
    // nothing to release. Either failure shows up only as the error status.
    if (ctx.object == nullptr || !QKStringCreateWithCString(script, text)) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    // The text belongs to this function, so it is released once doScript returns.
    ctx.object->doScript(text);
    QKValueRelease(text);
}

void QKLegacyExecDoMenu(QKExecutionContext &ctx, QKStringRef item) {
    // The test reads i before the decrement, so the body sees 31 down to 0 and an unsigned index
    // never wraps inside it. The whole item is compared: "Quit" matches entry 7, "quit", and not
    // entry 6, "quit hypercard".
    for (uint32_t i = 32; i-- > 0;)
        if (QKStringIsEqualToCString(item, kQKClassicMenuItems[i].item, kQKStringOptionCaseless)) {
            QKLegacyRunScript(ctx, kQKClassicMenuItems[i].script);
            return;
        }
    QKStringRef text = nullptr;
    // For an unknown item such as Foo, the result becomes: doMenu "Foo" not implemented. The
    // status turns to error only when the text cannot be built or stored; otherwise it is left
    // alone, so an unknown menu item is not an execution error.
    if (!QKStringFormat(text, "doMenu \"%@\" not implemented", item) || !ctx.setTheResultToValue(text))
        ctx.status = kQKExecutionStatusError;
    // Reached on success and on failure alike; text is null only if formatting produced nothing.
    if (text != nullptr)
        QKValueRelease(text);
}

// The script argument is unnamed because it is ignored; the mode hook decides the outcome.
void QKLegacyExecDoInBrowser(QKExecutionContext &ctx, QKStringRef) {
    QKModeFailDoInBrowser(ctx);
}

// Sets a flag and makes no display call. Locks do not nest: after two locks a single unlock clears
// the flag.
void QKLegacyExecLockColormap(QKExecutionContext &) {
    QKlegacysettings.colormap_locked = true;
}

void QKLegacyExecUnlockColormap(QKExecutionContext &) {
    QKlegacysettings.colormap_locked = false;
}

// Imports an EPS file as a new control on the current card.
void QKLegacyExecImportEps(QKExecutionContext &ctx, QKStringRef path) {
    // Leaves without throwing here; the status is whatever the access check has set.
    if (!ctx.ensureDiskAccessIsAllowed())
        return;
    // A stack that cannot be modified is refused before the cursor changes or the file is opened.
    // With no default stack the test passes and the import goes on.
    if (QKdefaultstack != nullptr && QKdefaultstack->getCantModify()) {
        ctx.legacyThrow(kQKExecErrorImportCantModify);
        return;
    }
    // From here on each way out must hide the watch cursor again: the failed open, the failed
    // import and the normal end all do.
    QKWatchCursorShow(QKdefaultstack, true);
    QKFileHandle *stream = QKSystemOpenFile(path, kQKFileModeRead, false, false, 0);
    if (stream == nullptr) {
        QKWatchCursorHide(QKdefaultstack, true);
        ctx.legacyThrow(kQKExecErrorImportOpen);
        return;
    }
    QKEPS *eps = new (std::nothrow) QKEPS;
    // A failed allocation gives null instead of an exception and takes the same path as a file
    // that cannot be read as EPS.
    bool imported = eps != nullptr && eps->importFromStream(path, stream);
    // Closed before the outcome is examined, so both the failure and the success path leave no
    // open handle.
    QKSystemCloseFile(stream);
    if (!imported) {
        // The control has not been attached yet, so deleting it is enough; for a failed allocation
        // this deletes null, which does nothing.
        delete eps;
        QKWatchCursorHide(QKdefaultstack, true);
        ctx.legacyThrow(kQKExecErrorImportFailed);
        return;
    }
    // Attaching comes only after a successful import, so a half-read control never reaches the
    // card. From here on the control is no longer deleted by this function.
    eps->attach(kQKAttachNew, false);
    // A control on a closed card keeps the stack as its parent.
    if (eps->getParent() == nullptr && QKdefaultstack != nullptr)
        eps->setParent(QKdefaultstack);
    QKWatchCursorHide(QKdefaultstack, true);
}

// Converts a stack of the older card-stack format and opens it in its default mode. The file
// is closed whether or not the conversion succeeds.
void QKLegacyExecImportHypercardStack(QKExecutionContext &ctx, QKStringRef path) {
    if (!ctx.ensureDiskAccessIsAllowed())
        return;
    QKFileHandle *stream = QKSystemOpenFile(path, kQKFileModeRead, false, false, 0);
    if (stream == nullptr) {
        ctx.legacyThrow(kQKExecErrorImportOpen);
        return;
    }
    QKStack *stack = nullptr;
    // Zero is the success value. The 2 used when there is no dispatcher only has to be non-zero,
    // so that case joins the failed imports below.
    uint32_t status = QKdispatcher != nullptr ? QKdispatcher->importOlderStack(path, stream, stack) : 2;
    QKSystemCloseFile(stream);
    // The stack pointer is tested as well as the status because it is dereferenced to open the
    // stack.
    if (status != 0 || stack == nullptr) {
        ctx.legacyThrow(kQKExecErrorImportFailed);
        return;
    }
    stack->open();
}

// ---------------------------------------------------------------------------------------
// Functions.

void QKLegacyEvalHasMemory(QKExecutionContext &, uint32_t amount, bool &r_value) {
    // Never amount + 1: that wraps to 0 for the largest amount where size_t is 32 bits.
    char *block = new (std::nothrow) char[amount != 0 ? size_t(amount) : 1];
    // The block is freed at once, so the answer tells only whether that much could be allocated at
    // this moment; nothing stays reserved. An amount of 0 tries a single byte.
    r_value = block != nullptr;
    delete[] block;
}

// A fixed figure; no heap is measured, so scripts that compare it with a threshold get the same
// answer each time.
void QKLegacyEvalHeapSpace(QKExecutionContext &, int32_t &r_value) {
    r_value = 1000000;
}

// Fixed in the same way as the heap figure; the real stack is not examined.
void QKLegacyEvalStackSpace(QKExecutionContext &, int32_t &r_value) {
    r_value = 1000000;
}

// The answer is whether the text parses as a real; the parsed number is discarded. It works on the
// text directly, without the context's conversions that QKMathEvalIsANumber uses.
void QKLegacyEvalIsNumber(QKExecutionContext &, QKStringRef text, bool &r_value) {
    double number = 0;
    r_value = QKStringToReal(text, number, false);
}

// The buttons' family and highlight come through the card's button hooks; until buttons
// are built every button answers family 0, unhighlighted.
static void QKLegacySelectedButtonOnCard(QKExecutionContext &ctx, QKCard *card, int32_t family, bool background,
                                         QKStringRef &r_value) {
    r_value = nullptr;
    // The range is checked before the cast to 16 bits, since 65536 would otherwise turn into
    // family 0 and -1 into 65535. A missing card or a family out of range reads as empty and is
    // not an error.
    if (card == nullptr || family < 0 || family > UINT16_MAX) {
        r_value = static_cast<QKStringRef>(QKValueRetain(kQKEmptyString));
        return;
    }
    // The card returns a string whose reference passes to the caller. Null here means failure,
    // unlike the empty string used above for "nothing to report".
    r_value = card->getSelectedButton(uint16_t(family), background);
    if (r_value == nullptr)
        ctx.status = kQKExecutionStatusError;
}

void QKLegacyEvalSelectedButton(QKExecutionContext &ctx, int32_t family, bool background, QKStringRef &r_value) {
    // Without a default stack the card is null, which the helper answers with the empty string.
    QKCard *card = QKdefaultstack != nullptr ? QKdefaultstack->getCurrentCard() : nullptr;
    QKLegacySelectedButtonOnCard(ctx, card, family, background, r_value);
}

void QKLegacyEvalSelectedButtonOf(QKExecutionContext &ctx, int32_t family, bool background, QKObject *object,
                                  QKStringRef &r_value) {
    // Set first so that the throwing branch leaves a defined null.
    r_value = nullptr;
    // A null object is given the plain object type, which matches neither branch below, so it
    // raises the same error as an object of the wrong kind.
    uint32_t type = object != nullptr ? object->getType() : kQKObjectTypeObject;
    if (type == kQKObjectTypeStack)
        QKLegacySelectedButtonOnCard(ctx, static_cast<QKStack *>(object)->getCurrentCard(), family, background,
                                     r_value);
    else if (type == kQKObjectTypeCard)
        QKLegacySelectedButtonOnCard(ctx, static_cast<QKCard *>(object), family, background, r_value);
    else
        ctx.legacyThrow(kQKExecErrorSelectedButtonObject);
}

// The object's formattedHeight: a card computes it; any other object answers through its
// property table (a field's laid-out text height, 0 while it is not shown; a group's content
// height), and one without the property fails.
void QKLegacyEvalTextHeightSum(QKExecutionContext &ctx, QKObject *object, int32_t &r_value) {
    r_value = 0;
    if (object == nullptr) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    if (object->getType() == kQKObjectTypeCard) {
        // A card is answered directly from its computed rectangle and does not go through the
        // property table.
        r_value = static_cast<QKCard *>(object)->computeFormattedRect().height;
        return;
    }
    uint32_t height = 0;
    if (!object->getUIntProperty(ctx, 0, kQKPropertyFormattedheight, false, height)) {
        // A status that already reports a failure is kept, so a more specific one is not
        // overwritten; the plain error is set only when the getter failed without reporting why.
        if (!QKExecutionStatusIsFailure(ctx.status))
            ctx.status = kQKExecutionStatusError;
        return;
    }
    r_value = int32_t(height);
}

// Always empty. The shared empty string is retained because the caller receives a reference of its
// own.
void QKLegacyEvalMenus(QKExecutionContext &, QKStringRef &r_value) {
    r_value = static_cast<QKStringRef>(QKValueRetain(kQKEmptyString));
}

void QKLegacyEvalScreenType(QKExecutionContext &, QKNameRef &r_value) {
    static const char *const kClasses[] = {"StaticGray",  "GrayScale", "StaticColor",
                                           "PseudoColor", "TrueColor", "DirectColor"};
    r_value = nullptr;
    // The visual class indexes the name table, so 3 gives "PseudoColor". With no display, 0xFFFF
    // fails the bound check below and the result stays null.
    uint16_t visual = QKdisplay != nullptr ? QKdisplay->getVisualClass() : 0xFFFF;
    if (visual < 6)
        QKNameCreateWithNativeChars(kClasses[visual], uint32_t(std::char_traits<char>::length(kClasses[visual])),
                                    r_value);
}

void QKLegacyEvalScreenVendor(QKExecutionContext &, QKNameRef &r_value) {
    // Without a display the vendor is the empty name, so unlike the screen type this result does
    // not use null for "unknown".
    QKNameRef vendor = QKdisplay != nullptr ? QKdisplay->getVendorName() : kQKEmptyName;
    r_value = static_cast<QKNameRef>(QKValueRetain(vendor));
}

void QKLegacyEvalMenuObject(QKExecutionContext &, QKStringRef &r_value) {
    QKObject *object = QKEngineMenuObject();
    r_value = nullptr;
    // A missing menu object and a name that cannot be fetched both read as empty, with no error
    // raised.
    if (object == nullptr || !object->getNameProperty(kQKNameFormName, r_value))
        r_value = static_cast<QKStringRef>(QKValueRetain(kQKEmptyString));
}

// ---------------------------------------------------------------------------------------
// Properties.

static void QKLegacyGetString(QKStringRef stored, QKStringRef &r_value) {
    // Null slots read as the empty string, so callers never have to handle null. The extra
    // reference belongs to the caller.
    r_value = static_cast<QKStringRef>(QKValueRetain(stored != nullptr ? stored : kQKEmptyString));
}

// The stored settings: each getter reads its field, each setter stores the value.
#define QK_LEGACY_STORED(op, type, field)                                                                              \
    void QKLegacyGet##op(QKExecutionContext &, type &r_value) { r_value = QKlegacysettings.field; }                   \
    void QKLegacySet##op(QKExecutionContext &, type value) { QKlegacysettings.field = value; }
// For 16-bit fields behind 32-bit accessors. Setting keeps the low 16 bits, so 65537 is stored,
// and read back, as 1.
#define QK_LEGACY_STORED_WORD(op, field)                                                                               \
    void QKLegacyGet##op(QKExecutionContext &, uint32_t &r_value) { r_value = QKlegacysettings.field; }               \
    void QKLegacySet##op(QKExecutionContext &, uint32_t value) { QKlegacysettings.field = uint16_t(value); }
// For the owned string slots: reading hands out a new reference, and setting swaps the stored one
// through QKLegacyStoreString.
#define QK_LEGACY_STORED_STRING(op, field)                                                                             \
    void QKLegacyGet##op(QKExecutionContext &, QKStringRef &r_value) {                                               \
        QKLegacyGetString(QKlegacysettings.field, r_value);                                                           \
    }                                                                                                                  \
    void QKLegacySet##op(QKExecutionContext &, QKStringRef value) {                                                   \
        QKLegacyStoreString(QKlegacysettings.field, value);                                                           \
    }

// Each line expands to a getter and setter pair, here QKLegacyGetSflRuntimeBehaviour and
// QKLegacySetSflRuntimeBehaviour. The first argument must match the suffix of the declared
// accessor names, the last a field of QKLegacySettings.
QK_LEGACY_STORED(SflRuntimeBehaviour, uint32_t, runtime_behaviour)
QK_LEGACY_STORED_WORD(ScriptTextSize, script_text_size)
QK_LEGACY_STORED_STRING(ScriptTextFont, script_text_font)
void QKLegacyGetHcImportStat(QKExecutionContext &ctx, QKStringRef &r_value) {
    // The log is a byte string kept with the importer's state. Its length is passed explicitly, so
    // a zero byte does not cut the text short.
    const std::string &log = QKhypercard.log;
    if (!QKStringCreateWithNativeChars(log.data(), uint32_t(log.size()), r_value))
        ctx.status = kQKExecutionStatusError;
}
void QKLegacySetHcImportStat(QKExecutionContext &, QKStringRef value) {
    // Replaces the whole log; nothing is appended. A null value, or one without native characters,
    // clears it.
    const char *chars = value != nullptr ? QKStringGetNativeCharPtr(value) : nullptr;
    QKhypercard.log = chars != nullptr ? std::string(chars, QKStringGetLength(value)) : std::string();
}
QK_LEGACY_STORED_WORD(UserLevel, user_level)
QK_LEGACY_STORED(LongWindowTitles, bool, long_window_titles)
QK_LEGACY_STORED(BlindTyping, bool, blind_typing)
QK_LEGACY_STORED(PowerKeys, bool, power_keys)
QK_LEGACY_STORED(TextArrows, bool, text_arrows)
QK_LEGACY_STORED(ScreenNoPixmaps, bool, screen_no_pixmaps)
QK_LEGACY_STORED(LowResolutionTimers, bool, low_resolution_timers)
QK_LEGACY_STORED(ScreenVcSharedMemory, bool, screen_shared_memory)
QK_LEGACY_STORED(Multiple, bool, multiple)
QK_LEGACY_STORED_WORD(SoundChannel, sound_channel)
QK_LEGACY_STORED_WORD(MultiSpace, multi_space)
QK_LEGACY_STORED_STRING(VcPlayer, video_clip_player)

void QKLegacyGetUserModify(QKExecutionContext &, bool &r_value) {
    r_value = QKlegacysettings.user_modify;
}
// The argument is ignored and true is written again, so a script may set the property without
// error but cannot turn it off.
void QKLegacySetUserModify(QKExecutionContext &, bool) {
    QKlegacysettings.user_modify = true;
}

void QKLegacyGetStackFiles(QKExecutionContext &, QKStringRef &r_value) {
    // Passing null takes the empty-string path of the helper, so this property reads as empty
    // whatever was set.
    QKLegacyGetString(nullptr, r_value);
}
void QKLegacySetStackFiles(QKExecutionContext &, QKStringRef) {}
// The long name of the menu-bar group, empty when there is none.
void QKLegacyGetMenuBar(QKExecutionContext &, QKStringRef &r_value) {
    QKStringRef name = nullptr;
    if (QKmenubargroup != nullptr && QKmenubargroup->getNameProperty(kQKNameFormLongName, name)) {
        // The name's reference passes straight to the caller, so it is not retained again.
        r_value = name;
        return;
    }
    // Drops anything a failed name fetch left behind before falling back to empty.
    QKValueRelease(name);
    QKLegacyGetString(nullptr, r_value);
}
// Accepted and ignored: the menu bar group is not changed from here.
void QKLegacySetMenuBar(QKExecutionContext &, QKStringRef) {}
void QKLegacyGetEditMenus(QKExecutionContext &, bool &r_value) { r_value = true; }
void QKLegacySetEditMenus(QKExecutionContext &, bool) {}
void QKLegacyGetMultiEffect(QKExecutionContext &, bool &r_value) { r_value = false; }
void QKLegacySetMultiEffect(QKExecutionContext &, bool) {}

// This helper has no context to report to, so it clears the result first and callers recognise a
// failed creation by the null that remains.
static void QKLegacyGetFixed(const char *text, QKStringRef &r_value) {
    r_value = nullptr;
    QKStringCreateWithCString(text, r_value);
}
// A fixed answer, not read from the display; only failing to create the string is an error.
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
// For properties that always read as empty and discard what is set. They are typed as general
// values, so a set of any value type is accepted.
#define QK_LEGACY_EMPTY_PROPERTY(op)                                                                                   \
    void QKLegacyGet##op(QKExecutionContext &, QKValueRef &r_value) { r_value = QKValueRetain(kQKEmptyString); }      \
    void QKLegacySet##op(QKExecutionContext &, QKValueRef) {}
QK_LEGACY_EMPTY_PROPERTY(PrintTextAlign)
QK_LEGACY_EMPTY_PROPERTY(TextFont)
QK_LEGACY_EMPTY_PROPERTY(TextHeight)
QK_LEGACY_EMPTY_PROPERTY(TextSize)
QK_LEGACY_EMPTY_PROPERTY(PrintTextStyle)
