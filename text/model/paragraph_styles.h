// The writers of a paragraph's attributes as the line-range properties and the styled-text
// arrays set them: each takes the value as scripts give it (none clears the attribute),
// clamps it to the attribute's stored width, sets or clears the presence bit and frees the
// record when nothing is left set. A writer that refuses its value sets the context's status
// to error and answers false, the paragraph unchanged.
#pragma once

#include "foundation/foundation.h"
#include "util/color.h"

#include <cstdint>

class QKExecutionContext;
class QKParagraph;
struct QKInterfaceNamedColor;

// Alignment as the property gives it: the field's flag form, 0, 512, 1024 or 1536.
bool QKParagraphWriteTextAlign(QKExecutionContext &ctx, QKParagraph &paragraph, const int32_t *align);
// 0 makes the paragraph no list; a first style starts at depth 1.
bool QKParagraphWriteListStyle(QKExecutionContext &ctx, QKParagraph &paragraph, int32_t style);
// 1 to 16 (else error, nothing changed); a paragraph that is no list becomes a "disc" one.
// None changes nothing.
bool QKParagraphWriteListDepth(QKExecutionContext &ctx, QKParagraph &paragraph, const int32_t *depth);
// Shares its slot with the first indent, which it removes; makes a plain paragraph a "disc"
// list at depth 1.
bool QKParagraphWriteListIndent(QKExecutionContext &ctx, QKParagraph &paragraph, const int32_t *indent);
// 1 to 65535.
bool QKParagraphWriteListIndex(QKExecutionContext &ctx, QKParagraph &paragraph, const int32_t *number);
// Signed 16-bit; the first indent leaves a list indent's presence alone.
bool QKParagraphWriteFirstIndent(QKExecutionContext &ctx, QKParagraph &paragraph, const int32_t *indent);
bool QKParagraphWriteLeftIndent(QKExecutionContext &ctx, QKParagraph &paragraph, const int32_t *indent);
bool QKParagraphWriteRightIndent(QKExecutionContext &ctx, QKParagraph &paragraph, const int32_t *indent);
// 0 to 32767.
bool QKParagraphWriteSpaceAbove(QKExecutionContext &ctx, QKParagraph &paragraph, const int32_t *space);
bool QKParagraphWriteSpaceBelow(QKExecutionContext &ctx, QKParagraph &paragraph, const int32_t *space);
// 0 to 255.
bool QKParagraphWriteBorderWidth(QKExecutionContext &ctx, QKParagraph &paragraph, const int32_t *width);
bool QKParagraphWritePadding(QKExecutionContext &ctx, QKParagraph &paragraph, const int32_t *padding);
// The numbers become stops as the field's own lists do (QKFieldTabStopsFromCodes); a number
// above 65535 fails with 453 and the old stops stay. No numbers clear the stops.
bool QKParagraphWriteTabStops(QKExecutionContext &ctx, QKParagraph &paragraph, bool widths, const int32_t *numbers,
                              uint32_t count);
// Codes 0 left, 1 center, 2 right, 3 justify, copied in; none clear them.
bool QKParagraphWriteTabAlignments(QKExecutionContext &ctx, QKParagraph &paragraph, const int32_t *codes,
                                   uint32_t count);
// A colour with an optional name: the empty name clears, another name is parsed by the
// display, an unnamed colour is taken by its channels. Only the pixel is kept.
bool QKParagraphWriteBackColor(QKExecutionContext &ctx, QKParagraph &paragraph, const QKInterfaceNamedColor &color);
bool QKParagraphWriteBorderColor(QKExecutionContext &ctx, QKParagraph &paragraph,
                                 const QKInterfaceNamedColor &color);
bool QKParagraphWriteHGrid(QKExecutionContext &ctx, QKParagraph &paragraph, const bool *on);
bool QKParagraphWriteVGrid(QKExecutionContext &ctx, QKParagraph &paragraph, const bool *on);
bool QKParagraphWriteDontWrap(QKExecutionContext &ctx, QKParagraph &paragraph, const bool *on);
// False leaves no hidden mark.
bool QKParagraphWriteHidden(QKExecutionContext &ctx, QKParagraph &paragraph, bool on);
// Null or empty clears.
bool QKParagraphWriteMetadata(QKExecutionContext &ctx, QKParagraph &paragraph, QKStringRef metadata);

// Tab-list numbers (tabStops, tabwidths of fields and paragraphs) into 16-bit stop positions:
// in width mode, and for a number below the previous stop, the number is added to the
// previous stop; else it is the position. A number or a stop above 65535 fails with 453 and
// hands out nothing. r_stops comes from QKMemoryNewArray (none for no numbers); the caller
// frees it with QKMemoryDeleteArray.
bool QKFieldTabStopsFromCodes(QKExecutionContext &ctx, bool widths, const int32_t *numbers, uint32_t count,
                              uint16_t *&r_stops, uint16_t &r_count);

// The pixel (0x00RRGGBB) of a colour as the paragraph keeps it: the high byte of each
// channel.
uint32_t QKParagraphPixelOfColor(const QKColor &color);
