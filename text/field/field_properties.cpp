// The field's own properties as a whole: the flag bits and record values behind the
// object-level records of its table, the text forms over the whole text of a card, the
// tab lists, the page walk of printing, and the inherited setters the field overrides so
// that a change of font, frame or size lays its text out again.
//
// Two sequences bring the display up to date while the field is open. The relayout
// sequence re-wraps every paragraph and scrolls back to where the text was; the reset
// sequence lays out only what needs it and shows the text from its start. A closed field
// only stores the value: it lays itself out when it opens.
#include "text/field/field.h"

#include "controls/scrollbar.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "script/execution_context.h"
#include "script/property_fetch.h"
#include "script/property_ids.h"
#include "stacks/card.h"
#include "stacks/stack.h"
#include "text/field/text_state.h"
#include "text/model/card_data.h"
#include "text/model/line.h"
#include "text/model/paragraph.h"
#include "text/model/paragraph_styles.h"

#include <vector>

namespace {

// The bits that tell the bar-less styles apart. setStyleProperty clears them as a group before it
// sets those of the new style, so no bit of the old style is left over; the shadow style is all
// three at once.
constexpr uint32_t kStyleBits = kQKObjectFlagShowBorder | kQKObjectFlagOpaque | kQKObjectFlagShadow;
// The two margins that the wideMargins setter writes to all four sides, 14 for true and 8 for
// false. The getter tests against the 14.
constexpr int16_t kWideMargin = 14;
constexpr int16_t kNormalMargin = 8;

// The numbers by which getStyleProperty and setStyleProperty name a style. No style number is
// stored in the field: it is worked out from the flags on each read, and the scrolling style is
// recognised by the vertical scrollbar flag.
enum : int32_t { kStyleScrolling = 0, kStyleRectangle = 1, kStyleTransparent = 2, kStyleShadow = 3, kStyleOpaque = 4 };

// A getter or setter that cannot run: error status without an error number.
bool Refuse(QKExecutionContext &ctx) {
    // Returns false in every case, so that a caller can end with "return Refuse(ctx)" or "ok ||
    // Refuse(ctx)" and set the status and the result in one step.
    ctx.status = kQKExecutionStatusError;
    return false;
}

bool EncodeUTF16(QKExecutionContext &ctx, QKStringRef text, QKDataRef &r_bytes) {
    // The result is null until the encoding succeeds, so a failed call leaves the caller nothing
    // to release. Null text is encoded as the empty string, not refused.
    r_bytes = nullptr;
    if (!QKStringEncode(text != nullptr ? text : kQKEmptyString, kQKStringEncodingUTF16, false, r_bytes))
        return Refuse(ctx);
    return true;
}

bool DecodeUTF16(QKExecutionContext &ctx, QKDataRef bytes, QKStringRef &r_text) {
    // The counterpart of EncodeUTF16, with the same rules: null bytes are decoded as empty data,
    // and the result starts out null. On success the caller owns the string and releases it.
    r_text = nullptr;
    if (!QKStringDecode(bytes != nullptr ? bytes : kQKEmptyData, kQKStringEncodingUTF16, false, r_text))
        return Refuse(ctx);
    return true;
}

// An integer list handed to the fetch (it frees the array).
bool HandOutList(QKExecutionContext &ctx, const std::vector<int32_t> &values, uint32_t &r_count, int32_t *&r_items) {
    // An empty list succeeds with a null array and a count of 0, without an allocation. The count
    // is set last, so a failed allocation never leaves a count that has no array behind it.
    r_count = 0;
    r_items = nullptr;
    if (values.empty())
        return true;
    if (!QKMemoryNewArray(uint32_t(values.size()), sizeof(int32_t), r_items))
        return Refuse(ctx);
    std::copy(values.begin(), values.end(), r_items);
    r_count = uint32_t(values.size());
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------
// The two sequences.

void QKField::resetAnchorsKeepingSelection() {
    // What the user has marked is read before resetLayoutAnchors and put back after it. A list
    // keeps its hilited lines as line numbers, other fields keep the selection as a pair of
    // offsets; both stay meaningful when the line layout behind them has been rebuilt.
    uint32_t *hilited = nullptr, count = 0;
    bool list = isList();
    if (list && !getHilitedLineNumbers(hilited, count))
        hilited = nullptr, count = 0;
    int32_t start = 0, end = 0;
    // The selection is kept only when this field has the focus and is the active field. In any
    // other case "selected" stays false and nothing is selected again afterwards.
    bool selected = !list && getStateBits(kQKObjectStateFocused) && QKactivefield == this &&
                    getSelectedRange(false, start, end, false, false);
    // From here on the old anchors are gone, so the two reads above cannot be moved below this
    // call. A list without hilited lines has nothing put back.
    resetLayoutAnchors();
    if (list && count != 0)
        setHilitedLines(hilited, count, false);
    else if (selected)
        setSelectedRange(start, end, false, false);
    // The array of line numbers belongs to this method from the moment getHilitedLineNumbers fills
    // it. It is null for a field that is not a list.
    QKMemoryDeleteArray(hilited);
}

void QKField::relayoutSequence(bool reset_offsets) {
    // A closed field, or one without paragraphs, has no layout to refresh. Setters can therefore
    // store their value and call this without testing for an open field themselves.
    if (getOpenCount() == 0 || m_paragraphs == nullptr)
        return;
    // The wanted offsets are taken before the layout runs, because the steps below may move the
    // current ones. With reset_offsets the target is 0 in both directions, so the text is shown
    // from its start.
    int32_t hscroll = reset_offsets ? 0 : m_hscroll;
    int32_t vscroll = reset_offsets ? 0 : m_vscroll;
    // True re-wraps all paragraphs, where resetSequence passes false. The order of the steps
    // counts: the anchors are reset on the finished layout, the scrolling needs the new text size,
    // and the bars are set from the final offsets.
    relayout(true);
    resetAnchorsKeepingSelection();
    // Back to where the text was, without a redraw of each step.
    if (hscroll != m_hscroll)
        hScroll(hscroll - m_hscroll, false);
    // The scroll calls take a distance, not a position. If the text stood at 120 and the steps
    // above left it at 0, this scrolls by 120; if it still stands at 120, nothing is called.
    if (vscroll != m_vscroll)
        vScroll(vscroll - m_vscroll, false);
    // The bars are brought in line after both offsets have settled, and a single redraw at the end
    // then shows layout, selection, offsets and bars together.
    resetScrollbars(false);
    redrawAll();
}

void QKField::resetSequence() {
    // The same guard as in relayoutSequence: without it, a setter on a closed field would lay out
    // text that is not being shown.
    if (getOpenCount() == 0 || m_paragraphs == nullptr)
        return;
    // No offsets are saved or scrolled back to here. A setter whose change must keep the reader's
    // place needs relayoutSequence(false) instead.
    relayout(false);
    resetAnchorsKeepingSelection();
    resetScrollbars(false);
    redrawAll();
}

void QKField::copyFlagsToScrollbars() {
    // The looks that the embedded bars share with their field. A setter that changes one of these
    // bits through the base class calls this before its sequence, so that the redraw at the end
    // shows field and bars alike.
    constexpr uint32_t kCopied = kQKObjectFlagThreeD | kQKObjectFlagOpaque | kQKObjectFlagDisabled;
    for (QKScrollbar *bar : {m_hscrollbar, m_vscrollbar}) {
        if (bar == nullptr)
            continue;
        // Clearing comes first because setting alone could not turn a bit off. A bar with ThreeD
        // and Opaque in a field that has only Opaque loses both here and gets Opaque back on the
        // next line.
        bar->setFlag(false, kCopied);
        bar->setFlag(true, getFlags() & kCopied);
    }
}

// ---------------------------------------------------------------------------------------
// Plain flag bits.

#define QK_FIELD_BIT_GETTER(Name, bit)                                                                 \
    bool QKField::get##Name##Property(QKExecutionContext &, uint32_t, bool &r_value) {                 \
        r_value = getFlag(bit);                                                                        \
        return true;                                                                                   \
    }
// The bit only: nothing shows it.
#define QK_FIELD_BIT_ONLY(Name, bit)                                                                   \
    QK_FIELD_BIT_GETTER(Name, bit)                                                                     \
    bool QKField::set##Name##Property(QKExecutionContext &, uint32_t, bool value) {                    \
        setFlag(value, bit);                                                                           \
        return true;                                                                                   \
    }
// A bit that changes the layout.
#define QK_FIELD_BIT_RELAYOUT(Name, bit)                                                               \
    QK_FIELD_BIT_GETTER(Name, bit)                                                                     \
    bool QKField::set##Name##Property(QKExecutionContext &, uint32_t, bool value) {                    \
        if (changeFlags(value, bit))                                                                   \
            relayoutSequence(false);                                                                   \
        return true;                                                                                   \
    }
// A bit that changes only the frame.
#define QK_FIELD_BIT_RESET(Name, bit)                                                                  \
    QK_FIELD_BIT_GETTER(Name, bit)                                                                     \
    bool QKField::set##Name##Property(QKExecutionContext &, uint32_t, bool value) {                    \
        if (changeFlags(value, bit))                                                                   \
            resetSequence();                                                                           \
        return true;                                                                                   \
    }

// The macro chosen for a property decides what its setter does after storing the bit: nothing, a
// relayout or a reset, the last two only if the bit really changed. The properties listed with the
// plain getter have their setters written out below, because those touch other flags, the focus,
// the bars or the card records as well.
QK_FIELD_BIT_ONLY(AutoTab, kQKFieldFlagAutoTab)
QK_FIELD_BIT_ONLY(DontSearch, kQKFieldFlagDontSearch)
QK_FIELD_BIT_ONLY(MultipleHilites, kQKFieldFlagMultipleHilites)
QK_FIELD_BIT_ONLY(NoncontiguousHilites, kQKFieldFlagNoncontiguousHilites)
QK_FIELD_BIT_ONLY(ToggleHilites, kQKFieldFlagToggleHilites)
QK_FIELD_BIT_ONLY(AutoArm, kQKFieldFlagAutoArm)
QK_FIELD_BIT_RELAYOUT(FixedLineHeight, kQKFieldFlagFixedLineHeight)
QK_FIELD_BIT_RELAYOUT(HGrid, kQKFieldFlagHGrid)
QK_FIELD_BIT_RESET(ShowLines, kQKFieldFlagShowLines)
QK_FIELD_BIT_RESET(ThreeDHilite, kQKFieldFlagThreeDHilite)
QK_FIELD_BIT_GETTER(DontWrap, kQKFieldFlagDontWrap)
QK_FIELD_BIT_GETTER(VGrid, kQKFieldFlagVGrid)
QK_FIELD_BIT_GETTER(LockText, kQKFieldFlagLockText)
QK_FIELD_BIT_GETTER(SharedText, kQKFieldFlagSharedText)
QK_FIELD_BIT_GETTER(ListBehavior, kQKFieldFlagListBehavior)
QK_FIELD_BIT_GETTER(HScrollbar, kQKFieldFlagHScrollbar)
QK_FIELD_BIT_GETTER(VScrollbar, kQKFieldFlagVScrollbar)

#undef QK_FIELD_BIT_GETTER
#undef QK_FIELD_BIT_ONLY
#undef QK_FIELD_BIT_RELAYOUT
#undef QK_FIELD_BIT_RESET

bool QKField::getAutoHiliteProperty(QKExecutionContext &, uint32_t, bool &r_value) {
    // The flag is stored the other way round from the property: a set bit means that automatic
    // hiliting is off. A field whose flag was never set therefore reads true.
    r_value = !getFlag(kQKFieldFlagNoAutoHilite);
    return true;
}

bool QKField::setAutoHiliteProperty(QKExecutionContext &, uint32_t, bool value) {
    // Negated for the same reason as in the getter. Nothing is laid out or redrawn for this bit.
    setFlag(!value, kQKFieldFlagNoAutoHilite);
    return true;
}

// A list or a vertical grid never wraps.
bool QKField::setDontWrapProperty(QKExecutionContext &, uint32_t, bool value) {
    // All the flags are compared afterwards, not just the requested value, because the bit may be
    // forced back on. Setting false on a list clears the bit and sets it again, the flags end up
    // as they were, and the relayout is skipped.
    uint32_t before = getFlags();
    setFlag(value, kQKFieldFlagDontWrap);
    // Tests for either of the two modes that rule out wrapping. It has to come after the requested
    // value is stored, since it overrides it.
    if (getFlag(kQKFieldFlagListBehavior | kQKFieldFlagVGrid))
        setFlag(true, kQKFieldFlagDontWrap);
    if (getFlags() != before)
        relayoutSequence(false);
    return true;
}

bool QKField::setVGridProperty(QKExecutionContext &, uint32_t, bool value) {
    uint32_t before = getFlags();
    setFlag(value, kQKFieldFlagVGrid);
    // Turning the grid on also turns wrapping off. Turning it off leaves the dontWrap bit as it
    // stands, so text that should wrap again needs dontWrap set to false separately.
    if (value)
        setFlag(true, kQKFieldFlagDontWrap);
    if (getFlags() != before)
        relayoutSequence(false);
    return true;
}

// ---------------------------------------------------------------------------------------
// lockText, traversal, listBehavior, sharedText.

bool QKField::setLockTextOrTraversal(QKExecutionContext &, uint32_t flag, bool value) {
    // An unchanged value ends the call early, except on a list, where the clean-up of cursor,
    // focus and bars below runs again even though the flag stays the same.
    if (getFlag(flag) == value && !isList())
        return true;
    // Remembered because a list can get this far without a change; switching the text input
    // further down depends on a real change.
    bool changed = changeFlags(value, flag);
    // The I-beam may no longer suit the field after the change. The state bit is cleared and the
    // stack gives up the cursor it was holding.
    if (getStateBits(kQKFieldStateIBeam)) {
        setState(false, kQKFieldStateIBeam);
        if (QKStack *stack = getStack())
            stack->releaseCursor();
    }
    bool focused = getStateBits(kQKObjectStateFocused);
    // A field that can no longer be reached by traversal must not keep the focus. The selection is
    // cleared first, while the field is still the focused one, and then the card is told to focus
    // nothing.
    if (focused && !getFlag(kQKObjectFlagTraversalOn)) {
        clearSelection(true, true);
        if (QKCard *card = getCard(0))
            card->focusControl(nullptr);
        // Read again because focusControl may have taken the focus away. The text input below must
        // not be switched for a field that has just lost it.
        focused = getStateBits(kQKObjectStateFocused);
    }
    // The platform's text input follows the lock only for a change of lockText itself on a field
    // that still has the focus: on when the text is unlocked, off when it is locked.
    if (changed && flag == kQKFieldFlagLockText && focused && QKdisplay != nullptr)
        if (QKStack *stack = getStack())
            QKdisplay->activateTextInput(stack->getWindow(), !getFlag(kQKFieldFlagLockText));
    for (QKScrollbar *bar : {m_hscrollbar, m_vscrollbar})
        if (bar != nullptr)
            bar->setFlag(false, kQKObjectFlagTraversalOn);
    // The reset form is enough here, as neither flag changes how the text wraps.
    resetSequence();
    return true;
}

bool QKField::setTraversalOnProperty(QKExecutionContext &ctx, bool value) {
    // Both properties go through one method because the focus depends on the two together; the
    // flag passed tells which of them is being set.
    return setLockTextOrTraversal(ctx, kQKObjectFlagTraversalOn, value);
}

bool QKField::setLockTextProperty(QKExecutionContext &ctx, uint32_t, bool value) {
    return setLockTextOrTraversal(ctx, kQKFieldFlagLockText, value);
}

bool QKField::setListBehaviorProperty(QKExecutionContext &, uint32_t, bool value) {
    // The hilited lines of an open field are dropped before the flag changes, while the field
    // still counts as what it was. This happens even if the value turns out to be the same.
    if (getOpenCount() != 0)
        setHilitedLines(nullptr, 0, false);
    // Setting true on a list that is already one stops here: its hilited lines are gone, but
    // nothing is laid out again.
    if (!changeFlags(value, kQKFieldFlagListBehavior))
        return true;
    // A list is locked and unwrapped by definition, so both flags are forced on with it. Turning
    // the behaviour off gives neither back: the field stays locked and unwrapped until those
    // properties are set.
    if (value)
        setFlag(true, kQKFieldFlagLockText | kQKFieldFlagDontWrap);
    else if (getStateBits(kQKObjectStateFocused) && QKdisplay != nullptr) {
        // A focused field that stops being a list needs its timed message again, at the caret's
        // blink rate. The pending one is cancelled first, so that two of them never run side by
        // side for this field.
        QKdisplay->cancelMessages(this, QKN_internal);
        QKdisplay->delayMessage(this, QKN_internal, QKcaretblinkrate);
    }
    relayoutSequence(false);
    return true;
}

bool QKField::setSharedTextProperty(QKExecutionContext &, uint32_t, bool value) {
    // The flag is stored even if the field is closed or has no card data. Only the exchange of
    // paragraphs below needs an open field.
    if (!changeFlags(value, kQKFieldFlagSharedText))
        return true;
    if (getOpenCount() == 0 || m_card_data == nullptr)
        return true;
    // The record of the new mode hands its own paragraphs to the record that was in use and
    // takes the shown ones (held here while open).
    QKCardData *in_use = m_card_data;
    // Record 0 holds the text shared by all cards; any other mode uses the record of the current
    // card. The record in use was noted beforehand, so that it can still be reached after this
    // lookup.
    QKCardData *record = getCardDataRecord(m_card_data, value ? 0 : getCurrentCardId(), true);
    // If the lookup gives the record already in use, or none, there is nothing to exchange.
    // Otherwise, with card 5 showing text A and record 0 holding text B, setting sharedText true
    // hands B to the record of card 5, while the shown A becomes the shared text.
    if (record != nullptr && record != in_use) {
        if (QKParagraph *own = record->takeParagraphs())
            in_use->setParagraphs(own);
        // Moves the record of the new mode to the head of m_card_data, the place from which this
        // method itself took the record in use.
        record->toTop(m_card_data);
    }
    relayoutSequence(false);
    return true;
}

// ---------------------------------------------------------------------------------------
// Style, margins, indent, scrolling and the bars.

bool QKField::getStyleProperty(QKExecutionContext &, uint32_t, int32_t &r_style) {
    // The order of the tests matters, because the styles share bits. A scrolling field also has
    // border and opaque set and would read as a rectangle, so the bar is tested first; a shadow
    // field has the border bit too, so shadow is tested before border.
    if (getFlag(kQKFieldFlagVScrollbar))
        r_style = kStyleScrolling;
    else if (!getFlag(kQKObjectFlagOpaque))
        r_style = kStyleTransparent;
    else if (getFlag(kQKObjectFlagShadow))
        r_style = kStyleShadow;
    else if (getFlag(kQKObjectFlagShowBorder))
        r_style = kStyleRectangle;
    else
        r_style = kStyleOpaque;
    return true;
}

bool QKField::setStyleProperty(QKExecutionContext &, uint32_t, int32_t style) {
    // Kept for the comparison at the end. Setting rectangle on a rectangle clears two bits and
    // sets them again, the flags come out equal, and no relayout follows.
    uint32_t before = getFlags();
    setFlag(false, kStyleBits);
    if (style == kStyleScrolling) {
        // A bar that exists is left alone. A new one is made without touching the horizontal bar,
        // whose present flag is passed through.
        if (m_vscrollbar == nullptr)
            setEmbeddedScrollbars(getFlag(kQKFieldFlagHScrollbar), true);
        setFlag(true, kQKObjectFlagShowBorder | kQKObjectFlagOpaque);
    } else {
        // Every style other than scrolling does without embedded bars, so the horizontal one goes
        // as well. Bars and flags are both tested, since either can be there without the other.
        if (m_hscrollbar != nullptr || m_vscrollbar != nullptr || getFlag(kQKFieldFlagHScrollbar | kQKFieldFlagVScrollbar))
            setEmbeddedScrollbars(false, false);
        switch (style) {
        case kStyleRectangle: setFlag(true, kQKObjectFlagShowBorder | kQKObjectFlagOpaque); break;
        case kStyleTransparent: setFlag(true, kQKObjectFlagThreeD); break;
        case kStyleShadow: setFlag(true, kStyleBits); break;
        case kStyleOpaque: setFlag(true, kQKObjectFlagOpaque); break;
        // A number that names no style sets nothing, so the style bits stay cleared and the field
        // then reads as transparent.
        default: break;
        }
    }
    if (getFlags() != before) {
        // Tells the layer about the change before the text is laid out and redrawn, as the opaque
        // bit and the others alter what the field covers.
        setLayerChanged();
        relayoutSequence(false);
    }
    return true;
}

bool QKField::getFirstIndentProperty(QKExecutionContext &, uint32_t, int32_t &r_indent) {
    r_indent = m_first_indent;
    return true;
}

bool QKField::setFirstIndentProperty(QKExecutionContext &, uint32_t, int32_t indent) {
    m_first_indent = int16_t(indent);
    resetSequence();
    return true;
}

bool QKField::getWideMarginsProperty(QKExecutionContext &, uint32_t, bool &r_value) {
    // Judged by the left margin alone, with anything from 14 up counting as wide: 20 reads true
    // and 13 reads false.
    r_value = leftMargin >= kWideMargin;
    return true;
}

bool QKField::setWideMarginsProperty(QKExecutionContext &, uint32_t, bool value) {
    int16_t margin = value ? kWideMargin : kNormalMargin;
    // A left margin that already has the wanted value ends the call with the other three
    // untouched. Otherwise all four sides get the same margin.
    if (leftMargin == margin)
        return true;
    leftMargin = rightMargin = topMargin = bottomMargin = margin;
    resetSequence();
    return true;
}

bool QKField::getHScrollProperty(QKExecutionContext &, uint32_t, int32_t &r_offset) {
    r_offset = m_hscroll;
    return true;
}

// Scrolled by the difference (clamped to the text, which redraws and sends "scrollbarDrag"
// when the offset moves); nothing on a closed field. A "scrollbarDrag" handler that ends in
// an error makes the set fail, the scroll standing.
bool QKField::setHScrollProperty(QKExecutionContext &ctx, uint32_t, int32_t offset) {
    // The value is not stored for later: a closed field ignores the set and still reports success.
    if (getOpenCount() == 0)
        return true;
    bool ok = hScroll(offset - m_hscroll, true);
    // The bars are updated before the result is looked at, because the text may have moved even if
    // the handler failed, and they have to show where it stands now.
    resetScrollbars(true);
    if (!ok)
        ctx.status = kQKExecutionStatusError;
    return ok;
}

bool QKField::getVScrollProperty(QKExecutionContext &, uint32_t, int32_t &r_offset) {
    r_offset = m_vscroll;
    return true;
}

bool QKField::setVScrollProperty(QKExecutionContext &ctx, uint32_t, int32_t offset) {
    if (getOpenCount() == 0)
        return true;
    // Works as the horizontal setter does: the distance from the current offset goes in, true lets
    // the scroll redraw and send its message, and a failure is reported after the bars have been
    // updated.
    bool ok = vScroll(offset - m_vscroll, true);
    resetScrollbars(true);
    if (!ok)
        ctx.status = kQKExecutionStatusError;
    return ok;
}

bool QKField::setHScrollbarProperty(QKExecutionContext &, uint32_t, bool value) {
    // setEmbeddedScrollbars takes the wanted state of both bars at once, so the current flag of
    // the vertical one is passed along to leave it as it is.
    if (getFlag(kQKFieldFlagHScrollbar) != value)
        setEmbeddedScrollbars(value, getFlag(kQKFieldFlagVScrollbar));
    // A horizontal bar takes height from the text but no width, so the lines need no new wrapping.
    resetSequence();
    return true;
}

bool QKField::setVScrollbarProperty(QKExecutionContext &, uint32_t, bool value) {
    if (getFlag(kQKFieldFlagVScrollbar) != value)
        setEmbeddedScrollbars(getFlag(kQKFieldFlagHScrollbar), value);
    // A vertical bar changes the width left for the text. Everything is therefore wrapped again,
    // with the offsets kept.
    relayoutSequence(false);
    return true;
}

bool QKField::getScrollbarWidthProperty(QKExecutionContext &, uint32_t, uint32_t &r_width) {
    // The member is a signed 16-bit number, so the cast recovers widths above 32767: 40000 is held
    // as -25536 and read back as 40000.
    r_width = uint16_t(m_scrollbar_width);
    return true;
}

// The store refuses widths above 65535 (453) before this runs.
bool QKField::setScrollbarWidthProperty(QKExecutionContext &, uint32_t, uint32_t width) {
    // Compared as unsigned 16-bit numbers, the way the getter reads the member. An equal width
    // costs no relayout.
    if (uint16_t(m_scrollbar_width) == uint16_t(width))
        return true;
    uint16_t stored = uint16_t(m_scrollbar_width);
    setScrollbarWidth(stored, uint16_t(width));
    m_scrollbar_width = int16_t(stored);
    relayoutSequence(false);
    return true;
}

bool QKField::getFormattedWidthProperty(QKExecutionContext &, uint32_t, int32_t &r_width) {
    // A closed field has no layout to measure, so it reports 0 and succeeds.
    r_width = 0;
    if (getOpenCount() == 0)
        return true;
    // The width the text needs, plus both margins, plus whatever the field's frame takes beyond
    // the content. With margins of 8, text 100 wide, a field of 200 and a content width of 170
    // this gives 8 + 8 + 100 + 30 = 146.
    int32_t width = leftMargin + rightMargin + int32_t(m_formatted_width) +
                    (int32_t(getRect().width) - int32_t(getContentWidth()));
    // In a wrapping field the vertical bar's share is taken out again. With a bar of 16 the 146
    // above becomes 130. A field that does not wrap keeps the bar in the sum.
    if (getFlag(kQKFieldFlagVScrollbar) && !getFlag(kQKFieldFlagDontWrap))
        width -= m_vscrollbar != nullptr ? m_vscrollbar->getRect().width : m_scrollbar_width;
    r_width = width;
    return true;
}

bool QKField::getFormattedHeightProperty(QKExecutionContext &, uint32_t, int32_t &r_height) {
    r_height = 0;
    if (getOpenCount() == 0)
        return true;
    // Built like the width: margins, text height and the part of the field outside the content,
    // less a fixed 6. Margins of 8, a field of 100, text of 300 and a content height of 90 give 16
    // + 100 + 300 - 90 - 6 = 320.
    r_height = topMargin + bottomMargin + int32_t(getRect().height) + m_text_height - int32_t(getContentHeight()) - 6;
    return true;
}

// ---------------------------------------------------------------------------------------
// Movement, direction, alignment, label.

bool QKField::getCursorMovementProperty(QKExecutionContext &, uint32_t, int32_t &r_value) {
    r_value = m_cursor_movement;
    return true;
}

bool QKField::setCursorMovementProperty(QKExecutionContext &, uint32_t, int32_t value) {
    // Stored without a relayout, since it has no effect on how the text is laid out.
    m_cursor_movement = value;
    return true;
}

bool QKField::getTextDirectionProperty(QKExecutionContext &, uint32_t, int32_t &r_value) {
    r_value = m_text_direction;
    return true;
}

bool QKField::setTextDirectionProperty(QKExecutionContext &, uint32_t, int32_t value) {
    m_text_direction = value;
    // True sends the text back to its start: offsets measured in the old direction would not show
    // the same place in the new one.
    relayoutSequence(true);
    return true;
}

bool QKField::getTextAlignProperty(QKExecutionContext &, uint32_t, int32_t *&r_align) {
    *r_align = int32_t(getFlags() & kQKFieldFlagTextAlignMask);
    return true;
}

bool QKField::getEffectiveTextAlignProperty(QKExecutionContext &, uint32_t, int32_t &r_align) {
    // Reads the same bits as the plain getter, but into a plain number, as the effective form has
    // no null to express.
    r_align = int32_t(getFlags() & kQKFieldFlagTextAlignMask);
    return true;
}

bool QKField::setTextAlignProperty(QKExecutionContext &, uint32_t, int32_t *align) {
    // The old alignment has to be cleared first, because the mask covers a small number and not
    // independent bits; setting one value over another would mix the two.
    setFlag(false, kQKFieldFlagTextAlignMask);
    // A null alignment leaves the bits at 0. Other values are masked, so a stray number cannot
    // reach flags outside the alignment.
    if (align != nullptr)
        setFlag(true, uint32_t(*align) & kQKFieldFlagTextAlignMask);
    relayoutSequence(true);
    return true;
}

bool QKField::getLabelProperty(QKExecutionContext &, uint32_t, QKStringRef &r_label) {
    // The string is retained for the caller, who has to release it. A field without a label gives
    // the empty string and not null.
    r_label = static_cast<QKStringRef>(QKValueRetain(m_label != nullptr ? m_label : kQKEmptyString));
    return true;
}

bool QKField::setLabelProperty(QKExecutionContext &, uint32_t, QKStringRef label) {
    setLabel(label);
    return true;
}

// ---------------------------------------------------------------------------------------
// Hilited lines.

bool QKField::getHilitedLinesProperty(QKExecutionContext &ctx, uint32_t, uint32_t &r_count, int32_t *&r_lines) {
    r_count = 0;
    r_lines = nullptr;
    // The array made by getHilitedLineNumbers is handed on without a copy, so the caller has to
    // free it. If the call fails, the outputs keep the null and 0 set above.
    uint32_t *numbers = nullptr, count = 0;
    if (!getHilitedLineNumbers(numbers, count))
        return Refuse(ctx);
    // The numbers are at most the paragraph count: they fit the signed list.
    r_lines = reinterpret_cast<int32_t *>(numbers);
    r_count = count;
    return true;
}

// Numbers that name no line (0, negative, past the last) hilite nothing.
bool QKField::setHilitedLinesProperty(QKExecutionContext &ctx, uint32_t, uint32_t count, int32_t *lines) {
    // Hilited lines belong to the open field: on a closed one the set succeeds and nothing is
    // remembered.
    if (getOpenCount() == 0)
        return true;
    if (isList()) {
        // The paragraphs form a ring with no end marker, so they are counted until the walk is
        // back at the first. Without paragraphs the total is 0 and every number is dropped below.
        uint32_t total = 0;
        if (QKParagraph *p = m_paragraphs) {
            do {
                total++;
                p = p->nextParagraph();
            } while (p != m_paragraphs);
        }
        std::vector<uint32_t> numbers;
        numbers.reserve(count);
        // With 5 paragraphs the list 0, 3, 9, -1 shrinks to 3. The test for 1 or more comes before
        // the conversion to unsigned, which would turn -1 into a huge number.
        for (uint32_t i = 0; i < count; i++)
            if (lines[i] >= 1 && uint32_t(lines[i]) <= total)
                numbers.push_back(uint32_t(lines[i]));
        // May be reached with an empty list, which clears the present lines just as
        // setListBehaviorProperty does. A field that is not a list skips all this and is merely
        // redrawn.
        setHilitedLines(numbers.data(), uint32_t(numbers.size()), false);
    }
    redrawAll();
    return true;
}

// ---------------------------------------------------------------------------------------
// Flagged ranges of the whole text: the character-range form over all of it.

bool QKField::getFlaggedRangesProperty(QKExecutionContext &ctx, uint32_t card_id, void *r_ranges) {
    return getFlaggedRangesOfCharRange(ctx, card_id, 0, kQKFieldTextEnd, r_ranges);
}

bool QKField::setFlaggedRangesProperty(QKExecutionContext &ctx, uint32_t card_id, void *ranges) {
    return setFlaggedRangesOfCharRange(ctx, card_id, 0, kQKFieldTextEnd, ranges);
}

// ---------------------------------------------------------------------------------------
// Tab lists.

bool QKField::getTabStopsProperty(QKExecutionContext &ctx, uint32_t, uint32_t &r_count, int32_t *&r_stops) {
    // The stops are stored as 16-bit positions and widened here for the list form. Without stops
    // HandOutList gives a null list with a count of 0.
    std::vector<int32_t> values(m_tabs, m_tabs + m_ntabs);
    return HandOutList(ctx, values, r_count, r_stops);
}

bool QKField::getTabWidthsProperty(QKExecutionContext &ctx, uint32_t, uint32_t &r_count, int32_t *&r_widths) {
    std::vector<int32_t> values;
    int32_t previous = 0;
    // Each width is the distance from the stop before, the first one counted from 0: stops at 50,
    // 120 and 200 give the widths 50, 70 and 80.
    for (uint16_t i = 0; i < m_ntabs; i++) {
        values.push_back(int32_t(m_tabs[i]) - previous);
        previous = m_tabs[i];
    }
    return HandOutList(ctx, values, r_count, r_widths);
}

// The list is converted before anything changes: a list that fails (453) keeps the old stops.
static bool SetTabList(QKField &field, QKExecutionContext &ctx, bool widths, uint32_t count, const int32_t *values) {
    // The converter reports its own error, so its failure is returned as it is. Refuse is reserved
    // for setTabStops, which reports only a result.
    uint16_t *stops = nullptr, stop_count = 0;
    if (!QKFieldTabStopsFromCodes(ctx, widths, values, count, stops, stop_count))
        return false;
    bool ok = field.setTabStops(stops, stop_count);
    // The converted stops are freed whether or not the field accepted them, so setTabStops must
    // not hold on to the pointer.
    QKMemoryDeleteArray(stops);
    if (!ok)
        return Refuse(ctx);
    // The flag records whether the field has stops of its own, so an empty list turns it off. It
    // must be right before the relayout, which places the text by the tabs.
    field.setFlag(stop_count != 0, kQKFieldFlagTabStops);
    field.relayoutSequence(false);
    return true;
}

bool QKField::setTabStopsProperty(QKExecutionContext &ctx, uint32_t, uint32_t count, int32_t *stops) {
    return SetTabList(*this, ctx, false, count, stops);
}

bool QKField::setTabWidthsProperty(QKExecutionContext &ctx, uint32_t, uint32_t count, int32_t *widths) {
    return SetTabList(*this, ctx, true, count, widths);
}

// The codes as stored; one outside 0 to 3 fails the text form.
bool QKField::getTabAlignProperty(QKExecutionContext &ctx, uint32_t, void *r_alignments) {
    // The untyped pointer has to point to a QKFieldTabAlignments. Its old content is overwritten,
    // not freed, so the caller must not pass one that still owns an array.
    QKFieldTabAlignments &out = *static_cast<QKFieldTabAlignments *>(r_alignments);
    out = {nullptr, 0};
    if (m_nalignments == 0)
        return true;
    // A new array is made because the list form uses 32-bit codes; the caller owns it. As in
    // HandOutList, the count is set only once the array is filled.
    if (!QKMemoryNewArray(m_nalignments, sizeof(int32_t), out.codes))
        return Refuse(ctx);
    std::copy(m_alignments, m_alignments + m_nalignments, out.codes);
    out.count = m_nalignments;
    return true;
}

bool QKField::setTabAlignProperty(QKExecutionContext &ctx, uint32_t, void *alignments) {
    const QKFieldTabAlignments &in = *static_cast<const QKFieldTabAlignments *>(alignments);
    // The field takes a 16-bit count. Longer lists are cut to the first 65535 entries; a bare
    // conversion would turn a count of 70000 into 4464.
    uint16_t count = uint16_t(in.count > 0xffff ? 0xffff : in.count);
    if (!setTabAlignments(in.codes, count))
        return Refuse(ctx);
    // True: after a change of alignment the text is shown from its start, as for the text
    // alignment of the whole field.
    relayoutSequence(true);
    return true;
}

// ---------------------------------------------------------------------------------------
// The text forms.

bool QKField::getTextProperty(QKExecutionContext &ctx, uint32_t card_id, QKStringRef &r_text) {
    r_text = nullptr;
    // The range from 0 to kQKFieldTextEnd stands for the whole text of the card. The other text
    // getters use the same pair with an export of their own.
    if (!exportPlainText(card_id, 0, kQKFieldTextEnd, r_text))
        return Refuse(ctx);
    return true;
}

bool QKField::setTextProperty(QKExecutionContext &ctx, uint32_t card_id, QKStringRef text) {
    // Null text empties the field. The last argument is the difference from the formatted setter:
    // false, so single line feeds are not joined into spaces.
    if (!setText(card_id, text != nullptr ? text : kQKEmptyString, false))
        return Refuse(ctx);
    return true;
}

bool QKField::getUnicodeTextProperty(QKExecutionContext &ctx, uint32_t card_id, QKDataRef &r_bytes) {
    r_bytes = nullptr;
    QKStringRef text = nullptr;
    // Built on the string getter, which has already set the error status if it fails. That is why
    // the failure is returned without another Refuse.
    if (!getTextProperty(ctx, card_id, text))
        return false;
    bool ok = EncodeUTF16(ctx, text, r_bytes);
    // The string was only needed for the conversion and is released whether or not the encoding
    // worked. The other UTF-16 forms below handle theirs in the same way.
    QKValueRelease(text);
    return ok;
}

bool QKField::setUnicodeTextProperty(QKExecutionContext &ctx, uint32_t card_id, QKDataRef bytes) {
    QKStringRef text = nullptr;
    // Decoding comes first, so bytes that cannot be decoded leave the text of the card unchanged.
    if (!DecodeUTF16(ctx, bytes, text))
        return false;
    bool ok = setTextProperty(ctx, card_id, text);
    QKValueRelease(text);
    return ok;
}

bool QKField::getPlainTextProperty(QKExecutionContext &ctx, uint32_t card_id, QKStringRef &r_text) {
    r_text = nullptr;
    // Uses a different export from getTextProperty, so the two properties can differ for the same
    // card.
    if (!exportTextOfCard(card_id, 0, kQKFieldTextEnd, r_text))
        return Refuse(ctx);
    return true;
}

bool QKField::getUnicodePlainTextProperty(QKExecutionContext &ctx, uint32_t card_id, QKDataRef &r_bytes) {
    r_bytes = nullptr;
    QKStringRef text = nullptr;
    if (!getPlainTextProperty(ctx, card_id, text))
        return false;
    bool ok = EncodeUTF16(ctx, text, r_bytes);
    QKValueRelease(text);
    return ok;
}

bool QKField::getFormattedTextProperty(QKExecutionContext &ctx, uint32_t card_id, QKStringRef &r_text) {
    r_text = nullptr;
    // The getter that pairs with setFormattedTextProperty, which reads single line feeds as soft
    // breaks.
    if (!exportFormattedText(card_id, 0, kQKFieldTextEnd, r_text))
        return Refuse(ctx);
    return true;
}

// Single line feeds were soft breaks: they join into spaces.
bool QKField::setFormattedTextProperty(QKExecutionContext &ctx, uint32_t card_id, QKStringRef text) {
    if (!setText(card_id, text != nullptr ? text : kQKEmptyString, true))
        return Refuse(ctx);
    relayoutSequence(false);
    return true;
}

bool QKField::getUnicodeFormattedTextProperty(QKExecutionContext &ctx, uint32_t card_id, QKDataRef &r_bytes) {
    r_bytes = nullptr;
    QKStringRef text = nullptr;
    if (!getFormattedTextProperty(ctx, card_id, text))
        return false;
    bool ok = EncodeUTF16(ctx, text, r_bytes);
    QKValueRelease(text);
    return ok;
}

bool QKField::setUnicodeFormattedTextProperty(QKExecutionContext &ctx, uint32_t card_id, QKDataRef bytes) {
    QKStringRef text = nullptr;
    // Goes through the string setter once decoded, so the joining of soft breaks and the relayout
    // apply to this form as well.
    if (!DecodeUTF16(ctx, bytes, text))
        return false;
    bool ok = setFormattedTextProperty(ctx, card_id, text);
    QKValueRelease(text);
    return ok;
}

// ---------------------------------------------------------------------------------------
// The styled-text formats, through their exports and imports over the whole text. A failed
// export or import sets the status to error (no error number) and changes nothing.

bool QKField::getHTMLTextProperty(QKExecutionContext &ctx, uint32_t card_id, QKValueRef &r_value) {
    r_value = nullptr;
    QKDataRef data = nullptr;
    // The false asks for the text's own attributes; the effective getter below passes true for
    // that argument.
    if (!exportCardHTML(card_id, 0, kQKFieldTextEnd, false, data))
        return Refuse(ctx);
    // The data passes to the caller as a plain value reference without another retain, so its one
    // reference is the caller's to release.
    r_value = data;
    return true;
}

bool QKField::getEffectiveHTMLTextProperty(QKExecutionContext &ctx, uint32_t card_id, QKValueRef &r_value) {
    r_value = nullptr;
    QKDataRef data = nullptr;
    if (!exportCardHTML(card_id, 0, kQKFieldTextEnd, true, data))
        return Refuse(ctx);
    r_value = data;
    return true;
}

// During another import the refusal is only the result's text: no error.
bool QKField::setHTMLTextProperty(QKExecutionContext &ctx, uint32_t card_id, QKValueRef value) {
    // Read before setHTMLText runs, since the import may change this very bit. The import runs in
    // both cases, and the flag only turns a failed result into success.
    bool importing = getStateBits(kQKFieldStateImporting);
    return setHTMLText(ctx, card_id, value) || importing;
}

bool QKField::getRTFTextProperty(QKExecutionContext &ctx, uint32_t card_id, QKStringRef &r_text) {
    r_text = nullptr;
    if (!exportCardRTF(card_id, 0, kQKFieldTextEnd, r_text))
        return Refuse(ctx);
    return true;
}

bool QKField::setRTFTextProperty(QKExecutionContext &ctx, uint32_t card_id, QKStringRef text) {
    return setRTFText(ctx, card_id, text);
}

static bool StyledTextArray(QKField &field, QKExecutionContext &ctx, uint32_t card_id, bool formatted, bool effective,
                            QKArrayRef &r_array) {
    // Serves the four styled-text getters, which differ in two switches: formatted and effective.
    // The array is null if the export fails.
    r_array = nullptr;
    if (!field.exportCardStyledTextArray(card_id, 0, kQKFieldTextEnd, formatted, effective, r_array))
        return Refuse(ctx);
    return true;
}

bool QKField::getStyledTextProperty(QKExecutionContext &ctx, uint32_t card_id, QKArrayRef &r_array) {
    return StyledTextArray(*this, ctx, card_id, false, false, r_array);
}

bool QKField::getEffectiveStyledTextProperty(QKExecutionContext &ctx, uint32_t card_id, QKArrayRef &r_array) {
    return StyledTextArray(*this, ctx, card_id, false, true, r_array);
}

bool QKField::setStyledTextProperty(QKExecutionContext &ctx, uint32_t card_id, QKArrayRef array) {
    return setStyledTextArray(ctx, card_id, array);
}

bool QKField::getFormattedStyledTextProperty(QKExecutionContext &ctx, uint32_t card_id, QKArrayRef &r_array) {
    return StyledTextArray(*this, ctx, card_id, true, false, r_array);
}

bool QKField::getEffectiveFormattedStyledTextProperty(QKExecutionContext &ctx, uint32_t card_id, QKArrayRef &r_array) {
    return StyledTextArray(*this, ctx, card_id, true, true, r_array);
}

// ---------------------------------------------------------------------------------------
// Pages.

// Pages of the content height. A paragraph's lines fill the page while they fit (its space
// above first, its space below after its last line); the first line that does not fit
// ends the page, unless nothing is on the page yet: then the whole paragraph makes one
// page of its own (an empty range in the ranges form).
bool QKField::computePages(bool ranges, uint32_t &r_count, int32_t *&r_values) {
    // Both forms come from one walk: the heights form gives one number per page, the ranges form a
    // first and a last character per page. A closed or empty field gives no pages and still
    // succeeds; false is returned only when the result array cannot be allocated.
    r_count = 0;
    r_values = nullptr;
    if (getOpenCount() == 0 || m_paragraphs == nullptr)
        return true;
    const int32_t page = getContentHeight();
    // Noted for the last page: a field with a single paragraph reports that page at full height,
    // not at the height used.
    const bool single = m_paragraphs->nextParagraph() == m_paragraphs;
    const bool fixed = getFlag(kQKFieldFlagFixedLineHeight);
    std::vector<int32_t> values;
    // The room left on the current page. As long as it equals the page height nothing has been
    // placed, and both the oversized-line test and the last page rely on that.
    int32_t remaining = page;
    int32_t first_char = 1; // the first character of the page
    int32_t counted = 0;    // characters placed so far
    // Closes the current page. In the ranges form the height is ignored and the next page starts
    // right after the last character counted, so the ranges follow one another without gaps.
    auto end_page = [&](int32_t height) {
        if (ranges) {
            values.push_back(first_char);
            values.push_back(counted);
            first_char = counted + 1;
        } else {
            values.push_back(height);
        }
    };
    QKParagraph *p = m_paragraphs;
    do {
        // One more than the text, for the line break that ends the paragraph.
        int32_t paragraph_chars = int32_t(p->getLength()) + 1;
        QKLine *lines = p->getLines();
        // A paragraph that is hidden or has no lines takes no room on the page, but its characters
        // still count: the ranges number the whole text and not just what is printed.
        if (p->isHidden() || lines == nullptr) {
            counted += paragraph_chars;
            p = p->nextParagraph();
            continue;
        }
        int32_t placed_here = 0;
        remaining -= p->getSpaceAbove();
        QKLine *line = lines;
        bool whole_page = false;
        for (;;) {
            int32_t height = fixed ? m_fixed_line_height : line->getHeight();
            if (height > remaining) {
                // The line does not fit even on an empty page, so starting yet another page would
                // repeat forever. The paragraph is taken out of the normal flow instead.
                if (remaining == page) {
                    whole_page = true;
                    break;
                }
                // With a page of 100 and three one-line paragraphs of 5 characters, each 40 high
                // without extra space, the third finds 20 left and ends the page at height 80 with
                // the range 1 to 12. The last page then gives 40, or 13 to 17.
                end_page(page - remaining);
                remaining = page;
                continue; // the same line on the new page
            }
            remaining -= height;
            int32_t index = 0, length = 0;
            line->getRange(index, length);
            counted += length;
            // Counted apart from the total so that the rest of the paragraph can be added once at
            // its end. Lines of 6 and 4 characters in a paragraph of 10 leave 11 - 10 = 1, the
            // line break.
            placed_here += length;
            line = line->nextLine();
            if (line == lines)
                break;
        }
        if (whole_page) {
            if (ranges) {
                // The empty range is written with its last character one before its first, for
                // example 13 to 12. The conversion at the end recognises it by that order.
                values.push_back(first_char);
                values.push_back(first_char - 1);
            } else {
                values.push_back(p->getHeight(m_fixed_line_height));
            }
            // The next page starts after the paragraph, so that later ranges stay true.
            counted += paragraph_chars - placed_here;
            first_char = counted + 1;
        } else {
            // Space below may overrun the page without starting a new one. With 3 left and a space
            // of 10 the room becomes 0, so the page counts as full at its own height and not as 7
            // more.
            remaining -= p->getSpaceBelow();
            if (remaining < 0)
                remaining = 0;
            counted += paragraph_chars - placed_here;
        }
        p = p->nextParagraph();
        // The last paragraph has no line break after it: no page ends past the text.
        if (p == m_paragraphs)
            counted -= 1;
    } while (p != m_paragraphs);
    // A page still open at the end is added here. Nothing is added if the last paragraph made a
    // page of its own, as the room is then still the full page.
    if (remaining != page) {
        if (ranges) {
            values.push_back(first_char);
            values.push_back(counted);
        } else {
            values.push_back(single ? page : page - remaining);
        }
    }
    if (values.empty())
        return true;
    // The walk counts code units; the ranges are in characters, as chunks count them.
    if (ranges)
        for (size_t i = 0; i + 1 < values.size(); i += 2) {
            // The units before the page are converted and 1 is added. If the first page holds one
            // character made of two code units, the range 13 to 17 becomes 12 to 16.
            int32_t first = QKField::countRingChars(m_paragraphs, 0, values[i] - 1) + 1;
            // An empty range must stay empty, so its end is set from the converted start instead
            // of being converted by itself.
            int32_t last = values[i + 1] < values[i] ? first - 1 : QKField::countRingChars(m_paragraphs, 0, values[i + 1]);
            values[i] = first;
            values[i + 1] = last;
        }
    // Fails without touching the status, as this method has no context; both callers turn the
    // false into Refuse.
    if (!QKMemoryNewArray(uint32_t(values.size()), sizeof(int32_t), r_values))
        return false;
    std::copy(values.begin(), values.end(), r_values);
    r_count = uint32_t(values.size());
    return true;
}

bool QKField::getPageHeightsProperty(QKExecutionContext &ctx, uint32_t, uint32_t &r_count, int32_t *&r_heights) {
    if (!computePages(false, r_count, r_heights))
        return Refuse(ctx);
    return true;
}

bool QKField::getPageRangesProperty(QKExecutionContext &ctx, uint32_t, void *r_ranges) {
    // The pairs are appended to what the caller passes, so it has to be a valid array on entry.
    QKIntPairArray &out = *static_cast<QKIntPairArray *>(r_ranges);
    uint32_t count = 0;
    int32_t *values = nullptr;
    if (!computePages(true, count, values))
        return Refuse(ctx);
    bool ok = true;
    // Stops at the first pair that cannot be appended. The flat list is freed after the loop in
    // both cases.
    for (uint32_t i = 0; ok && i + 1 < count; i += 2)
        ok = QKIntPairArrayAppend(out, values[i], values[i + 1]);
    QKMemoryDeleteArray(values);
    return ok || Refuse(ctx);
}

// ---------------------------------------------------------------------------------------
// The inherited setters.

bool QKField::setTextHeightProperty(QKExecutionContext &ctx, uint32_t *height) {
    // The pattern of the inherited setters: the base class stores the value first, because the
    // layout reads it, and the sequence follows whatever the base returned. The result of the base
    // is what the script sees.
    bool ok = QKControl::setTextHeightProperty(ctx, height);
    relayoutSequence(false);
    return ok;
}

bool QKField::setTextFontProperty(QKExecutionContext &ctx, QKStringRef font) {
    bool ok = QKControl::setTextFontProperty(ctx, font);
    relayoutSequence(false);
    return ok;
}

bool QKField::setTextSizeProperty(QKExecutionContext &ctx, uint32_t *size) {
    bool ok = QKControl::setTextSizeProperty(ctx, size);
    relayoutSequence(false);
    return ok;
}

bool QKField::setTextStyleProperty(QKExecutionContext &ctx, void *style) {
    bool ok = QKControl::setTextStyleProperty(ctx, style);
    relayoutSequence(false);
    return ok;
}

bool QKField::setShowBorderProperty(QKExecutionContext &ctx, bool value) {
    bool ok = QKControl::setShowBorderProperty(ctx, value);
    relayoutSequence(false);
    return ok;
}

bool QKField::setBorderWidthProperty(QKExecutionContext &ctx, uint32_t width) {
    bool ok = QKControl::setBorderWidthProperty(ctx, width);
    // The border takes room from the bars, so they are placed anew between storing the width and
    // wrapping the text.
    setScrollbarGeometry();
    relayoutSequence(false);
    return ok;
}

bool QKField::setOpaqueProperty(QKExecutionContext &ctx, bool value) {
    bool ok = QKControl::setOpaqueProperty(ctx, value);
    relayoutSequence(false);
    return ok;
}

bool QKField::setShadowProperty(QKExecutionContext &ctx, void *shadow) {
    bool ok = QKControl::setShadowProperty(ctx, shadow);
    // The shadow too changes the room inside the frame, hence the same step for the bars before
    // the relayout.
    setScrollbarGeometry();
    relayoutSequence(false);
    return ok;
}

bool QKField::setThreeDProperty(QKExecutionContext &ctx, bool value) {
    bool ok = QKControl::setThreeDProperty(ctx, value);
    // The bars copy the field's flags, so this must come after the base has stored the new one and
    // before the sequence redraws.
    copyFlagsToScrollbars();
    relayoutSequence(false);
    return ok;
}

// Through the disabled setter of the base, so that the sequence runs once.
bool QKField::setEnabledProperty(QKExecutionContext &ctx, uint32_t part, bool value) {
    bool ok = QKControl::setDisabledProperty(ctx, part, !value);
    copyFlagsToScrollbars();
    relayoutSequence(false);
    return ok;
}

bool QKField::setDisabledProperty(QKExecutionContext &ctx, uint32_t part, bool value) {
    bool ok = QKControl::setDisabledProperty(ctx, part, value);
    // Disabled is one of the copied bits: the bars are enabled and disabled together with the
    // field.
    copyFlagsToScrollbars();
    relayoutSequence(false);
    return ok;
}

bool QKField::setWidthProperty(QKExecutionContext &ctx, uint32_t width) {
    bool ok = QKControl::setWidthProperty(ctx, width);
    // A new width moves the line ends, so all paragraphs are wrapped again. The scroll offsets are
    // kept as far as the new layout allows.
    relayoutSequence(false);
    return ok;
}

bool QKField::setEffectiveWidthProperty(QKExecutionContext &ctx, uint32_t width) {
    bool ok = QKControl::setEffectiveWidthProperty(ctx, width);
    relayoutSequence(false);
    return ok;
}

bool QKField::setHeightProperty(QKExecutionContext &ctx, uint32_t height) {
    bool ok = QKControl::setHeightProperty(ctx, height);
    relayoutSequence(false);
    return ok;
}

bool QKField::setEffectiveHeightProperty(QKExecutionContext &ctx, uint32_t height) {
    bool ok = QKControl::setEffectiveHeightProperty(ctx, height);
    relayoutSequence(false);
    return ok;
}

bool QKField::setRectProperty(QKExecutionContext &ctx, QKRectangle rect) {
    bool ok = QKControl::setRectProperty(ctx, rect);
    relayoutSequence(false);
    return ok;
}

bool QKField::setEffectiveRectProperty(QKExecutionContext &ctx, QKRectangle rect) {
    bool ok = QKControl::setEffectiveRectProperty(ctx, rect);
    relayoutSequence(false);
    return ok;
}

void QKField::setLeftMargin(int16_t margin) {
    // The margin setters return nothing, so there is no result to pass on. The order is that of
    // the other setters: the base stores the margin, then the text is laid out within it.
    QKControl::setLeftMargin(margin);
    relayoutSequence(false);
}

void QKField::setRightMargin(int16_t margin) {
    QKControl::setRightMargin(margin);
    relayoutSequence(false);
}

void QKField::setTopMargin(int16_t margin) {
    QKControl::setTopMargin(margin);
    relayoutSequence(false);
}

void QKField::setBottomMargin(int16_t margin) {
    QKControl::setBottomMargin(margin);
    relayoutSequence(false);
}

void QKField::setMargins(bool four, int16_t left, int16_t top, int16_t right, int16_t bottom) {
    QKControl::setMargins(four, left, top, right, bottom);
    relayoutSequence(false);
}
