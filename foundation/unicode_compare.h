// Comparison, searching, hashing and wildcard matching of text runs under the comparison
// options, through text filter chains: what the string operations use whenever UTF-16 text
// takes part.
//
// Each text is (characters, count, native): native Windows-1252 bytes when the flag is set,
// else UTF-16 units. Under an option a text reads as:
//   0 exact: its code points (native 0x80-0x9F through Windows-1252, pairs combined);
//   1 exact after normalisation: UTF-16 text in NFC by runs of a base and its marks;
//   2 caseless after normalisation: each code point case-folded, then NFC (UTF-16 only);
//   3 caseless: each code point case-folded.
// Offsets and lengths count the units of the text they refer to; inside a run whose
// normalisation changed its length they count normalised units from the run's start.
#pragma once

#include "foundation/string.h"

#include <cstdint>

// At the first unequal code points, the first's minus the other's; when one text runs out
// first, 1 if the first still has data, -1 if the other has; 0 when both end together.
int32_t QKUnicodeCompare(const void *chars, uint32_t count, bool native, const void *other_chars,
                         uint32_t other_count, bool other_native, QKStringOptions options);

// The lengths, in each text, of their longest common beginning (end); both 0 when either
// text is empty. False only when memory runs out.
bool QKUnicodeSharedPrefix(const void *chars, uint32_t count, bool native, const void *other_chars,
                           uint32_t other_count, bool other_native, QKStringOptions options, uint32_t &r_length,
                           uint32_t &r_other_length);
bool QKUnicodeSharedSuffix(const void *chars, uint32_t count, bool native, const void *other_chars,
                           uint32_t other_count, bool other_native, QKStringOptions options, uint32_t &r_length,
                           uint32_t &r_other_length);

// Whether all of the prefix (suffix) matches; an empty prefix (suffix) always does.
bool QKUnicodeBeginsWith(const void *chars, uint32_t count, bool native, const void *prefix_chars,
                         uint32_t prefix_count, bool prefix_native, QKStringOptions options);
bool QKUnicodeEndsWith(const void *chars, uint32_t count, bool native, const void *suffix_chars,
                       uint32_t suffix_count, bool suffix_native, QKStringOptions options);

// The first unit offset at which the whole needle matches the text from there, with the
// match's length in the text. False for an empty text or needle.
bool QKUnicodeFind(const void *chars, uint32_t count, bool native, const void *needle_chars,
                   uint32_t needle_count, bool needle_native, QKStringOptions options, QKStringRange &r_range);

// The offset of the first filtered code point at which the whole needle matches.
bool QKUnicodeFirstIndexOf(const void *chars, uint32_t count, bool native, const void *needle_chars,
                           uint32_t needle_count, bool needle_native, QKStringOptions options,
                           uint32_t &r_offset);
bool QKUnicodeContains(const void *chars, uint32_t count, bool native, const void *needle_chars,
                       uint32_t needle_count, bool needle_native, QKStringOptions options);
// The start of the last occurrence of the needle.
bool QKUnicodeLastIndexOf(const void *chars, uint32_t count, bool native, const void *needle_chars,
                          uint32_t needle_count, bool needle_native, QKStringOptions options,
                          uint32_t &r_offset);

// The offset of the first (last) code point of UTF-16 text equal to the sought code point;
// options 2 and 3 fold both.
bool QKUnicodeFirstIndexOfChar(const char16_t *units, uint32_t count, uint32_t codepoint, QKStringOptions options,
                               uint32_t &r_offset);
bool QKUnicodeLastIndexOfChar(const char16_t *units, uint32_t count, uint32_t codepoint, QKStringOptions options,
                              uint32_t &r_offset);

// FNV-1a over the low 16 bits of each filtered code point, low byte first, so that the
// same text hashes alike in both storage forms.
uint32_t QKUnicodeHash(const char16_t *units, uint32_t count, QKStringOptions options);

// Wildcard match of the whole text: "*" any run, "?" any one character, "[...]" one of a
// set of characters and ranges ("[!...]" none of them; "]" first in the set is a member).
bool QKUnicodeWildcardMatch(const void *chars, uint32_t count, bool native, const void *pattern_chars,
                            uint32_t pattern_count, bool pattern_native, QKStringOptions options);
