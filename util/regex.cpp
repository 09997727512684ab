// The glue over PCRE (16-bit code units, no UTF-16 mode: patterns and subjects are plain
// unit sequences, so offsets are code units).
#include "util/regex.h"

#include <pcre.h>

#include <cstdio>
#include <cstring>

// Compiles patterns through PCRE, keeps the compiled records in a small cache and runs them
// against strings. QKRegexCompileCached hands out a record owned by the cache, and QKRegexExecute
// then runs it through QKRegexExecuteN, which stores the capture pairs in that same record.
// Library failures are turned into indexes of the error-text table, and these two entry points put
// the matching text in QKregexlasterror. The cache array and that text are plain globals used
// without a lock.
const char *const QKRegexErrorTexts[kQKRegexErrorTextCount] = {
    "",
    "internal error",
    "invalid repeat counts in {}",
    "pattern error",
    "? * + invalid",
    "unbalanced {}",
    "unbalanced []",
    "collation error - not relevant",
    "bad class",
    "bad escape sequence",
    "empty expression",
    "unbalanced ()",
    "bad range inside []",
    "expression too big",
    "failed to get memory",
    "bad back reference",
    "bad argument",
    "match failed",
};

const uint8_t QKRegexCompileErrors[52] = {
    9, 9, 9, 2, 2, 6, 8, 12, 4, 4, 1, 3, 13, 11, 15, 16, 16, 11, 13, 13, 14, 11, 1, 3, 3, 3,
    3, 3, 3, 8, 3, 16, 3, 3, 3, 3, 9, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 0,
};

QKStringRef QKregexlasterror = nullptr;

// Slots fill from the front: slot 0 is the newest compile and the null slots come last. The array
// owns its records.
static QKRegex *s_cache[kQKRegexCacheSize];

static const char *ErrorTextOf(uint32_t code) {
    return code < kQKRegexErrorTextCount ? QKRegexErrorTexts[code] : "unknown error code";
}

// The new string is made before the old one is released, so if it cannot be made the previous
// error text stays in place.
static void SetLastError(uint32_t code) {
    QKStringRef text;
    if (!QKStringCreateWithCString(ErrorTextOf(code), text))
        return;
    if (QKregexlasterror != nullptr)
        QKValueRelease(QKregexlasterror);
    QKregexlasterror = text;
}

// The offset is left-aligned and padded with spaces: code 8 with offset 5 gives 9 + 11 + 6 = 26
// characters, so the result is 27. A result of 0 means the string could not be made.
uint32_t QKRegexErrorText(uint32_t code, const QKRegex *regex, QKStringRef &r_text) {
    const char *message = ErrorTextOf(code);
    char buffer[96];
    if (regex != nullptr && regex->errorOffset != -1)
        std::snprintf(buffer, sizeof buffer, "%s%s%-6d", message, " at offset ", int(regex->errorOffset));
    else
        std::snprintf(buffer, sizeof buffer, "%s", message);
    if (!QKStringCreateWithCString(buffer, r_text))
        return 0;
    return uint32_t(std::strlen(buffer)) + 1;
}

void QKRegexFreeCompiled(QKRegex *regex) {
    if (regex == nullptr || regex->compiled == nullptr)
        return;
    pcre16_free(regex->compiled);
    // Clearing the pointer makes a second call harmless and lets QKRegexExecuteN reject the record
    // as a bad argument.
    regex->compiled = nullptr;
}

// Accepts a half-built record, whose pattern or compiled pointer is still null. It does not touch
// the cache, so whoever frees a cached record must also overwrite its slot.
void QKRegexFree(QKRegex *regex) {
    if (regex == nullptr)
        return;
    QKRegexFreeCompiled(regex);
    if (regex->pattern != nullptr)
        QKValueRelease(regex->pattern);
    QKMemoryDeallocate(regex);
}

// The record must hold no compiled pattern on entry, because success overwrites the pointer
// without freeing it. On failure the pointer is left as it was.
uint32_t QKRegexCompile(QKRegex *regex, QKStringRef pattern, uint32_t options) {
    char16_t *units;
    uint32_t count;
    if (!QKStringConvertToChars(pattern, units, count))
        return kQKRegexErrorNoMemory;
    int pcre_options = 0;
    if ((options & kQKRegexOptionCaseless) != 0)
        pcre_options |= PCRE_CASELESS;
    if ((options & kQKRegexOptionMultiline) != 0)
        pcre_options |= PCRE_MULTILINE;
    int error_number = 0, error_offset = -1;
    const char *error_message = nullptr;
    // The buffer is zero-terminated one unit beyond the count.
    pcre16 *compiled = pcre16_compile2(reinterpret_cast<PCRE_SPTR16>(units), pcre_options, &error_number,
                                       &error_message, &error_offset, nullptr);
    QKMemoryDeallocate(units);
    regex->errorOffset = error_offset;
    if (compiled == nullptr) {
        // Library numbers start at 1, so number 1 reads entry 0 and gives 9, "bad escape
        // sequence". A number beyond the table gives 18, one past the last text, which ErrorTextOf
        // answers with its fallback.
        if (error_number >= 1 && error_number <= 52)
            return QKRegexCompileErrors[error_number - 1];
        return kQKRegexErrorTextCount; // "unknown error code"
    }
    int captures = 0;
    pcre16_fullinfo(compiled, nullptr, PCRE_INFO_CAPTURECOUNT, &captures);
    regex->compiled = compiled;
    regex->captureCount = captures;
    return 0;
}

QKRegex *QKRegexCompileCached(QKStringRef pattern, bool case_sensitive) {
    int32_t caseless = case_sensitive ? 0 : 1;
    // Patterns compare exactly even for caseless expressions: "\d" and "\D" are equal
    // caselessly but mean opposite things.
    for (uint32_t i = 0; i < kQKRegexCacheSize; i++) {
        // A hit stays in its slot, so eviction follows the order of compiling, not of use. Callers
        // with the same pattern and case setting share one record, and each successful match
        // overwrites its pairs.
        QKRegex *r = s_cache[i];
        if (r != nullptr && r->caseless == caseless && QKStringIsEqualTo(r->pattern, pattern, kQKStringOptionExact))
            return r;
    }

    QKRegex *regex;
    if (!QKMemoryAllocate(sizeof(QKRegex), regex)) {
        SetLastError(kQKRegexErrorNoMemory);
        return nullptr;
    }
    // Zeroing first lets QKRegexFree clean up the record if the compile fails.
    std::memset(static_cast<void *>(regex), 0, sizeof(QKRegex));
    regex->pattern = QKValueRetain(pattern);
    regex->caseless = caseless;
    regex->errorOffset = -1;
    for (QKRegexPair &p : regex->matches)
        p = {-1, -1};
    uint32_t code = QKRegexCompile(regex, pattern, caseless ? kQKRegexOptionCaseless : 0);
    // The pointer is tested as well because the last entry of the compile error table is 0, which
    // alone would read as success.
    if (code != 0 || regex->compiled == nullptr) {
        SetLastError(code);
        QKRegexFree(regex);
        return nullptr;
    }
    // The oldest record is dropped only once the new one has compiled, so a bad pattern evicts
    // nothing. It must be freed before the shift overwrites its slot.
    QKRegexFree(s_cache[kQKRegexCacheSize - 1]);
    std::memmove(&s_cache[1], &s_cache[0], (kQKRegexCacheSize - 1) * sizeof s_cache[0]);
    s_cache[0] = regex;
    return regex;
}

uint32_t QKRegexExecuteN(QKRegex *regex, const char16_t *subject, uint32_t length, uint32_t pair_count,
                         QKRegexPair *pairs, uint32_t flags) {
    // The library takes the length as a signed int, hence the upper limit. A null subject is
    // accepted only with length 0.
    if (regex == nullptr || regex->compiled == nullptr || (subject == nullptr && length != 0) ||
        length > 0x7FFFFFFFu)
        return kQKRegexErrorBadArgument;
    int options = 0;
    if ((flags & kQKRegexFlagNotBeginningOfLine) != 0)
        options |= PCRE_NOTBOL;
    if ((flags & kQKRegexFlagNotEndOfLine) != 0)
        options |= PCRE_NOTEOL;

    // Fifty pairs need 150 integers and fit on the stack; 51 need 153 and go to the heap.
    int local[kQKRegexOffsetVectorSize];
    int *ovector = local;
    uint32_t ovector_size = pair_count * 3;
    if (ovector_size > kQKRegexOffsetVectorSize) {
        if (!QKMemoryNewArray(ovector_size, sizeof(int), ovector))
            return kQKRegexErrorNoMemory;
    }
    // The library refuses a null subject, so an empty one points at this unit, and a pattern such
    // as ^$ can still match.
    static const char16_t empty = 0;
    int rc = pcre16_exec(static_cast<const pcre16 *>(regex->compiled), nullptr,
                         reinterpret_cast<PCRE_SPTR16>(subject != nullptr ? subject : &empty), int(length), 0,
                         options, ovector, int(ovector_size));
    uint32_t result;
    // A positive result is the highest group that matched plus one: with 3, pairs 0 to 2 are
    // copied and the rest become -1, -1. Pair 0 is the whole match. On any other outcome the
    // caller's pairs are not written.
    if (rc >= 0) {
        uint32_t n = rc == 0 ? pair_count : uint32_t(rc); // 0: more groups than fit
        for (uint32_t i = 0; i < pair_count; i++)
            pairs[i] = i < n ? QKRegexPair{ovector[2 * i], ovector[2 * i + 1]} : QKRegexPair{-1, -1};
        result = 0;
    } else if (rc == PCRE_ERROR_NOMATCH)
        result = kQKRegexErrorMatchFailed;
    else if (rc == PCRE_ERROR_NOMEMORY)
        result = kQKRegexErrorNoMemory;
    else if (rc == PCRE_ERROR_NULL || rc == PCRE_ERROR_BADOPTION || rc == PCRE_ERROR_BADMAGIC)
        result = kQKRegexErrorBadArgument;
    else
        result = kQKRegexErrorInternal;
    if (ovector != local)
        QKMemoryDeleteArray(ovector);
    return result;
}

// The matcher sees the subject as beginning at start_offset: ^ matches there, lookbehind cannot
// reach earlier units, and the pairs count from there. Add start_offset to get positions in the
// whole string.
bool QKRegexExecute(QKRegex *regex, QKStringRef subject, uint32_t start_offset, uint32_t length) {
    if (regex == nullptr)
        return false;
    regex->errorOffset = -1;
    uint32_t total = QKStringGetLength(subject);
    if (start_offset > total)
        start_offset = total;
    // Comparing with the remainder avoids overflow in start_offset + length. With 10 units, start
    // 8 and length 5, the length becomes 2.
    if (length > total - start_offset)
        length = total - start_offset;
    const char16_t *units = nullptr;
    if (total != 0) {
        units = QKStringGetCharPtr(subject);
        if (units == nullptr) {
            SetLastError(kQKRegexErrorNoMemory);
            return false;
        }
    }
    uint32_t code = QKRegexExecuteN(regex, units != nullptr ? units + start_offset : nullptr, length,
                                    kQKRegexPairCount, regex->matches, 0);
    if (code == 0)
        return true;
    // No match is an ordinary outcome and leaves the last error text alone.
    if (code != kQKRegexErrorMatchFailed)
        SetLastError(code);
    return false;
}

bool QKRegexLastError(QKStringRef &r_error) {
    r_error = QKValueRetain(QKregexlasterror != nullptr ? QKregexlasterror : kQKEmptyString);
    return true;
}

QKRegex *QKRegexCacheGetSlot(uint32_t slot) {
    return slot < kQKRegexCacheSize ? s_cache[slot] : nullptr;
}

// Record pointers handed out earlier are invalid after this. Nulling each slot lets the cache be
// filled again.
void QKRegexCacheClear() {
    for (QKRegex *&r : s_cache) {
        QKRegexFree(r);
        r = nullptr;
    }
    if (QKregexlasterror != nullptr) {
        QKValueRelease(QKregexlasterror);
        QKregexlasterror = nullptr;
    }
}
