// A field's lines are its paragraphs: the chunk layer reads the lines it names from them
// instead of from a copy of the whole text.
#pragma once

#include "foundation/foundation.h"

#include <cstdint>

class QKField;

// The text of lines first to last (1-based, both included) of the field's plain text on the
// card (as exportPlainText reads it: card 0 is the current text of an open field), line
// breaks as line feeds, and the offset of its first unit in the whole text. False, with
// nothing made, when the text has fewer lines, the range is empty or memory runs out.
bool QKFieldCopyLines(QKField &field, uint32_t card_id, uint32_t first, uint32_t last, QKStringRef &r_text,
                      uint32_t &r_offset);
