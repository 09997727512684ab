// The Text module (see text_module.h).

#include "exec/text_module.h"

#include "exec/sorting.h"

#include "objects/object.h"
#include "platform/services/resolved_paths.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "stacks/platform_fonts.h"
#include "stacks/stack.h"
#include "text/fonts/font_files.h"
#include "util/text_encoding.h"

namespace {

// Marks the context as failed and nothing else: control comes back to the caller, which has to
// return or clear its answer itself.
void Fail(QKExecutionContext &ctx) {
    ctx.status = kQKExecutionStatusError;
}

// The part of a script's font text before its first comma (a new reference).
bool FontFamily(QKStringRef font, QKStringRef &r_family) {
    // A null font counts as the empty family, so callers need no test of their own. Each
    // successful branch hands out one reference for the caller to release.
    if (font == nullptr) {
        r_family = QKValueRetain(kQKEmptyString);
        return true;
    }
    uint32_t comma = 0;
    if (!QKStringFirstIndexOfChar(font, ',', 0, kQKStringOptionExact, comma)) {
        r_family = QKValueRetain(font);
        return true;
    }
    // "Serif,12" has its comma at index 5, so the family is "Serif"; ",12" gives the empty string.
    // Spaces before the comma stay in the name.
    return QKStringCopySubstring(font, 0, comma, r_family);
}

// The text to measure: as it is, or its bytes read as UTF-16 code units.
bool MeasuredText(QKStringRef text, bool utf16, QKStringRef &r_text) {
    if (!utf16) {
        r_text = QKValueRetain(text);
        return true;
    }
    // The string's native bytes are the raw UTF-16 data. With 5 bytes, count & ~1u is 4 and two
    // code units are measured; a single byte leaves an empty text.
    char *bytes = nullptr;
    uint32_t count = 0;
    if (!QKStringConvertToNative(text, bytes, count))
        return false;
    // An odd last byte is half a unit: it is not measured.
    bool ok = QKStringCreateWithBytes(bytes, count & ~1u, kQKStringEncodingUTF16, false, r_text);
    QKMemoryDeallocate(bytes);
    return ok;
}

} // namespace

void QKTextEvalMeasureText(QKExecutionContext &ctx, QKObject *object, QKStringRef text, QKStringRef mode,
                           bool utf16, QKStringRef &r_answer) {
    r_answer = nullptr;
    QKStringRef measured = nullptr;
    if (object == nullptr || !MeasuredText(text, utf16, measured)) {
        Fail(ctx);
        return;
    }
    QKRectangle bounds = object->getTextBounds(measured);
    // The mode is looked at only after measuring, so the temporary text is released here once for
    // all the branches below, the unknown mode included.
    QKValueRelease(measured);
    // Bounds of x 10, y 4, width 50 and height 12 answer "50", "50,12" or "10,4,60,16": the last
    // form gives the right and bottom edges instead of the extent.
    int32_t left = bounds.x, top = bounds.y, width = bounds.width, height = bounds.height;
    bool ok;
    if (mode == nullptr || QKStringIsEmpty(mode) || QKStringIsEqualToCString(mode, "width", kQKStringOptionCaseless))
        ok = QKStringFormat(r_answer, "%d", width);
    else if (QKStringIsEqualToCString(mode, "size", kQKStringOptionCaseless))
        ok = QKStringFormat(r_answer, "%d,%d", width, height);
    else if (QKStringIsEqualToCString(mode, "bounds", kQKStringOptionCaseless))
        ok = QKStringFormat(r_answer, "%d,%d,%d,%d", left, top, left + width, top + height);
    else
        ok = false;
    if (!ok) {
        r_answer = nullptr;
        Fail(ctx);
    }
}

void QKTextEvalFontNames(QKExecutionContext &ctx, QKStringRef kind, QKStringRef &r_names) {
    r_names = nullptr;
    if (!QKFontListNames(kind != nullptr ? kind : kQKEmptyString, r_names)) {
        // Cleared again because the listing was handed the caller's variable: after a failure the
        // answer is null whatever was left there.
        r_names = nullptr;
        Fail(ctx);
    }
}

void QKTextEvalFontLanguage(QKExecutionContext &ctx, QKStringRef font, QKNameRef &r_language) {
    r_language = nullptr;
    QKStringRef family = nullptr;
    if (!FontFamily(font, family)) {
        Fail(ctx);
        return;
    }
    // Having no display is not an error: the code is then 0 and the answer is the name the
    // encoding table gives for 0. Only a failure to split the font text sets the status.
    uint32_t code = QKdisplay != nullptr ? QKdisplay->getFontLanguage(family) : 0;
    QKValueRelease(family);
    r_language = QKValueRetain(QKTextEncodingName(code));
}

void QKTextEvalFontSizes(QKExecutionContext &ctx, QKStringRef font, QKStringRef &r_sizes) {
    r_sizes = nullptr;
    QKStringRef family = nullptr;
    // The sizes are listed only once the family is known; the release below serves both outcomes.
    bool ok = FontFamily(font, family) && QKFontListSizes(family, r_sizes);
    QKValueRelease(family);
    if (!ok) {
        r_sizes = nullptr;
        Fail(ctx);
    }
}

void QKTextEvalFontStyles(QKExecutionContext &ctx, QKStringRef, uint32_t, QKStringRef &r_styles) {
    r_styles = nullptr;
    if (!QKFontListStyles(r_styles)) {
        r_styles = nullptr;
        Fail(ctx);
    }
}

void QKTextExecStartUsingFont(QKExecutionContext &ctx, QKStringRef path, bool globally) {
    QKStringRef resolved = nullptr;
    // The tests stop at the first failure, so a null path is never resolved and an unresolved one
    // never reaches the font layer. All three failures give the same result text and leave the
    // status alone.
    bool ok = path != nullptr && QKSystemResolvePath(path, resolved) && QKFontFileAdd(resolved, globally);
    QKValueRelease(resolved);
    if (ok)
        ctx.setTheResultToEmpty();
    else
        ctx.setTheResultToCString("can't load font file");
}

void QKTextExecStopUsingFont(QKExecutionContext &ctx, QKStringRef path) {
    QKStringRef resolved = nullptr;
    bool globally = false;
    // A file that was never loaded cannot be unloaded: the font layer answers true for it.
    bool ok = path != nullptr && QKSystemResolvePath(path, resolved) && QKFontFileFind(resolved, globally) &&
              QKFontFileRemove(resolved);
    QKValueRelease(resolved);
    if (ok)
        ctx.setTheResultToEmpty();
    else
        ctx.setTheResultToCString("can't unload font file");
}

// ---------------------------------------------------------------------------------------
// "fontfilesinuse".

void QKEngineGetFontfilesInUse(QKExecutionContext &ctx, uint32_t &r_count, QKStringRef *&r_values) {
    if (!QKFontFileList(r_count, r_values))
        Fail(ctx);
}

// ---------------------------------------------------------------------------------------
// Compacting a stack.

// Group editing stops in the stack and every substack (only a main stack has them).
static void StopEditing(QKStack *stack) {
    if (stack->getEditedGroup() != nullptr)
        stack->stopEditingGroup();
    // The substacks form a ring: next() of the last one is the first again, so the loop ends on
    // coming back to its start, not on null. A lone substack is visited once.
    QKStack *first = stack->getSubstacks(), *sub = first;
    if (sub != nullptr)
        do {
            StopEditing(sub);
            sub = static_cast<QKStack *>(sub->next());
        } while (sub != first);
}

void QKLegacyExecCompactStack(QKExecutionContext &ctx, QKStack *stack) {
    if (stack == nullptr)
        return;
    StopEditing(stack);
    // The fields drop the text of cards that are gone (the substacks' too).
    stack->purgeCardData();
}

// ---------------------------------------------------------------------------------------
// The order of a field's paragraphs or pieces by their sort keys.

bool QKTextSortFieldItems(QKExecutionContext &ctx, QKStringRef const *items, uint32_t count, uint32_t direction,
                          uint32_t type, QKExpression *key, uint32_t *&r_order) {
    r_order = nullptr;
    QKStringsSortRecord *records = nullptr;
    uint32_t *order = nullptr;
    // At least one element is allocated, so an empty field still succeeds with a non-null order
    // array. If the second allocation fails, the first is given back and r_order stays null.
    if (!QKMemoryNewArray(count != 0 ? count : 1, sizeof(QKStringsSortRecord), records) ||
        !QKMemoryNewArray(count != 0 ? count : 1, sizeof(uint32_t), order)) {
        QKMemoryDeleteArray(records);
        return false;
    }
    uint32_t filled = 0;
    for (uint32_t i = 0; i < count; i++) {
        // The item's index travels in the record's pointer field and is never dereferenced here.
        // It is set before the key is computed because that call, not this loop, moves filled on
        // to the next slot.
        records[filled].item = reinterpret_cast<void *>(uintptr_t(i));
        QKStringsSortComputeKey(ctx, records, filled, type, items[i], key);
    }
    QKStringsSortItems(records, filled, direction, type, ctx.getStringOptions());
    // Sorting moved whole records, so reading the indices back gives the order: "c", "a", "b"
    // sorted ascending by their own text give 1, 2, 0. The keys are released here, before their
    // records go; the order array passes to the caller.
    for (uint32_t i = 0; i < filled; i++) {
        order[i] = uint32_t(reinterpret_cast<uintptr_t>(records[i].item));
        QKValueRelease(records[i].key);
    }
    QKMemoryDeleteArray(records);
    r_order = order;
    return true;
}
