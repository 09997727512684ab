// What the field's range engine hands its per-run and per-paragraph accessors: the value
// record a getter fills, the kinds by which the engine compares two values, and the shapes
// of the getters and setters. The engine never looks at a value except to compare it; the
// accessors of the character-range and line-range properties give the values their meaning.
#pragma once

#include "foundation/foundation.h"
#include "util/color.h"

#include <cstdint>

class QKBlock;
class QKExecutionContext;
class QKParagraph;

// How two values of a range compare.
enum QKFieldRangeKind : uint8_t {
    // A 32-bit number or a value reference (link text, image source, metadata, font name):
    // equal when the numbers are equal and the references are the same object.
    kQKFieldRangePlain = 0,
    // A byte (flags, grid, wrap, hidden): equal bytes (the low 8 bits of number).
    kQKFieldRangeByte = 1,
    // An optional number (size, shift, style word, style key, paragraph numbers): both
    // absent, or both present and equal. A run read with a default counts an absent value
    // as the default.
    kQKFieldRangeOptional = 2,
    // An optional colour: present when named (non-empty name) or given as numbers. Two
    // present colours are equal when both are named with exactly equal names, or both
    // unnamed with equal 16-bit channels.
    kQKFieldRangeColor = 3,
    // Paragraph reads only: a list of 16-bit stops (items, count), equal counts and items.
    kQKFieldRangeList = 4,
    // Paragraph reads only: a block of 32-bit codes (items, count), byte-equal.
    kQKFieldRangeCodes = 5,
};

// One value of a run or paragraph. Everything is borrowed from the run or paragraph (or
// from the default the caller passed) and stays valid while the text is not changed.
struct QKFieldRangeValue {
    bool present;           // optional kinds and colours: the attribute is set
    int32_t number;         // plain, byte and optional kinds
    const void *reference;  // plain kind: a value reference, compared by identity
    QKColor color;          // colour kind: the channels (present and unnamed)
    QKStringRef color_name; // colour kind: the name, or null for a colour given as numbers
    const void *items;      // list (uint16_t) and codes (int32_t) kinds
    uint32_t count;
};

// The engine clears the record before each call. A getter that fails sets the context's
// status to error; the walk then stops and hands out nothing.
// The run getter receives the key of the keyed text style (else null).
typedef void (*QKFieldRunGetter)(const QKBlock &run, QKExecutionContext &ctx, QKNameRef key,
                                 QKFieldRangeValue &r_value);
typedef void (*QKFieldParagraphGetter)(const QKParagraph &paragraph, QKExecutionContext &ctx,
                                       QKFieldRangeValue &r_value);
// A setter receives the value its caller passed to the engine untouched (and the key of the
// keyed text style, else null). It fails by setting the context's status to error.
typedef void (*QKFieldRunSetter)(QKBlock &run, QKExecutionContext &ctx, const void *value, QKNameRef key);
typedef void (*QKFieldParagraphSetter)(QKParagraph &paragraph, QKExecutionContext &ctx, const void *value);

// Options of the run setters.
// The change may affect every line (fonts, sizes, shifts, images): the whole field is laid
// out again at the end and the selection kept across it.
constexpr uint32_t kQKFieldRangeWhole = 0x1;
// A colour: the layout stays unless a run was split; the changed lines are redrawn.
constexpr uint32_t kQKFieldRangeColors = 0x2;
