// Regular expressions over PCRE's 16-bit library: compiled patterns kept in a cache of the
// 20 most recently compiled ones, matching with up to 50 capture pairs, and the engine's
// error texts.
#pragma once

#include <cstdint>

#include "foundation/string.h"

struct QKRegexPair {
    int32_t start; // code units from the start offset given to the execution; -1 unset
    int32_t end;
};

constexpr uint32_t kQKRegexPairCount = 50;
constexpr uint32_t kQKRegexCacheSize = 20;
// The library wants a vector three integers a pair: two for the pair, one of work space.
constexpr uint32_t kQKRegexOffsetVectorSize = kQKRegexPairCount * 3;

struct QKRegex {
    void *compiled;        // the library's compiled pattern, owned
    int32_t captureCount;  // capturing groups the library reports
    int32_t errorOffset;   // offset of the last failed compile; -1 after an execution
    QKStringRef pattern;   // retained
    int32_t caseless;      // 1 when compiled caselessly
    QKRegexPair matches[kQKRegexPairCount];
};

// Error-text indexes.
constexpr uint32_t kQKRegexErrorInternal = 1;
constexpr uint32_t kQKRegexErrorBadEscape = 9;
constexpr uint32_t kQKRegexErrorUnbalancedParentheses = 11;
constexpr uint32_t kQKRegexErrorNoMemory = 14;
constexpr uint32_t kQKRegexErrorBadArgument = 16;
constexpr uint32_t kQKRegexErrorMatchFailed = 17;
constexpr uint32_t kQKRegexErrorTextCount = 18;

// Compile options of QKRegexCompile.
constexpr uint32_t kQKRegexOptionCaseless = 1u << 0;
constexpr uint32_t kQKRegexOptionMultiline = 1u << 1;
// Execution flags of QKRegexExecuteN.
constexpr uint32_t kQKRegexFlagNotBeginningOfLine = 1u << 2;
constexpr uint32_t kQKRegexFlagNotEndOfLine = 1u << 3;

extern const char *const QKRegexErrorTexts[kQKRegexErrorTextCount];
// The library's compile error numbers 1-52 to error-text indexes (entry 0 is number 1).
extern const uint8_t QKRegexCompileErrors[52];

// The text of the last compile or execution error; null until one happens.
extern QKStringRef QKregexlasterror;

// The cached record of the pattern (exactly the same text, same case setting), else a new
// one compiled and put at slot 0. Null with QKregexlasterror set for a bad pattern. The
// cache owns the record: use it only until the next compile.
QKRegex *QKRegexCompileCached(QKStringRef pattern, bool case_sensitive);
// True on a match with the pairs filled; false on no match or on an error (the error text
// then replaces QKregexlasterror). The subject is read from start_offset for length units.
bool QKRegexExecute(QKRegex *regex, QKStringRef subject, uint32_t start_offset, uint32_t length);
// A new reference to the last error text, or to the empty string.
bool QKRegexLastError(QKStringRef &r_error);
// Frees every cached record and forgets the last error text.
void QKRegexCacheClear();
// Slot i of the cache (null when empty); slot 0 holds the most recently compiled pattern.
QKRegex *QKRegexCacheGetSlot(uint32_t slot);
void QKRegexFree(QKRegex *regex);
void QKRegexFreeCompiled(QKRegex *regex);
// Compiles the pattern into the record: 0, or the error-text index of the failure.
uint32_t QKRegexCompile(QKRegex *regex, QKStringRef pattern, uint32_t options);
// The error text of a code ("unknown error code" above 17); with a record whose
// errorOffset is not -1 the offset follows (" at offset " and the offset in six places).
// Returns the length of the text plus its terminator.
uint32_t QKRegexErrorText(uint32_t code, const QKRegex *regex, QKStringRef &r_text);
// The general execution: up to pair_count pairs (pairs without a match are -1, -1).
// Returns 0 on a match, 17 on no match, 14, 16 or 1 on errors.
uint32_t QKRegexExecuteN(QKRegex *regex, const char16_t *subject, uint32_t length, uint32_t pair_count,
                         QKRegexPair *pairs, uint32_t flags);
