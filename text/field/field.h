// The field: the text control. It holds styled text for each card it is shown on (or one
// text shared by all cards) as rings of paragraphs kept in card-data records; while it is
// open the current card's paragraphs are taken out of their record and held here.
//
// This file holds the class's data, its flag and state bits, construction, and the geometry
// the paragraph layer asks of its field (tab stops, text origin, content size, the text
// rectangle). Pixel values are in card coordinates. A text point (x, y) lies in the window
// at (left + border + left margin - hScroll - 2 + x, top + border - 6 + y).
#pragma once

#include "objects/control.h"
#include "text/model/run_range.h"

#include <cstdint>

class QKBlock;
class QKCardData;
class QKExecutionContext;
class QKParagraph;
class QKScrollbar;
class QKExpression;

// Flag bits (besides the object's).
constexpr uint32_t kQKFieldFlagVGrid = 0x1;
constexpr uint32_t kQKFieldFlagHGrid = 0x2;
constexpr uint32_t kQKFieldFlagTextAlignMask = 0x600;
constexpr uint32_t kQKFieldFlagTextAlignShift = 9;
constexpr uint32_t kQKFieldFlagAutoTab = 0x4000;
constexpr uint32_t kQKFieldFlagDontSearch = 0x8000;
constexpr uint32_t kQKFieldFlagDontWrap = 0x10000;
constexpr uint32_t kQKFieldFlagFixedLineHeight = 0x20000;
constexpr uint32_t kQKFieldFlagLockText = 0x40000;
constexpr uint32_t kQKFieldFlagShowLines = 0x80000;
constexpr uint32_t kQKFieldFlagSharedText = 0x100000;
constexpr uint32_t kQKFieldFlagListBehavior = 0x200000;
constexpr uint32_t kQKFieldFlagHScrollbar = 0x400000;
constexpr uint32_t kQKFieldFlagVScrollbar = 0x800000;
constexpr uint32_t kQKFieldFlagMultipleHilites = 0x1000000;
constexpr uint32_t kQKFieldFlagNoncontiguousHilites = 0x2000000;
constexpr uint32_t kQKFieldFlagTabStops = 0x4000000; // files only
constexpr uint32_t kQKFieldFlagNoAutoHilite = 0x10000000;
constexpr uint32_t kQKFieldFlagToggleHilites = 0x20000000;
constexpr uint32_t kQKFieldFlagThreeDHilite = 0x40000000;
constexpr uint32_t kQKFieldFlagAutoArm = 0x80000000;

// Run-time state bits (besides the object's 0x8 selected and 0x10 focused).
constexpr uint32_t kQKFieldStateImporting = 0x2;
constexpr uint32_t kQKFieldStateMouseDown = 0x20;
constexpr uint32_t kQKFieldStateSelecting = 0x2000;
constexpr uint32_t kQKFieldStateHScrollbarDown = 0x4000;
constexpr uint32_t kQKFieldStateVScrollbarDown = 0x8000;
constexpr uint32_t kQKFieldStateIBeam = 0x10000;
constexpr uint32_t kQKFieldStateChanged = 0x20000;
constexpr uint32_t kQKFieldStateDragOver = 0x100000;
constexpr uint32_t kQKFieldStateInSelection = 0x200000;
constexpr uint32_t kQKFieldStateMenuList = 0x1000000;
constexpr uint32_t kQKFieldStateFocusRequested = 0x2000000;
constexpr uint32_t kQKFieldStateSendingTextChanged = 0x4000000;
constexpr uint32_t kQKFieldStateResizing = 0xf00;

// Engine defaults.
extern int16_t QKfielddefaultmargin;       // 8
extern uint16_t QKfielddefaultscrollbarwidth; // 20
extern uint32_t QKcaretblinkrate;          // 600 ms
extern uint32_t QKautoscrollrate;          // 20 ms

// ---- The control: text forms of tab lists, the template.
// The tab-list properties' codes as QKFieldParseTabList and QKFieldFormatTabList take them.
constexpr uint32_t kQKFieldTabListStops = 0;  // "tabStops": positions, a smaller one relative
constexpr uint32_t kQKFieldTabListWidths = 1; // "tabwidths": each the distance from the last
// Execution error of a tab list with an item that is not a number.
constexpr uint16_t kQKExecErrorFieldTabList = 204;
// Comma-separated integers into stop positions (a new array the caller frees with
// QKMemoryDeleteArray; none for an empty text). False with error 204 (the text as hint).
bool QKFieldParseTabList(QKExecutionContext &ctx, uint32_t property, QKStringRef text, uint16_t *&r_stops,
                         uint16_t &r_count);
// The stops as the property's text (positions, or the differences for "tabwidths").
bool QKFieldFormatTabList(uint32_t property, const uint16_t *stops, uint16_t count, QKStringRef &r_text);

// ---- Text access: the export walker's events and flags.
enum : uint32_t {
    kQKExportParagraphBegin = 0,
    kQKExportParagraphEnd = 1,
    kQKExportLineBreak = 2,
    kQKExportNativeRun = 3,
    kQKExportUnicodeRun = 4,
};
constexpr uint32_t kQKExportParagraphs = 0x1;
constexpr uint32_t kQKExportLineBreaks = 0x2;
constexpr uint32_t kQKExportRuns = 0x4;
constexpr uint32_t kQKExportNumbering = 0x8;
constexpr uint32_t kQKExportParagraphStyles = 0x10;
constexpr uint32_t kQKExportCharacterStyles = 0x20;
constexpr uint32_t kQKExportEffective = 0x40;
constexpr uint32_t kQKExportPlainText = 0x5;
constexpr uint32_t kQKExportTextWithLists = 0x1d;
constexpr uint32_t kQKExportFormattedText = 0x1f;
// The end offset that stands for the end of the text.
constexpr int32_t kQKFieldTextEnd = 0x7fffffff;
// start = end = this: setParagraphsOfRange replaces the whole text.
constexpr uint32_t kQKFieldWholeText = 0x80000000;
// Chunk kinds sortText sorts by whole paragraphs, and by items.
constexpr uint32_t kQKFieldSortField = 58;
constexpr uint32_t kQKFieldSortLine = 59;
constexpr uint32_t kQKFieldSortParagraph = 60;
constexpr uint32_t kQKFieldSortItem = 62;
// The execution error of a sort whose field or text went away while its keys ran.
constexpr uint16_t kQKExecErrorFieldSortChanged = 551;

// What the walker hands its callback with each event (QKParagraphStyleRecord and
// QKRunStyleRecord come from text/model).
struct QKTextExportEvent;
typedef bool (*QKTextExportCallback)(void *context, uint32_t event, const QKTextExportEvent &data);

// The list numbering of a walk: per depth the list style last seen and a counter.
struct QKListNumbering {
    bool dirty;
    uint8_t styles[16];
    uint32_t counters[16];
};
void QKListNumberingReset(QKListNumbering &r_state);
// The number of the paragraph in its list (0 for bullets, continuations and plain ones).
uint32_t QKListNumberingNext(QKListNumbering &x_state, uint32_t style, uint32_t depth, uint32_t explicit_index);

// For the field text accessors: the range to apply a property to, after appending to the
// field's text on the part's card the last `added` characters of the marked text (the
// delimiters a forced chunk had to insert). A failed conversion sets the status to error.
class QKField;
struct QKExecValue;
bool QKFieldChunkResolveRange(QKExecutionContext &ctx, QKField *field, uint32_t part, const QKExecValue &marked,
                              uint32_t start, uint32_t end, uint32_t added, uint32_t &r_start, uint32_t &r_end);

// The order of sortText's items by their keys (the key expression's value for each, read
// from "each"), through the sorter of the layer above, which installs it; the default
// fails. r_order is a new array of count indexes (QKMemoryDeleteArray frees it).
extern bool (*QKFieldSortItemsHook)(QKExecutionContext &ctx, QKStringRef const *items, uint32_t count,
                                    uint32_t direction, uint32_t type, QKExpression *key, uint32_t *&r_order);

// ---- The property table and the range engine: shared records.
// One change bracket of the range engine (beginRangeUpdate .. endRangeUpdate).
// An edit's paragraphs, taken out of the field's totals before the edit changes them and
// put back laid out after it, so that the totals follow by difference (a whole pass when
// they were not known or the widest paragraph went). Between the two the field's totals
// stay as they were.
class QKFieldTotalsWindow {
public:
    // The paragraphs [first, last] and the neighbour each side (borders are shared); the
    // neighbours outlive the edit.
    void take(QKField &field, QKParagraph *first, QKParagraph *last);
    void restore(QKField &field);

private:
    template <typename Visit> void forEach(QKField &field, Visit visit) const;
    bool m_taken = false;
    uint32_t m_pass = 0;
    QKParagraph *m_before = nullptr, *m_after = nullptr;
};

struct QKFieldRangeUpdate {
    int32_t hscroll, vscroll;               // the text offsets when the bracket began
    int32_t selection_start, selection_end; // the selection the bracket removed (-1: none)
    QKRectangle redraw;                     // what to redraw at the end
    bool height_changed;                    // a paragraph changed its line count
    bool shown;                             // the change is on the shown text
    bool whole;                             // every line may change: all laid out at the end
    QKField *field;
    QKFieldTotalsWindow totals;             // the range's paragraphs in the field's totals
};

// The target the chunk layer hands a field's or a button's text-range records: the object,
// the card meant, the chunk's start and end over the marked text (UTF-16 units, breaks
// counted), the marked text (borrowed) with the count of delimiters marking added at its end,
// and the key of the keyed form (null for none). The first four members are the button's
// line-range target.
struct QKFieldChunkTarget {
    QKObject *object;
    uint32_t part_id;
    uint32_t start;
    uint32_t end;
    QKValueRef marked;
    uint32_t added;
    QKNameRef key;
};

// The value records of the table's two custom types. "Interface.FieldRanges": {start, end}
// pairs of 1-based inclusive character numbers; text form one "start,end" a line.
// "Interface.FieldTabAlignments": codes 0-3 (left, center, right, justify); text form the
// names joined by commas. Arrays are QKMemoryNewArray's; the fetch frees what a getter gave.
struct QKFieldTabAlignments {
    int32_t *codes;
    uint32_t count;
};
extern const QKExecEnumTypeInfo kQKFieldCursorMovementTypeInfo;   // "Interface.CursorMovement"
extern const QKExecEnumTypeInfo kQKFieldTextDirectionTypeInfo;    // "Interface.TextDirection"
extern const QKExecEnumTypeInfo kQKFieldListStyleTypeInfo;        // "Interface.ListStyle"
extern const QKExecCustomTypeInfo kQKFieldRangesTypeInfo;         // "Interface.FieldRanges"
extern const QKExecCustomTypeInfo kQKFieldTabAlignmentsTypeInfo;  // "Interface.FieldTabAlignments"
// The field's 132 records (the control table their parent).
extern const QKPropertyTable kQKFieldPropertyTable;

class QKField : public QKControl {
public:
    friend class QKFieldTotalsWindow;
    // traversalOn and fixedLineHeight set, every margin the default text margin.
    QKField();
    // Closed: frees the card data, the scroll memory, the tab lists and the label.
    ~QKField() override;

    uint32_t getType() const override;
    const char *getTypeString() const override;

    // ---- The per-card text.
    // The record of the card in a ring (card 0 with sharedText); a new one appended when
    // create is set. Null otherwise, or when memory runs out.
    QKCardData *getCardDataRecord(QKCardData *&x_ring, uint32_t card_id, bool create);
    QKCardData *&cardDataRing() { return m_card_data; }
    QKCardData *&scrollMemory() { return m_scroll_memory; }
    // The current paragraphs while open, else null (their first is the field's first).
    QKParagraph *getCurrentParagraphs() const { return m_paragraphs; }
    void setCurrentParagraphs(QKParagraph *paragraphs) {
        m_paragraphs = paragraphs;
        forgetLayoutTally();
        noteSelectionMarks();
    }

    // ---- Geometry answers for the paragraph layer.
    // The stops (borrowed) and whether vGrid is set; without stops one default stop.
    void getTabStops(const uint16_t *&r_stops, uint16_t &r_count, bool &r_grid) const;
    void getTabAlignments(const int32_t *&r_alignments, uint16_t &r_count) const;
    // The first stop and the next one ((s, 2s) for a single stop).
    void getFirstTabs(uint16_t &r_first, uint16_t &r_second) const;
    // 8 spaces of the field's font, or 64 while closed or when that is 0.
    uint16_t getDefaultTabStop() const;
    int32_t getTextOriginX() const;
    int32_t getTextOriginY() const;
    int16_t getFirstIndent() const { return m_first_indent; }
    void setFirstIndent(int16_t indent) { m_first_indent = indent; }
    int32_t getVScroll() const { return m_vscroll; }
    int32_t getHScroll() const { return m_hscroll; }
    bool isShowingLines() const;
    // The content width less the left and right margins, at least 1.
    int32_t getLayoutWidth() const;
    bool usesVisualMovement() const { return m_cursor_movement == 1; }
    // With a pattern for the colour: the fill follows the scroll offsets.
    void setPatternOrigin(QKDrawingContext &context, uint32_t color_index);
    // With threeDHilite: a 3-D border around a hilited line, then the foreground again.
    void drawThreeDHilite(QKDrawingContext &context, const QKRectangle &rect);
    // 0 when the size is below 1 or above 65534.
    uint16_t getContentWidth() const;
    uint16_t getContentHeight() const;
    QKRectangle getTextRect() const;
    // The own alignment (flags bits 9-10).
    uint32_t getTextAlign() const { return (getFlags() & kQKFieldFlagTextAlignMask) >> kQKFieldFlagTextAlignShift; }

    // ---- Data.
    int32_t getTextDirection() const { return m_text_direction; }
    void setTextDirection(int32_t direction) { m_text_direction = direction; }
    int32_t getCursorMovement() const { return m_cursor_movement; }
    void setCursorMovement(int32_t movement) { m_cursor_movement = movement; }
    uint16_t getScrollbarWidth() const { return m_scrollbar_width; }
    int32_t getTextHeight() const { return m_text_height; }
    uint16_t getFormattedWidth() const { return m_formatted_width; }
    uint16_t getFixedAscent() const { return m_fixed_ascent; }
    uint16_t getFixedLineHeight() const { return m_fixed_line_height; }
    int32_t getFoundLength() const { return m_found_length; }
    int32_t getTopY() const { return m_top_y; }
    int32_t getFocusY() const { return m_focus_y; }
    QKStringRef getLabel() const { return m_label; }
    bool isRelayoutPending() const { return m_relayout_pending; }
    uint16_t getTabStopCount() const { return m_ntabs; }
    uint16_t getTabAlignmentCount() const { return m_nalignments; }
    uint16_t getLargestDescent() const { return m_largest_descent; }
    int32_t getFoundStart() const { return m_found_start; }
    // While the field is shown again on another card: what was current before.
    QKCardData *getPreviousCardData() const { return m_previous_card_data; }
    QKParagraph *getPreviousParagraphs() const { return m_previous_paragraphs; }
    // The layout anchors: the first visible paragraph, the focus paragraph and the ends of a
    // selection over several paragraphs, each with its y where it has one.
    QKParagraph *getTopParagraph() const { return m_top_paragraph; }
    QKParagraph *getFocusParagraph() const { return m_focus_paragraph; }
    QKParagraph *getSelectionFirst() const { return m_selection_first; }
    int32_t getSelectionFirstY() const { return m_selection_first_y; }
    QKParagraph *getSelectionLast() const { return m_selection_last; }
    // Copies the lists; false (nothing changed) when memory runs out.
    bool setTabStops(const uint16_t *stops, uint16_t count);
    bool setTabAlignments(const int32_t *alignments, uint16_t count);

    // ---- The control: open, close, card changes, layout, per-card text, records.
    // A closed copy: control part, indent, direction, movement, tab lists, label, every
    // card-data record and the embedded scrollbars; no anchors, scroll or found text.
    QKField(const QKField &source);

    bool visit(uint32_t style, uint32_t part_id, QKObjectVisitor &visitor) override;
    uint32_t save(QKFileHandle *stream, uint32_t part, bool force_extended) override;
    uint32_t saveExtendedData(QKObjectOutputStream &stream, uint32_t part) override;
    uint32_t load(QKFileHandle *stream, uint32_t version) override;
    uint32_t loadExtendedData(QKObjectInputStream &stream, uint32_t version, uint32_t length) override;
    // Takes the current card's paragraphs (another card's when already open).
    void open() override;
    // Hands the paragraphs back (the previous card's while still open).
    void close() override;
    uint16_t getFocusBorderWidth() const override;
    void setRect(const QKRectangle &rect) override;
    void recompute() override;
    bool recomputeFonts(QKFont *parent_font) override;
    bool imageChanged(QKImage *image, bool deleted) override;
    QKControl *clone(bool attach, int16_t x, int16_t y) override;
    QKControl *cloneForStack(QKStack *stack) override;
    // Take: the card's record, removed (detach) or copied; a new empty one when none.
    QKCardData *getCardData(uint32_t card_id, bool detach) override;
    // Put: the record becomes the card's (the shared one with sharedText).
    void setCardData(QKCardData *list, uint32_t card_id) override;
    void purgeCardData(QKStack *stack) override;
    // The record kept under card 0 becomes the card's (nothing with sharedText or card 0):
    // what the stack-file reader does after reading a control into a card.
    void bindCardData(uint32_t card_id);
    void resetCardData(uint32_t card_id) override;
    uint32_t getMouseState() override;
    void childDeleted(QKObject *object) override;

    QKScrollbar *getVScrollbar() const { return m_vscrollbar; }
    QKScrollbar *getHScrollbar() const { return m_hscrollbar; }
    // The id of the card the field shows (0 with sharedText, or without a card).
    uint32_t getCurrentCardId() const;
    // The paragraphs of a card (0: none given): the shared record's with sharedText; the
    // current ones of an open field when none is given; else the card's record, created.
    QKParagraph *getParagraphs(uint32_t card_id);
    // Lays every current paragraph out, recomputes the totals and resets the scrollbars.
    void relayout(bool reflow);
    // The totals, from the paragraphs' laid-out metrics; with lay_out, each paragraph is
    // laid out (again, with reflow) just before it is counted.
    void computeLayoutTotals(bool lay_out = false, bool reflow = false);
    // A paragraph of the field needs a new layout outside an edit that reports it: the
    // totals are no longer known by difference.
    void forgetLayoutTally() { m_tally.known = false; }
    // A paragraph may hold selection marks again: the next drop walks the paragraphs.
    void noteSelectionMarks() { m_marks_clean_ring = nullptr; }
    void resetLayoutAnchors();
    void openParagraphs();
    static void closeParagraphs(QKParagraph *ring);
    // "textChanged" to the field itself, not re-entered.
    void sendTextChanged();
    void setupAsMenuList(QKStringRef text, bool with_scrollbar, uint16_t text_height);
    void setupFromButton(QKControl *button, QKStringRef text);
    void setLabel(QKStringRef label);

    // ---- Text access: offsets, exports, replacement, chunks.
    // Offsets count UTF-16 units; each paragraph but the last is followed by one break.
    // Card id 0 names no card: the current paragraphs of an open field.

    // The paragraph holding start, walking from first; start and end made relative to it and
    // its 1-based number. Past the text: the last paragraph, start = end = its length.
    static QKParagraph *locateParagraph(QKParagraph *first, int32_t &x_start, int32_t &x_end, int32_t &r_line);
    // Units of a ring, each paragraph's length + 1 (none: the current paragraphs).
    int32_t countCharacters(QKParagraph *paragraphs = nullptr) const;
    int32_t offsetAtHeight(int32_t y) const;
    int32_t getParagraphY(QKParagraph *paragraph) const;
    // Grapheme clusters (the engine locale) between two unit offsets; each break is one.
    int32_t countCharsInRange(uint32_t card_id, int32_t start, int32_t end);
    // The same over a ring of paragraphs.
    static int32_t countRingChars(QKParagraph *ring, int32_t start, int32_t end);
    void unitsToChars(uint32_t card_id, int32_t &x_start, int32_t &x_end);
    // Characters first..last (1-based is the caller's) counted from the paragraph holding
    // x_start become units: x_start is the unit offset of the first, r_end after the last.
    void charsToUnits(uint32_t card_id, int32_t &x_start, int32_t &r_end, int32_t first_char, int32_t last_char);

    bool exportParagraphs(uint32_t flags, QKParagraph *paragraphs, int32_t start, int32_t end,
                          QKTextExportCallback callback, void *context);
    bool exportCardParagraphs(uint32_t card_id, uint32_t flags, int32_t start, int32_t end,
                              QKTextExportCallback callback, void *context);
    // New strings (the caller releases); false when memory runs out.
    bool exportPlainText(uint32_t card_id, int32_t start, int32_t end, QKStringRef &r_text);
    bool exportTextOfCard(uint32_t card_id, int32_t start, int32_t end, QKStringRef &r_text);
    bool exportParagraphsAsText(QKParagraph *paragraphs, int32_t start, int32_t end, QKStringRef &r_text);
    // Plain text without list labels, as the clipboard carries it.
    bool exportParagraphsAsPlainText(QKParagraph *paragraphs, int32_t start, int32_t end, QKStringRef &r_text);
    bool exportFormattedText(uint32_t card_id, int32_t start, int32_t end, QKStringRef &r_text);
    bool exportRangeText(int32_t start, int32_t end, QKStringRef &r_text);
    // Copies of the paragraphs covering a range, each cut to it (a ring the caller owns).
    QKParagraph *copyRangeParagraphs(int32_t start, int32_t end);
    // Inserts copies of the ring at the caret.
    void insertParagraphs(QKParagraph *paragraphs);

    bool replaceTextRange(uint32_t card_id, int32_t start, int32_t end, QKStringRef text, bool keep_undo);
    bool setText(uint32_t card_id, QKStringRef text, bool join_single_breaks);
    // Takes the ring. start = end = kQKFieldWholeText replaces the whole text.
    void setParagraphsOfRange(QKParagraph *paragraphs, uint32_t card_id, uint32_t start, uint32_t end,
                              bool keep_first_style);
    void setParagraphs(QKParagraph *paragraphs, uint32_t card_id, bool keep_first_style);
    // False (error 551 for a field or text that went away while the keys ran) when the sort
    // fails; the text is then unchanged.
    bool sortText(QKExecutionContext &ctx, uint32_t card_id, uint32_t chunk_kind, uint32_t direction,
                  uint32_t sort_type, QKExpression *key);

    // The point in card coordinates. True when the range found is not empty.
    bool locateCharAtPoint(int16_t x, int16_t y, bool whole_line, bool by_word, bool within_text, bool with_break,
                           int32_t &r_start, int32_t &r_end);
    // At the click location (at_click) or at the field's last pointer position.
    bool locateMouseChar(bool whole_line, bool by_word, bool at_click, bool within_text, bool with_break,
                         int32_t &r_start, int32_t &r_end);
    // Empty strings when nothing is there.
    bool getCharAtPoint(int16_t x, int16_t y, QKStringRef &r_text);
    bool getWordAtPoint(int16_t x, int16_t y, QKStringRef &r_text);
    bool getCharChunkAtPoint(int16_t x, int16_t y, QKStringRef &r_text);
    bool getWordChunkAtPoint(int16_t x, int16_t y, QKStringRef &r_text);
    bool getLineAtPoint(int16_t x, int16_t y, QKStringRef &r_text);
    // "char a to b of [card ]field n"; units are turned into characters unless
    // already_chars.
    bool formatCharChunk(int32_t start, int32_t end, QKStringRef &r_text, bool already_chars);
    bool formatLineChunk(int32_t start, int32_t end, QKStringRef &r_text);
    // "x,y" of the character at the offset; empty for a closed field.
    bool formatCharLoc(int32_t offset, QKStringRef &r_text);
    // Empty without found text.
    bool getFoundText(QKStringRef &r_text);
    bool getFoundChunk(QKStringRef &r_text);
    bool getFoundLine(QKStringRef &r_text);
    bool getFoundLoc(QKStringRef &r_text);
    // Empty when the field is not the focused field.
    bool getSelectedChunk(QKStringRef &r_text);
    bool getSelectedLine(QKStringRef &r_text);
    bool getSelectedLoc(QKStringRef &r_text);
    // The field's number among the fields of its card, and whether chunks name it "card
    // field" (owned by a card in a stack with HyperCard addressing).
    uint32_t getChunkNumber(bool &r_card_field);

    // ---- Drawing and scrolling.
    void draw(QKDrawingContext &context, const QKRectangle &dirty) override;
    // The inside (background, ruled lines, paragraphs, grids, caret) and the scrollbars.
    void drawText(QKDrawingContext &context, const QKRectangle &dirty);
    // The caret's two lines, or a list's focus frame.
    void drawCaret(QKDrawingContext &context, const QKRectangle &dirty);
    // True when the offset did not change; otherwise the field redraws (when asked) and
    // sends "scrollbarDrag" with the new offset.
    bool hScroll(int32_t delta, bool redraw) override;
    bool vScroll(int32_t delta, bool redraw) override;
    void readScrollbars() override;
    void setScrollbarGeometry() override;
    void resetScrollbars(bool thumb_only) override;
    // The wheel (49-52), top (53), page up (54), bottom (55) and page down (56).
    void scrollAction(int32_t action);
    // The area both scrolls measure against; the vertical one adjusts it for focus frames
    // and themes.
    QKRectangle getScrollArea(bool vertical) const;
    // Makes or drops the embedded bars to match the flags given, then places them.
    void setEmbeddedScrollbars(bool horizontal, bool vertical);

    // ---- Mouse, selection, caret and find.
    void keyFocus() override;
    void keyUnfocus() override;
    bool mouseMove(int16_t x, int16_t y) override;
    void mouseUnfocus() override;
    void mouseDrag() override;
    bool mouseDown(uint16_t button) override;
    bool mouseUp(uint16_t button) override;
    bool mouseDoubleDown(uint16_t button) override;
    bool mouseDoubleUp(uint16_t button) override;
    // "internal" blinks the caret, "internal2" extends a selection toward the pointer.
    void timer(QKNameRef name, QKParameter *parameters) override;

    // Selecting the object first takes the text selection away from it.
    void select() override;
    // The selection. Offsets are code units unless in_chars is set.
    void clearSelection(bool unfocus, bool tell_display);
    bool getSelectedRange(bool line_mode, int32_t &r_start, int32_t &r_end, bool any_field, bool in_chars);
    void setSelectedRange(int32_t start, int32_t end, bool take_focus, bool show);
    // One reference; empty when nothing is selected.
    bool copySelectedText(QKStringRef &r_text);
    void setHilitedLines(const uint32_t *numbers, uint32_t count, bool redraw);
    uint32_t firstHilitedLine();
    // An array the caller frees with QKMemoryDeleteArray.
    bool getHilitedLineNumbers(uint32_t *&r_numbers, uint32_t &r_count);
    void trackMenuHilite(int16_t x, int16_t y);
    void startMouseSelection(int16_t x, int16_t y, bool multi_click);
    // False when the selection ended (a list line toggled off).
    bool selectToPoint(int16_t x, int16_t y);
    void extendSelectionToPoint(int16_t x, int16_t y);
    void endMouseSelection();

    // The caret.
    void placeCaret(bool scroll_into_view, bool remember_x);
    void removeCaret();
    void showDropCaret();
    void updateMouseCursor();
    // Whether this field draws the caret now.
    bool drawsCaret() const;

    // Find. Mode 1 normal, 2 whole, 3 word, 4 characters, 5 string.
    bool findText(QKExecutionContext &ctx, uint32_t card_id, uint32_t mode, QKStringRef text, bool mark);
    void clearFound();
    void scrollToFound();
    bool getFoundRange(bool whole_line, bool with_break, int32_t &r_start, int32_t &r_end);

    // Links and the middle button.
    bool findLinkAtClick(QKRectangle &r_rect, QKBlock *&r_first, QKBlock *&r_last);
    void insertTextAtClick(QKStringRef text);

    // Walks and steps shared by the drawing, the mouse, the selection and the text functions.
    // The paragraph holding an offset of the current text (the offset made relative to it;
    // past the end, the last paragraph and its length) and its 1-based number.
    QKParagraph *paragraphAtOffset(int32_t &x_offset, uint32_t *r_number = nullptr) const;
    int32_t offsetOfParagraph(const QKParagraph *paragraph) const;
    void redrawParagraphBand(int32_t text_y, int32_t height);
    bool isList() const { return getFlag(kQKFieldFlagListBehavior); }
    bool sendButtonMessage(QKNameRef name, uint16_t button);
    // After an offset changed: the caret, the redraw, the change mark and "scrollbarDrag".
    bool scrolled(bool redraw, int32_t offset);
    void moveTopParagraph();
    void forgetPressedLink();
    // The text of the click range (one reference).
    void clickRangeText(QKStringRef &r_text);
    bool selectionPasteboardText(QKStringRef &r_text);
    // Inserts at the caret of the focus paragraph, without undo and without "textChanged".
    void insertAtFocus(QKStringRef text);
    // The offset of the paragraph at a text y.
    int32_t offsetAtTextY(int32_t y) const;
    // Ruled lines, paragraphs, grids and caret, clipped to the working rectangle.
    void drawTextInside(QKDrawingContext &context, const QKRectangle &text_rect, const QKRectangle &clip);

    // ---- Keyboard editing, undo and composition.
    // Offsets here are code units in the field's text (each paragraph's length plus one).

    // What an undo record of kinds 4-7 keeps of a text edit; the record owns it (its
    // `owned`), and with it the paragraphs.
    struct EditRecord {
        int32_t start;   // where the edit happened (moved text: where it was inserted)
        int32_t second;  // moved text: where it was removed
        bool line_break; // kind 4: a single line break was deleted
        int32_t length;  // typed, pasted or moved length
        QKParagraph *paragraphs; // deleted or replaced text, or none
    };
    // The input-method composition, one for the process; it belongs to the focused field.
    struct Composition {
        bool composing;
        int32_t start, length; // offsets of the composed text
        int32_t cursor;        // inside the composition, from its start
    };
    static Composition &composition();

    // The ten steps of a key; true when the field used it.
    bool keyDown(QKStringRef key_text, uint32_t key_code) override;
    // Kinds 4 to 7; others go to the control.
    void undo(QKUndoRecord *record) override;
    void typeText(QKStringRef key_text, uint32_t key_code);
    void deleteChars(int32_t action);
    void insertReturn(int32_t action);
    void tabKey(QKStringRef key_text);
    void moveCaret(int32_t action);
    void centreCaretLine();
    void focusNextControl(int32_t action);
    void relayoutFocusParagraph(bool lay_out, bool full, bool redraw);
    void joinFocusWithNext();
    // Deletes the selected text with a kind 4 record; nothing without a selection unless
    // forced.
    void deleteSelection(bool force);
    void cutSelection();
    // Deletes the selected text as the user's edit (redrawn, the text marked changed).
    void deleteSelectedText();
    void copySelection();
    void cutRange(uint32_t card_id, int32_t start, int32_t end);
    void copyRange(uint32_t card_id, int32_t start, int32_t end);
    // Takes a ring of paragraphs at the selection (kind 6 record); deletes the ring when asked.
    void pasteParagraphs(QKParagraph *paragraphs, bool delete_afterwards);
    // The drop of a drag (kind 7 record); always deletes the ring.
    void replaceSelectionWithParagraphs(QKParagraph *paragraphs, int32_t drop_offset);
    // Adds a kind 4 record with the range's text and removes it, keeping the undo list.
    void deleteRangeWithUndo(int32_t start, int32_t end);
    void startComposition();
    void setCompositionCursor(int32_t offset);
    // offset -1: the composition cursor. False when not composing or beyond the composition.
    bool getCompositionRect(QKRectangle &r_rect, int32_t offset);
    void removeCompositionText();
    void stopComposition(bool remove_text, bool tell_platform);

    // The editing support over paragraphs (field_undo.cpp).
    // The offset of a paragraph's first unit and of the focus caret.
    int32_t editParagraphOffset(const QKParagraph *paragraph) const;
    int32_t editCaretOffset() const;
    // The selected range (start == end: the caret; false without a focus paragraph).
    bool editGetSelection(int32_t &r_start, int32_t &r_end) const;
    // Whether anything is selected (no offsets computed).
    bool editHasSelection() const;
    // Copies of the paragraphs covering a range, cut to it; none for an empty range.
    QKParagraph *editCopyRange(int32_t start, int32_t end) const;
    // Removes a range; the focus paragraph holds the caret at its start afterwards.
    void editRemoveRange(int32_t start, int32_t end);
    // Inserts copies of a ring at an offset; answers their length (lengths + 1, less 1).
    int32_t editInsertParagraphs(int32_t offset, const QKParagraph *paragraphs);
    // Selects a range (the caret at its end) without taking the focus.
    void editSelectRange(int32_t start, int32_t end);
    // Lays every paragraph out again and recomputes the text height and formatted width.
    void editRelayoutAll();
    // The plain text of the current paragraphs, breaks as line feeds (tests and the fuzzer).
    bool editCopyText(QKStringRef &r_text) const;
    // The open field that holds the keyboard focus, or none.
    static QKField *editFocusedField();

    // ---- The property table and the range engine.
    const QKPropertyTable *getPropertyTable() const override;
    // "encoding" of the shown text, and of a range's paragraphs: 0 native, 1 unicode (a
    // paragraph held as UTF-16), 2 mixed.
    bool getEncodingProperty(QKExecutionContext &ctx, uint32_t card_id, int32_t &r_encoding);
    bool getEncodingOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                int32_t &r_encoding);

    // The range engine. A range is a card (0: the current one; the shared text with
    // sharedText) and start and end offsets in UTF-16 units over that card's text, each
    // paragraph counting its length plus 1 for its break; kQKFieldTextEnd is the end. Offsets
    // beyond the text address the last paragraph at its end.
    //
    // The card's paragraphs with the range located: the first paragraph of the range, start
    // and end made relative to it; null when the card has no text.
    QKParagraph *locateRange(uint32_t card_id, int32_t &x_start, int32_t &x_end);
    // Opens a change bracket: saves the offsets (and with whole, on the shown text, the
    // focused field's selection, which it removes); answers the first paragraph, x_start and
    // x_end made relative to it.
    QKParagraph *beginRangeUpdate(bool whole, uint32_t card_id, int32_t &x_start, int32_t &x_end,
                                  QKFieldRangeUpdate &r_update);
    // Re-lays out a changed open paragraph and grows the redraw area by its height (a line
    // count that changed makes the end redraw the whole field).
    void noteParagraphChanged(QKFieldRangeUpdate &x_update, QKParagraph *paragraph);
    // Closes the bracket: on the shown text the layout brought up to date, the offsets and
    // the selection restored (whole) or the caret kept, and the changed area redrawn.
    void endRangeUpdate(QKFieldRangeUpdate &x_update);
    // Reads a character attribute over the runs of the range. With a default (non-null), a
    // run without the attribute counts as carrying it. r_mixed says whether the runs differ;
    // r_value (unchanged when mixed) is the first value, else the default, else absent.
    // False, with neither output written, when a getter set the status to error. The key is
    // handed to the getter.
    bool getRunPropertyOfRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                               QKFieldRunGetter getter, QKFieldRangeKind kind, const QKFieldRangeValue *default_value,
                               bool &r_mixed, QKFieldRangeValue &r_value, QKNameRef key = nullptr);
    // Reads a paragraph attribute over the paragraphs of the range (the same outputs).
    bool getParagraphPropertyOfRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                     QKFieldParagraphGetter getter, QKFieldRangeKind kind, bool &r_mixed,
                                     QKFieldRangeValue &r_value);
    // Sets a paragraph attribute on every paragraph of the range, inside one bracket, which
    // is closed also when a setter fails (paragraphs already set keep the value). False when
    // a setter set the status to error.
    bool setParagraphPropertyOfRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                     bool whole, QKFieldParagraphSetter setter, const void *value);
    // Sets a character attribute on the units of the range, splitting the runs at its ends
    // (kQKFieldRangeWhole, kQKFieldRangeColors); the key is handed to the setter. An empty
    // range sets an empty run at start. The bracket is closed also after an error.
    bool setRunPropertyOfRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                               uint32_t options, QKFieldRunSetter setter, const void *value, QKNameRef key = nullptr);

    // ---- Whole-field properties.
    // The accessors of the object-level records: (ctx, card id (0 the current card), value)
    // in the value type's machine form. Setters that change line breaking or the text frame
    // end with the relayout or the reset sequence while the field is open; a closed field
    // only stores the value.
    bool getAutoTabProperty(QKExecutionContext &ctx, uint32_t card_id, bool &r_value);
    bool setAutoTabProperty(QKExecutionContext &ctx, uint32_t card_id, bool value);
    bool getDontSearchProperty(QKExecutionContext &ctx, uint32_t card_id, bool &r_value);
    bool setDontSearchProperty(QKExecutionContext &ctx, uint32_t card_id, bool value);
    bool getDontWrapProperty(QKExecutionContext &ctx, uint32_t card_id, bool &r_value);
    bool setDontWrapProperty(QKExecutionContext &ctx, uint32_t card_id, bool value);
    bool getFixedLineHeightProperty(QKExecutionContext &ctx, uint32_t card_id, bool &r_value);
    bool setFixedLineHeightProperty(QKExecutionContext &ctx, uint32_t card_id, bool value);
    bool getLockTextProperty(QKExecutionContext &ctx, uint32_t card_id, bool &r_value);
    bool setLockTextProperty(QKExecutionContext &ctx, uint32_t card_id, bool value);
    bool getSharedTextProperty(QKExecutionContext &ctx, uint32_t card_id, bool &r_value);
    bool setSharedTextProperty(QKExecutionContext &ctx, uint32_t card_id, bool value);
    bool getShowLinesProperty(QKExecutionContext &ctx, uint32_t card_id, bool &r_value);
    bool setShowLinesProperty(QKExecutionContext &ctx, uint32_t card_id, bool value);
    bool getHGridProperty(QKExecutionContext &ctx, uint32_t card_id, bool &r_value);
    bool setHGridProperty(QKExecutionContext &ctx, uint32_t card_id, bool value);
    bool getVGridProperty(QKExecutionContext &ctx, uint32_t card_id, bool &r_value);
    bool setVGridProperty(QKExecutionContext &ctx, uint32_t card_id, bool value);
    // "Interface.FieldStyle": 0 scrolling, 1 rectangle, 2 transparent, 3 shadow, 4 opaque.
    bool getStyleProperty(QKExecutionContext &ctx, uint32_t card_id, int32_t &r_style);
    bool setStyleProperty(QKExecutionContext &ctx, uint32_t card_id, int32_t style);
    bool getAutoHiliteProperty(QKExecutionContext &ctx, uint32_t card_id, bool &r_value);
    bool setAutoHiliteProperty(QKExecutionContext &ctx, uint32_t card_id, bool value);
    bool getAutoArmProperty(QKExecutionContext &ctx, uint32_t card_id, bool &r_value);
    bool setAutoArmProperty(QKExecutionContext &ctx, uint32_t card_id, bool value);
    bool getFirstIndentProperty(QKExecutionContext &ctx, uint32_t card_id, int32_t &r_indent);
    bool setFirstIndentProperty(QKExecutionContext &ctx, uint32_t card_id, int32_t indent);
    bool getWideMarginsProperty(QKExecutionContext &ctx, uint32_t card_id, bool &r_value);
    bool setWideMarginsProperty(QKExecutionContext &ctx, uint32_t card_id, bool value);
    bool getHScrollProperty(QKExecutionContext &ctx, uint32_t card_id, int32_t &r_offset);
    bool setHScrollProperty(QKExecutionContext &ctx, uint32_t card_id, int32_t offset);
    bool getVScrollProperty(QKExecutionContext &ctx, uint32_t card_id, int32_t &r_offset);
    bool setVScrollProperty(QKExecutionContext &ctx, uint32_t card_id, int32_t offset);
    bool getHScrollbarProperty(QKExecutionContext &ctx, uint32_t card_id, bool &r_value);
    bool setHScrollbarProperty(QKExecutionContext &ctx, uint32_t card_id, bool value);
    bool getVScrollbarProperty(QKExecutionContext &ctx, uint32_t card_id, bool &r_value);
    bool setVScrollbarProperty(QKExecutionContext &ctx, uint32_t card_id, bool value);
    bool getScrollbarWidthProperty(QKExecutionContext &ctx, uint32_t card_id, uint32_t &r_width);
    bool setScrollbarWidthProperty(QKExecutionContext &ctx, uint32_t card_id, uint32_t width);
    // 0 while closed.
    bool getFormattedWidthProperty(QKExecutionContext &ctx, uint32_t card_id, int32_t &r_width);
    bool getFormattedHeightProperty(QKExecutionContext &ctx, uint32_t card_id, int32_t &r_height);
    bool getListBehaviorProperty(QKExecutionContext &ctx, uint32_t card_id, bool &r_value);
    bool setListBehaviorProperty(QKExecutionContext &ctx, uint32_t card_id, bool value);
    bool getMultipleHilitesProperty(QKExecutionContext &ctx, uint32_t card_id, bool &r_value);
    bool setMultipleHilitesProperty(QKExecutionContext &ctx, uint32_t card_id, bool value);
    bool getNoncontiguousHilitesProperty(QKExecutionContext &ctx, uint32_t card_id, bool &r_value);
    bool setNoncontiguousHilitesProperty(QKExecutionContext &ctx, uint32_t card_id, bool value);
    bool getCursorMovementProperty(QKExecutionContext &ctx, uint32_t card_id, int32_t &r_value);
    bool setCursorMovementProperty(QKExecutionContext &ctx, uint32_t card_id, int32_t value);
    bool getTextDirectionProperty(QKExecutionContext &ctx, uint32_t card_id, int32_t &r_value);
    bool setTextDirectionProperty(QKExecutionContext &ctx, uint32_t card_id, int32_t value);
    // The text forms over the whole text of the card.
    bool getTextProperty(QKExecutionContext &ctx, uint32_t card_id, QKStringRef &r_text);
    bool setTextProperty(QKExecutionContext &ctx, uint32_t card_id, QKStringRef text);
    bool getUnicodeTextProperty(QKExecutionContext &ctx, uint32_t card_id, QKDataRef &r_bytes);
    bool setUnicodeTextProperty(QKExecutionContext &ctx, uint32_t card_id, QKDataRef bytes);
    bool getPlainTextProperty(QKExecutionContext &ctx, uint32_t card_id, QKStringRef &r_text);
    bool getUnicodePlainTextProperty(QKExecutionContext &ctx, uint32_t card_id, QKDataRef &r_bytes);
    bool getFormattedTextProperty(QKExecutionContext &ctx, uint32_t card_id, QKStringRef &r_text);
    bool setFormattedTextProperty(QKExecutionContext &ctx, uint32_t card_id, QKStringRef text);
    bool getUnicodeFormattedTextProperty(QKExecutionContext &ctx, uint32_t card_id, QKDataRef &r_bytes);
    bool setUnicodeFormattedTextProperty(QKExecutionContext &ctx, uint32_t card_id, QKDataRef bytes);
    // The styled-text formats over the whole text; a failed export or import is error status
    // with no error number and changes nothing (a set of htmlText during another import
    // only puts its refusal into the result).
    bool getHTMLTextProperty(QKExecutionContext &ctx, uint32_t card_id, QKValueRef &r_value);
    bool getEffectiveHTMLTextProperty(QKExecutionContext &ctx, uint32_t card_id, QKValueRef &r_value);
    bool setHTMLTextProperty(QKExecutionContext &ctx, uint32_t card_id, QKValueRef value);
    bool getRTFTextProperty(QKExecutionContext &ctx, uint32_t card_id, QKStringRef &r_text);
    bool setRTFTextProperty(QKExecutionContext &ctx, uint32_t card_id, QKStringRef text);
    bool getStyledTextProperty(QKExecutionContext &ctx, uint32_t card_id, QKArrayRef &r_array);
    bool getEffectiveStyledTextProperty(QKExecutionContext &ctx, uint32_t card_id, QKArrayRef &r_array);
    bool setStyledTextProperty(QKExecutionContext &ctx, uint32_t card_id, QKArrayRef array);
    bool getFormattedStyledTextProperty(QKExecutionContext &ctx, uint32_t card_id, QKArrayRef &r_array);
    bool getEffectiveFormattedStyledTextProperty(QKExecutionContext &ctx, uint32_t card_id, QKArrayRef &r_array);
    bool getLabelProperty(QKExecutionContext &ctx, uint32_t card_id, QKStringRef &r_label);
    bool setLabelProperty(QKExecutionContext &ctx, uint32_t card_id, QKStringRef label);
    bool getToggleHilitesProperty(QKExecutionContext &ctx, uint32_t card_id, bool &r_value);
    bool setToggleHilitesProperty(QKExecutionContext &ctx, uint32_t card_id, bool value);
    bool getThreeDHiliteProperty(QKExecutionContext &ctx, uint32_t card_id, bool &r_value);
    bool setThreeDHiliteProperty(QKExecutionContext &ctx, uint32_t card_id, bool value);
    // Line numbers from 1; lists the caller frees with QKMemoryDeleteArray.
    bool getHilitedLinesProperty(QKExecutionContext &ctx, uint32_t card_id, uint32_t &r_count, int32_t *&r_lines);
    bool setHilitedLinesProperty(QKExecutionContext &ctx, uint32_t card_id, uint32_t count, int32_t *lines);
    // "Interface.FieldRanges" records.
    bool getFlaggedRangesProperty(QKExecutionContext &ctx, uint32_t card_id, void *r_ranges);
    bool setFlaggedRangesProperty(QKExecutionContext &ctx, uint32_t card_id, void *ranges);
    bool getTabStopsProperty(QKExecutionContext &ctx, uint32_t card_id, uint32_t &r_count, int32_t *&r_stops);
    bool setTabStopsProperty(QKExecutionContext &ctx, uint32_t card_id, uint32_t count, int32_t *stops);
    bool getTabWidthsProperty(QKExecutionContext &ctx, uint32_t card_id, uint32_t &r_count, int32_t *&r_widths);
    bool setTabWidthsProperty(QKExecutionContext &ctx, uint32_t card_id, uint32_t count, int32_t *widths);
    // "Interface.FieldTabAlignments" records.
    bool getTabAlignProperty(QKExecutionContext &ctx, uint32_t card_id, void *r_alignments);
    bool setTabAlignProperty(QKExecutionContext &ctx, uint32_t card_id, void *alignments);
    // Printing support: empty while closed.
    bool getPageHeightsProperty(QKExecutionContext &ctx, uint32_t card_id, uint32_t &r_count, int32_t *&r_heights);
    bool getPageRangesProperty(QKExecutionContext &ctx, uint32_t card_id, void *r_ranges);
    // The align bits as "Interface.TextAlign" values; never unset.
    bool getTextAlignProperty(QKExecutionContext &ctx, uint32_t card_id, int32_t *&r_align);
    bool getEffectiveTextAlignProperty(QKExecutionContext &ctx, uint32_t card_id, int32_t &r_align);
    bool setTextAlignProperty(QKExecutionContext &ctx, uint32_t card_id, int32_t *align);
    // lockText's routine, which also serves the field's traversalOn: the caret and focus
    // follow the flag, the embedded bars never take the focus.
    bool setLockTextOrTraversal(QKExecutionContext &ctx, uint32_t flag, bool value);
    bool setTraversalOnProperty(QKExecutionContext &ctx, bool value) override;
    // The page walk of pageheights and pageranges: per page its height, and the first and
    // last character (1-based) it shows.
    bool computePages(bool ranges, uint32_t &r_count, int32_t *&r_values);

    // The inherited setters, each followed by the relayout sequence while open.
    bool setTextHeightProperty(QKExecutionContext &ctx, uint32_t *height) override;
    bool setTextFontProperty(QKExecutionContext &ctx, QKStringRef font) override;
    bool setTextSizeProperty(QKExecutionContext &ctx, uint32_t *size) override;
    bool setTextStyleProperty(QKExecutionContext &ctx, void *style) override;
    bool setShowBorderProperty(QKExecutionContext &ctx, bool value) override;
    bool setBorderWidthProperty(QKExecutionContext &ctx, uint32_t width) override;
    bool setOpaqueProperty(QKExecutionContext &ctx, bool value) override;
    bool setShadowProperty(QKExecutionContext &ctx, void *shadow) override;
    // These three also copy threeD, opaque and disabled to the embedded bars.
    bool setThreeDProperty(QKExecutionContext &ctx, bool value) override;
    bool setEnabledProperty(QKExecutionContext &ctx, uint32_t part, bool value) override;
    bool setDisabledProperty(QKExecutionContext &ctx, uint32_t part, bool value) override;
    bool setWidthProperty(QKExecutionContext &ctx, uint32_t width) override;
    bool setEffectiveWidthProperty(QKExecutionContext &ctx, uint32_t width) override;
    bool setHeightProperty(QKExecutionContext &ctx, uint32_t height) override;
    bool setEffectiveHeightProperty(QKExecutionContext &ctx, uint32_t height) override;
    bool setRectProperty(QKExecutionContext &ctx, QKRectangle rect) override;
    bool setEffectiveRectProperty(QKExecutionContext &ctx, QKRectangle rect) override;
    void setLeftMargin(int16_t margin) override;
    void setRightMargin(int16_t margin) override;
    void setTopMargin(int16_t margin) override;
    void setBottomMargin(int16_t margin) override;
    void setMargins(bool four, int16_t left, int16_t top, int16_t right, int16_t bottom) override;

    // The relayout sequence (after changes to line breaking or the text area; both offsets
    // back to 0 when reset_offsets) and the reset sequence (after changes to the text's
    // frame). Nothing while closed.
    void relayoutSequence(bool reset_offsets);
    void resetSequence();

    // ---- Character-range and line-range properties.
    // Accessors of the table's range records: (context, card id, start, end) first, the card
    // id 0 the current card, start and end UTF-16 offsets over the card's text (each break
    // one unit); then the record's value form (script/property_fetch.h), a mixed flag first
    // for the mixed types. False with the context's status set on failure.

    // Text forms over a range (field_char_ranges.cpp).
    bool getTextOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end, QKStringRef &r_text);
    bool setTextOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end, QKStringRef text);
    // Host-order UTF-16.
    bool getUnicodeTextOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                   QKDataRef &r_data);
    bool setUnicodeTextOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                   QKDataRef data);
    // With list labels.
    bool getPlainTextOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                 QKStringRef &r_text);
    bool getUnicodePlainTextOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                        QKDataRef &r_data);
    // Soft line breaks as line feeds.
    bool getFormattedTextOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                     QKStringRef &r_text);
    bool getUnicodeFormattedTextOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                            QKDataRef &r_data);

    // The styled formats (text/formats/): an export or import that fails sets the status to
    // error and changes nothing; htmlText is refused (the result says why) while an import
    // runs. An array that cannot be imported makes the range one empty paragraph.
    bool getRtfTextOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                               QKStringRef &r_text);
    bool setRtfTextOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end, QKStringRef text);
    bool getHtmlTextOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                QKValueRef &r_value);
    bool getEffectiveHtmlTextOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                         QKValueRef &r_value);
    bool setHtmlTextOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                QKValueRef value);
    bool getStyledTextOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                  QKArrayRef &r_array);
    bool getEffectiveStyledTextOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                           QKArrayRef &r_array);
    bool setStyledTextOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                  QKArrayRef array);
    bool getFormattedStyledTextOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                           QKArrayRef &r_array);
    bool getEffectiveFormattedStyledTextOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start,
                                                    int32_t end, QKArrayRef &r_array);

    // Position and numbering: 1 + the characters before the range; the 1-based number of the
    // paragraph holding its start.
    bool getCharIndexOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                 uint32_t &r_index);
    bool getLineIndexOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                 uint32_t &r_index);
    // Geometry of the laid-out range in window coordinates; 0 while the field is not open.
    bool getFormattedTopOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                    int32_t &r_value);
    bool getFormattedLeftOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                     int32_t &r_value);
    bool getFormattedWidthOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                      int32_t &r_value);
    bool getFormattedHeightOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                       int32_t &r_value);
    bool getFormattedRectOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                     QKRectangle &r_rect);

    // Run attributes. Strings and names read as the first run's (link text, image source,
    // metadata, visited report no mixed state).
    bool getLinkTextOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                QKStringRef &r_text);
    bool setLinkTextOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                QKStringRef text);
    bool getImageSourceOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                   QKStringRef &r_source);
    // Only the range's first character takes the image; an empty range changes nothing.
    bool setImageSourceOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                   QKStringRef source);
    bool getMetadataOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                QKStringRef &r_metadata);
    bool setMetadataOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                QKStringRef metadata);
    bool getVisitedOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end, bool &r_on);
    bool setVisitedOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end, bool on);
    bool getFlaggedOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end, bool &r_mixed,
                               bool &r_on);
    bool setFlaggedOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end, bool on);
    // An "Interface.FieldRanges" record (QKIntPairArray): 1-based inclusive character
    // numbers counted from the range's first character.
    bool getFlaggedRangesOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                     void *r_ranges);
    // Clears the mark over the range, then marks each pair, held inside the range.
    bool setFlaggedRangesOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                     void *ranges);
    // Colours are "Interface.NamedColor" records; runs keep no names.
    bool getForeColorOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                 bool &r_mixed, void *r_color);
    bool getEffectiveForeColorOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                          bool &r_mixed, void *r_color);
    bool setForeColorOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end, void *color);
    bool getBackColorOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                 bool &r_mixed, void *r_color);
    bool getEffectiveBackColorOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                          bool &r_mixed, void *r_color);
    bool setBackColorOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end, void *color);
    bool getTextFontOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                bool &r_mixed, QKStringRef &r_font);
    bool getEffectiveTextFontOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                         bool &r_mixed, QKStringRef &r_font);
    bool setTextFontOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                QKStringRef font);
    bool getTextSizeOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                bool &r_mixed, uint32_t *&r_size);
    bool getEffectiveTextSizeOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                         bool &r_mixed, uint32_t &r_size);
    bool setTextSizeOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                uint32_t *size);
    // "Interface.TextStyle" records (uint16_t).
    bool getTextStyleOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                 bool &r_mixed, void *r_style);
    bool getEffectiveTextStyleOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                          bool &r_mixed, void *r_style);
    bool setTextStyleOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end, void *style);
    bool getTextShiftOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                 bool &r_mixed, int32_t *&r_shift);
    bool getEffectiveTextShiftOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                          bool &r_mixed, int32_t &r_shift);
    bool setTextShiftOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                 int32_t *shift);
    // The keyed text style: whether the runs' style words have the attribute the key names
    // (none for runs without a word); a key that is no style name fails with 346.
    bool getTextStyleElementOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                        QKNameRef key, bool &r_mixed, bool *&r_on);
    bool getEffectiveTextStyleElementOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start,
                                                 int32_t end, QKNameRef key, bool &r_mixed, bool &r_on);
    // None clears the attribute like false.
    bool setTextStyleElementOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                        QKNameRef key, bool *on);

    // Paragraph building (the older-format import): one attribute on units start to end of
    // one paragraph, outside any update. False when memory runs out.
    static bool setTextStyleOfRange(QKParagraph *paragraph, int32_t start, int32_t end, uint16_t style);
    static bool setTextFontOfRange(QKParagraph *paragraph, int32_t start, int32_t end, QKStringRef font);
    static bool setTextSizeOfRange(QKParagraph *paragraph, int32_t start, int32_t end, uint16_t size);

    // Paragraph attributes over line ranges (field_line_ranges.cpp). textAlign in the
    // field's flag form (0, 512, 1024, 1536); optional numbers none when not set.
    bool getTextAlignOfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                 bool &r_mixed, int32_t *&r_value);
    bool getEffectiveTextAlignOfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                          bool &r_mixed, int32_t &r_value);
    bool setTextAlignOfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                 int32_t *value);
    bool getListStyleOfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                 bool &r_mixed, int32_t &r_value);
    bool setListStyleOfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                 int32_t style);
#define QK_FIELD_LINE_OPTIONAL(Name, T)                                                                           \
    bool get##Name##OfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,           \
                                bool &r_mixed, T *&r_value);                                                      \
    bool set##Name##OfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end, T *value);
#define QK_FIELD_LINE_EFFECTIVE(Name, T)                                                                          \
    QK_FIELD_LINE_OPTIONAL(Name, T)                                                                                \
    bool getEffective##Name##OfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,  \
                                         bool &r_mixed, T &r_value);
    // 1 to 16; outside that the set fails (paragraphs already set keep it).
    QK_FIELD_LINE_OPTIONAL(ListDepth, uint32_t)
    QK_FIELD_LINE_OPTIONAL(ListIndent, int32_t)
    QK_FIELD_LINE_EFFECTIVE(ListIndex, uint32_t)
    QK_FIELD_LINE_EFFECTIVE(FirstIndent, int32_t)
    QK_FIELD_LINE_EFFECTIVE(LeftIndent, int32_t)
    QK_FIELD_LINE_EFFECTIVE(RightIndent, int32_t)
    QK_FIELD_LINE_EFFECTIVE(SpaceAbove, uint32_t)
    QK_FIELD_LINE_EFFECTIVE(SpaceBelow, uint32_t)
    QK_FIELD_LINE_EFFECTIVE(BorderWidth, uint32_t)
    QK_FIELD_LINE_EFFECTIVE(Padding, uint32_t)
    QK_FIELD_LINE_EFFECTIVE(HGrid, bool)
    QK_FIELD_LINE_EFFECTIVE(VGrid, bool)
    QK_FIELD_LINE_EFFECTIVE(DontWrap, bool)
#undef QK_FIELD_LINE_EFFECTIVE
#undef QK_FIELD_LINE_OPTIONAL
    bool getHiddenOfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end, bool &r_mixed,
                              bool &r_on);
    bool setHiddenOfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end, bool on);
    bool getMetadataOfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                QKStringRef &r_metadata);
    bool setMetadataOfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                QKStringRef metadata);
    // Tab lists as numbers: stops (positions) or widths (from 0); a set converts first, so a
    // refused list (453) keeps the old stops.
    bool getTabStopsOfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                bool &r_mixed, uint32_t &r_count, int32_t *&r_items);
    bool getEffectiveTabStopsOfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                         bool &r_mixed, uint32_t &r_count, int32_t *&r_items);
    bool setTabStopsOfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                uint32_t count, int32_t *items);
    bool getTabWidthsOfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                 bool &r_mixed, uint32_t &r_count, int32_t *&r_items);
    bool getEffectiveTabWidthsOfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                          bool &r_mixed, uint32_t &r_count, int32_t *&r_items);
    bool setTabWidthsOfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                 uint32_t count, int32_t *items);
    // "Interface.FieldTabAlignments" records.
    bool getTabAlignOfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                bool &r_mixed, void *r_codes);
    bool getEffectiveTabAlignOfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                         bool &r_mixed, void *r_codes);
    bool setTabAlignOfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end, void *codes);
    // "Interface.NamedColor" records: the own colour unnamed, or the empty name.
    bool getBackColorOfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                 bool &r_mixed, void *r_color);
    bool getEffectiveBackColorOfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                          bool &r_mixed, void *r_color);
    bool setBackColorOfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end, void *color);
    bool getBorderColorOfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                   bool &r_mixed, void *r_color);
    bool getEffectiveBorderColorOfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                            bool &r_mixed, void *r_color);
    bool setBorderColorOfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                   void *color);

    // ---- Styled text in transit (holder, copy, cut, drag data).
    // The selected paragraphs in a styled-text holder, pickled (stacks/object_pickle.h);
    // false (r_data null) without a selection or when memory runs out.
    bool getSelectionData(QKDataRef &r_data);
    // A list field: copies of its hilited paragraphs; otherwise copies of the selected parts
    // of the selected paragraphs; none without a selection. The ring is the caller's.
    QKParagraph *copySelectedParagraphs();
    // The paragraphs of pickled styled text (transfer type 3), now owned by the field; none
    // when the data holds no styled-text holder.
    QKParagraph *takeStyledParagraphs(QKValueRef styles);
    // Selects what the undo list's first record put in when it is this field's edit of the
    // kind (6 pasted, 7 moved); false otherwise.
    bool selectLastEdit(uint32_t kind);
    // After a drop: the drop caret goes, the pointer shape is set again and the stack's
    // cursor reset.
    void cleanUpDrop();

    // Imports building a new ring owned by the field (text/formats/). Plain text: the bytes
    // (native, or UTF-16 units when unicode) cut at line feeds only, carriage returns kept;
    // never empty.
    QKParagraph *importText(const struct QKCharSpan &bytes, bool unicode);
    // An empty paragraph owned by the field at the ring's end (the ring's first when it is
    // empty), with the record's attributes.
    QKParagraph *appendNewParagraph(QKParagraph *&x_ring, const struct QKImportParagraphStyle *style);
    // Replace the card's text with the import, the import-running state set meanwhile.
    bool setPlainText(uint32_t card_id, const struct QKCharSpan &bytes, bool unicode);
    // False when nothing was replaced: while another import runs (the result then says
    // "can't set HTMLtext while images are loading", the status untouched), or when the
    // import failed (the status is then error, with no error number).
    bool setHTMLText(QKExecutionContext &ctx, uint32_t card_id, QKValueRef value);
    // False with the status error when the import failed; nothing changed then.
    bool setRTFText(QKExecutionContext &ctx, uint32_t card_id, QKStringRef text);
    // A value that is no array of keys 1 ... n makes the text one empty paragraph. False
    // with the status error when the import itself failed; nothing changed then.
    bool setStyledTextArray(QKExecutionContext &ctx, uint32_t card_id, QKValueRef array);

    // The styled formats. Every one answers false when it could not make its result
    // (nothing handed out, nothing changed); the property that asked sets the status to
    // error then. Offsets as exportParagraphs takes them.
    bool exportHTML(QKParagraph *paragraphs, int32_t start, int32_t end, bool effective, QKDataRef &r_data);
    bool exportCardHTML(uint32_t card_id, int32_t start, int32_t end, bool effective, QKDataRef &r_data);
    bool exportRTF(QKParagraph *paragraphs, int32_t start, int32_t end, QKStringRef &r_text);
    // exportRTF's text as its native bytes.
    bool exportRTFData(QKParagraph *paragraphs, int32_t start, int32_t end, QKDataRef &r_data);
    bool exportCardRTF(uint32_t card_id, int32_t start, int32_t end, QKStringRef &r_text);
    bool exportStyledTextArray(QKParagraph *paragraphs, int32_t start, int32_t end, bool formatted, bool effective,
                               QKArrayRef &r_array);
    bool exportCardStyledTextArray(uint32_t card_id, int32_t start, int32_t end, bool formatted, bool effective,
                                   QKArrayRef &r_array);
    // A new ring owned by the field in r_paragraphs. importStyledTextArray answers true with
    // none when the value is no array of keys 1 ... n (the text then becomes empty).
    bool importHTML(QKValueRef value, QKParagraph *&r_paragraphs);
    bool importRTF(QKValueRef value, QKParagraph *&r_paragraphs);
    bool importStyledTextArray(QKValueRef value, QKParagraph *&r_paragraphs);

private:
    bool writeRTF(QKParagraph *paragraphs, int32_t start, int32_t end, char *&r_bytes, uint32_t &r_count);
    QKCardData *m_card_data = nullptr;
    QKCardData *m_previous_card_data = nullptr;
    QKCardData *m_scroll_memory = nullptr;
    QKParagraph *m_paragraphs = nullptr;
    QKParagraph *m_previous_paragraphs = nullptr;
    int32_t m_hscroll = 0;
    int32_t m_vscroll = 0;
    int32_t m_text_height = 0;
    // The totals as sums and tallies: how many paragraphs reach the widest width, the
    // largest ascent and the largest descent, so that one paragraph's change updates them.
    struct LayoutMetrics {
        int32_t width = 0;
        uint16_t ascent = 0, descent = 0, height = 0;
    };
    struct LayoutTally {
        bool known = false;
        int64_t height = 0;
        int32_t widest = 0;
        uint16_t ascent = 0, descent = 0;
        uint32_t paragraphs = 0, widest_count = 0, ascent_count = 0, descent_count = 0;
        // Counts whole passes, so that a window spanning one knows its difference is void.
        uint32_t pass = 0;
        void add(const LayoutMetrics &m);
        void remove(const LayoutMetrics &m);
    };
    LayoutTally m_tally;
    // The ring whose paragraphs hold no selection marks, as the last drop left them.
    QKParagraph *m_marks_clean_ring = nullptr;
    LayoutMetrics measureForTotals(QKParagraph *p);
    void applyLayoutTally();
    uint16_t m_formatted_width = 0;
    int16_t m_first_indent = 0;
    uint16_t m_fixed_ascent = 0;
    uint16_t m_largest_descent = 0;
    uint16_t m_fixed_line_height = 0;
    int32_t m_found_length = 0;
    int16_t m_scrollbar_width;
    uint16_t m_ntabs = 0;
    uint16_t *m_tabs = nullptr;
    uint16_t m_nalignments = 0;
    int32_t *m_alignments = nullptr;
    QKParagraph *m_top_paragraph = nullptr;
    int32_t m_top_y;
    QKParagraph *m_focus_paragraph = nullptr;
    int32_t m_focus_y;
    QKParagraph *m_selection_first = nullptr;
    int32_t m_selection_first_y;
    QKParagraph *m_selection_last = nullptr;
    int32_t m_found_start = 0;
    QKScrollbar *m_vscrollbar = nullptr;
    QKScrollbar *m_hscrollbar = nullptr;
    QKStringRef m_label;
    int32_t m_text_direction = -1;
    int32_t m_cursor_movement = 0;
    bool m_relayout_pending = false;
    // The default stop handed out by getTabStops.
    mutable uint16_t m_default_tab = 64;

    // ---- Control state.
    friend struct QKFieldSaveLoan;
    bool takeScrollbarRecord(QKFileHandle *stream, uint32_t version, uint32_t &r_status);
    uint32_t loadChildRecords(QKFileHandle *stream, uint32_t version);

    // ---- Text access state.
    bool isCurrentCard(uint32_t card_id) const;
    void forgetFoundText();
    // Every paragraph's selection dropped and the multi-paragraph selection forgotten.
    void dropSelectionMarks();
    void replaceAnchor(QKParagraph *gone, QKParagraph *keeper);
    QKParagraph *deleteRangeOfRing(QKParagraph *ring, int32_t start, int32_t end, int32_t &r_offset,
                                   bool &r_structure);
    bool sortPlainText(QKExecutionContext &ctx, uint32_t card_id, bool by_items, uint32_t direction,
                       uint32_t sort_type, QKExpression *key);

    // ---- Drawing, scrolling, mouse and selection state.

    // ---- Editing state.
    // The offset of the focus paragraph's first unit, kept between edits: an edit inside the
    // focus paragraph leaves it, so a key does not sum the paragraphs before the caret. It
    // answers only for the paragraph and first paragraph it was taken with; every change of
    // the text or the ring outside the focus paragraph, and every card change, forgets it.
    void editForgetOffset() const { m_kept_offset_paragraph = nullptr; }
    mutable const QKParagraph *m_kept_offset_paragraph = nullptr;
    mutable const QKParagraph *m_kept_offset_ring = nullptr;
    mutable int32_t m_kept_offset = 0;
    // Adds a kind 4-7 record owning the edit (the paragraphs are freed with it when it
    // cannot be added); the list is emptied first unless keep is set.
    bool addEditRecord(uint32_t kind, const EditRecord &edit, bool keep);
    // The first entry's edit when it is this field's and of the kind, else none.
    EditRecord *firstEditRecord(uint32_t kind) const;
    // The y (text coordinates) of a paragraph from the first one.
    int32_t editParagraphY(const QKParagraph *paragraph) const;
    void editMoveVertically(int32_t action);
    void moveListFocus(int32_t action);
    bool editRefuseLocked(uint8_t action) const;
    bool runAction(uint8_t action, QKStringRef key_text, uint32_t key_code);
    // The caret, "textChanged" and the height of a paragraph as editing asks for them.
    void editPlaceCaret(bool scroll);
    void editRemoveCaret();
    void editTextChanged();
    uint16_t editParagraphHeight(const QKParagraph *paragraph) const;
    // The focus paragraph's height before an edit, for relayoutFocusParagraph (-1: unknown).
    void editNoteFocusHeight();
    int32_t m_edit_height_before = -1;

    // ---- Range engine state.
    // The y (text coordinates) of a paragraph of the shown text for a change's redraw band;
    // one below the visible text gives a y below it, so that the walk is as long as the
    // lines shown, not as the text above.
    int32_t rangeBandTop(QKParagraph *first) const;

    // ---- Whole-field property state.
    // The layout anchors reset, keeping a list's hilited lines and the focused field's
    // selected range.
    void resetAnchorsKeepingSelection();
    // The threeD, opaque and disabled bits copied to the embedded bars.
    void copyFlagsToScrollbars();

    // ---- Range property state.
    enum : uint32_t { kImportHTML, kImportRTF, kImportStyledText };
    bool importIntoRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end, uint32_t format,
                         QKValueRef value);
    bool readParagraphs(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                        QKFieldParagraphGetter getter, QKFieldRangeKind kind, bool &r_mixed, QKFieldRangeValue &r_value);
    bool readTabList(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end, bool effective,
                     bool widths, bool &r_mixed, uint32_t &r_count, int32_t *&r_items);
    bool readTabAlign(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end, bool effective,
                      bool &r_mixed, void *r_codes);
    bool readParagraphColor(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end, bool border,
                            bool &r_mixed, void *r_color);
    bool readRuns(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end, QKFieldRunGetter getter,
                  QKFieldRangeKind kind, const QKFieldRangeValue *default_value, bool &r_mixed,
                  QKFieldRangeValue &r_value, QKNameRef key = nullptr);
    bool readRunColor(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end, bool back,
                      bool effective, bool &r_mixed, void *r_color);
    bool readRunString(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end, QKFieldRunGetter getter,
                       QKStringRef &r_text);
    bool readGeometry(uint32_t card_id, int32_t start, int32_t end, int32_t &r_top, int32_t &r_left,
                      int32_t &r_right, int32_t &r_height, bool &r_found);

    // ---- Styled-text state.
};
