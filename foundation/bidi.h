// Bidirectional embedding levels of one paragraph (the Unicode Bidirectional Algorithm with
// isolates, level runs taken as run sequences of their own) and the first-strong direction
// of a text.
#pragma once

#include <cstdint>

#include "foundation/string.h"

// Bidi classes, as ICU numbers them (Bidi_Class property values).
enum QKBidiClass : uint8_t {
    kQKBidiL = 0,
    kQKBidiR = 1,
    kQKBidiEN = 2,
    kQKBidiES = 3,
    kQKBidiET = 4,
    kQKBidiAN = 5,
    kQKBidiCS = 6,
    kQKBidiB = 7,
    kQKBidiS = 8,
    kQKBidiWS = 9,
    kQKBidiON = 10,
    kQKBidiLRE = 11,
    kQKBidiLRO = 12,
    kQKBidiAL = 13,
    kQKBidiRLE = 14,
    kQKBidiRLO = 15,
    kQKBidiPDF = 16,
    kQKBidiNSM = 17,
    kQKBidiBN = 18,
    kQKBidiFSI = 19,
    kQKBidiLRI = 20,
    kQKBidiRLI = 21,
    kQKBidiPDI = 22,
};

// Explicit embeddings and isolates nest at most this deep; deeper ones only count.
constexpr uint32_t kQKBidiMaxDepth = 125;

// The class of each code unit (both units of a surrogate pair carry the pair's class).
void QKBidiGetClassesOfChars(const char16_t *chars, uint32_t count, uint8_t *r_classes);

// Direction of the first strong character at or after the offset, skipping what LRI/RLI
// isolates enclose: 1 for R or AL, 0 for L or when there is none.
uint32_t QKBidiResolveDirectionOfChars(const char16_t *chars, uint32_t count, uint32_t offset);

// One level byte per code unit, in a block from the library's allocator (the caller frees
// it with QKMemoryDeallocate). Paragraph level 0, 1, or -1 to take it from the text.
bool QKBidiComputeLevelsOfChars(const char16_t *chars, uint32_t count, int32_t paragraph_level,
                                uint8_t *&r_levels);

// The string forms. Native text holds no right-to-left character.
uint32_t QKStringResolveDirection(QKStringRef string, uint32_t offset);
// Widens the string's storage to UTF-16 in place; r_count is the string's length.
bool QKStringComputeBidiLevels(QKStringRef string, int32_t paragraph_level, uint8_t *&r_levels,
                               uint32_t &r_count);
