// The export walker's event record: every textual form of a field's content (plain text,
// list-prefixed and formatted text, and the styled formats) is a callback of
// QKField::exportParagraphs, which hands it one of these with each event.
#pragma once

#include "text/field/field.h"
#include "text/model/block.h"
#include "text/model/paragraph_attributes.h"

struct QKTextExportEvent {
    bool has_paragraph_style;                // the paragraph carries its own attributes
    QKParagraphStyleRecord paragraph_style;  // defaults (or zeros) with the own ones over them
    bool has_character_style;                // the run's block carries attributes of its own
    QKRunStyleRecord character_style;
    QKStringRef text;                        // the paragraph's text, borrowed
    int32_t start, length;                   // the run, in units into text
    bool is_first_paragraph;                 // the first paragraph of the walk only
    bool is_last_paragraph;                  // the paragraph where the walk ends
    int32_t list_number;                     // with flag 8, the number in its list; else 0
};
