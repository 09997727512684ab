// The Text module (see text_module.h).

#include "exec/text_module.h"

#include "objects/object.h"
#include "platform/services/resolved_paths.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "stacks/platform_fonts.h"
#include "stacks/stack.h"
#include "text/fonts/font_files.h"
#include "util/text_encoding.h"

namespace {

void Fail(QKExecutionContext &ctx) {
    ctx.status = kQKExecutionStatusError;
}

// The part of a script's font text before its first comma (a new reference).
bool FontFamily(QKStringRef font, QKStringRef &r_family) {
    if (font == nullptr) {
        r_family = QKValueRetain(kQKEmptyString);
        return true;
    }
    uint32_t comma = 0;
    if (!QKStringFirstIndexOfChar(font, ',', 0, kQKStringOptionExact, comma)) {
        r_family = QKValueRetain(font);
        return true;
    }
    return QKStringCopySubstring(font, 0, comma, r_family);
}

// The text to measure: as it is, or its bytes read as UTF-16 code units.
bool MeasuredText(QKStringRef text, bool utf16, QKStringRef &r_text) {
    if (!utf16) {
        r_text = QKValueRetain(text);
        return true;
    }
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
    QKValueRelease(measured);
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
    uint32_t code = QKdisplay != nullptr ? QKdisplay->getFontLanguage(family) : 0;
    QKValueRelease(family);
    r_language = QKValueRetain(QKTextEncodingName(code));
}

void QKTextEvalFontSizes(QKExecutionContext &ctx, QKStringRef font, QKStringRef &r_sizes) {
    r_sizes = nullptr;
    QKStringRef family = nullptr;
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

void QKLegacyExecCompactStack(QKExecutionContext &ctx, QKStack *stack) {
    if (stack == nullptr)
        return;
    if (stack->getEditedGroup() != nullptr)
        stack->stopEditingGroup();
    // Minimal form (fields): no control has anything to compact yet (the fields' compact
    // operation drops the card data of cards that are gone), so the controls are not asked.
    // Only a main stack has substacks; forEachSubstack would visit the stack itself too.
    QKStack *first = stack->getSubstacks(), *sub = first;
    if (sub != nullptr)
        do {
            QKLegacyExecCompactStack(ctx, sub);
            sub = static_cast<QKStack *>(sub->next());
        } while (sub != first);
}
