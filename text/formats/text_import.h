// The records through which imports build paragraphs. A reader (plain text, RTF) hands the
// sink a paragraph record to start each paragraph and run records with its text; the sink
// appends them to the ring it is given.
#pragma once

#include "foundation/foundation.h"

#include <cstdint>

class QKParagraph;

// "Not set" of the colours in both records.
constexpr uint32_t kQKImportColorNone = 0xffffffff;

// One run of text. Colours here hold red in bits 0-7, green 8-15, blue 16-23.
struct QKImportRunStyle {
    uint32_t fore_color;   // kQKImportColorNone: not set
    uint32_t back_color;   // the same
    const char *font_name; // none: not set; the empty name clears the font
    uint32_t text_size;    // 0: not set
    uint32_t text_style;   // the text style word in the low 16 bits; 0: not set
    uint16_t shift;        // 0: not set
    QKNameRef link_text;   // none: not set
    QKStringRef metadata;  // none: not set
    bool native;           // the text is native bytes, else UTF-16 units
    const void *text;
    uint32_t length;       // in characters
};

// The attributes of a new paragraph; 0 (colours kQKImportColorNone) means not set.
// Colours here are pixels (0x00RRGGBB), applied as they are.
struct QKImportParagraphStyle {
    uint32_t text_align; // 1 center, 2 right, 3 justify (left is never set explicitly)
    uint32_t list_style;
    uint32_t list_depth; // 1-based
    uint32_t border_width;
    uint32_t padding;
    int32_t first_indent;
    int32_t left_indent;
    int32_t right_indent;
    int32_t space_above;
    int32_t space_below;
    uint32_t back_color;
    uint32_t border_color;
    QKStringRef metadata; // none or empty: not set
};

// The sink. Context: the ring's head (QKParagraph **), never empty. Without a run record a
// new paragraph (owned by the field of the last one) with the paragraph record's attributes
// is appended; with one, the run is appended to the last paragraph as a new block. Always
// true.
bool QKTextImportSink(void *context, const QKImportParagraphStyle *paragraph, const QKImportRunStyle *run);
