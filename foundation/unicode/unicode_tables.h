// The engine's own Unicode tables: plain records, each table sorted by its first field so
// that the lookups can binary-search it. The data lives in unicode_tables.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

// A code point with the byte a code page gives it: code point in the low 24 bits, byte in
// the high 8.
struct QKUnicodeByteMapping {
    uint32_t codepoint : 24;
    uint32_t byte : 8;
};

// A character whose canonical decomposition is one base and one mark: (base << 16) | mark
// in the low 24 bits (every base is below 0x100), the code page's byte in the high 8.
struct QKUnicodeComposition {
    uint32_t pair : 24;
    uint32_t byte : 8;
};

// A run of combining marks: first <= code point < first + count.
struct QKUnicodeMarkRange {
    uint32_t first : 24;
    uint32_t count : 8;
};

// An inclusive range of the Basic Multilingual Plane.
struct QKUnicodeCharRange {
    uint16_t first;
    uint16_t last;
};

// Line-break class of first ... first + extra.
struct QKUnicodeBreakClassRange {
    uint32_t first : 16;
    uint32_t extra : 14;
    uint32_t klass : 2;
};

// Word class of first ... first + extra.
struct QKUnicodeWordClassRange {
    uint32_t first : 16;
    uint32_t extra : 13;
    uint32_t klass : 3;
};

extern const QKUnicodeByteMapping kQKUnicodeWindows1252Mappings[27];
extern const QKUnicodeComposition kQKUnicodeWindows1252Compositions[58];

extern const QKUnicodeByteMapping kQKUnicodeMacRomanMappings[128];
extern const uint16_t kQKUnicodeMacRomanHigh[128];
extern const QKUnicodeComposition kQKUnicodeMacRomanCompositions[53];

extern const QKUnicodeByteMapping kQKUnicodeISO8859_15Mappings[27];
extern const QKUnicodeComposition kQKUnicodeISO8859_15Compositions[5];

extern const QKUnicodeMarkRange kQKUnicodeCombiningMarks[84];
extern const QKUnicodeCharRange kQKUnicodeBreakAnywhereRanges[106];

extern const QKUnicodeBreakClassRange kQKUnicodeBreakClasses[];
extern const size_t kQKUnicodeBreakClassCount;
extern const QKUnicodeWordClassRange kQKUnicodeWordClasses[];
extern const size_t kQKUnicodeWordClassCount;
