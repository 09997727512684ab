// The export walker and the text exports built on it (see field_export.h).
//
// A walk covers a character range of a paragraph ring (offsets count each paragraph's length
// plus one for its break). It reports paragraph begin and end (0, 1), soft line breaks (2)
// and runs (3 native, 4 UTF-16) as the flags ask; with character styles (0x20) a run spans
// the blocks of one style, so a format writes one entry per change of style. Everything the
// walk keeps is on its own stack.
#include "text/field/field_export.h"

#include "text/model/line.h"
#include "text/model/paragraph.h"

#include <algorithm>
#include <cstring>

// ---------------------------------------------------------------------------------------
// List numbering.

void QKListNumberingReset(QKListNumbering &r_state) { r_state = QKListNumbering{}; }

// Gives the paragraph its number in its list, or 0 for no list, a bullet or the skip style. The
// state carries over from call to call, so callers must pass the paragraphs in ring order.
// Numbered items at depths 0, 1, 1, 0, 1 in one style get 1, 1, 2, 2, 1: going back to depth 0
// forgets the style of depth 1, so the inner list starts again.
uint32_t QKListNumberingNext(QKListNumbering &x_state, uint32_t style, uint32_t depth, uint32_t explicit_index) {
    if (style == 0) {
        // Only the styles are cleared here. The counters may stay, because a cleared style no
        // longer matches the next item's style and that mismatch resets its counter.
        if (x_state.dirty)
            for (uint8_t &s : x_state.styles)
                s = 0;
        return 0;
    }
    // The state holds sixteen levels, so deeper items share the last one and the index stays in
    // range.
    uint32_t d = std::min<uint32_t>(depth, 15);
    // dirty means a number was given since the deeper levels were last cleared. Clearing them on
    // the next list paragraph ends nested lists but leaves the levels down to d running.
    if (x_state.dirty) {
        for (uint32_t i = d + 1; i < 16; i++)
            x_state.styles[i] = 0;
        x_state.dirty = false;
    }
    // Bullets and the skip style leave before their own level is touched, so a bullet between
    // items 2 and 3 of a numbered list at the same depth does not restart it.
    if (style <= kQKListStyleSquare || style == kQKListStyleSkip)
        return 0;
    // A change of style at a level starts a new list there. This must come before the style is
    // stored, or the change would go unseen.
    if (x_state.styles[d] != style)
        x_state.counters[d] = 0;
    x_state.styles[d] = uint8_t(style);
    // An explicit index also sets the counter, so the items after it go on from there: an explicit
    // 5 is followed by 6. Zero means that none was given.
    x_state.counters[d] = explicit_index != 0 ? explicit_index : x_state.counters[d] + 1;
    x_state.dirty = true;
    return x_state.counters[d];
}

// ---------------------------------------------------------------------------------------
// Styles.

namespace {

// The values a paragraph or run shows where it has no attribute of its own, made once per walk and
// then copied into each style record.
struct Defaults {
    QKParagraphStyleRecord paragraph;
    QKRunStyleRecord character;
};

// Without the effective flag the records stay at their initial values, so an export sees just the
// attributes set on the paragraphs and blocks. With it, the field's own settings fill in, but
// presence is left alone, so a callback can still tell an inherited value from an own one.
void MakeDefaults(QKField &field, uint32_t flags, Defaults &r_defaults) {
    r_defaults.paragraph = QKParagraphStyleRecord{};
    r_defaults.paragraph.metadata = kQKEmptyString;
    r_defaults.character = QKRunStyleRecord{};
    if ((flags & kQKExportEffective) == 0)
        return;
    if ((flags & kQKExportParagraphStyles) != 0) {
        QKParagraphStyleRecord &p = r_defaults.paragraph;
        p.packed = field.getTextAlign() & 3;
        p.switches = uint8_t((field.getFlag(kQKFieldFlagVGrid) ? kQKParagraphSwitchVGrid : 0) |
                             (field.getFlag(kQKFieldFlagHGrid) ? kQKParagraphSwitchHGrid : 0) |
                             (field.getFlag(kQKFieldFlagDontWrap) ? kQKParagraphSwitchDontWrap : 0));
        p.first_indent = field.getFirstIndent();
        const uint16_t *stops = nullptr;
        uint16_t count = 0;
        bool grid = false;
        field.getTabStops(stops, count, grid);
        // The record takes the pointer to the stops and does not copy them, so it relies on that
        // array staying in place during the walk.
        if (field.getTabStopCount() != 0) {
            p.tabs = stops;
            p.tab_count = count;
        }
        p.border_pixel = field.getColorValue(3);
    }
    if ((flags & kQKExportCharacterStyles) != 0) {
        QKRunStyleRecord &c = r_defaults.character;
        c.fore_pixel = field.getColorValue(0);
        field.getFontAttributes(c.text_font, c.text_size, c.text_style);
    }
}

// The paragraph's own attributes laid over the defaults; presence is the own bits.
void ParagraphStyle(const QKParagraph &p, const Defaults &defaults, QKParagraphStyleRecord &r_style) {
    r_style = defaults.paragraph;
    // Without own attributes the style is just the defaults.
    if (p.getAttributes() == nullptr)
        return;
    QKParagraphStyleRecord own;
    QKParagraphExportParagraphStyle(p, own);
    uint32_t has = own.presence;
    r_style.presence = has;
    // packed holds the alignment in its low two bits and the list style and depth above them, and
    // each part has its own presence bit. An own value of 86 is alignment 2 and 84 for the list
    // part (style 5, depth 1), so either part can be replaced while the other keeps its default.
    if (has & kQKParagraphStyleTextAlign)
        r_style.packed = (r_style.packed & ~3u) | (own.packed & 3u);
    if (has & kQKParagraphStyleListStyle)
        r_style.packed = (r_style.packed & 3u) | (own.packed & ~3u);
    if (has & kQKParagraphStyleFirstIndent)
        r_style.first_indent = own.first_indent;
    if (has & kQKParagraphStyleLeftIndent)
        r_style.left_indent = own.left_indent;
    if (has & kQKParagraphStyleRightIndent)
        r_style.right_indent = own.right_indent;
    if (has & kQKParagraphStyleSpaceAbove)
        r_style.space_above = own.space_above;
    if (has & kQKParagraphStyleSpaceBelow)
        r_style.space_below = own.space_below;
    if (has & kQKParagraphStyleTabStops) {
        r_style.tab_count = own.tab_count;
        r_style.tabs = own.tabs;
    }
    if (has & kQKParagraphStyleBackgroundColor)
        r_style.background_pixel = own.background_pixel;
    if (has & kQKParagraphStyleBorderWidth)
        r_style.border_width = own.border_width;
    if (has & kQKParagraphStyleListIndent)
        r_style.list_indent = own.list_indent;
    if (has & kQKParagraphStyleBorderColor)
        r_style.border_pixel = own.border_pixel;
    if (has & kQKParagraphStylePadding)
        r_style.padding = own.padding;
    if (has & kQKParagraphStyleMetadata)
        r_style.metadata = own.metadata;
    if (has & kQKParagraphStyleListIndex)
        r_style.list_index = own.list_index;
    // Each pair is a presence bit, moved down by eight to fit a byte, and the switch it governs.
    // The loop moves the bit back up for its test, so the table can hold only presence bits 8 to
    // 15.
    uint8_t switch_bits[3][2] = {{uint8_t(kQKParagraphStyleVGrid >> 8), kQKParagraphSwitchVGrid},
                                 {uint8_t(kQKParagraphStyleHGrid >> 8), kQKParagraphSwitchHGrid},
                                 {uint8_t(kQKParagraphStyleDontWrap >> 8), kQKParagraphSwitchDontWrap}};
    for (auto &bit : switch_bits)
        if (has & (uint32_t(bit[0]) << 8))
            r_style.switches = uint8_t((r_style.switches & ~bit[1]) | (own.switches & bit[1]));
    // The hidden switch is taken from the own attributes without asking for a presence bit, so it
    // has no default from the field.
    r_style.switches = uint8_t((r_style.switches & ~kQKParagraphSwitchHidden) | (own.switches & kQKParagraphSwitchHidden));
}

// Lays the block's own attributes over the defaults, as ParagraphStyle does for a paragraph;
// presence again holds the own bits alone.
void CharacterStyle(const QKBlock &block, const Defaults &defaults, QKRunStyleRecord &r_style) {
    r_style = defaults.character;
    QKRunStyleRecord own;
    block.exportStyle(own);
    uint16_t has = own.presence;
    r_style.presence = has;
    if (has & kQKRunStyleForeColor)
        r_style.fore_pixel = own.fore_pixel;
    if (has & kQKRunStyleBackColor)
        r_style.back_pixel = own.back_pixel;
    if (has & kQKRunStyleLinkText)
        r_style.link_text = own.link_text;
    if (has & kQKRunStyleImageSource)
        r_style.image_source = own.image_source;
    if (has & kQKRunStyleMetadata)
        r_style.metadata = own.metadata;
    if (has & kQKRunStyleTextFont)
        r_style.text_font = own.text_font;
    if (has & kQKRunStyleTextStyle)
        r_style.text_style = own.text_style;
    if (has & kQKRunStyleTextSize)
        r_style.text_size = own.text_size;
    if (has & kQKRunStyleTextShift)
        r_style.text_shift = own.text_shift;
}

// Decides whether two neighbouring blocks can share a run in an effective export. Values are
// compared after the defaults are laid in, so an own text size equal to the field's matches an
// inherited one. For the two colours presence must agree as well, and the background value counts
// only where it is present.
bool SameEffective(const QKRunStyleRecord &a, const QKRunStyleRecord &b) {
    bool fore_a = (a.presence & kQKRunStyleForeColor) != 0, fore_b = (b.presence & kQKRunStyleForeColor) != 0;
    bool back_a = (a.presence & kQKRunStyleBackColor) != 0, back_b = (b.presence & kQKRunStyleBackColor) != 0;
    return a.fore_pixel == b.fore_pixel && fore_a == fore_b && back_a == back_b &&
           (!back_a || a.back_pixel == b.back_pixel) && a.link_text == b.link_text &&
           a.image_source == b.image_source && a.metadata == b.metadata && a.text_font == b.text_font &&
           a.text_style == b.text_style && a.text_size == b.text_size && a.text_shift == b.text_shift;
}

// The next block of non-zero length after the block, or null at the paragraph's end.
QKBlock *NextFilled(const QKParagraph &p, QKBlock *block) {
    for (QKBlock *b = block->nextBlock(); b != p.getBlocks(); b = b->nextBlock())
        if (b->getLength() != 0)
            return b;
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------
// The walker.

// The runs of one paragraph from start to end (relative offsets).
static bool WalkRuns(QKParagraph &p, uint32_t flags, int32_t start, int32_t end, const Defaults &defaults,
                     QKTextExportEvent &event, QKTextExportCallback callback, void *context) {
    // An empty paragraph reports no run; its begin and end events alone stand for it.
    if (p.getLength() == 0)
        return true;
    // Only a paragraph without blocks gets its one block: remaking them would drop the
    // styles being exported.
    if (p.getBlocks() == nullptr)
        p.ensureBlocks();
    // line is the line whose end the walk will reach next. It stays null when no breaks are asked
    // for or no line ends after start, and then no run is cut at a line end.
    QKLine *line = nullptr;
    if ((flags & kQKExportLineBreaks) != 0) {
        p.ensureLaidOut();
        QKLine *first = p.getLines();
        line = first;
        // Lines that end at or before start are passed over. They form a ring, so coming back to
        // the first one means that none is left.
        while (line != nullptr && line->getLastBlock() != nullptr && line->getLastBlock()->getEnd() <= start) {
            line = line->nextLine();
            if (line == first) {
                line = nullptr;
                break;
            }
        }
    }
    QKBlock *block = p.getBlocks();
    // Empty blocks and blocks wholly before start are skipped; a start at the paragraph's end
    // therefore leaves no block and no run.
    while (block != nullptr && (block->getLength() == 0 || block->getEnd() <= start)) {
        block = block->nextBlock();
        if (block == p.getBlocks())
            block = nullptr;
    }
    event.text = p.getText();
    // The kind follows how the whole paragraph's text is stored, so it is the same for all its
    // runs.
    uint32_t kind = QKStringIsNative(p.getText()) ? kQKExportNativeRun : kQKExportUnicodeRun;
    while (block != nullptr) {
        // The first block may begin before the range, so its run is cut to start.
        int32_t run_start = std::max(start, block->getIndex());
        int32_t run_end = block->getEnd();
        event.has_character_style = false;
        if ((flags & kQKExportCharacterStyles) != 0) {
            CharacterStyle(*block, defaults, event.character_style);
            event.has_character_style = event.character_style.presence != 0;
        }
        bool pending = false;
        QKBlock *next = nullptr;
        // Widens the run block by block until a line ends, the range ends, no filled block is left
        // or the style changes. Without the character style flag nothing is compared, so a run can
        // span the whole paragraph.
        for (;;) {
            // The line end is tested first, so that it cuts the run even where the style goes on
            // unchanged into the next line.
            if (line != nullptr && block == line->getLastBlock()) {
                QKLine *following = line->nextLine();
                // After the last line there is nothing more to watch for; without this test the
                // ring would lead back to the first line.
                line = following == p.getLines() ? nullptr : following;
                pending = true;
                next = NextFilled(p, block);
                break;
            }
            next = NextFilled(p, block);
            if (run_end >= end || next == nullptr)
                break;
            if ((flags & kQKExportCharacterStyles) != 0) {
                bool same;
                // An effective export merges blocks that look the same; otherwise the blocks' own
                // attributes are compared directly.
                if ((flags & kQKExportEffective) != 0) {
                    QKRunStyleRecord following;
                    CharacterStyle(*next, defaults, following);
                    same = SameEffective(following, event.character_style);
                } else {
                    same = next->sameAttributes(*block, true);
                }
                if (!same)
                    break;
            }
            block = next;
            run_end = block->getEnd();
        }
        int32_t stop = std::min(run_end, end);
        int32_t length = stop - run_start;
        bool dropped_tab = false;
        // A vertical tab that ends the line is reported as the line break event and not as text.
        // For "ab", a vertical tab and "cd", the events are a run of 2 at 0, a break, and a run of
        // 2 at 3.
        if (pending && length > 0 && QKStringGetCharAtIndex(p.getText(), uint32_t(stop - 1)) == 0x0b) {
            length--;
            dropped_tab = true;
        }
        event.start = run_start;
        // A line holding just a vertical tab still gives a run, of length 0. The length is kept
        // from going negative because callbacks such as TextCallback convert it to an unsigned
        // count.
        event.length = std::max(length, 0);
        if (!callback(context, kind, event))
            return false;
        // A line end counts as a break only if text follows in the range or a vertical tab was
        // dropped, so the natural end of the last line adds none.
        bool more = next != nullptr && run_end < end;
        if (pending && (more || dropped_tab) && !callback(context, kQKExportLineBreak, event))
            return false;
        if (!more)
            break;
        block = next;
    }
    return true;
}

// Walks the ring from the paragraph holding start to the one where end falls, calling back for
// begin, runs and end of each as the flags ask. It returns false as soon as a callback does, and
// true without any event for a null ring.
bool QKField::exportParagraphs(uint32_t flags, QKParagraph *paragraphs, int32_t start, int32_t end,
                               QKTextExportCallback callback, void *context) {
    if (paragraphs == nullptr)
        return true;
    // Taken before locateParagraph, which may change start and end.
    bool empty_range = start == end;
    QKParagraph *p = paragraphs;
    // From here on start and end are relative to p, the paragraph being walked.
    if (start != 0) {
        int32_t line = 0;
        p = locateParagraph(paragraphs, start, end, line);
    }
    Defaults defaults;
    MakeDefaults(*this, flags, defaults);
    QKListNumbering numbering;
    QKListNumberingReset(numbering);
    // The paragraphs before the range are counted without being reported, so a walk starting at
    // the third item of a list gives it 3. This happens only when the walk starts at a paragraph's
    // beginning; one starting inside a paragraph reports 0 for it and counts from a fresh state
    // with the next.
    if ((flags & kQKExportNumbering) != 0 && start == 0)
        for (QKParagraph *q = paragraphs; q != p; q = q->nextParagraph())
            QKListNumberingNext(numbering, q->getListStyle(), q->getListDepth(), q->getListIndex());
    // An empty range gives no events unless its paragraph has attributes of its own, which are
    // still reported.
    if (empty_range && p->getAttributes() == nullptr)
        return true;
    QKTextExportEvent event{};
    event.is_first_paragraph = true;
    for (;;) {
        int32_t length = int32_t(p->getLength());
        // An end equal to the length stops before the paragraph's break; one more takes in the
        // break and enters the next paragraph. With "ab" and "cd", end 2 gives "ab", while end 3
        // becomes 0 in the second paragraph and gives "ab" and a newline.
        event.is_last_paragraph = end <= length || p->nextParagraph() == paragraphs;
        event.list_number = 0;
        if ((flags & kQKExportNumbering) != 0 && start == 0)
            event.list_number =
                int32_t(QKListNumberingNext(numbering, p->getListStyle(), p->getListDepth(), p->getListIndex()));
        event.text = p->getText();
        event.start = event.length = 0;
        // The styles are filled in for plain begin events too, since a text callback reads the
        // list style and depth from packed.
        if ((flags & (kQKExportParagraphs | kQKExportParagraphStyles)) != 0) {
            event.has_paragraph_style = p->getAttributes() != nullptr;
            ParagraphStyle(*p, defaults, event.paragraph_style);
            event.has_character_style = false;
            event.character_style = defaults.character;
        }
        if ((flags & kQKExportParagraphs) != 0 && !callback(context, kQKExportParagraphBegin, event))
            return false;
        if ((flags & kQKExportRuns) != 0 && !WalkRuns(*p, flags, start, std::min(end, length), defaults, event,
                                                        callback, context))
            return false;
        event.text = p->getText();
        if ((flags & kQKExportParagraphs) != 0 && !callback(context, kQKExportParagraphEnd, event))
            return false;
        if (event.is_last_paragraph)
            return true;
        event.is_first_paragraph = false;
        // Later paragraphs are taken from their beginning, and end moves past this paragraph and
        // its break. The end marker is not an offset and must stay unchanged; the ring's end stops
        // such a walk.
        start = 0;
        if (end != kQKFieldTextEnd)
            end -= length + 1;
        p = p->nextParagraph();
    }
}

bool QKField::exportCardParagraphs(uint32_t card_id, uint32_t flags, int32_t start, int32_t end,
                                   QKTextExportCallback callback, void *context) {
    return exportParagraphs(flags, getParagraphs(card_id), start, end, callback, context);
}

// ---------------------------------------------------------------------------------------
// Text exports.

namespace {

// What TextCallback keeps between events: the list style and depth come with the paragraph's begin
// but are needed again at each soft break inside it.
struct TextSink {
    QKStringRef text;
    bool prefixes;
    bool soft_breaks;
    // The depth here counts from 1, so it is also the number of tabs that start a continued line
    // of the item.
    uint32_t list_style, list_depth; // of the paragraph being written
    bool failed;
};

bool AppendTabs(TextSink &sink, uint32_t count) {
    for (uint32_t i = 0; i < count; i++)
        if (!QKStringAppendNativeChar(sink.text, '\t'))
            return false;
    return true;
}

// Appends one event to the sink's text. A failed append returns false, which ends the walk and
// makes ExportText drop the text.
bool TextCallback(void *context, uint32_t event, const QKTextExportEvent &data) {
    TextSink &sink = *static_cast<TextSink *>(context);
    bool ok = true;
    switch (event) {
    case kQKExportParagraphBegin:
        // Undoes the packing of the style record: 86 gives list style 5 and stored depth 1, kept
        // as 2.
        sink.list_style = (data.paragraph_style.packed >> 2) & 0xf;
        sink.list_depth = ((data.paragraph_style.packed >> 6) & 0xf) + 1;
        if (!sink.prefixes || sink.list_style == 0)
            break;
        // An item is written as tabs, label, tab. At kept depth 2 that is one tab before the label
        // and one after, and a soft break then writes two tabs in place of them.
        ok = AppendTabs(sink, sink.list_depth - 1);
        if (ok && sink.list_style <= kQKListStyleSquare) {
            ok = QKStringAppendChar(sink.text, char16_t(QKListBulletChar(sink.list_style, true)));
        } else if (ok && sink.list_style <= kQKListStyleUpperRoman) {
            // A style beyond upper roman matches neither branch and gets its tabs without a label.
            char label[64];
            uint32_t n = QKListLabelFormat(sink.list_style, uint32_t(data.list_number), label, sizeof label);
            ok = QKStringAppendNativeChars(sink.text, label, n);
        }
        if (ok)
            ok = QKStringAppendNativeChar(sink.text, '\t');
        break;
    case kQKExportParagraphEnd:
        // The newline stands between paragraphs, so the text does not end in one added for the
        // last paragraph.
        if (!data.is_last_paragraph)
            ok = QKStringAppendNativeChar(sink.text, '\n');
        break;
    case kQKExportLineBreak:
        if (!sink.soft_breaks)
            break;
        ok = QKStringAppendNativeChar(sink.text, '\n');
        if (ok && sink.list_style != 0)
            ok = AppendTabs(sink, sink.list_depth);
        break;
    default:
        // Both run kinds land here, as the append takes a range of the paragraph's text whichever
        // way it is stored.
        ok = QKStringAppendSubstring(sink.text, data.text, uint32_t(data.start), uint32_t(data.length));
        break;
    }
    sink.failed = !ok;
    return ok;
}

} // namespace

static bool ExportText(QKField &field, QKParagraph *paragraphs, uint32_t flags, int32_t start, int32_t end,
                       QKStringRef &r_text) {
    // Cleared first, so the caller has null after any failure; on success the caller takes over
    // the new string.
    r_text = nullptr;
    // Prefixes are on for any flags other than exactly the plain text set, so a new combination of
    // flags gets list labels too. Without the line break flag, vertical tabs stay in the text as
    // characters.
    TextSink sink = {nullptr, flags != kQKExportPlainText, (flags & kQKExportLineBreaks) != 0, 0, 0, false};
    if (!QKStringCreateMutable(0, sink.text))
        return false;
    if (!field.exportParagraphs(flags, paragraphs, start, end, TextCallback, &sink)) {
        QKValueRelease(sink.text);
        return false;
    }
    r_text = sink.text;
    return true;
}

// The whole plain text, as the walker with flags 5 gives it (each paragraph's runs tile its
// text), copied into one buffer sized once: what a script's chunk of a field reads each time.
template <typename Unit> static bool CopyRing(QKParagraph *ring, uint32_t total, QKStringRef &r_text) {
    Unit *units = nullptr;
    // total counts a break for every paragraph, though the last one gets none, and one more unit
    // is for the closing zero. "ab" and "cd" give a total of 6 and a buffer of 7, of which 5 units
    // and the zero are used.
    if (!QKMemoryAllocate(size_t(total) * sizeof(Unit) + sizeof(Unit), units))
        return false;
    uint32_t at = 0;
    QKParagraph *p = ring;
    do {
        uint32_t length = p->getLength();
        // Bytes can be copied straight only because the caller picks this form when every
        // paragraph is native; the other form lets QKStringGetChars fill in UTF-16 units.
        if constexpr (sizeof(Unit) == 1)
            std::memcpy(units + at, QKStringGetNativeCharPtr(p->getText()), length);
        else
            QKStringGetChars(p->getText(), 0, length, units + at);
        at += length;
        p = p->nextParagraph();
        if (p != ring)
            units[at++] = Unit('\n');
    } while (p != ring);
    units[at] = Unit(0);
    // The buffer is handed to the string here and must not be used or freed afterwards. The length
    // passed is at, not total, which is one larger.
    if constexpr (sizeof(Unit) == 1)
        return QKStringCreateWithNativeCharsAndRelease(units, at, r_text);
    else
        return QKStringCreateWithCharsAndRelease(units, at, r_text);
}

// Measures the ring, then copies it. One paragraph that is not native makes the whole result
// UTF-16, as the buffer has a single unit size.
static bool ExportWholePlainText(QKParagraph *ring, QKStringRef &r_text) {
    uint64_t total = 0;
    bool native = true;
    QKParagraph *p = ring;
    do {
        total += p->getLength() + 1;
        native = native && QKStringIsNative(p->getText());
        p = p->nextParagraph();
    } while (p != ring);
    // The sum is kept in 64 bits so that this test sees its true size before it is narrowed for
    // the copy.
    if (total > 0x7ffffffe)
        return false;
    return native ? CopyRing<char>(ring, uint32_t(total), r_text) : CopyRing<char16_t>(ring, uint32_t(total), r_text);
}

bool QKField::exportPlainText(uint32_t card_id, int32_t start, int32_t end, QKStringRef &r_text) {
    QKParagraph *ring = getParagraphs(card_id);
    // The copy serves only the whole text of an existing ring. A card without paragraphs goes
    // through ExportText, which gives an empty string and succeeds.
    if (ring != nullptr && start == 0 && end == kQKFieldTextEnd)
        return ExportWholePlainText(ring, r_text);
    return ExportText(*this, ring, kQKExportPlainText, start, end, r_text);
}

bool QKField::exportTextOfCard(uint32_t card_id, int32_t start, int32_t end, QKStringRef &r_text) {
    return ExportText(*this, getParagraphs(card_id), kQKExportTextWithLists, start, end, r_text);
}

bool QKField::exportParagraphsAsText(QKParagraph *paragraphs, int32_t start, int32_t end, QKStringRef &r_text) {
    return ExportText(*this, paragraphs, kQKExportTextWithLists, start, end, r_text);
}

// Takes a ring directly, so it also serves paragraphs that are not a card's, and goes through the
// walker even for the whole range.
bool QKField::exportParagraphsAsPlainText(QKParagraph *paragraphs, int32_t start, int32_t end, QKStringRef &r_text) {
    return ExportText(*this, paragraphs, kQKExportPlainText, start, end, r_text);
}

bool QKField::exportFormattedText(uint32_t card_id, int32_t start, int32_t end, QKStringRef &r_text) {
    return ExportText(*this, getParagraphs(card_id), kQKExportFormattedText, start, end, r_text);
}

bool QKField::exportRangeText(int32_t start, int32_t end, QKStringRef &r_text) {
    return exportPlainText(0, start, end, r_text);
}

// Copies the range as a new ring of paragraphs, which the caller receives; the field's own are
// left in place. Null comes back when there are no paragraphs or the first copy fails.
QKParagraph *QKField::copyRangeParagraphs(int32_t start, int32_t end) {
    QKParagraph *ring = getParagraphs(0);
    if (ring == nullptr)
        return nullptr;
    int32_t line = 0;
    QKParagraph *p = locateParagraph(ring, start, end, line);
    QKParagraph *copies = nullptr;
    for (;;) {
        int32_t length = int32_t(p->getLength());
        QKParagraph *copy = p->copyRange(start, std::min(end, length));
        if (copy == nullptr)
            break;
        copy->appendTo(copies);
        // The same stopping rule and offset steps as in exportParagraphs. For "abc" and "de" with
        // the range 1 to 5, the first copy takes 1 to 3, end becomes 1, and the second copy takes
        // "d".
        if (end <= length || p->nextParagraph() == ring)
            break;
        start = 0;
        if (end != kQKFieldTextEnd)
            end -= length + 1;
        p = p->nextParagraph();
    }
    return copies;
}
