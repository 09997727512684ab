// The paragraph attribute writers of the line-range properties, and the paragraph-style keys
// of styled-text arrays, which go through the same writers.
#include "text/model/paragraph_styles.h"

#include "runtime/colors.h"
#include "runtime/display.h"
#include "script/execution_context.h"
#include "script/interface_named_color.h"
#include "script/property_fetch.h"
#include "text/field/field.h"
#include "text/model/block.h"
#include "text/model/card_data.h"
#include "text/model/paragraph.h"
#include "text/model/paragraph_attributes.h"

#include <algorithm>

namespace {

// Turns values given by scripts into a paragraph's stored attributes. A writer checks or clamps
// its value, calls the matching model setter and turns a failed setter into an error status on the
// context; for the writers that take a pointer to one value, null stands for "not given".
// Styled-text arrays are read key by key and mostly sent through these same writers, so both
// routes keep the same ranges, while tab stops are parsed from text and set directly. At the end,
// a paragraph's ring of blocks is walked to report its flagged stretches as pairs of character
// positions.
int32_t Clamp(int32_t value, int32_t low, int32_t high) { return std::max(low, std::min(high, value)); }

// A setter's out-of-memory answer as the context's status.
bool Done(QKExecutionContext &ctx, bool ok) {
    // The status is touched on failure alone, so an error set earlier is not wiped by a later
    // success.
    if (!ok)
        ctx.status = kQKExecutionStatusError;
    return ok;
}

// List style none is what marks a plain paragraph; the depth and indent writers test this before
// they turn one into a list.
bool IsList(const QKParagraph &paragraph) { return paragraph.getListStyle() != kQKListStyleNone; }

} // namespace

bool QKFieldTabStopsFromCodes(QKExecutionContext &ctx, bool widths, const int32_t *numbers, uint32_t count,
                              uint16_t *&r_stops, uint16_t &r_count) {
    // The outputs are reset first, so a caller that frees or counts after a failure finds no array
    // and no stops.
    r_stops = nullptr;
    r_count = 0;
    if (count == 0)
        return true;
    // The count is handed out in 16 bits, so a longer list is refused here instead of being cut
    // short by the cast below.
    if (count > 0xffff) {
        ctx.legacyThrow(kQKExecErrorPropertyRange);
        return false;
    }
    uint16_t *stops = nullptr;
    if (!QKMemoryNewArray(count, sizeof(uint16_t), stops)) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    uint32_t previous = 0;
    for (uint32_t i = 0; i < count; i++) {
        // Negative numbers come from lists parsed as signed: they are out of range too.
        uint32_t n = uint32_t(numbers[i]);
        // Positions and widths can mix in one list: without width mode, 100, 50 gives stops 100
        // and 150, because 50 lies below the stop before it. A number equal to the previous stop
        // is taken as a position and repeats it. In width mode 100, 50 gives the same 100 and 150,
        // but 100, 200 gives 100 and 300.
        uint32_t stop = !widths && n >= previous ? n : previous + n;
        // Both tests are needed. A negative such as -1 becomes 4294967295 and fails on n, even
        // where the sum has wrapped round; 60000 followed by 10000 passes on n but fails on the
        // stop, 70000.
        if (n > 0xffff || stop > 0xffff) {
            // Nothing has been handed out yet, so the half-filled array is freed here and the
            // outputs stay null and 0.
            QKMemoryDeleteArray(stops);
            ctx.legacyThrow(kQKExecErrorPropertyRange);
            return false;
        }
        stops[i] = uint16_t(stop);
        previous = stop;
    }
    r_stops = stops;
    r_count = uint16_t(count);
    return true;
}

uint32_t QKParagraphPixelOfColor(const QKColor &color) {
    // Dropping the low byte of a 16-bit channel loses the fine part: red 0xFFFF, green 0x80FF and
    // blue 0 give 0x00FF8000.
    return (uint32_t(color.red >> 8) << 16) | (uint32_t(color.green >> 8) << 8) | uint32_t(color.blue >> 8);
}

bool QKParagraphWriteTextAlign(QKExecutionContext &ctx, QKParagraph &paragraph, const int32_t *align) {
    if (align == nullptr)
        return Done(ctx, QKParagraphSetTextAlign(paragraph, false, 0));
    // The shift brings the alignment down to 0 to 3, and the mask drops other field flags that may
    // come in the same number: 1024 becomes 2, right.
    return Done(ctx, QKParagraphSetTextAlign(paragraph, true, uint32_t(*align >> kQKFieldFlagTextAlignShift) & 3));
}

bool QKParagraphWriteListStyle(QKExecutionContext &ctx, QKParagraph &paragraph, int32_t style) {
    // The range is tested while the number is still signed; after the cast a negative style would
    // be a huge unsigned one.
    if (style < 0 || style > int32_t(kQKListStyleSkip)) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    return Done(ctx, QKParagraphSetListStyle(paragraph, uint32_t(style)));
}

bool QKParagraphWriteListDepth(QKExecutionContext &ctx, QKParagraph &paragraph, const int32_t *depth) {
    if (depth == nullptr)
        return true;
    if (*depth < 1 || *depth > 16) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    // The paragraph is made a list before the depth is stored, and an existing list keeps its
    // style. The range test above comes first, so a refused depth does not leave a new list
    // behind.
    if (!IsList(paragraph) && !QKParagraphSetListStyle(paragraph, kQKListStyleDisc))
        return Done(ctx, false);
    // Scripts count depths from 1 and the model from 0, so depth 3 is stored as 2 and the limit of
    // 16 as 15.
    return Done(ctx, QKParagraphSetListDepth(paragraph, uint32_t(*depth - 1)));
}

bool QKParagraphWriteListIndent(QKExecutionContext &ctx, QKParagraph &paragraph, const int32_t *indent) {
    if (indent == nullptr) {
        QKParagraphAttributes *a = paragraph.getAttributes();
        // Without a list indent there is nothing to clear, and stopping here keeps the setter away
        // from a slot that may hold a first indent.
        if (a == nullptr || (a->flags & kQKParagraphAttrListIndent) == 0)
            return true;
        // The slot is the first indent's too: keep it when that one is set.
        if ((a->flags & kQKParagraphAttrFirstIndent) != 0) {
            a->flags &= ~kQKParagraphAttrListIndent;
            return true;
        }
        // No first indent uses the slot here, so the setter may clear the value along with the
        // bit.
        return Done(ctx, QKParagraphSetListIndent(paragraph, false, 0));
    }
    // Setting it removes the first indent (QKParagraphSetListIndent clears that bit).
    if (!QKParagraphSetListIndent(paragraph, true, int16_t(Clamp(*indent, -32768, 32767))))
        return Done(ctx, false);
    // A paragraph that is already a list keeps its style and depth. The && skips the depth when
    // the style could not be set, and either failure is reported as one.
    if (!IsList(paragraph))
        return Done(ctx, QKParagraphSetListStyle(paragraph, kQKListStyleDisc) && QKParagraphSetListDepth(paragraph, 0));
    return true;
}

bool QKParagraphWriteListIndex(QKExecutionContext &ctx, QKParagraph &paragraph, const int32_t *number) {
    // Zero stands for no index of its own, which is why given numbers are clamped from 1: a
    // script's 0 is stored as 1, and 70000 as 65535.
    if (number == nullptr)
        return Done(ctx, QKParagraphSetListIndex(paragraph, 0));
    return Done(ctx, QKParagraphSetListIndex(paragraph, uint16_t(Clamp(*number, 1, 65535))));
}

bool QKParagraphWriteFirstIndent(QKExecutionContext &ctx, QKParagraph &paragraph, const int32_t *indent) {
    QKParagraphAttributes *a = paragraph.getAttributes();
    // Read before the setter runs, because the setter clears this bit and it could not be told
    // afterwards whether it had been set.
    bool list_indent = a != nullptr && (a->flags & kQKParagraphAttrListIndent) != 0;
    if (indent == nullptr) {
        if (a == nullptr || (a->flags & kQKParagraphAttrFirstIndent) == 0)
            return true;
        // A list indent still uses the shared slot, so just the first indent's bit goes and the
        // number stays for the list.
        if (list_indent) {
            a->flags &= ~kQKParagraphAttrFirstIndent;
            return true;
        }
        return Done(ctx, QKParagraphSetFirstIndent(paragraph, false, 0));
    }
    if (!QKParagraphSetFirstIndent(paragraph, true, int16_t(Clamp(*indent, -32768, 32767))))
        return Done(ctx, false);
    // The model's setter drops the list indent's bit; this property leaves it alone.
    if (list_indent)
        paragraph.getAttributes()->flags |= kQKParagraphAttrListIndent;
    return true;
}

bool QKParagraphWriteLeftIndent(QKExecutionContext &ctx, QKParagraph &paragraph, const int32_t *indent) {
    // Presence is passed apart from the value: an indent of 0 is stored as set, while null removes
    // the attribute. Clamping before the cast keeps 40000 at 32767; the bare cast would turn it
    // negative.
    return Done(ctx, QKParagraphSetLeftIndent(paragraph, indent != nullptr,
                                              int16_t(indent != nullptr ? Clamp(*indent, -32768, 32767) : 0)));
}

bool QKParagraphWriteRightIndent(QKExecutionContext &ctx, QKParagraph &paragraph, const int32_t *indent) {
    return Done(ctx, QKParagraphSetRightIndent(paragraph, indent != nullptr,
                                               int16_t(indent != nullptr ? Clamp(*indent, -32768, 32767) : 0)));
}

bool QKParagraphWriteSpaceAbove(QKExecutionContext &ctx, QKParagraph &paragraph, const int32_t *space) {
    // The lower bound is 0 here, unlike the indents, so a negative space becomes 0 but still
    // counts as set.
    return Done(ctx, QKParagraphSetSpaceAbove(paragraph, space != nullptr,
                                              int16_t(space != nullptr ? Clamp(*space, 0, 32767) : 0)));
}

bool QKParagraphWriteSpaceBelow(QKExecutionContext &ctx, QKParagraph &paragraph, const int32_t *space) {
    return Done(ctx, QKParagraphSetSpaceBelow(paragraph, space != nullptr,
                                              int16_t(space != nullptr ? Clamp(*space, 0, 32767) : 0)));
}

bool QKParagraphWriteBorderWidth(QKExecutionContext &ctx, QKParagraph &paragraph, const int32_t *width) {
    // The value is stored in one byte, so 300 becomes 255; without the clamp the cast would leave
    // 44.
    return Done(ctx, QKParagraphSetBorderWidth(paragraph, width != nullptr,
                                               uint8_t(width != nullptr ? Clamp(*width, 0, 255) : 0)));
}

bool QKParagraphWritePadding(QKExecutionContext &ctx, QKParagraph &paragraph, const int32_t *padding) {
    return Done(ctx, QKParagraphSetPadding(paragraph, padding != nullptr,
                                           uint8_t(padding != nullptr ? Clamp(*padding, 0, 255) : 0)));
}

bool QKParagraphWriteTabStops(QKExecutionContext &ctx, QKParagraph &paragraph, bool widths, const int32_t *numbers,
                              uint32_t count) {
    // Converted before anything is freed, so a refused list leaves the old stops.
    uint16_t *stops = nullptr;
    uint16_t stop_count = 0;
    // A refused list has already been raised on the context by the conversion, so this returns
    // directly without going through Done.
    if (!QKFieldTabStopsFromCodes(ctx, widths, numbers, count, stops, stop_count))
        return false;
    bool ok = QKParagraphSetTabStops(paragraph, stop_count != 0, stops, stop_count);
    // The temporary array belongs to this writer and is freed whether or not the setter succeeded.
    QKMemoryDeleteArray(stops);
    return Done(ctx, ok);
}

bool QKParagraphWriteTabAlignments(QKExecutionContext &ctx, QKParagraph &paragraph, const int32_t *codes,
                                   uint32_t count) {
    // A list of more than 65535 codes is cut to that length, where the tab stops writer would
    // refuse it. Without the limit the cast would wrap, and 65536 codes would count as none and
    // clear the alignments.
    uint16_t n = uint16_t(std::min<uint32_t>(count, 0xffff));
    return Done(ctx, QKParagraphSetTabAlignments(paragraph, n != 0, codes, n));
}

// The colour writers' common part: whether the value clears, else its pixel.
static bool ColorValue(QKExecutionContext &ctx, const QKInterfaceNamedColor &color, bool &r_clear, uint32_t &r_pixel) {
    // A name takes precedence over the channels. When the value clears, r_pixel is left alone, so
    // the callers start it at 0 and pass it on with the presence flag off.
    r_clear = false;
    QKColor channels = {color.pixel, color.red, color.green, color.blue, color.flags};
    if (color.name != nullptr) {
        if (QKStringIsEmpty(color.name)) {
            r_clear = true;
            return true;
        }
        if (!QKDisplay::parseColor(color.name, channels, nullptr)) {
            ctx.status = kQKExecutionStatusError;
            return false;
        }
    }
    r_pixel = QKParagraphPixelOfColor(channels);
    return true;
}

bool QKParagraphWriteBackColor(QKExecutionContext &ctx, QKParagraph &paragraph, const QKInterfaceNamedColor &color) {
    bool clear = false;
    uint32_t pixel = 0;
    if (!ColorValue(ctx, color, clear, pixel))
        return false;
    return Done(ctx, QKParagraphSetBackgroundColor(paragraph, !clear, pixel));
}

bool QKParagraphWriteBorderColor(QKExecutionContext &ctx, QKParagraph &paragraph,
                                 const QKInterfaceNamedColor &color) {
    bool clear = false;
    uint32_t pixel = 0;
    if (!ColorValue(ctx, color, clear, pixel))
        return false;
    return Done(ctx, QKParagraphSetBorderColor(paragraph, !clear, pixel));
}

bool QKParagraphWriteHGrid(QKExecutionContext &ctx, QKParagraph &paragraph, const bool *on) {
    // There are three states: null removes the attribute, while false and true are both stored as
    // set. The second null test guards the read of *on.
    return Done(ctx, QKParagraphSetHGrid(paragraph, on != nullptr, on != nullptr && *on));
}

bool QKParagraphWriteVGrid(QKExecutionContext &ctx, QKParagraph &paragraph, const bool *on) {
    return Done(ctx, QKParagraphSetVGrid(paragraph, on != nullptr, on != nullptr && *on));
}

bool QKParagraphWriteDontWrap(QKExecutionContext &ctx, QKParagraph &paragraph, const bool *on) {
    return Done(ctx, QKParagraphSetDontWrap(paragraph, on != nullptr, on != nullptr && *on));
}

bool QKParagraphWriteHidden(QKExecutionContext &ctx, QKParagraph &paragraph, bool on) {
    // The flag is a plain bool without a "not given" state, so false is the way to remove the
    // mark.
    return Done(ctx, QKParagraphSetHidden(paragraph, on));
}

bool QKParagraphWriteMetadata(QKExecutionContext &ctx, QKParagraph &paragraph, QKStringRef metadata) {
    return Done(ctx, QKParagraphSetMetadata(paragraph, metadata));
}

// ---------------------------------------------------------------------------------------
// Styled-text arrays.

namespace {

struct Keys {
    // StyleKeys fills these by position, and as they share one type, a swapped pair would still
    // compile and read the wrong key. Keep the order here the same as in the initializer.
    QKNameRef text_align, list_style, list_depth, list_indent, first_indent, left_indent, right_indent, space_above,
        space_below, tab_stops, background_color, border_width, border_color, hgrid, vgrid, dont_wrap, padding,
        list_index;
};

const Keys &StyleKeys() {
    // Built on the first call and kept for the life of the program, so applying a style does not
    // make the names again.
    static const Keys keys = {
        QKNameMakeConstant("textAlign"),   QKNameMakeConstant("listStyle"),       QKNameMakeConstant("listDepth"),
        QKNameMakeConstant("listIndent"),  QKNameMakeConstant("firstIndent"),     QKNameMakeConstant("leftIndent"),
        QKNameMakeConstant("rightIndent"), QKNameMakeConstant("spaceAbove"),      QKNameMakeConstant("spaceBelow"),
        QKNameMakeConstant("tabStops"),    QKNameMakeConstant("backgroundColor"), QKNameMakeConstant("borderWidth"),
        QKNameMakeConstant("borderColor"), QKNameMakeConstant("hGrid"),           QKNameMakeConstant("vGrid"),
        QKNameMakeConstant("dontWrap"),    QKNameMakeConstant("padding"),         QKNameMakeConstant("listIndex"),
    };
    return keys;
}

// The position is the alignment number: "right" is 2, which applyStyleArray shifts up to the flag
// form the writer takes.
const char *const kAlignNames[] = {"left", "center", "right", "justify"};
// The position is the list style number given to the writer, so "square" is 3. The order must
// match the list style constants, and the count of 10 passed with this table must follow its
// length.
const char *const kListStyleNames[] = {"", "disc", "circle", "square", "decimal", "lower latin", "upper latin",
                                       "lower roman", "upper roman", "skip"};

// The index of the element's text among the names (caseless), or -1.
int32_t NameIndex(QKExecutionContext &ctx, QKArrayRef array, QKNameRef key, const char *const *names, int32_t count) {
    QKStringRef text = nullptr;
    if (!ctx.copyArrayElementAsString(array, key, false, text))
        return -1;
    // Found doubles as the stop condition, so the first match wins. The copied text belongs to
    // this function and is released on a match and a miss alike.
    int32_t found = -1;
    for (int32_t i = 0; i < count && found < 0; i++)
        if (QKStringIsEqualToCString(text, names[i], kQKStringOptionCaseless))
            found = i;
    QKValueRelease(text);
    return found;
}

// A conversion that fails is no error here: the attribute stays as it was.
template <typename F> void Converting(QKExecutionContext &ctx, F step) {
    // The status is put back just when the step answers false, that is when the value did not
    // convert. A step that reached its writer answers true, so a refusal by the writer, such as a
    // list depth of 20, stays as an error.
    uint32_t status = ctx.status;
    if (!step())
        ctx.status = status;
}

} // namespace

bool QKParagraph::applyStyleArray(QKExecutionContext &ctx, QKArrayRef style) {
    const Keys &k = StyleKeys();
    // Style comes before the numbers, so a list depth or indent in the same array applies to the
    // style chosen here and does not first make a "disc" list. A name that is not in the table
    // gives -1 and leaves the attribute as it is.
    int32_t index = NameIndex(ctx, style, k.text_align, kAlignNames, 4);
    if (index >= 0) {
        int32_t align = index << kQKFieldFlagTextAlignShift;
        QKParagraphWriteTextAlign(ctx, *this, &align);
    }
    index = NameIndex(ctx, style, k.list_style, kListStyleNames, 10);
    if (index >= 0)
        QKParagraphWriteListStyle(ctx, *this, index);

    // Integers, each through its writer, which clamps (a space above of -5 becomes 0).
    const struct {
        QKNameRef key;
        bool (*write)(QKExecutionContext &, QKParagraph &, const int32_t *);
    } numbers[] = {
        {k.list_depth, QKParagraphWriteListDepth},     {k.list_indent, QKParagraphWriteListIndent},
        {k.first_indent, QKParagraphWriteFirstIndent}, {k.left_indent, QKParagraphWriteLeftIndent},
        {k.right_indent, QKParagraphWriteRightIndent}, {k.space_above, QKParagraphWriteSpaceAbove},
        {k.space_below, QKParagraphWriteSpaceBelow},   {k.border_width, QKParagraphWriteBorderWidth},
        {k.padding, QKParagraphWritePadding},          {k.list_index, QKParagraphWriteListIndex},
    };
    // List indent stands before first indent in the table, and this matters: its writer removes a
    // first indent, while the first indent's writer keeps the list indent's bit. With 20 for the
    // list indent and 10 for the first indent, the shared slot ends at 10 with both bits set; the
    // other order would lose the first indent.
    for (const auto &n : numbers) {
        Converting(ctx, [&] {
            int32_t value = 0;
            uint32_t large = 0;
            if (!ctx.copyArrayElementAsInteger(style, n.key, false, value)) {
                if (!ctx.copyArrayElementAsUnsignedInteger(style, n.key, false, large))
                    return false;
                // The unsigned reading is a second try for numbers the signed one does not take.
                // Capping keeps the cast from going negative: 3000000000 becomes 2147483647, which
                // an indent writer then clamps to 32767.
                value = int32_t(std::min<uint32_t>(large, 0x7fffffff));
            }
            n.write(ctx, *this, &value);
            return true;
        });
    }

    // Tab stops as text; an item that is not a number raises 204 and the key is skipped.
    QKStringRef text = nullptr;
    if (ctx.copyArrayElementAsString(style, k.tab_stops, false, text)) {
        uint16_t *stops = nullptr;
        uint16_t count = 0;
        // An empty result clears the stops, as the presence flag follows the count. The array and
        // the text are both owned here and are freed below on success and failure.
        if (QKFieldParseTabList(ctx, kQKFieldTabListStops, text, stops, count) &&
            !QKParagraphSetTabStops(*this, count != 0, stops, count))
            ctx.status = kQKExecutionStatusError;
        QKMemoryDeleteArray(stops);
        QKValueRelease(text);
    }

    const struct {
        QKNameRef key;
        bool (*write)(QKExecutionContext &, QKParagraph &, const QKInterfaceNamedColor &);
    } colors[] = {{k.background_color, QKParagraphWriteBackColor}, {k.border_color, QKParagraphWriteBorderColor}};
    for (const auto &c : colors) {
        QKStringRef color_text = nullptr;
        if (!ctx.copyArrayElementAsString(style, c.key, false, color_text))
            continue;
        QKColor channels = {0, 0, 0, 0, 0};
        // The colour is parsed here and not left to the writer, which would set the error status
        // for an unknown name; such a key is skipped and the old colour stays.
        if (QKStringIsEmpty(color_text) || QKDisplay::parseColor(color_text, channels, nullptr)) {
            QKInterfaceNamedColor color = {};
            color.red = channels.red, color.green = channels.green, color.blue = channels.blue;
            color.flags = kQKColorFlagsAllChannels;
            // An empty name is passed on so that the writer clears the attribute. For a parsed
            // colour the name is null, which makes the writer use the channels and not parse
            // again.
            color.name = QKStringIsEmpty(color_text) ? color_text : nullptr;
            c.write(ctx, *this, color);
        }
        QKValueRelease(color_text);
    }

    const struct {
        QKNameRef key;
        bool (*write)(QKExecutionContext &, QKParagraph &, const bool *);
    } switches[] = {{k.hgrid, QKParagraphWriteHGrid}, {k.vgrid, QKParagraphWriteVGrid}, {k.dont_wrap, QKParagraphWriteDontWrap}};
    for (const auto &s : switches) {
        Converting(ctx, [&] {
            bool on = false;
            if (!ctx.copyArrayElementAsBoolean(style, s.key, false, on))
                return false;
            // The address is never null, so a false in the array is stored as a set false and does
            // not remove the attribute.
            s.write(ctx, *this, &on);
            return true;
        });
    }
    // A failing key does not stop the ones after it, so false can mean that part of the array has
    // been applied.
    return ctx.status != kQKExecutionStatusError;
}

// ---------------------------------------------------------------------------------------
// Flagged ranges.

bool QKParagraph::getFlaggedRanges(QKParagraph *ring, int32_t offset, int32_t start, int32_t end,
                                   QKIntPairArray &x_ranges) {
    int32_t length = int32_t(getLength());
    // The range is forced into the paragraph, and an end before the start becomes equal to it:
    // with length 10, the range 8 to 3 becomes 8 to 8, which is empty.
    start = std::max(0, std::min(start, length));
    end = std::max(start, std::min(end, length));
    // Only characters are reported: a stretch that merely touches the range, or an empty
    // range, gives nothing.
    if (m_blocks == nullptr || start == end)
        return true;
    QKBlock *block = m_blocks;
    // The blocks form a ring, so the walk ends on coming back to the first one, or earlier at a
    // block that starts at or past the range's end.
    do {
        if (block->getLength() > 0 && block->getFlag(kQKBlockFlagFlagged) && block->getEnd() > start &&
            block->getIndex() < end) {
            // A stretch that began before the range is cut to its start; the end is cut after the
            // neighbouring runs have been joined.
            int32_t from = std::max(block->getIndex(), start), to = block->getEnd();
            // The stretch goes on over flagged runs (and empty ones) up to the range's end.
            for (QKBlock *next = block->nextBlock();
                 next != m_blocks && next->getIndex() < end &&
                 (next->getFlag(kQKBlockFlagFlagged) || next->getLength() == 0);
                 next = next->nextBlock()) {
                // An empty run without the flag is stepped over but does not move the end.
                if (next->getFlag(kQKBlockFlagFlagged))
                    to = next->getEnd();
                // Moving the outer walk along makes it go on after the joined runs, so they are
                // not reported a second time.
                block = next;
            }
            to = std::min(to, end);
            // Offset turns positions in this paragraph into positions in the whole ring. The pair
            // appended counts from 1 and includes its last character: with 12 characters before
            // the stretch and 3 in it, first is 12, last is 15 and the pair is 13, 15.
            int32_t first = QKField::countRingChars(ring, 0, offset + from);
            int32_t last = first + QKField::countRingChars(ring, offset + from, offset + to);
            if (!QKIntPairArrayAppend(x_ranges, first + 1, last))
                return false;
        }
        block = block->nextBlock();
    } while (block != m_blocks && block->getIndex() < end);
    return true;
}
