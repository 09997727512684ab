// The stack property table: its value types, its records in table order and their
// accessors, and the stack's overrides of the object's property setters.
//
// Storage the accessors use (stack.h): the flag word (style in bits 0-2, the plain flags),
// the run-time state (iconic, editMenus, charset), the second flag word (ignoreMouseEvents,
// modifiedMark, fullscreen, the remembered-name bit 23), and the decorations word, which
// counts only while flag bit 21 is set. A stack without its own decorations behaves as
// decorations 31 once a single decoration is set.
#include "stacks/stack.h"
#include "stacks/externals_host.h"

#include "graphics/tile_cache.h"
#include "objects/object_handle.h"
#include "objects/object_list.h"
#include "objects/object_property_adapters.h"
#include "objects/object_property_types.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "runtime/screen_lock.h"
#include "script/interface_elements.h"
#include "script/interface_named_color.h"
#include "script/parent_script.h"
#include "script/property_fetch.h"
#include "script/property_ids.h"
#include "stacks/dispatcher.h"
#include "stacks/group.h"
#include "stacks/stack_redraw.h"
#include "stacks/stack_window_provider.h"
#include "util/number_conversion.h"

#include <cmath>
#include <cstring>
#include <iterator>

// ---------------------------------------------------------------------------------------
// "Interface.Decoration".

namespace {

// One row per decoration word. Parsing and formatting use separate bit columns because a word may
// add more than its own bit: "menu" adds 3 when parsed but is shown because of one bit alone.
struct DecorationWord {
    const char *name;
    // The values 1, 3, 5, 9 and 17 all contain bit 0, so "menu", "minimize", "maximize" and
    // "close" each bring in what "title" adds. The remaining words leave bit 0 alone.
    uint16_t parse_bits; // what the word adds when parsed
    // Tested alone by the formatter, so text built from a word can name more words than were typed
    // to produce it.
    uint16_t format_bit; // the bit that makes it appear when formatted
};

// In the order the formatter names them.
const DecorationWord kDecorationWords[] = {
    {"title", 1, kQKDecorationTitle},
    {"menu", 3, kQKDecorationMenu},
    {"minimize", 5, kQKDecorationMinimize},
    {"maximize", 9, kQKDecorationMaximize},
    {"close", 17, kQKDecorationClose},
    {"metal", 64, kQKDecorationMetal},
    {"system", 256, kQKDecorationSystem},
    {"noshadow", 128, kQKDecorationNoShadow},
    {"forcetaskbar", 1024, kQKDecorationForceTaskBar},
};

// Used just to skip blanks in front of a word. Commas are the separators and are handled by the
// parser itself.
bool IsSpace(uint32_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

// Accepts three forms in turn: the word "default", a number up to 65535, or a comma-separated list
// of words from the table in any case. r_decoration is written only on success, so after a failure
// the caller's value is still the old one.
bool QKInterfaceDecorationParse(QKExecutionContext &ctx, QKStringRef text, QKInterfaceDecoration &r_decoration) {
    if (QKStringIsEqualToCString(text, "default", kQKStringOptionCaseless)) {
        // has = 0 stands for a stack without decorations of its own, which is different from a
        // stack whose own word is 0 (has = 1, word 0).
        r_decoration = {0, 0};
        return true;
    }
    // A number is stored with the numeric mark added, which makes the formatter give back a
    // number, not names. A number above 65535 does not fit the 16-bit word and falls through to
    // the word list, where it matches nothing and is refused.
    uint32_t number = 0;
    if (QKStringToUInt32(text, number) && number <= 0xffff) {
        r_decoration = {1, uint16_t(number | kQKDecorationNumeric)};
        return true;
    }
    // Bits are gathered here and reach r_decoration only once the whole list has been accepted.
    // For "menu,close" the word becomes 3 | 17 = 19.
    uint16_t word = 0;
    uint32_t length = QKStringGetLength(text), start = 0;
    for (;;) {
        // Blanks before a word are skipped, so "title, menu" reads the same as "title,menu".
        while (start < length && IsSpace(QKStringGetCharAtIndex(text, start)))
            start++;
        // The piece runs up to the next comma or the end of the text. It may be empty, as it is
        // for an empty text or after a trailing comma.
        uint32_t end = start;
        while (end < length && QKStringGetCharAtIndex(text, end) != ',')
            end++;
        // Owned by this loop round: it is released on the error path as well as after a match.
        QKStringRef piece = nullptr;
        if (!QKStringCopySubstring(text, start, end - start, piece)) {
            ctx.status = kQKExecutionStatusError;
            return false;
        }
        // An empty or unknown piece leaves this null. The names in the table differ from one
        // another, so at most one row can match and the loop needs no early exit.
        const DecorationWord *found = nullptr;
        for (const DecorationWord &w : kDecorationWords)
            if (QKStringIsEqualToCString(piece, w.name, kQKStringOptionCaseless))
                found = &w;
        if (found == nullptr) {
            // The error carries the offending piece, so the piece has to stay alive until after
            // the throw call.
            ctx.legacyThrow(kQKExecErrorStackDecoration, piece);
            QKValueRelease(piece);
            return false;
        }
        QKValueRelease(piece);
        word |= found->parse_bits;
        // Stopping at the end of the text, before start moves on, is what separates "title" (one
        // piece) from "title," (a second, empty piece, which is refused).
        if (end >= length)
            break;
        start = end + 1;
    }
    r_decoration = {1, word};
    return true;
}

// The reverse of the parser: "default" without own decorations, a decimal number when the numeric
// mark is set, otherwise the matching names joined by commas in table order. r_text is a new
// string that the caller must release.
bool QKInterfaceDecorationFormat(QKExecutionContext &ctx, const QKInterfaceDecoration &decoration,
                                 QKStringRef &r_text) {
    bool ok;
    if (decoration.has == 0)
        ok = QKStringCreateWithNativeChars("default", 7, r_text);
    else if ((decoration.word & kQKDecorationNumeric) != 0)
        ok = QKStringFormat(r_text, "%d", int32_t(decoration.word & 0x7fff));
    else {
        // Large enough for every word at once: the nine names have 61 characters and the eight
        // commas between them bring that to 69. Recheck the size when a row is added, since the
        // copy below has no bounds test.
        char names[128] = "";
        size_t used = 0;
        // Bits that have no row, such as live resizing or the window shape, are left out of the
        // text. A word in which no row's bit is set gives an empty string.
        for (const DecorationWord &w : kDecorationWords) {
            if ((decoration.word & w.format_bit) == 0)
                continue;
            size_t n = std::strlen(w.name);
            if (used != 0)
                names[used++] = ',';
            // Copies the name without its terminator. The string is later created from the count
            // in used, so the buffer never needs one.
            std::memcpy(names + used, w.name, n);
            used += n;
        }
        ok = QKStringCreateWithNativeChars(names, uint32_t(used), r_text);
    }
    // Shared by all three forms: whichever string creation failed, the context is marked here
    // once.
    if (!ok)
        ctx.status = kQKExecutionStatusError;
    return ok;
}

// The type record works with untyped pointers. These adapters restore the type, so the value
// passed in must really be a QKInterfaceDecoration.
static bool ParseDecoration(QKExecutionContext &ctx, QKStringRef text, void *r_value) {
    return QKInterfaceDecorationParse(ctx, text, *static_cast<QKInterfaceDecoration *>(r_value));
}
static bool FormatDecoration(QKExecutionContext &ctx, const void *value, QKStringRef &r_text) {
    return QKInterfaceDecorationFormat(ctx, *static_cast<const QKInterfaceDecoration *>(value), r_text);
}
// The value is two plain integers and owns nothing, so there is nothing to give back.
static void FreeDecoration(QKExecutionContext &, void *) {}

// Lets the property system treat decorations as a value of its own kind: size gives the storage to
// set aside, and the function pointers turn that storage into text and back.
const QKExecCustomTypeInfo kQKInterfaceDecorationTypeInfo = {.name = "Interface.Decoration",
                                                             .size = sizeof(QKInterfaceDecoration),
                                                             .parse = ParseDecoration,
                                                             .format = FormatDecoration,
                                                             .free = FreeDecoration};

// ---------------------------------------------------------------------------------------
// The enumerations (the style's is shared: script/interface_elements.h). The first element
// of a value is the one shown.

static const QKExecEnumTypeElement kCharsets[] = {{"ISO", 0, true}, {"MacOS", 1, true}};
// Values 0 and 1 match what getCharsetProperty derives from the charset state bit.
const QKExecEnumTypeInfo kQKInterfaceCharsetTypeInfo = {"Interface.Charset", uint32_t(std::size(kCharsets)),
                                                        kCharsets};

// The numbers matter beyond this list: usesPrintMetrics tests modes 1 and 5 by value, so
// renumbering an entry here changes text layout in fullscreen.
static const QKExecEnumTypeElement kFullscreenModes[] = {
    {"", 1, false},         {"exactfit", 2, false}, {"letterbox", 3, false},
    {"noborder", 4, false}, {"noscale", 5, false},  {"showAll", 6, false},
};
// The element count comes from the array, so a new entry needs no second edit. The same holds for
// the other enumerations here.
const QKExecEnumTypeInfo kQKInterfaceStackFullscreenModeTypeInfo = {
    "Interface.StackFullscreenMode", uint32_t(std::size(kFullscreenModes)), kFullscreenModes};

// Value 3, plain "opengl", is a request and not a final type: setCompositorTypeProperty turns it
// into 5 or 4 before anything is stored.
static const QKExecEnumTypeElement kCompositorTypes[] = {
    {"none", 0, true},          {"Software", 1, false},      {"CoreGraphics", 2, false},
    {"opengl", 3, false},       {"Static OpenGL", 4, false}, {"Dynamic OpenGL", 5, false},
};
const QKExecEnumTypeInfo kQKInterfaceCompositorTypeTypeInfo = {
    "Interface.CompositorType", uint32_t(std::size(kCompositorTypes)), kCompositorTypes};

// ---------------------------------------------------------------------------------------
// Small helpers.

static bool Failed(QKExecutionContext &ctx) {
    // Marks the context and answers false, so a setter or getter can leave with a single "return
    // Failed(ctx)". It sets the status without naming a particular error, unlike legacyThrow.
    ctx.status = kQKExecutionStatusError;
    return false;
}

// Hands the caller a reference of its own in every case, also for the shared empty string, so the
// result is released the same way whether or not the field was set. It always succeeds.
static bool RetainOrEmpty(QKStringRef text, QKStringRef &r_text) {
    r_text = QKValueRetain(text != nullptr ? text : kQKEmptyString);
    return true;
}

// A flag of the flag word, set or cleared.
#define QK_STACK_FLAG(Name, Bit)                                                   \
    bool QKStack::get##Name##Property(QKExecutionContext &, bool &r_value) {       \
        r_value = getFlag(Bit);                                                    \
        return true;                                                               \
    }                                                                              \
    bool QKStack::set##Name##Property(QKExecutionContext &, bool value) {          \
        setFlag(value, Bit);                                                       \
        return true;                                                               \
    }
// Each line expands to a getter and a setter. The setter stores the bit and does nothing more: no
// window is rebuilt and nothing is redrawn. A flag that an open window must follow needs a
// written-out setter, as resizable has.
QK_STACK_FLAG(CantAbort, kQKStackFlagCantAbort)
QK_STACK_FLAG(CantDelete, kQKStackFlagCantDelete)
QK_STACK_FLAG(DestroyStack, kQKStackFlagDestroyStack)
QK_STACK_FLAG(DestroyWindow, kQKStackFlagDestroyWindow)
QK_STACK_FLAG(DynamicPaths, kQKStackFlagDynamicPaths)
QK_STACK_FLAG(AlwaysBuffer, kQKStackFlagAlwaysBuffer)
QK_STACK_FLAG(WindowManagerPlace, kQKStackFlagWindowManagerPlace)
QK_STACK_FLAG(HCAddressing, kQKStackFlagHCAddressing)
#undef QK_STACK_FLAG

// ---------------------------------------------------------------------------------------
// Print metrics, fullscreen and the view.

bool QKStack::usesPrintMetrics() const {
    // The formatForPrinting flag decides alone, whatever the fullscreen state or mode is.
    if (getFlag(kQKStackFlagFormatForPrinting))
        return true;
    int32_t mode = getFullscreenMode();
    // Otherwise fullscreen counts, except in mode 1 and in mode 5 ("noscale"). Fullscreen with
    // "letterbox" (3) answers true; the same mode outside fullscreen answers false.
    return (m_flags2 & kQKStackFlag2Fullscreen) != 0 && mode != 1 && mode != 5;
}

// After a setter that may change the print-metrics answer: an open stack whose answer
// changed lays its text out again from its parent's font.
static void PrintMetricsChanged(QKStack *stack, bool before) {
    // The before value must be read ahead of the change, or the comparison sees the new state
    // twice and the layout is never refreshed. Closed stacks are left alone.
    if (stack->usesPrintMetrics() == before || stack->getOpenCount() == 0)
        return;
    // A stack without a parent passes null in place of an inherited font.
    QKObject *parent = stack->getParent();
    stack->recomputeFonts(parent != nullptr ? parent->getFont() : nullptr);
    stack->dirtyAll();
}

// Reads the stored bit, not the window, so it answers for closed stacks too.
bool QKStack::getFullscreenProperty(QKExecutionContext &, bool &r_value) {
    r_value = (m_flags2 & kQKStackFlag2Fullscreen) != 0;
    return true;
}

// The order matters: the old metrics answer first, then the rectangle, then the flag bit, then the
// window, and last the comparison that may lay the text out again.
bool QKStack::setFullscreenProperty(QKExecutionContext &, bool value) {
    bool on = (m_flags2 & kQKStackFlag2Fullscreen) != 0;
    // Without this exit, setting fullscreen a second time would overwrite restoreRect with the
    // fullscreen rectangle and the way back would be lost.
    if (on == value)
        return true;
    bool before = usesPrintMetrics();
    // Going fullscreen remembers the present rectangle, and leaving puts it back. An empty
    // restoreRect means none was remembered, and the current rectangle is kept. The qualified call
    // runs the object's own setRect directly.
    if (value)
        restoreRect = getRect();
    else if (!QKRectangleIsEmpty(restoreRect))
        QKObject::setRect(restoreRect);
    // The bit has to change before PrintMetricsChanged runs, because usesPrintMetrics reads it.
    setFlags2(value, kQKStackFlag2Fullscreen);
    setFullscreen(value);
    PrintMetricsChanged(this, before);
    return true;
}

bool QKStack::getFullscreenModeProperty(QKExecutionContext &, int32_t &r_mode) {
    r_mode = getFullscreenMode();
    return true;
}

// Changing the mode can switch print metrics on or off while the stack is fullscreen. Going from
// "noscale" (5) to "letterbox" (3), for example, turns them on and an open stack is laid out
// again.
bool QKStack::setFullscreenModeProperty(QKExecutionContext &, int32_t mode) {
    if (mode == getFullscreenMode())
        return true;
    bool before = usesPrintMetrics();
    setFullscreenMode(mode);
    PrintMetricsChanged(this, before);
    return true;
}

bool QKStack::getFormatForPrintingProperty(QKExecutionContext &, bool &r_value) {
    r_value = getFlag(kQKStackFlagFormatForPrinting);
    return true;
}

// There is no early exit for an unchanged value: PrintMetricsChanged compares the answers and does
// nothing when they agree. That also covers a fullscreen stack which used print metrics already.
bool QKStack::setFormatForPrintingProperty(QKExecutionContext &, bool value) {
    bool before = usesPrintMetrics();
    setFlag(value, kQKStackFlagFormatForPrinting);
    PrintMetricsChanged(this, before);
    return true;
}

// Gives the scale the view really uses, which went through a float, so 0.1 reads back as the
// nearest float and not as the exact double that was set.
bool QKStack::getScaleFactorProperty(QKExecutionContext &, double &r_scale) {
    r_scale = getViewScale();
    return true;
}

// The view works in floats: a scale that is no positive finite float (an overflow, or a
// value that rounds to 0) is refused as 0 is.
bool QKStack::setScaleFactorProperty(QKExecutionContext &ctx, double scale) {
    float view_scale = float(scale);
    // Both widths are tested. NaN fails "scale > 0", while 1e-60 is positive as a double but
    // becomes 0 as a float and is caught by the second test.
    if (!(scale > 0) || !(view_scale > 0) || !std::isfinite(view_scale)) {
        ctx.legacyThrow(kQKExecErrorStackScaleFactor);
        return false;
    }
    setViewScale(view_scale);
    return true;
}

// The answer is whether a tile cache exists now, not a stored wish, so it can differ from the
// value last set.
bool QKStack::getAcceleratedRenderingProperty(QKExecutionContext &, bool &r_value) {
    r_value = hasTileCache();
    return true;
}

bool QKStack::setAcceleratedRenderingProperty(QKExecutionContext &, bool value) {
    setAcceleratedRendering(value);
    return true;
}

bool QKStack::getCompositorTypeProperty(QKExecutionContext &, int32_t &r_type) {
    r_type = int32_t(getCompositorType());
    return true;
}

bool QKStack::setCompositorTypeProperty(QKExecutionContext &ctx, int32_t type) {
    // "opengl" resolves to the dynamic form (5) when that is supported and to the static form (4)
    // otherwise. The choice then passes the same support test as a type named directly, so it can
    // still be refused.
    if (type == 3)
        type = QKTileCacheIsCompositorTypeSupported(5) ? 5 : 4;
    if (!QKTileCacheIsCompositorTypeSupported(uint32_t(type))) {
        ctx.legacyThrow(kQKExecErrorStackCompositorType);
        return false;
    }
    setCompositorType(uint32_t(type));
    // What is on screen was drawn with the previous compositor, so the whole stack is marked for
    // redrawing.
    dirtyAll();
    return true;
}

// For an optional value the pointer arrives aimed at the caller's storage. Writing through it
// gives a value; setting the pointer itself to null reports the property as empty, which happens
// here when there is no tile cache.
bool QKStack::getCompositorCacheLimitProperty(QKExecutionContext &, uint32_t *&r_limit) {
    if (hasTileCache())
        *r_limit = getCompositorCacheLimit();
    else
        r_limit = nullptr;
    return true;
}

bool QKStack::setCompositorCacheLimitProperty(QKExecutionContext &ctx, uint32_t *limit) {
    // Empty can be read but not set: null is refused before it is dereferenced. The tile size
    // setter follows the same rule.
    if (limit == nullptr) {
        ctx.legacyThrow(kQKExecErrorStackEmptyCompositorValue);
        return false;
    }
    setCompositorCacheLimit(*limit);
    return true;
}

// Same convention as the cache limit: null when the stack has no tile cache.
bool QKStack::getCompositorTileSizeProperty(QKExecutionContext &, uint32_t *&r_size) {
    if (hasTileCache())
        *r_size = getCompositorTileSize();
    else
        r_size = nullptr;
    return true;
}

bool QKStack::setCompositorTileSizeProperty(QKExecutionContext &ctx, uint32_t *size) {
    if (size == nullptr) {
        ctx.legacyThrow(kQKExecErrorStackEmptyCompositorValue);
        return false;
    }
    // The size is checked before it is stored, so a refused value leaves the earlier tile size in
    // force.
    if (!isValidCompositorTileSize(*size)) {
        ctx.legacyThrow(kQKExecErrorStackTileSize);
        return false;
    }
    setCompositorTileSize(*size);
    return true;
}

// The plain form reports the setting itself, even while there is no tile cache for it to act on.
bool QKStack::getDeferScreenUpdatesProperty(QKExecutionContext &, bool &r_value) {
    r_value = deferScreenUpdates;
    return true;
}

bool QKStack::getEffectiveDeferScreenUpdatesProperty(QKExecutionContext &, bool &r_value) {
    // The setting has an effect only together with a tile cache, so the effective form needs both.
    r_value = deferScreenUpdates && hasTileCache();
    return true;
}

bool QKStack::setDeferScreenUpdatesProperty(QKExecutionContext &, bool value) {
    deferScreenUpdates = value;
    return true;
}

bool QKStack::getScrollProperty(QKExecutionContext &, int32_t &r_scroll) {
    r_scroll = getScroll();
    return true;
}

// ---------------------------------------------------------------------------------------
// Identity, files and the plain settings.

// 0 for a main stack; a substack's place among its main stack's substacks.
bool QKStack::getNumberProperty(QKExecutionContext &, uint32_t &r_number) {
    // The answer stays 0 on every path except a match in the ring below.
    r_number = 0;
    // A parent that is a stack does not prove this is a substack, since setMainStackProperty gives
    // main stacks the dispatcher's first stack as parent. Such a stack is simply not found in the
    // ring and keeps 0.
    QKObject *parent = getParent();
    if (parent == nullptr || parent->getType() != kQKObjectTypeStack || parent == QKdispatcher)
        return true;
    QKStack *main = static_cast<QKStack *>(parent);
    if (main->m_substacks == nullptr)
        return true;
    // The substacks form a ring, so the walk ends on returning to the head and not on null.
    // Counting starts at 1: the second substack gets 2.
    uint32_t n = 0;
    QKStack *s = main->m_substacks;
    do {
        n++;
        if (s == this) {
            r_number = n;
            return true;
        }
        s = static_cast<QKStack *>(s->next());
    } while (s != main->m_substacks);
    return true;
}

bool QKStack::getStackLayerProperty(QKExecutionContext &, int32_t &r_layer) {
    // A fixed answer for this property, whatever the stack's state is.
    r_layer = 0;
    return true;
}

// The dispatcher's list decides when there is one, because a main stack may have another stack as
// its parent. The parent's type is consulted only without a dispatcher.
static bool IsMainStack(const QKStack *stack) {
    if (QKdispatcher != nullptr)
        return QKdispatcher->isMainStack(stack);
    return stack->getParent() == nullptr || stack->getParent()->getType() != kQKObjectTypeStack;
}

// The stack's own file name. For a substack this may be empty where the effective form finds its
// main stack's name.
bool QKStack::getFileNameProperty(QKExecutionContext &, QKStringRef &r_name) {
    return RetainOrEmpty(m_file_name, r_name);
}

bool QKStack::getEffectiveFileNameProperty(QKExecutionContext &, QKStringRef &r_name) {
    QKStack *stack = this;
    // Climbs from a substack to its main stack and takes the file name there. The limit of 64
    // steps ends the walk even if the parent links should form a loop.
    for (int guard = 0; guard < 64 && !IsMainStack(stack); guard++) {
        QKObject *parent = stack->getParent();
        if (parent == nullptr || parent->getType() != kQKObjectTypeStack)
            break;
        stack = static_cast<QKStack *>(parent);
    }
    return RetainOrEmpty(stack->m_file_name, r_name);
}

bool QKStack::setFileNameProperty(QKExecutionContext &ctx, QKStringRef name) {
    // A substack is refused, as its file is that of the main stack, which the effective getter
    // looks up.
    if (!IsMainStack(this)) {
        ctx.legacyThrow(kQKExecErrorStackNotMainStack);
        return false;
    }
    setFileName(name);
    return true;
}

// Reads true whatever was set. The setter below accepts a value and drops it, so scripts that set
// the property carry on without an error.
bool QKStack::getSaveCompressedProperty(QKExecutionContext &, bool &r_value) {
    r_value = true;
    return true;
}

bool QKStack::setSaveCompressedProperty(QKExecutionContext &, bool) {
    return true;
}

// Stored bits 0-2 to the style shown, and back.
bool QKStack::getStyleProperty(QKExecutionContext &, int32_t &r_style) {
    // Indexed by the three stored bits, so all eight values need an entry. Stored 0 shows as style
    // 1, and so do 5, 6 and 7.
    static const int32_t kShown[8] = {1, 3, 4, 5, 6, 1, 1, 1};
    r_style = kShown[getStyle()];
    return true;
}

bool QKStack::setStyleProperty(QKExecutionContext &, int32_t style) {
    // Styles without a case of their own are stored as 0 and read back as 1. Style 4 is stored as
    // 2 and shown as 4 again.
    uint32_t bits = 0;
    if (style == 3)
        bits = 1;
    else if (style == 4)
        bits = 2;
    else if (style == 5 || style == 6)
        bits = 3;
    // The old bits are cleared first because setting only adds bits: going from stored 2 to 1
    // without this would leave 3, another style.
    setFlag(false, kQKStackFlagStyleMask);
    setFlag(true, bits);
    // The style shapes the window itself, so an open stack gets open mode 1 and a new window. A
    // closed stack just keeps the bits for its next opening.
    if (getOpenCount() != 0) {
        setOpenMode(1);
        recreateWindow();
    }
    return true;
}

// Goes through getCantModify and not straight to the flag, so whatever that method takes into
// account shows here too.
bool QKStack::getCantModifyProperty(QKExecutionContext &, bool &r_value) {
    r_value = getCantModify();
    return true;
}

bool QKStack::setCantModifyProperty(QKExecutionContext &, bool value) {
    // changeFlags reports whether the flag really changed. An unchanged flag or a closed stack
    // needs none of the steps below.
    if (!changeFlags(value, kQKStackFlagCantModify) || getOpenCount() == 0)
        return true;
    uint32_t mode = getMode();
    // Modes 1 and 2 are the pair that the flag switches between: 2 when modifying is barred, 1
    // when it is allowed. A stack open in another mode keeps it.
    if (mode == 1 || mode == 2)
        setOpenMode(value ? 2 : 1);
    // Group editing ends in both directions of the change, and the title is refreshed along with
    // it.
    stopEditingGroup();
    invalidateTitle();
    // Re-registered with the open-stack list, which keeps stacks by their mode.
    if (QKstacks != nullptr) {
        // Removal has to come before adding, so that the stack is not listed twice.
        QKstacks->remove(this);
        QKstacks->add(this);
    }
    return true;
}

// The title as set; an unset one reads as empty text and does not fall back to the stack's name.
bool QKStack::getTitleProperty(QKExecutionContext &, QKStringRef &r_title) {
    return RetainOrEmpty(m_title, r_title);
}

// Storing the title does not by itself refresh the window, hence the explicit invalidation. The
// Unicode form does the same.
bool QKStack::setTitleProperty(QKExecutionContext &, QKStringRef title) {
    setTitle(title);
    invalidateTitle();
    return true;
}

bool QKStack::getUnicodeTitleProperty(QKExecutionContext &ctx, QKDataRef &r_title) {
    // An unset title is encoded as the empty string, because the encoder needs a real string to
    // work on.
    if (!QKStringEncode(m_title != nullptr ? m_title : kQKEmptyString, kQKStringEncodingUTF16, false, r_title))
        return Failed(ctx);
    return true;
}

// An odd byte count is no UTF-16 text: refused, where the decoder would make a character of
// the odd byte.
bool QKStack::setUnicodeTitleProperty(QKExecutionContext &ctx, QKDataRef title) {
    QKStringRef text = nullptr;
    // The length test comes first, so odd data never reaches the decoder. A refused value leaves
    // the old title in place.
    if ((QKDataGetByteCount(title) & 1) != 0 || !QKStringDecode(title, kQKStringEncodingUTF16, false, text))
        return Failed(ctx);
    setTitle(text);
    // The decoded string belongs to this setter and is given up once the title has been set from
    // it.
    QKValueRelease(text);
    invalidateTitle();
    return true;
}

// ---------------------------------------------------------------------------------------
// Decorations.

static bool HasDecoration(const QKStack *stack, uint16_t bit) {
    // Both parts are needed: a word left over from earlier does not count while the flag is off. A
    // stack without own decorations therefore answers false for each bit, although its window may
    // show the defaults.
    return stack->getFlag(kQKStackFlagDecorations) && (stack->decorations & bit) != 0;
}

// The first single decoration set gives the stack decorations 31.
static void SetDecoration(QKStack *stack, uint16_t bit, bool on) {
    // Starting from the default word keeps the other decorations. Turning off closeBox on a stack
    // without own decorations removes the close box and leaves the rest of the default set;
    // starting from 0 would strip the window bare.
    if (!stack->getFlag(kQKStackFlagDecorations)) {
        stack->decorations = kQKDecorationsDefault;
        stack->setFlag(true, kQKStackFlagDecorations);
    }
    // The arithmetic is done in int, so the result is cast back to the 16-bit word.
    stack->decorations = uint16_t(on ? stack->decorations | bit : stack->decorations & ~bit);
    // Decorations are given to a window when it is made, so an open one is rebuilt. This happens
    // even if the bit already had the wanted value.
    if (stack->getOpenCount() != 0)
        stack->recreateWindow();
}

// Produces a getter and setter pair for one bit. Several script properties can share a pair:
// zoomBox and maximizeBox both reach ZoomBox in the table.
#define QK_STACK_DECORATION(Name, Bit)                                                 \
    bool QKStack::get##Name##Property(QKExecutionContext &, bool &r_value) {           \
        r_value = HasDecoration(this, Bit);                                            \
        return true;                                                                   \
    }                                                                                  \
    bool QKStack::set##Name##Property(QKExecutionContext &, bool value) {              \
        SetDecoration(this, Bit, value);                                               \
        return true;                                                                   \
    }
// Each line ties a property to a single bit, unlike the parsed words. Setting CollapseBox, for
// example, adds the minimize bit and does not touch the title bit.
QK_STACK_DECORATION(CloseBox, kQKDecorationClose)
QK_STACK_DECORATION(ZoomBox, kQKDecorationMaximize)
QK_STACK_DECORATION(Draggable, kQKDecorationTitle)
QK_STACK_DECORATION(CollapseBox, kQKDecorationMinimize)
QK_STACK_DECORATION(LiveResizing, kQKDecorationLiveResizing)
QK_STACK_DECORATION(SystemWindow, kQKDecorationSystem)
QK_STACK_DECORATION(Metal, kQKDecorationMetal)
#undef QK_STACK_DECORATION

bool QKStack::getWindowShadowProperty(QKExecutionContext &, bool &r_value) {
    // The stored bit says "no shadow", so the sense is turned round here and in the setter. A
    // stack without own decorations reads true.
    r_value = !HasDecoration(this, kQKDecorationNoShadow);
    return true;
}

bool QKStack::setWindowShadowProperty(QKExecutionContext &, bool value) {
    // Even setting the shadow to true gives the stack its own decorations, since SetDecoration
    // fills in the default word first.
    SetDecoration(this, kQKDecorationNoShadow, !value);
    return true;
}

bool QKStack::getDecorationsProperty(QKExecutionContext &, void *r_decorations) {
    QKInterfaceDecoration &d = *static_cast<QKInterfaceDecoration *>(r_decorations);
    // The word is passed on even when has is 0. The formatter looks at has first, so such a value
    // still reads as "default".
    d = {uint8_t(getFlag(kQKStackFlagDecorations) ? 1 : 0), decorations};
    return true;
}

bool QKStack::setDecorationsProperty(QKExecutionContext &, void *value) {
    const QKInterfaceDecoration &d = *static_cast<const QKInterfaceDecoration *>(value);
    // The flag and the word are compared separately. Going from "default" to a word that equals
    // the stored one is still a change, because the flag turns on.
    bool flag_changed = changeFlags(d.has != 0, kQKStackFlagDecorations);
    bool word_changed = decorations != d.word;
    decorations = d.word;
    // Writing back the same value stops here and spares an open stack the rebuilding of its
    // window.
    if (!flag_changed && !word_changed)
        return true;
    // An open stack is rebuilt at once. A closed one that still holds a window has it destroyed
    // instead, so the old decorations are not carried over to the next opening, and the remembered
    // shown title goes with it.
    if (getOpenCount() != 0)
        recreateWindow();
    else if (hasWindowHandle()) {
        destroyWindow();
        clearShownTitle();
    }
    return true;
}

// The image id as it was set; 0 means the window has no shape of its own.
bool QKStack::getWindowShapeProperty(QKExecutionContext &, uint32_t &r_id) {
    r_id = windowShape;
    return true;
}

// Setting a shape replaces the decorations and does not add to them, so earlier ones do not come
// back when the shape is removed.
bool QKStack::setWindowShapeProperty(QKExecutionContext &, uint32_t id) {
    windowShape = id;
    if (id != 0) {
        setFlag(true, kQKStackFlagDecorations);
        // Just the no-shadow bit survives from the old word; title, boxes and the rest are dropped
        // in favour of the shape bit.
        decorations = uint16_t((decorations & kQKDecorationNoShadow) | kQKDecorationShape);
        // With a mask already in place and the new image found, the open window merely takes the
        // new outline. Otherwise the window is rebuilt below.
        if (hasMaskShape() && findImage(id, nullptr) != nullptr) {
            updateWindowShape();
            return true;
        }
    } else {
        // Id 0 clears the flag as well as the shape bit, so the stack goes back to having no
        // decorations of its own.
        decorations = uint16_t(decorations & ~kQKDecorationShape);
        setFlag(false, kQKStackFlagDecorations);
    }
    if (getOpenCount() != 0) {
        recreateWindow();
        // Rebuilding may produce a mask again, in which case the contents must be drawn for the
        // new outline.
        if (hasMaskShape())
            dirtyAll();
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// The window: resizing, limits, iconic state and the rest.

bool QKStack::getResizableProperty(QKExecutionContext &, bool &r_value) {
    r_value = getFlag(kQKStackFlagResizable);
    return true;
}

bool QKStack::setResizableProperty(QKExecutionContext &, bool value) {
    // changeFlags is called first on purpose: the flag must be stored for a closed stack too, and
    // only the rebuilding depends on the stack being open.
    if (changeFlags(value, kQKStackFlagResizable) && getOpenCount() != 0)
        recreateWindow();
    return true;
}

// A changed limit reaches an open window: its owner again, and the rectangle it now has.
static void LimitsChanged(QKStack *stack) {
    // A closed stack needs nothing here; the limits are plain fields that stay stored. For an open
    // one the rectangle is read after the limits are passed on, as the window may have been
    // resized to fit them.
    if (stack->getOpenCount() == 0)
        return;
    stack->storeDefaultStackWindow();
    stack->syncRectFromWindow();
}

// A size limit set: its partner follows, so that the minimum never exceeds the maximum.
static void SetSizeLimit(QKStack *stack, uint16_t &limit, uint16_t &partner, bool minimum, uint32_t value) {
    // The limits are 16-bit fields, so the value is expected within 0 to 65535, the range of the
    // type that the table gives these properties.
    limit = uint16_t(value);
    // The value set last wins and the other one gives way. With a maximum of 300, setting the
    // minimum to 400 raises the maximum to 400; setting the maximum to 200 then lowers the minimum
    // to 200.
    if (minimum ? partner < limit : partner > limit)
        partner = limit;
    LimitsChanged(stack);
}

bool QKStack::getMinWidthProperty(QKExecutionContext &, uint32_t &r_value) {
    r_value = minWidth;
    return true;
}
bool QKStack::setMinWidthProperty(QKExecutionContext &, uint32_t value) {
    // The flag argument says which side is being set: true for a minimum, whose partner may be
    // raised, and false for a maximum, whose partner may be lowered. Mixing them up would pull the
    // partner the wrong way.
    SetSizeLimit(this, minWidth, maxWidth, true, value);
    return true;
}
bool QKStack::getMaxWidthProperty(QKExecutionContext &, uint32_t &r_value) {
    r_value = maxWidth;
    return true;
}
bool QKStack::setMaxWidthProperty(QKExecutionContext &, uint32_t value) {
    SetSizeLimit(this, maxWidth, minWidth, false, value);
    return true;
}
bool QKStack::getMinHeightProperty(QKExecutionContext &, uint32_t &r_value) {
    r_value = minHeight;
    return true;
}
// Height works like width, with its own pair; a change of height limits never touches the width
// limits.
bool QKStack::setMinHeightProperty(QKExecutionContext &, uint32_t value) {
    SetSizeLimit(this, minHeight, maxHeight, true, value);
    return true;
}
bool QKStack::getMaxHeightProperty(QKExecutionContext &, uint32_t &r_value) {
    r_value = maxHeight;
    return true;
}
bool QKStack::setMaxHeightProperty(QKExecutionContext &, uint32_t value) {
    SetSizeLimit(this, maxHeight, minHeight, false, value);
    return true;
}

// Both recent lists come from the global record of visited cards, narrowed to this stack. The form
// selects short names or long ids.
static bool RecentList(QKExecutionContext &ctx, QKStack *stack, uint32_t form, QKStringRef &r_list) {
    r_list = nullptr;
    if (QKrecentcards == nullptr || !QKrecentcards->getCards(ctx, r_list, stack, form)) {
        // A failed call may have left a string behind, so it is released before the empty text
        // takes its place. The getter itself then reports success.
        QKValueReleaseAny(r_list);
        r_list = QKValueRetain(kQKEmptyString);
    }
    return true;
}

bool QKStack::getRecentNamesProperty(QKExecutionContext &ctx, QKStringRef &r_list) {
    return RecentList(ctx, this, kQKNameFormShortName, r_list);
}

bool QKStack::getRecentCardsProperty(QKExecutionContext &ctx, QKStringRef &r_list) {
    return RecentList(ctx, this, kQKNameFormLongId, r_list);
}

bool QKStack::getIconicProperty(QKExecutionContext &, bool &r_value) {
    r_value = isIconic();
    return true;
}

bool QKStack::setIconicProperty(QKExecutionContext &, bool value) {
    // The state bit is stored even for a closed stack or one without a window; the display is told
    // only when there is a window to act on.
    if (!changeStates(value, kQKStackStateIconic) || getOpenCount() == 0 || m_window == nullptr)
        return true;
    storeDefaultStackWindow();
    // Without a display, the state and the stored window data still change and only the visible
    // step is left out.
    if (QKdisplay != nullptr) {
        if (value)
            QKdisplay->iconifyWindow(m_window);
        else
            QKdisplay->uniconifyWindow(m_window);
    }
    return true;
}

bool QKStack::getStartUpIconicProperty(QKExecutionContext &, bool &r_value) {
    r_value = getFlag(kQKStackFlagStartUpIconic);
    return true;
}

bool QKStack::setStartUpIconicProperty(QKExecutionContext &, bool value) {
    // An unchanged flag or a closed stack skips the window data. The window is not iconified here;
    // this setting is separate from iconic.
    if (changeFlags(value, kQKStackFlagStartUpIconic) && getOpenCount() != 0)
        storeDefaultStackWindow();
    return true;
}

bool QKStack::getIconProperty(QKExecutionContext &, uint32_t &r_id) {
    r_id = icon;
    return true;
}

// Only an open stack shows an icon, so only an open one takes a new one.
bool QKStack::setIconProperty(QKExecutionContext &, uint32_t id) {
    // The id of a closed stack is quietly ignored: the setter reports success and the old icon
    // stays.
    if (getOpenCount() != 0 && id != icon)
        icon = id;
    return true;
}

bool QKStack::getModeProperty(QKExecutionContext &, int32_t &r_mode) {
    r_mode = int32_t(getMode());
    return true;
}

bool QKStack::getWindowIdProperty(QKExecutionContext &, uint32_t &r_id) {
    // A stack without a window reports 0, so the provider is never asked about a null window.
    r_id = m_window != nullptr ? uint32_t(QKStackGetWindowProvider().windowId(m_window)) : 0;
    return true;
}

bool QKStack::getPixmapIdProperty(QKExecutionContext &, uint32_t &r_id) {
    // A fixed 0, like the fixed 10000 and 0 of size and freeSize below: the property can be read,
    // but it does not describe the stack.
    r_id = 0;
    return true;
}

bool QKStack::getHCStackProperty(QKExecutionContext &, bool &r_value) {
    r_value = isHCStack();
    return true;
}

bool QKStack::getSizeProperty(QKExecutionContext &, uint32_t &r_size) {
    r_size = 10000;
    return true;
}

bool QKStack::getFreeSizeProperty(QKExecutionContext &, uint32_t &r_size) {
    r_size = 0;
    return true;
}

bool QKStack::getLockScreenProperty(QKExecutionContext &, bool &r_value) {
    // The lock is one global count and not a property of this stack, so each stack gives the same
    // answer.
    r_value = QKscreenlockcount != 0;
    return true;
}

bool QKStack::setLockScreenProperty(QKExecutionContext &, bool value) {
    // True and false are steps on the global lock, not a stored value: every set calls lock or
    // unlock, even when the property already reads as the value being set.
    if (value)
        QKScreenLock();
    else
        QKScreenUnlockWithEffect();
    return true;
}

bool QKStack::getEditMenusProperty(QKExecutionContext &, bool &r_value) {
    r_value = getStateBits(kQKStackStateEditMenus);
    return true;
}

bool QKStack::setEditMenusProperty(QKExecutionContext &, bool value) {
    // The state is stored for closed stacks as well. For an open one the rectangle is taken from
    // the window before the menu bar is updated.
    if (changeStates(value, kQKStackStateEditMenus) && getOpenCount() != 0) {
        syncRectFromWindow();
        updateMenubar();
    }
    return true;
}

bool QKStack::getCharsetProperty(QKExecutionContext &, int32_t &r_charset) {
    // The enumeration has the two values 0 and 1, so the state bit maps directly onto them.
    r_charset = getStateBits(kQKStackStateCharset) ? 1 : 0;
    return true;
}

bool QKStack::getModifiedMarkProperty(QKExecutionContext &, bool &r_value) {
    r_value = (m_flags2 & kQKStackFlag2ModifiedMark) != 0;
    return true;
}

bool QKStack::setModifiedMarkProperty(QKExecutionContext &, bool value) {
    // Just the bit is stored; nothing here refreshes the window's title.
    setFlags2(value, kQKStackFlag2ModifiedMark);
    return true;
}

bool QKStack::getIgnoreMouseEventsProperty(QKExecutionContext &, bool &r_value) {
    r_value = (m_flags2 & kQKStackFlag2IgnoreMouseEvents) != 0;
    return true;
}

bool QKStack::setIgnoreMouseEventsProperty(QKExecutionContext &, bool value) {
    // The old bit has to be compared before it is overwritten. The window style is refreshed only
    // on a real change of an open stack.
    bool changed = ((m_flags2 & kQKStackFlag2IgnoreMouseEvents) != 0) != value;
    setFlags2(value, kQKStackFlag2IgnoreMouseEvents);
    if (changed && getOpenCount() != 0)
        refreshExtendedStyle();
    return true;
}

// 1 + the index of the screen that holds most of the stack's rectangle; 1 without screens.
bool QKStack::getScreenProperty(QKExecutionContext &, int32_t &r_screen) {
    // Set before anything can fail, so a missing display or a failed listing still gives a valid
    // screen number.
    r_screen = 1;
    QKDisplayInfo *displays = nullptr;
    uint32_t count = 0;
    if (QKdisplay == nullptr || !QKdisplay->listDisplays(false, displays, count))
        return true;
    QKRectangle rect = getRect();
    // Starting at -1 lets the first screen win even with an area of 0, so a stack that lies off
    // every screen reports 1. The strict comparison below keeps the earlier screen on a tie.
    int64_t best = -1;
    for (uint32_t i = 0; i < count; i++) {
        QKRectangle common = QKRectangleIntersect(rect, displays[i].viewport);
        // Widened before multiplying, so large rectangles cannot overflow the product. A window
        // sharing 300 by 400 with screen 1 and 500 by 400 with screen 2 gives 120000 and 200000,
        // hence 2.
        int64_t area = int64_t(common.width) * common.height;
        if (area > best) {
            best = area;
            r_screen = int32_t(i + 1);
        }
    }
    // The array from listDisplays belongs to this getter once the call has succeeded.
    QKMemoryDeleteArray(displays);
    return true;
}

// ---------------------------------------------------------------------------------------
// Text and tables: externals, stack files, the menu bar.

bool QKStack::getExternalsProperty(QKExecutionContext &, QKStringRef &r_text) {
    // The externals text as set. The names of the commands and functions they provide come from
    // the plug-in table instead.
    return RetainOrEmpty(m_externals, r_text);
}

bool QKStack::setExternalsProperty(QKExecutionContext &, QKStringRef text) {
    setExternals(text);
    return true;
}

// The lists of the plug-in table; empty when the stack has none.
static bool ExternalList(QKExternalHandlerList *list, uint32_t kind, QKStringRef &r_list) {
    // kind 0 lists the packages, and other values go to the host as the handler kind: 1 for
    // commands and 2 for functions. A missing host is treated like a stack without externals.
    const QKExternalHost *host = QKExternalHostGet();
    if (list == nullptr || host == nullptr)
        return RetainOrEmpty(nullptr, r_list);
    return kind == 0 ? host->list_externals(list, r_list) : host->list_handlers(list, kind, r_list);
}

bool QKStack::getExternalCommandsProperty(QKExecutionContext &ctx, QKStringRef &r_list) {
    // The failure helper runs only if the list could not be made, and it returns false itself, so
    // the whole expression is the getter's result.
    return ExternalList(m_external_handlers, 1, r_list) || Failed(ctx);
}
bool QKStack::getExternalFunctionsProperty(QKExecutionContext &ctx, QKStringRef &r_list) {
    return ExternalList(m_external_handlers, 2, r_list) || Failed(ctx);
}
bool QKStack::getExternalPackagesProperty(QKExecutionContext &ctx, QKStringRef &r_list) {
    return ExternalList(m_external_handlers, 0, r_list) || Failed(ctx);
}

bool QKStack::getStackFilesProperty(QKExecutionContext &ctx, QKStringRef &r_text) {
    // The text is built by getStackFiles; a failure there is turned into the context's error
    // state, which the caller checks.
    if (!getStackFiles(r_text))
        return Failed(ctx);
    return true;
}

bool QKStack::setStackFilesProperty(QKExecutionContext &ctx, QKStringRef text) {
    if (!setStackFiles(text))
        return Failed(ctx);
    return true;
}

bool QKStack::getMenubarProperty(QKExecutionContext &, QKStringRef &r_name) {
    // The menu bar is kept as a name and not as text, so its string has to be fetched, and only
    // when a name is set.
    return RetainOrEmpty(m_menubar != nullptr ? QKNameGetString(m_menubar) : nullptr, r_name);
}

bool QKStack::setMenubarProperty(QKExecutionContext &ctx, QKStringRef text) {
    QKNameRef name = nullptr;
    if (!QKNameCreate(text, name))
        return Failed(ctx);
    // Compared without regard to case, so setting "MAIN" over "Main" changes nothing and the old
    // spelling stays. The comparison comes before setMenubar because the old string belongs to the
    // name being replaced.
    QKStringRef old = m_menubar != nullptr ? QKNameGetString(m_menubar) : kQKEmptyString;
    if (QKStringIsEqualTo(old, text, kQKStringOptionCaseless)) {
        QKValueRelease(name);
        return true;
    }
    setMenubar(name);
    QKValueRelease(name);
    // The flag records whether a menu bar is named at all, so it must follow the text, also when
    // the text is cleared.
    setFlag(!QKStringIsEmpty(text), kQKStackFlagMenubar);
    if (getOpenCount() != 0) {
        // The rectangle is read from the window before the menu bar changes, and the redraw
        // follows last.
        syncRectFromWindow();
        updateMenubar();
        dirtyAll();
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Lists of the stack's cards and groups.

// The control list the background lists walk: the saved one while a background is edited.
QKControl *QKStack::backgroundListSource() const {
    // While a background is being edited, m_controls does not hold the stack's full list. Walking
    // it then would report the wrong groups.
    return m_saved_controls != nullptr ? m_saved_controls : m_controls;
}

// Builds all four lists of backgrounds and shared groups, one entry per line. The shared argument
// chooses which groups count, and ids chooses ids or names.
static bool GroupList(QKExecutionContext &ctx, QKStack *stack, bool shared, bool ids, QKStringRef &r_list) {
    QKTextListRef list = nullptr;
    if (!QKTextListCreateMutable('\n', list))
        return Failed(ctx);
    bool ok = true;
    QKControl *head = stack->backgroundListSource();
    if (QKControl *control = head) {
        do {
            if (control->getType() == kQKObjectTypeGroup) {
                uint32_t flags = control->getFlags();
                // The two tests have opposite senses: a shared group is listed when its bit is
                // set, a background when the "not background" bit is clear. One group can be in
                // both lists.
                bool listed = shared ? (flags & kQKGroupFlagSharedBehavior) != 0
                                     : (flags & kQKGroupFlagNotBackground) == 0;
                if (listed)
                    ok = ids ? QKTextListAppendFormat(list, "%d", int32_t(control->getId()))
                             : QKTextListAppendValue(list, QKNameGetString(control->getName()));
            }
            // The controls form a ring, so the walk ends at the head again. It also ends at the
            // first failed append, before ok could be overwritten by a later success.
            control = static_cast<QKControl *>(control->next());
        } while (ok && control != head);
    }
    // The copy takes the list with it, as its name says. The list is therefore released here only
    // if an append failed and the copy was never tried; releasing it in both cases would free it
    // twice.
    if (!ok || !QKTextListCopyAsStringAndRelease(list, r_list)) {
        if (!ok)
            QKValueRelease(list);
        return Failed(ctx);
    }
    return true;
}

// The four getters differ in two arguments only: backgrounds or shared groups, then names or ids.
bool QKStack::getBackgroundNamesProperty(QKExecutionContext &ctx, QKStringRef &r_list) {
    return GroupList(ctx, this, false, false, r_list);
}
bool QKStack::getBackgroundIdsProperty(QKExecutionContext &ctx, QKStringRef &r_list) {
    return GroupList(ctx, this, false, true, r_list);
}
bool QKStack::getSharedGroupNamesProperty(QKExecutionContext &ctx, QKStringRef &r_list) {
    return GroupList(ctx, this, true, false, r_list);
}
bool QKStack::getSharedGroupIdsProperty(QKExecutionContext &ctx, QKStringRef &r_list) {
    return GroupList(ctx, this, true, true, r_list);
}

// Counts a ring by going round once. An empty ring is a null head and gives 0.
static uint32_t CountRing(QKListNode *head) {
    uint32_t n = 0;
    if (QKListNode *node = head)
        do {
            n++;
            node = node->next();
        } while (node != head);
    return n;
}

// Gives the caller a new array that it must free. An empty stack gives a count of 0 and a null
// array, which is a success and not an error.
bool QKStack::getCardIdsProperty(QKExecutionContext &ctx, uint32_t &r_count, int32_t *&r_ids) {
    uint32_t count = CountRing(m_cards);
    r_count = 0;
    r_ids = nullptr;
    if (count == 0)
        return true;
    // On failure the count is still 0, so the caller never sees a count without an array behind
    // it.
    if (!QKMemoryNewArray(count, sizeof(int32_t), r_ids))
        return Failed(ctx);
    QKCard *card = m_cards;
    // Bounded by the count taken above and not by meeting the head again, so the walk cannot write
    // past the array.
    for (uint32_t i = 0; i < count; i++, card = static_cast<QKCard *>(card->next()))
        r_ids[i] = int32_t(card->getId());
    // Set last, once every entry has been filled.
    r_count = count;
    return true;
}

bool QKStack::getCardNamesProperty(QKExecutionContext &ctx, uint32_t &r_count, QKStringRef *&r_names) {
    uint32_t count = CountRing(m_cards);
    r_count = 0;
    r_names = nullptr;
    if (count == 0)
        return true;
    if (!QKMemoryNewArray(count, sizeof(QKStringRef), r_names))
        return Failed(ctx);
    QKCard *card = m_cards;
    // Each name is retained for the caller, who must release the strings as well as the array.
    for (uint32_t i = 0; i < count; i++, card = static_cast<QKCard *>(card->next()))
        r_names[i] = QKValueRetain(QKNameGetString(card->getName()));
    r_count = count;
    return true;
}

// Moves a card to a place counted from 1. Positions of 0 or 1 put it first, and positions past the
// end put it last. The card must already be in this stack's ring.
void QKStack::moveCardInRing(QKCard *card, uint32_t position) {
    if (m_cards == nullptr)
        return;
    // Taken out first, so that the count and the positions below refer to the other cards alone.
    // The head moves on if it was this card, and becomes null if it was the only one.
    card->remove(m_cards);
    uint32_t count = CountRing(m_cards);
    if (position <= 1 || m_cards == nullptr)
        card->insertTo(m_cards);
    else if (position - 1 >= count)
        card->appendTo(m_cards);
    else {
        QKListNode *anchor = m_cards;
        // Steps to the card that will stand just before the new place. For position 3 there is one
        // step, from the first card to the second, and the card is added after that one.
        for (uint32_t i = 1; i < position - 1; i++)
            anchor = anchor->next();
        anchor->append(card);
    }
    dirtyAll();
}

bool QKStack::getEditBackgroundProperty(QKExecutionContext &, bool &r_value) {
    r_value = hasEditGroup();
    return true;
}

// The group background editing starts with: the current card's first, else the stack's.
static QKGroup *FirstGroupToEdit(QKCard *card, QKControl *controls) {
    // The card's entries refer to controls and form a ring of their own. An entry may resolve to
    // no control, hence the null test.
    if (card != nullptr && card->getObjects() != nullptr) {
        QKObjectRef *entry = card->getObjects();
        do {
            QKControl *control = entry->getObject();
            if (control != nullptr && control->getType() == kQKObjectTypeGroup)
                return static_cast<QKGroup *>(control);
            entry = entry->nextRef();
        } while (entry != card->getObjects());
    }
    // Reached when there is no card or the card has no group. The result is null if the stack has
    // no group either.
    QKControl *control = controls;
    if (control != nullptr)
        do {
            if (control->getType() == kQKObjectTypeGroup)
                return static_cast<QKGroup *>(control);
            control = static_cast<QKControl *>(control->next());
        } while (control != controls);
    return nullptr;
}

bool QKStack::setEditBackgroundProperty(QKExecutionContext &ctx, bool value) {
    // Background editing works on an open stack only, so a closed one is an error even when the
    // value is false.
    if (getOpenCount() == 0) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    if (value) {
        // If a group is being edited already, it stays the one being edited; setting true again
        // does not jump back to the first group.
        if (!hasEditGroup())
            startEditingGroup(FirstGroupToEdit(m_current_card, m_controls));
    } else
        stopEditingGroup();
    // Runs after both starting and stopping, so the title is refreshed in either case.
    invalidateTitle();
    return true;
}

bool QKStack::getCurrentCardProperty(QKExecutionContext &, QKStringRef &r_name) {
    // A null name is a valid answer here, as the property is optional in the table: it reads as
    // empty and not as an error.
    if (m_current_card == nullptr) {
        r_name = nullptr;
        return true;
    }
    r_name = QKValueRetain(QKNameGetString(m_current_card->getName()));
    return true;
}

bool QKStack::setCurrentCardProperty(QKExecutionContext &, QKStringRef name) {
    QKCard *card = getChild(kQKChunkPartByExpression, name, kQKObjectTypeCard);
    // A name that matches no card leaves the current card as it is, and the setter still reports
    // success.
    if (card != nullptr)
        setCard(card, false, false);
    return true;
}

// ---------------------------------------------------------------------------------------
// The link colours.

// A new record takes the engine's link colours and underline setting.
static QKStackLinkAttributes DefaultLinkAttributes() {
    // Starting from an empty record leaves the three colour names null, so the colours are given
    // by their values and not by a name.
    QKStackLinkAttributes a = {};
    a.color = QKlinkcolor;
    a.hilite_color = QKlinkhilitecolor;
    a.visited_color = QKlinkvisitedcolor;
    a.underline_links = QKunderlinelinks ? 1 : 0;
    return a;
}

// Resolves the display pixel of all three colours. It is called after a new record is made, since
// the getter hands out the stored pixel along with red, green and blue.
void QKStack::realizeLinkColors() {
    if (m_link_attributes == nullptr)
        return;
    QKDisplay::pixelFromColor(m_link_attributes->color);
    QKDisplay::pixelFromColor(m_link_attributes->hilite_color);
    QKDisplay::pixelFromColor(m_link_attributes->visited_color);
}

// Maps a slot number to its colour and its name: 1 is the hilite colour, 2 the visited colour, and
// anything else the link colour. Both results point into the record, so writing through them
// changes it.
static QKColor &LinkSlot(QKStackLinkAttributes &a, uint32_t slot, QKStringRef *&r_name) {
    if (slot == 1) {
        r_name = &a.hilite_color_name;
        return a.hilite_color;
    }
    if (slot == 2) {
        r_name = &a.visited_color_name;
        return a.visited_color;
    }
    r_name = &a.color_name;
    return a.color;
}

bool QKStack::getLinkColorProperty(QKExecutionContext &, uint32_t slot, bool effective, void *r_color) {
    QKInterfaceNamedColor &out = *static_cast<QKInterfaceNamedColor *>(r_color);
    // Initialised first so that the fields not filled below hold defined values on both paths.
    QKInterfaceNamedColorInit(out);
    QKStackLinkAttributes source = DefaultLinkAttributes();
    // The plain form of a stack without a record is an empty name. The effective form goes on and
    // answers with the engine's colours.
    if (m_link_attributes == nullptr && !effective) {
        out.name = QKValueRetain(kQKEmptyString);
        return true;
    }
    // The engine's colours are a local copy, so the reference is valid only within this call. What
    // leaves it is plain numbers and a retained name.
    QKStackLinkAttributes &a = m_link_attributes != nullptr ? *m_link_attributes : source;
    QKStringRef *name = nullptr;
    const QKColor &color = LinkSlot(a, slot, name);
    out.pixel = color.pixel;
    out.red = color.red;
    out.green = color.green;
    out.blue = color.blue;
    out.flags = 7;
    out.name = *name != nullptr ? static_cast<QKStringRef>(QKValueRetain(*name)) : nullptr;
    return true;
}

bool QKStack::setLinkColorProperty(QKExecutionContext &ctx, uint32_t slot, void *value) {
    const QKInterfaceNamedColor &color = *static_cast<const QKInterfaceNamedColor *>(value);
    // An empty name, as opposed to a null one, removes the whole record: the other two link
    // colours and the underline setting go back to the engine's as well.
    if (color.name != nullptr && QKStringIsEmpty(color.name)) {
        setLinkAttributes(nullptr);
        dirtyAll();
        return true;
    }
    // The first colour set creates a record filled with the engine's present values. From then on
    // the other slots are fixed too and no longer follow later changes of the engine's colours.
    if (m_link_attributes == nullptr) {
        QKStackLinkAttributes fresh = DefaultLinkAttributes();
        if (!setLinkAttributes(&fresh))
            return Failed(ctx);
        realizeLinkColors();
    }
    QKStringRef *name = nullptr;
    QKColor &slot_color = LinkSlot(*m_link_attributes, slot, name);
    slot_color.red = color.red;
    slot_color.green = color.green;
    slot_color.blue = color.blue;
    slot_color.flags = 7;
    // The pixel still belongs to the old colour at this point, so it is worked out again from the
    // new red, green and blue.
    QKDisplay::pixelFromColor(slot_color);
    // The old name is released even when the new colour has none; otherwise the getter would
    // report the new values under the previous name.
    QKValueReleaseAny(*name);
    *name = color.name != nullptr ? static_cast<QKStringRef>(QKValueRetain(color.name)) : nullptr;
    dirtyAll();
    return true;
}

bool QKStack::getUnderlineLinksProperty(QKExecutionContext &, bool *&r_value) {
    // The setting shares a record with the link colours. Null means the stack has no record and
    // follows the engine.
    if (m_link_attributes != nullptr)
        *r_value = m_link_attributes->underline_links != 0;
    else
        r_value = nullptr;
    return true;
}

bool QKStack::getEffectiveUnderlineLinksProperty(QKExecutionContext &, bool &r_value) {
    // The stack's own setting if it has a record, otherwise the engine's, so this form always has
    // a value.
    r_value = m_link_attributes != nullptr ? m_link_attributes->underline_links != 0 : QKunderlinelinks;
    return true;
}

bool QKStack::setUnderlineLinksProperty(QKExecutionContext &ctx, bool *value) {
    // Empty removes the whole record and not just this setting, so the stack's own link colours
    // are dropped with it.
    if (value == nullptr) {
        setLinkAttributes(nullptr);
        dirtyAll();
        return true;
    }
    // The record made for the underline also takes in the engine's three link colours, which from
    // now on count as the stack's own.
    if (m_link_attributes == nullptr) {
        QKStackLinkAttributes fresh = DefaultLinkAttributes();
        if (!setLinkAttributes(&fresh))
            return Failed(ctx);
        realizeLinkColors();
    }
    m_link_attributes->underline_links = *value ? 1 : 0;
    dirtyAll();
    return true;
}

// ---------------------------------------------------------------------------------------
// Main stacks and substacks.

bool QKStack::getMainStackProperty(QKExecutionContext &, QKStringRef &r_name) {
    QKObject *parent = getParent();
    // The dispatcher is asked as well as the parent's type, because a main stack can have a stack
    // as parent and must then report its own name.
    bool substack = parent != nullptr && parent->getType() == kQKObjectTypeStack && !IsMainStack(this);
    r_name = QKValueRetain(QKNameGetString(substack ? parent->getName() : getName()));
    return true;
}

// Detaches the stack from the main-stack list or its main stack's substacks.
void QKStack::detachFromMainStack() {
    // A main stack leaves the dispatcher's list. Its parent is not changed here; the caller sets
    // the new one.
    if (IsMainStack(this)) {
        if (QKdispatcher != nullptr)
            QKdispatcher->removeStack(this);
        return;
    }
    QKObject *parent = getParent();
    if (parent == nullptr || parent->getType() != kQKObjectTypeStack)
        return;
    QKStack *main = static_cast<QKStack *>(parent);
    // The ring's head is passed by reference and becomes null when the last substack goes. That is
    // the moment at which the main stack gives up the resources it held for having substacks.
    remove(main->m_substacks);
    if (main->m_substacks == nullptr)
        main->releaseResources(true);
}

bool QKStack::setMainStackProperty(QKExecutionContext &ctx, QKStringRef name) {
    // Without a dispatcher no stack can be found by name, so the setter fails here and changes
    // nothing.
    QKStack *target = QKdispatcher != nullptr ? QKdispatcher->findStackByName(name) : nullptr;
    if (target == nullptr) {
        ctx.legacyThrow(kQKExecErrorStackNoMainStack, name);
        return false;
    }
    // A substack cannot have substacks, so a target other than the stack itself must be a main
    // stack. Naming the stack itself is allowed and is how a substack becomes a main stack.
    if (target != this && !IsMainStack(target)) {
        ctx.legacyThrow(kQKExecErrorStackNotMainStack, name);
        return false;
    }
    // Three cases cannot move: a stack without a parent, the dispatcher's first stack, which
    // serves as parent to other main stacks, and a stack with substacks of its own, which may only
    // name itself.
    if (getParent() == nullptr || (QKdispatcher != nullptr && QKdispatcher->getStacks() == this) ||
        (m_substacks != nullptr && target != this)) {
        ctx.legacyThrow(kQKExecErrorStackMainStackFixed);
        return false;
    }
    // Retained before detaching, because the message at the end still needs the old main stack's
    // name after the links have changed.
    QKNameRef old_main = QKValueRetain(static_cast<QKObject *>(getMainStack())->getName());
    detachFromMainStack();
    // Becoming a main stack means joining the dispatcher's list, with the first stack in that list
    // as parent.
    if (target == this) {
        if (QKdispatcher != nullptr) {
            QKdispatcher->appendStack(this);
            setParent(QKdispatcher->getStacks());
        }
    } else {
        // Tested before the stack is added, since afterwards the ring is never empty. This pairs
        // with the release in detachFromMainStack, so resources are held once per main stack and
        // not once per substack.
        if (target->m_substacks == nullptr)
            target->holdResources(true);
        appendTo(target->m_substacks);
        setParent(target);
    }
    // Sent last, so that a handler sees the new arrangement.
    messageWithTwoStrings(QKN_mainStackChanged, QKNameGetString(old_main), QKNameGetString(target->getName()));
    QKValueRelease(old_main);
    return true;
}

// One name per line in ring order, the same form that the setter reads. A main stack without
// substacks gives an empty list.
bool QKStack::getSubstacksProperty(QKExecutionContext &ctx, QKStringRef &r_names) {
    QKTextListRef list = nullptr;
    if (!QKTextListCreateMutable('\n', list))
        return Failed(ctx);
    bool ok = true;
    if (QKStack *s = m_substacks)
        do {
            ok = QKTextListAppendValue(list, QKNameGetString(s->getName()));
            s = static_cast<QKStack *>(s->next());
        } while (ok && s != m_substacks);
    // As with the group lists, only a list whose appending failed is still ours to release.
    if (!ok || !QKTextListCopyAsStringAndRelease(list, r_names)) {
        if (!ok)
            QKValueRelease(list);
        return Failed(ctx);
    }
    return true;
}

// A substack the new list leaves out. Its own handler may be running (the setter may have
// been called from it), or it may be open: it is closed, detached and queued in the
// deletion pool, which frees it once none of its handlers runs.
static void DropSubstack(QKStack *stack) {
    if (stack->getOpenCount() != 0) {
        stack->setFlag(true, kQKStackFlagDestroyWindow);
        // close may run handlers, and one of them can open the stack again. The bound of 256 keeps
        // that from going on for ever.
        for (int guard = 0; guard < 256 && stack->getOpenCount() != 0; guard++)
            stack->close();
        // A close that kept the stack open (a handler reopened it) cannot stop the drop.
        while (stack->getOpenCount() != 0)
            stack->QKObject::close();
    }
    // Behaviours that point to this stack must be cleared while it still exists. The flag and
    // holdsBehaviors are both consulted, and either one is enough.
    if ((stack->getFlags2() & kQKStackFlag2Behaviors) != 0 || stack->holdsBehaviors())
        QKParentScriptClearStack(stack);
    // Globals must not keep pointing to a stack that is about to go. The home stack is put right
    // first because the default stack falls back on it: if both were this stack, the default gets
    // the new home and not the old one.
    if (QKhomestack == stack)
        QKhomestack = QKtopstack != stack ? QKtopstack : nullptr;
    if (QKdefaultstack == stack)
        QKdefaultstack = QKhomestack;
    if (QKdispatcher != nullptr)
        QKdispatcher->removeStackInUse(stack);
    // The object's own deletion step runs now, while the memory is left to the pool.
    stack->QKObject::deleteObject();
    stack->scheduleDeletion(false);
}

// Replaces the whole set of substacks. Present ones that are named again are kept, other stacks
// that are found by name are copied in, and those not named are dropped. The new order is that of
// the list.
bool QKStack::setSubstacksProperty(QKExecutionContext &ctx, QKStringRef names) {
    if (!IsMainStack(this)) {
        ctx.legacyThrow(kQKExecErrorStackNotMainStack);
        return false;
    }
    // Remembered because the ring is emptied next, and the end must know whether resources were
    // already being held.
    bool had = m_substacks != nullptr;
    // The old ring moves to a local head. Each kept substack is taken out of it, so whatever
    // remains at the end is exactly what the list left out.
    QKStack *old = m_substacks;
    m_substacks = nullptr;
    bool ok = true;
    uint32_t length = QKStringGetLength(names), start = 0;
    while (start < length) {
        uint32_t end = start;
        while (end < length && QKStringGetCharAtIndex(names, end) != '\n')
            end++;
        QKStringRef line = nullptr;
        // Empty lines are skipped without an error: line stays null for them and the loop goes on.
        if (end > start && !QKStringCopySubstring(names, start, end - start, line)) {
            ok = Failed(ctx);
            break;
        }
        // Moved on before any continue below, so that no path can read the same line twice.
        start = end + 1;
        if (line == nullptr)
            continue;
        QKStack *taken = nullptr;
        if (QKStack *s = old)
            do {
                // Names are compared without regard to case, first among the present substacks, so
                // that an existing one is kept rather than copied.
                if (QKStringIsEqualTo(QKNameGetString(s->getName()), line, kQKStringOptionCaseless)) {
                    taken = s;
                    break;
                }
                s = static_cast<QKStack *>(s->next());
            } while (s != old);
        QKNameRef previous_main = nullptr;
        if (taken != nullptr) {
            taken->remove(old);
            // A kept substack had this very stack as its main stack, so the message names it as
            // both old and new.
            previous_main = QKValueRetain(getName());
        } else {
            // A stack found elsewhere is copied and stays where it is. This stack itself is
            // excluded, as it cannot be its own substack.
            QKStack *found = QKdispatcher != nullptr ? QKdispatcher->findStackByName(line) : nullptr;
            if (found != nullptr && found != this) {
                previous_main = QKValueRetain(static_cast<QKObject *>(found->getMainStack())->getName());
                taken = new (std::nothrow) QKStack(*found);
            }
        }
        if (taken == nullptr) {
            // An unknown name records an error but does not stop the work: later lines are still
            // handled. The status then makes the setter answer false at the end.
            ctx.legacyThrow(kQKExecErrorStackNoSubstack, line);
            QKValueRelease(line);
            QKValueReleaseAny(previous_main);
            continue;
        }
        // Linked and given its parent before the message goes out, so a handler already sees the
        // stack in its new place.
        taken->appendTo(m_substacks);
        taken->setParent(this);
        taken->messageWithTwoStrings(QKN_mainStackChanged, QKNameGetString(previous_main), QKNameGetString(getName()));
        QKValueRelease(previous_main);
        QKValueRelease(line);
    }
    while (old != nullptr) {
        QKStack *gone = old;
        // Taking it out moves the local head to the next one, and to null after the last, which
        // ends the loop.
        gone->remove(old);
        DropSubstack(gone);
    }
    // Resources are held exactly while there are substacks, so only a change between none and some
    // matters. Going from three to one does nothing here.
    if (had && m_substacks == nullptr)
        releaseResources(true);
    else if (!had && m_substacks != nullptr)
        holdResources(true);
    // What a substack shows can depend on its main stack, since colours and fonts are inherited,
    // so all stacks are redrawn.
    QKRedrawAllStacks();
    return ok && ctx.status != kQKExecutionStatusError;
}

// ---------------------------------------------------------------------------------------
// The overridden object setters.

bool QKStack::setIdProperty(QKExecutionContext &ctx, uint32_t id) {
    uint32_t old_id = getId();
    // A stack's id can only grow. With id 1005, setting 1004 is refused, 1005 does nothing and
    // 1010 is taken.
    if (id < old_id) {
        ctx.legacyThrow(kQKExecErrorStackIdBelowCounter);
        return false;
    }
    if (id == old_id)
        return true;
    setId(id);
    // Sent after the change, with the old id first; the old value was saved because getId already
    // gives the new one.
    messageWithTwoNumbers(QKN_idChanged, int32_t(old_id), int32_t(id));
    return true;
}

bool QKStack::setNameProperty(QKExecutionContext &ctx, QKStringRef text) {
    // Held only if the stack is marked as having behaviours. Below, a non-null old is the sign
    // that they must be cleared on a rename.
    QKNameRef old = (m_flags2 & kQKStackFlag2Behaviors) != 0 ? QKValueRetain(getName()) : nullptr;
    QKStringRef cleaned = nullptr;
    // An empty name becomes "Untitled", and commas become underscores, so "a,b" is stored as
    // "a_b". The replacement works on a mutable copy and leaves the caller's text alone.
    bool ok = QKStringIsEmpty(text) ? QKStringCreateWithNativeChars("Untitled", 8, cleaned)
                                    : QKStringMutableCopy(text, cleaned) &&
                                          QKStringFindAndReplaceChar(cleaned, u',', u'_', kQKStringOptionExact);
    if (!ok) {
        QKValueReleaseAny(cleaned);
        QKValueReleaseAny(old);
        return Failed(ctx);
    }
    // A reference of its own, because the object's setter replaces the name and the comparison
    // below still needs the old one.
    QKNameRef before = QKValueRetain(getName());
    ok = QKObject::setNameProperty(ctx, cleaned);
    QKValueRelease(cleaned);
    if (ok) {
        invalidateTitle();
        // Compared exactly, so a change of case alone counts as a rename. Setting the same name
        // again keeps the behaviours.
        bool changed = !QKStringIsEqualTo(QKNameGetString(before), QKNameGetString(getName()), kQKStringOptionExact);
        if (changed && old != nullptr) {
            QKParentScriptClearStack(this);
            // The mark goes together with the cleared behaviours, so the next rename does not do
            // the work again.
            setFlags2(false, kQKStackFlag2Behaviors);
        }
    }
    QKValueRelease(before);
    QKValueReleaseAny(old);
    return ok;
}

bool QKStack::setVisibleProperty(QKExecutionContext &ctx, uint32_t part, bool value) {
    // The object's setter stores the flag first; the window is only brought into line with it
    // afterwards.
    if (!QKObject::setVisibleProperty(ctx, part, value))
        return false;
    // A closed stack, one that is closing, or one without a window keeps the stored flag and
    // nothing is shown or hidden.
    if (getOpenCount() == 0 || getStateBits(kQKStackStateClosing) || m_window == nullptr)
        return true;
    // The flag is read again instead of trusting value, so the window follows what the object's
    // setter really stored.
    if (getFlag(kQKObjectFlagVisible)) {
        invalidateTitle();
        showWindow(getMode() >= 7);
    } else if (QKdisplay != nullptr)
        QKdisplay->restackWindows(m_window); // the display's hide
    if (QKdisplay != nullptr)
        QKdisplay->sync(m_window);
    return true;
}

bool QKStack::setInvisibleProperty(QKExecutionContext &ctx, uint32_t part, bool value) {
    // Goes through the visible setter with the value turned round, so both properties share the
    // same window handling.
    return setVisibleProperty(ctx, part, !value);
}

bool QKStack::setBlendLevelProperty(QKExecutionContext &ctx, uint32_t level) {
    // The level in force is noted before the object's setter overwrites it. Swapping these two
    // steps would record the new level as the old one.
    appliedBlendLevel = getBlendLevel();
    if (!QKObject::setBlendLevelProperty(ctx, level))
        return false;
    dirtyAll();
    return true;
}

// Colours, patterns, pixels and text attributes are inherited by every stack below this
// one (substacks, stacks using it), so every open stack is redrawn.
#define QK_STACK_REDRAWING_SETTER(Name, Type)                                     \
    bool QKStack::Name(QKExecutionContext &ctx, Type value) {                     \
        if (!QKObject::Name(ctx, value))                                          \
            return false;                                                         \
        QKRedrawAllStacks();                                                      \
        return true;                                                              \
    }
// One slot stands for three setters: pixel, colour and pattern. The names are pasted together, so
// they must match the object's setters exactly.
#define QK_STACK_SLOT(Slot)                                                \
    QK_STACK_REDRAWING_SETTER(set##Slot##PixelProperty, uint32_t *)        \
    QK_STACK_REDRAWING_SETTER(set##Slot##ColorProperty, void *)            \
    QK_STACK_REDRAWING_SETTER(set##Slot##PatternProperty, uint32_t *)
// The eight slots make 24 setters, and the three text attributes bring the total to 27. The text
// font is written out below because it decides about redrawing differently.
QK_STACK_SLOT(Fore)
QK_STACK_SLOT(Back)
QK_STACK_SLOT(Hilite)
QK_STACK_SLOT(Border)
QK_STACK_SLOT(Top)
QK_STACK_SLOT(Bottom)
QK_STACK_SLOT(Shadow)
QK_STACK_SLOT(Focus)
QK_STACK_REDRAWING_SETTER(setTextHeightProperty, uint32_t *)
QK_STACK_REDRAWING_SETTER(setTextSizeProperty, uint32_t *)
QK_STACK_REDRAWING_SETTER(setTextStyleProperty, void *)
#undef QK_STACK_SLOT
#undef QK_STACK_REDRAWING_SETTER

bool QKStack::setTextFontProperty(QKExecutionContext &ctx, QKStringRef font) {
    // Redrawing depends on the context's status and not on ok: it happens unless the status is
    // error, not handled or not found. The result of the object's setter is passed on unchanged.
    bool ok = QKObject::setTextFontProperty(ctx, font);
    if (ctx.status != kQKExecutionStatusError && ctx.status != kQKExecutionStatusNotHandled &&
        ctx.status != kQKExecutionStatusNotFound)
        QKRedrawAllStacks();
    return ok;
}

// ---------------------------------------------------------------------------------------
// The table.

namespace {

// Short names that keep each table record on one line.
constexpr uint32_t kAny = kQKPropertyTypeAny;
constexpr uint32_t kBool = kQKPropertyTypeBool;
constexpr uint32_t kInt16 = kQKPropertyTypeInt16;
constexpr uint32_t kInt32 = kQKPropertyTypeInt32;
constexpr uint32_t kUInt16 = kQKPropertyTypeUInt16;
constexpr uint32_t kUInt32 = kQKPropertyTypeUInt32;
constexpr uint32_t kDouble = kQKPropertyTypeDouble;
constexpr uint32_t kString = kQKPropertyTypeString;
// Given as a number, like the optional and list types below. The type must fit the accessor's
// signature: an optional one goes with a pointer that may be null, as in the underline accessors.
constexpr uint32_t kData = 12;
constexpr uint32_t kEnum = kQKPropertyTypeEnum;
constexpr uint32_t kCustom = kQKPropertyTypeCustom;
constexpr uint32_t kOptionalBool = 24;
constexpr uint32_t kOptionalUInt32 = 28;
constexpr uint32_t kOptionalString = 29;
constexpr uint32_t kStringList = 35;
constexpr uint32_t kIntegerList = 36;

// Wraps a member function as the plain function pointer that a record stores. The member is a
// template argument, so a misspelt name fails to compile.
#define QK_GET(M) QKObjectGetter<&QKStack::M>()
#define QK_SET(M) QKObjectSetter<&QKStack::M>()
// Builds both accessor names from NAME: Title gives getTitleProperty and setTitleProperty. The
// property id may differ from NAME, as with the label, which is served by Title.
#define QK_ROW(ID, TYPE, INFO, NAME) \
    QKObjectRow(ID, TYPE, INFO, QK_GET(get##NAME##Property), QK_SET(set##NAME##Property))
// A null setter makes the property read-only.
#define QK_READ(ID, TYPE, INFO, NAME) QKObjectRow(ID, TYPE, INFO, QK_GET(get##NAME##Property), nullptr)
// A property the stack does not have: no getter, no setter.
#define QK_HIDDEN(ID) QKObjectRow(ID, kAny, nullptr, nullptr, nullptr)

// The link colours: the slot and the form are the record's.
template <uint32_t SLOT, bool EFFECTIVE> struct LinkColor {
    static void get(QKExecutionContext &ctx, void *target, void *r_color) {
        QKObjectAccessorFinish(ctx, QKObjectAccessorTarget<QKStack>(target)->getLinkColorProperty(ctx, SLOT, EFFECTIVE,
                                                                                                 r_color));
    }
    static void set(QKExecutionContext &ctx, void *target, void *color) {
        QKObjectAccessorFinish(ctx, QKObjectAccessorTarget<QKStack>(target)->setLinkColorProperty(ctx, SLOT, color));
    }
};
// Expands to two records for one id, a plain and an effective one, which makes each use count
// twice in the table. Both take the same setter, since setting does not depend on the form.
#define QK_LINK_COLOR(ID, SLOT)                                                                                      \
    QKObjectPlainRow(ID, kCustom, &kQKInterfaceNamedColorTypeInfo,                                                  \
                     reinterpret_cast<QKPropertyAccessor>(&LinkColor<SLOT, false>::get),                            \
                     reinterpret_cast<QKPropertyAccessor>(&LinkColor<SLOT, false>::set)),                           \
        QKObjectEffectiveRow(ID, kCustom, &kQKInterfaceNamedColorTypeInfo,                                          \
                             reinterpret_cast<QKPropertyAccessor>(&LinkColor<SLOT, true>::get),                     \
                             reinterpret_cast<QKPropertyAccessor>(&LinkColor<SLOT, false>::set))

// Each record ties a property id to a value type and its accessors. Some ids have a plain and an
// effective record, as the file name has, and some share accessors, as zoomBox and maximizeBox do.
// An effective record with a null setter can only be read.
const QKPropertyInfo kRows[] = {
    QK_ROW(kQKPropertyFullscreen, kBool, nullptr, Fullscreen),
    QK_READ(kQKPropertyNum, kUInt16, nullptr, Number),
    QK_READ(kQKPropertyLayer, kInt16, nullptr, StackLayer),
    QKObjectPlainRow(kQKPropertyFilename, kOptionalString, nullptr, QK_GET(getFileNameProperty),
                     QK_SET(setFileNameProperty)),
    QKObjectEffectiveRow(kQKPropertyFilename, kOptionalString, nullptr, QK_GET(getEffectiveFileNameProperty),
                         nullptr),
    QK_ROW(kQKPropertySavecompressed, kBool, nullptr, SaveCompressed),
    QK_ROW(kQKPropertyCantabort, kBool, nullptr, CantAbort),
    QK_ROW(kQKPropertyCantdelete, kBool, nullptr, CantDelete),
    QK_ROW(kQKPropertyStyle, kEnum, &kQKInterfaceStackStyleTypeInfo, Style),
    QK_ROW(kQKPropertyCantmodify, kBool, nullptr, CantModify),
    QK_ROW(kQKPropertyDestroystack, kBool, nullptr, DestroyStack),
    QK_ROW(kQKPropertyDestroywindow, kBool, nullptr, DestroyWindow),
    QK_ROW(kQKPropertyDynamicpaths, kBool, nullptr, DynamicPaths),
    QK_ROW(kQKPropertyAlwaysbuffer, kBool, nullptr, AlwaysBuffer),
    QK_ROW(kQKPropertyLabel, kString, nullptr, Title),
    QK_ROW(kQKPropertyUnicodelabel, kData, nullptr, UnicodeTitle),
    QK_ROW(kQKPropertyClosebox, kBool, nullptr, CloseBox),
    QK_ROW(kQKPropertyZoombox, kBool, nullptr, ZoomBox),
    QK_ROW(kQKPropertyDraggable, kBool, nullptr, Draggable),
    QK_ROW(kQKPropertyCollapsebox, kBool, nullptr, CollapseBox),
    QK_ROW(kQKPropertyLiveresizing, kBool, nullptr, LiveResizing),
    QK_ROW(kQKPropertySystemwindow, kBool, nullptr, SystemWindow),
    QK_ROW(kQKPropertyMetal, kBool, nullptr, Metal),
    QK_ROW(kQKPropertyShadow, kBool, nullptr, WindowShadow),
    QK_ROW(kQKPropertyResizable, kBool, nullptr, Resizable),
    QK_ROW(kQKPropertyMaximizebox, kBool, nullptr, ZoomBox),
    QK_ROW(kQKPropertyMinimizebox, kBool, nullptr, CollapseBox),
    QK_ROW(kQKPropertyMinwidth, kUInt16, nullptr, MinWidth),
    QK_ROW(kQKPropertyMaxwidth, kUInt16, nullptr, MaxWidth),
    QK_ROW(kQKPropertyMinheight, kUInt16, nullptr, MinHeight),
    QK_ROW(kQKPropertyMaxheight, kUInt16, nullptr, MaxHeight),
    QK_READ(kQKPropertyBacklist, kString, nullptr, RecentNames),
    QK_READ(kQKPropertyRecentcards, kString, nullptr, RecentCards),
    QK_ROW(kQKPropertyIconic, kBool, nullptr, Iconic),
    QK_ROW(kQKPropertyStartupiconic, kBool, nullptr, StartUpIconic),
    QK_ROW(kQKPropertyIcon, kUInt16, nullptr, Icon),
    QK_ROW(kQKPropertyMainstack, kString, nullptr, MainStack),
    QK_ROW(kQKPropertySubstacks, kOptionalString, nullptr, Substacks),
    QK_READ(kQKPropertyBackgroundnames, kString, nullptr, BackgroundNames),
    QK_READ(kQKPropertyBackgroundids, kString, nullptr, BackgroundIds),
    QK_READ(kQKPropertySharedgroupnames, kString, nullptr, SharedGroupNames),
    QK_READ(kQKPropertySharedgroupids, kString, nullptr, SharedGroupIds),
    QK_READ(kQKPropertyCardids, kIntegerList, nullptr, CardIds),
    QK_READ(kQKPropertyCardnames, kStringList, nullptr, CardNames),
    QK_ROW(kQKPropertyEditbackground, kBool, nullptr, EditBackground),
    QK_ROW(kQKPropertyExternals, kString, nullptr, Externals),
    QK_READ(kQKPropertyExternalcommands, kOptionalString, nullptr, ExternalCommands),
    QK_READ(kQKPropertyExternalfunctions, kOptionalString, nullptr, ExternalFunctions),
    QK_READ(kQKPropertyExternalpackages, kOptionalString, nullptr, ExternalPackages),
    QK_READ(kQKPropertyMode, kInt16, nullptr, Mode),
    QK_ROW(kQKPropertyWindowmanagerplace, kBool, nullptr, WindowManagerPlace),
    QK_READ(kQKPropertyWindowid, kUInt16, nullptr, WindowId),
    QK_READ(kQKPropertyPixmapid, kUInt16, nullptr, PixmapId),
    QK_ROW(kQKPropertyHcaddressing, kBool, nullptr, HCAddressing),
    QK_READ(kQKPropertyHcstack, kBool, nullptr, HCStack),
    QK_READ(kQKPropertySize, kUInt16, nullptr, Size),
    QK_READ(kQKPropertyFreesize, kUInt16, nullptr, FreeSize),
    QK_ROW(kQKPropertyLockscreen, kBool, nullptr, LockScreen),
    QK_ROW(kQKPropertyStackfiles, kString, nullptr, StackFiles),
    QK_ROW(kQKPropertyMenubar, kString, nullptr, Menubar),
    QK_ROW(kQKPropertyEditmenus, kBool, nullptr, EditMenus),
    QK_READ(kQKPropertyScroll, kInt32, nullptr, Scroll),
    QK_READ(kQKPropertyCharset, kEnum, &kQKInterfaceCharsetTypeInfo, Charset),
    QK_ROW(kQKPropertyFormatforprinting, kBool, nullptr, FormatForPrinting),
    QK_LINK_COLOR(kQKPropertyLinkcolor, 0),
    QK_LINK_COLOR(kQKPropertyLinkhilitecolor, 1),
    QK_LINK_COLOR(kQKPropertyLinkvisitedcolor, 2),
    QKObjectPlainRow(kQKPropertyShowgroups, kOptionalBool, nullptr, QK_GET(getUnderlineLinksProperty),
                     QK_SET(setUnderlineLinksProperty)),
    QKObjectEffectiveRow(kQKPropertyShowgroups, kBool, nullptr, QK_GET(getEffectiveUnderlineLinksProperty), nullptr),
    QK_ROW(kQKPropertyWindowshape, kUInt32, nullptr, WindowShape),
    QK_READ(kQKPropertyScreen, kInt16, nullptr, Screen),
    QK_ROW(kQKPropertyCurrentcard, kOptionalString, nullptr, CurrentCard),
    QK_ROW(kQKPropertyModifiedmark, kBool, nullptr, ModifiedMark),
    QK_ROW(kQKPropertyAcceleratedrendering, kBool, nullptr, AcceleratedRendering),
    QK_ROW(kQKPropertyCompositortype, kEnum, &kQKInterfaceCompositorTypeTypeInfo, CompositorType),
    QK_ROW(kQKPropertyCompositorcachelimit, kOptionalUInt32, nullptr, CompositorCacheLimit),
    QK_ROW(kQKPropertyCompositortilesize, kOptionalUInt32, nullptr, CompositorTileSize),
    QKObjectPlainRow(kQKPropertyDeferscreenupdates, kBool, nullptr, QK_GET(getDeferScreenUpdatesProperty),
                     QK_SET(setDeferScreenUpdatesProperty)),
    QKObjectEffectiveRow(kQKPropertyDeferscreenupdates, kBool, nullptr,
                         QK_GET(getEffectiveDeferScreenUpdatesProperty), nullptr),
    QK_ROW(kQKPropertyIgnoremouseevents, kBool, nullptr, IgnoreMouseEvents),
    QK_ROW(kQKPropertyDecorations, kCustom, &kQKInterfaceDecorationTypeInfo, Decorations),
    // The object properties a stack does not have: reading fails with 348, setting with
    // 361, as the object table's records are never reached.
    QK_HIDDEN(kQKPropertyShowborder),
    QK_HIDDEN(kQKPropertyBorderwidth),
    QK_HIDDEN(kQKPropertyEnabled),
    QK_HIDDEN(kQKPropertyDisabled),
    QK_HIDDEN(kQKPropertyThreed),
    QK_HIDDEN(kQKPropertyLocked),
    QK_HIDDEN(kQKPropertyTooltip),
    QK_HIDDEN(kQKPropertyUnicodetooltip),
    QK_HIDDEN(kQKPropertyLayer),
    QK_ROW(kQKPropertyFullscreenmode, kEnum, &kQKInterfaceStackFullscreenModeTypeInfo, FullscreenMode),
    QK_ROW(kQKPropertyScalefactor, kDouble, nullptr, ScaleFactor),
};
// Adding or removing a record means changing this number too. Count the expanded records: each
// link colour line adds two.
static_assert(std::size(kRows) == 95, "the stack table's records");

#undef QK_LINK_COLOR
#undef QK_HIDDEN
#undef QK_READ
#undef QK_ROW
#undef QK_GET
#undef QK_SET

} // namespace

// Names the object table as the next one, so a property without a record here is served by the
// object's. The hidden records exist to stop that for their ids.
const QKPropertyTable kQKStackPropertyTable = {&kQKObjectPropertyTable, uint32_t(std::size(kRows)), kRows};

// The virtual-style entry point through which a stack presents its own table; the table is a
// constant shared by all stacks, so the pointer stays valid and is not freed.
const QKPropertyTable *QKStack::getPropertyTable() const {
    return &kQKStackPropertyTable;
}
