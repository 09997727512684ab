// The logical font table: the fonts a stack file names, each object record referring to its
// font by index. A writer collects the table from the stack's objects, writes it in the
// stack record and looks each object's font up in it; a reader reads the table and applies
// the indexes. In the file:
//
//   u16 count, then per font: u16 size, u16 style, the name as a string value (Unicode
//   form from version 7000, else legacy of width 2); a name followed by "," marks a
//   Unicode font (",unicode" is written).
//
// Collecting adds every object's font that has attributes of its own; a field's effective font
// (and a styled-text holder's) is the current font of what it holds; the blocks of its
// paragraphs add theirs.
#pragma once

#include <cstdint>

#include "foundation/foundation.h"
#include "platform/services/file_handle.h"

class QKObject;

void QKLogicalFontTableInit();
void QKLogicalFontTableFinalize();
void QKLogicalFontTableClear();
// The index of the equal entry (name by identity); none: with append, a new entry's index,
// without, count - 1 (-1 for an empty table). -1 too when the table cannot grow.
int32_t QKLogicalFontTableFind(QKNameRef name, uint16_t style, uint16_t size, bool unicode, bool append);
int32_t QKLogicalFontTableLookup(QKNameRef name, uint16_t style, uint16_t size, bool unicode);
// Borrowed name; an index beyond the table gives "Helvetica", 85, 14, not Unicode.
void QKLogicalFontTableGet(uint32_t index, QKNameRef &r_name, uint16_t &r_style, uint16_t &r_size, bool &r_unicode);
uint32_t QKLogicalFontTableCount();
// Clears the table, then adds the font of every object below the object that has font
// attributes of its own (card_id limits the walk to one card, 0 all). False when memory runs
// out.
bool QKLogicalFontTableCollect(QKObject *object, uint32_t card_id);
// The font name of a name text: its part before the first comma (one reference), and
// whether there was a comma (in a table, the mark of a Unicode font).
bool QKLogicalFontNameFromText(QKStringRef text, QKNameRef &r_name, bool &r_comma);
// Stream statuses; reading clears the table first.
uint32_t QKLogicalFontTableRead(QKFileHandle *stream, uint32_t version);
uint32_t QKLogicalFontTableWrite(QKFileHandle *stream, uint32_t version);
