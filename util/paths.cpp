/*
 * Tests text for a URL scheme, reduces paths to one spelling and swaps the two kinds of slash.
 * Canonicalising converts the string to an array of UTF-16 units, folds its steps one by one into
 * a stack of spans, then joins the stack in a second buffer. The spans are offsets into the
 * converted array, so that array must live until the join is done.
 */
#include "util/paths.h"

static bool IsAsciiLetter(char16_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

static bool IsSchemeChar(char c) {
    return IsAsciiLetter(char16_t(uint8_t(c))) || (c >= '0' && c <= '9') || c == '+' || c == '.' || c == '-';
}

bool QKUrlHasScheme(QKCharSpan text) {
    if (text.length == 0 || !IsAsciiLetter(char16_t(uint8_t(text.chars[0]))))
        return false;
    uint32_t i = 1;
    while (i < text.length && text.chars[i] != ':') {
        if (!IsSchemeChar(text.chars[i]))
            return false;
        i++;
    }
    // No ":" was found: "ab" passes, a lone "a" does not.
    if (i == text.length)
        return text.length >= 2;
    // "C:/a" stops at i = 1 and fails, which keeps drive paths from passing as URLs; "ab:" fails
    // because nothing follows the colon.
    return i >= 2 && i + 1 < text.length;
}

// ---------------------------------------------------------------------------------------
// Canonical paths. The path is cut into steps at every "/" after its root prefix; the kept
// steps are a stack of spans into the input, joined again with single slashes.

struct PathStep {
    uint32_t start;
    uint32_t length;
};

static bool StepIs(const char16_t *units, PathStep step, const char *text) {
    uint32_t i = 0;
    // The length is tested before the unit is read, so a short step is never overrun; the final
    // test turns away longer steps, such as "..." against "..".
    for (; text[i] != 0; i++)
        if (i >= step.length || units[step.start + i] != char16_t(text[i]))
            return false;
    return i == step.length;
}

static bool StepIsDrive(const char16_t *units, PathStep step) {
    return step.length == 2 && IsAsciiLetter(units[step.start]) && units[step.start + 1] == ':';
}

// Folds one step that a "/" follows into the kept steps.
static void KeepInnerStep(const char16_t *units, PathStep step, bool after_slash, bool absolute, PathStep *kept,
                          uint32_t &x_count) {
    // Only the first step of a relative path gets here, so a leading "." or ".." is kept.
    if (!after_slash) {
        kept[x_count++] = step;
        return;
    }
    if (step.length == 0 || StepIs(units, step, "."))
        return; // a doubled slash or "/./"
    if (!StepIs(units, step, "..")) {
        kept[x_count++] = step;
        return;
    }
    // With nothing left to remove, a relative path must keep its "..": "a/../../b" becomes "../b".
    // An absolute path drops it, so "/../a" becomes "/a".
    if (x_count == 0) {
        if (!absolute)
            kept[x_count++] = step;
        return;
    }
    // A kept ".." cannot be cancelled, so another is stacked on it; a kept leading "." is
    // replaced, making "./../a" into "../a"; a drive stays and the ".." vanishes.
    PathStep &last = kept[x_count - 1];
    if (StepIs(units, last, ".."))
        kept[x_count++] = step;
    else if (StepIs(units, last, "."))
        last = step;
    else if (!StepIsDrive(units, last))
        x_count--;
}

bool QKPathCanonicalise(QKStringRef path, QKStringRef &r_path) {
    char16_t *units = nullptr;
    uint32_t count = 0;
    if (!QKStringConvertToChars(path, units, count))
        return false;
    uint32_t prefix = 0;
    if (count >= 2 && units[0] == '/' && units[1] == '/')
        prefix = 2;
    else if (count >= 1 && units[0] == '/')
        prefix = 1;

    PathStep *kept = nullptr;
    char16_t *out = nullptr;
    // A path of count units has at most count slashes and so at most count + 1 steps. The joined
    // text is never longer than the input.
    if (!QKMemoryNewArray(size_t(count) + 1, sizeof(PathStep), reinterpret_cast<void *&>(kept)) ||
        !QKMemoryAllocate(size_t(count) * sizeof(char16_t) + 2, out)) {
        QKMemoryDeleteArray(kept);
        QKMemoryDeallocate(units);
        return false;
    }
    uint32_t kept_count = 0;
    uint32_t from = prefix;
    for (uint32_t k = 0;; k++) {
        uint32_t slash = from;
        while (slash < count && units[slash] != '/')
            slash++;
        PathStep step = {from, slash - from};
        if (slash == count) {
            // An empty last step is kept too, which preserves the trailing slash of "a/".
            kept[kept_count++] = step; // the last step stays as it is
            break;
        }
        KeepInnerStep(units, step, prefix != 0 || k > 0, prefix != 0, kept, kept_count);
        from = slash + 1;
    }

    uint32_t length = 0;
    for (uint32_t i = 0; i < prefix; i++)
        out[length++] = '/';
    for (uint32_t k = 0; k < kept_count; k++) {
        if (k > 0)
            out[length++] = '/';
        for (uint32_t i = 0; i < kept[k].length; i++)
            out[length++] = units[kept[k].start + i];
    }
    bool made = QKStringCreateWithChars(out, length, r_path);
    QKMemoryDeallocate(out);
    QKMemoryDeleteArray(kept);
    QKMemoryDeallocate(units);
    return made;
}

// ---------------------------------------------------------------------------------------
// Separators.

bool QKPathSwapSlashes(QKStringRef path, QKStringRef &r_path) {
    char16_t *units = nullptr;
    uint32_t count = 0;
    if (!QKStringConvertToChars(path, units, count))
        return false;
    // Each unit is tested once against both slashes, so a swapped one is not swapped back.
    for (uint32_t i = 0; i < count; i++) {
        if (units[i] == '/')
            units[i] = '\\';
        else if (units[i] == '\\')
            units[i] = '/';
    }
    bool made = QKStringCreateWithChars(units, count, r_path);
    QKMemoryDeallocate(units);
    return made;
}

void QKCPathSwapSlashes(char *path) {
    if (path == nullptr)
        return;
    for (; *path != 0; path++) {
        if (*path == '/')
            *path = '\\';
        else if (*path == '\\')
            *path = '/';
    }
}
