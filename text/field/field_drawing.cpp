// The field's drawing. The order is fixed: layer, frame, background, ruled lines,
// paragraphs (each drawing its own selection, found box and composition marks), the grids
// below the text, the caret, the scrollbars, the shadow, the focus border and the
// selection handles. Paragraphs are walked from the top paragraph only, and the walk stops
// below the clip, so drawing a small dirty area of a long text touches few paragraphs.
#include "text/field/field.h"

#include "controls/scrollbar.h"
#include "graphics/drawing_context.h"
#include "objects/object_colors.h"
#include "text/field/field_view_support.h"
#include "text/field/text_state.h"
#include "text/model/paragraph.h"

#include <algorithm>

using namespace qkfieldview;

namespace {

// A negative `by` shrinks the rectangle. Sizes are worked out in signed 32 bits and clamped, so
// shrinking a width of 3 by 2 gives 0 and not a wrapped 65535; the origin still moves by the full
// amount.
QKRectangle Grow(const QKRectangle &r, int32_t by) {
    int32_t width = int32_t(r.width) + 2 * by, height = int32_t(r.height) + 2 * by;
    return QKRectangle{int16_t(r.x - by), int16_t(r.y - by), uint16_t(width < 0 ? 0 : width),
                       uint16_t(height < 0 ? 0 : height)};
}

// Right and Bottom give exclusive edges in 32 bits, so a rectangle near the end of the 16-bit
// coordinate range does not wrap in the comparisons below.
int32_t Right(const QKRectangle &r) { return int32_t(r.x) + r.width; }
int32_t Bottom(const QKRectangle &r) { return int32_t(r.y) + r.height; }

constexpr uint8_t kDotted[2] = {1, 1};
// The theme's parts of a field frame and a list frame.
constexpr uint32_t kThemeFieldFrame = 17;
constexpr uint32_t kThemeListFrame = 40;
constexpr uint16_t kLineStyleSolid = 0, kLineStyleDashed = 2;

// Accepts a null bar, for a field without that scrollbar. The clip is narrowed to the overlap of
// bar and dirty area, and the save and restore pair keeps it from reaching later drawing.
void DrawBar(QKScrollbar *bar, QKDrawingContext &context, const QKRectangle &dirty) {
    if (bar == nullptr)
        return;
    QKRectangle meet = QKRectangleIntersect(bar->getRect(), dirty);
    if (QKRectangleIsEmpty(meet))
        return;
    context.save();
    context.clipToRect(meet);
    bar->draw(context, meet);
    context.restore();
}

} // namespace

void QKField::draw(QKDrawingContext &context, const QKRectangle &dirty_rect) {
    QKRectangle dirty = dirty_rect;
    const QKRectangle rect = getRect();
    // The blend level is a percentage scaled to 0..255 with truncation: 100 gives 255, 50 gives
    // 127.
    context.setOpacity(uint8_t(uint32_t(getBlendLevel()) * 255 / 100));
    context.setInk(getInk());
    if (const QKBitmapEffects *effects = getBitmapEffects()) {
        // The layer is larger than the field by the focus border width, which leaves room for the
        // focus border drawn near the end. When no layer could be begun, nothing is drawn and
        // there is no layer to end.
        if (!context.beginLayerWithEffects(effects, Grow(rect, kQKControlFocusBorderWidth)))
            return;
        // From here on the layer's own clip replaces the caller's dirty rectangle, which is why
        // `dirty` is a copy.
        dirty = context.getClip();
    } else
        context.beginLayer(getInk() != kQKInkSrcCopy);

    bool moving = (getState() & (kQKControlStateMoving | kQKControlStateResizing)) != 0;
    if (moving && (m_hscrollbar != nullptr || m_vscrollbar != nullptr))
        setScrollbarGeometry();
    // A pending relayout is settled before any geometry is read for drawing, since the frame, the
    // text and the caret all depend on it. The anchors are reset before either kind of relayout.
    if (m_relayout_pending) {
        if ((getState() & kQKFieldStateResizing) != 0) {
            resetLayoutAnchors();
            relayout(true);
        } else if (getStateBits(kQKObjectStateSelected) && (m_vscroll != 0 || m_hscroll != 0)) {
            resetLayoutAnchors();
            relayout(false);
        }
        m_relayout_pending = false;
    }

    uint8_t border = getBorderWidth();
    context.save();
    context.clipToRect(dirty);
    if (getFlag(kQKObjectFlagShowBorder) && border != 0) {
        // The frame surrounds the text rectangle and then takes in the scrollbars. With a text
        // height of 100, a border of 2 and a bar of 16 it becomes 104, then 119, or 120 in the
        // Motif look; the pixel less makes bar and frame overlap by one. A bar at least as thick
        // as the frame is not added.
        QKRectangle frame = Grow(getTextRect(), border);
        int32_t w = m_scrollbar_width;
        if (getFlag(kQKFieldFlagHScrollbar) && w < frame.height)
            frame.height = uint16_t(frame.height + w - (QKlookandfeel == kLookMotif ? 0 : 1));
        if (getFlag(kQKFieldFlagVScrollbar) && w < frame.width)
            frame.width = uint16_t(frame.width + w - (QKlookandfeel == kLookMotif ? 0 : 1));
        if (getFlag(kQKObjectFlagThreeD)) {
            // The theme's field frame (part 17; 40 for a list when it has one), else the 3-D
            // border.
            QKTheme *theme = NativeTheme();
            bool themed = false;
            // The theme is asked only for a border of exactly 2. If it reports that it drew
            // nothing, `themed` stays false and the plain 3-D border is drawn instead.
            if (theme != nullptr && border == 2 && theme->isSupported(kThemeFieldFrame)) {
                QKWidgetInfo widget;
                widget.kind = isList() && theme->isSupported(kThemeListFrame) ? kThemeListFrame : kThemeFieldFrame;
                widget.state = getMouseState();
                themed = theme->drawWidget(context, widget, frame);
            }
            if (!themed)
                draw3DBorder(context, frame, 2, border);
        } else
            drawBorder(context, frame, border);
    }
    context.restore();

    bool opaque = getFlag(kQKObjectFlagOpaque);
    // The old setting is kept and put back after the text, so the shadow and focus border are
    // drawn with the mode that was in force before.
    bool old_opaque = opaque ? context.changeOpaque(true) : false;
    drawText(context, dirty);
    if (opaque)
        context.changeOpaque(old_opaque);

    if (getFlag(kQKObjectFlagShadow))
        drawShadow(context, rect, int16_t(ShadowOffset(this)));
    if (getStateBits(kQKObjectStateFocused) && border != 0 && ShowsFocusBorder(this) && NativeThemeKind() != 8)
        drawFocusBorder(context, rect);

    // The handles come after the layer has ended, so they are not part of what the layer composes.
    context.endLayer();
    if (getStateBits(kQKObjectStateSelected))
        drawSelectionHandles(context);
}

void QKField::drawText(QKDrawingContext &context, const QKRectangle &dirty) {
    const QKRectangle text_rect = getTextRect();
    bool show_border = getFlag(kQKObjectFlagShowBorder);
    QKRectangle work = show_border ? text_rect : Grow(text_rect, 2);
    // An empty overlap skips the background and text only; the scrollbars lie outside this clip
    // and are still tested against the dirty area on their own.
    QKRectangle clip = QKRectangleIntersect(work, dirty);
    if (!QKRectangleIsEmpty(clip)) {
        context.save();
        context.clipToRect(clip);
        if (getFlag(kQKObjectFlagOpaque)) {
            bool flag = show_border && !(getFlag(kQKFieldFlagAutoArm) && QKlookandfeel != kLookWindows95);
            setDrawingColor(context, kQKColorSlotBack, false, flag);
            setPatternOrigin(context, kQKColorSlotBack);
            QKRectangle fill = clip;
            if (show_border && getBorderWidth() == 2 && NativeThemeKind() == 8)
                fill = QKRectangleIntersect(Grow(text_rect, 1), dirty);
            context.fillRect(fill, false);
        }
        drawTextInside(context, text_rect, clip);
        context.restore();
    }
    DrawBar(m_hscrollbar, context, dirty);
    DrawBar(m_vscrollbar, context, dirty);
}

void QKField::drawTextInside(QKDrawingContext &context, const QKRectangle &text_rect, const QKRectangle &clip) {
    int32_t origin_x = getTextOriginX();
    int32_t content_width = getContentWidth();
    // The ruled lines and the paragraph walk both start from this value plus `m_top_y`, so a
    // change here must keep them in step or the rules drift away from the text.
    int32_t window_top = int32_t(getRect().y) + getBorderWidth() - 6;

    // Ruled lines, at every line position of a fixed line height.
    if (getFlag(kQKFieldFlagFixedLineHeight) && isShowingLines() && m_fixed_line_height != 0) {
        context.setLineAttributes(1, kLineStyleDashed, 0, 0);
        context.setDashes(0, kDotted, 2);
        context.setForeground(context.getBlack());
        int32_t right = origin_x + std::max<int32_t>(m_formatted_width, content_width + 4);
        // The first rule lies one ascent below the top of the text, and the rest follow at the
        // line height: a start of 96, ascent 12 and height 16 give 108, 124, 140. The zero test
        // above is what lets this loop end.
        for (int32_t y = window_top + m_top_y + m_fixed_ascent; y < Bottom(clip); y += m_fixed_line_height)
            if (y >= clip.y)
                context.drawLine(int16_t(origin_x), int16_t(y), int16_t(right), int16_t(y));
        // Dashes and line width are put back, or the grid lines and caret drawn later would come
        // out dotted.
        context.setLineAttributes(0, kLineStyleSolid, 0, 0);
        context.setDashes(0, nullptr, 0);
    }

    setDrawingColor(context, kQKColorSlotFore, false, false);
    int32_t found_start = kQKParagraphNone;
    QKParagraph *found = nullptr;
    // `found` stays null when nothing is found, so it matches no paragraph in the walk. Only the
    // paragraph holding the start of the range receives it; the others get 0, 0.
    if (m_found_length != 0) {
        found_start = m_found_start;
        found = paragraphAtOffset(found_start);
    }
    // The input-method composition belongs to the focused field.
    QKParagraph *composition = nullptr;
    int32_t comp_start = 0, comp_length = 0;
    const Composition &ime = QKField::composition();
    if (ime.composing && ime.length > 0 && QKactivefield == this) {
        comp_start = ime.start;
        comp_length = ime.length;
        composition = paragraphAtOffset(comp_start);
    }

    bool list = isList();
    int32_t band = list ? text_rect.width : getLayoutWidth();
    int32_t y = window_top + m_top_y;
    QKParagraph *paragraph = m_top_paragraph != nullptr ? m_top_paragraph : m_paragraphs;
    int32_t last_height = 0, text_bottom = y;
    if (paragraph != nullptr)
        for (;;) {
            uint16_t height = paragraph->getHeight(m_fixed_line_height);
            if (y >= Bottom(clip))
                break;
            // Paragraphs wholly above the clip are measured but not drawn. With the clip at 100,
            // one at 80 with height 20 is skipped, while height 21 is drawn.
            if (y + height > clip.y) {
                bool has_found = paragraph == found;
                bool has_comp = paragraph == composition;
                paragraph->draw(&context, int16_t(origin_x), int16_t(y), m_fixed_line_height,
                                has_found ? found_start : 0, has_found ? found_start + m_found_length : 0,
                                has_comp ? comp_start : 0, has_comp ? comp_start + comp_length : 0, 0, 0,
                                band, height, 0);
            }
            last_height = height;
            y += height;
            text_bottom = y;
            paragraph = paragraph->nextParagraph();
            // The paragraphs form a ring, so the end is recognised by coming back to the first
            // one, not by a null pointer.
            if (paragraph == m_paragraphs)
                break;
        }

    // Grid lines below the text (the paragraphs draw those of their own lines).
    if (getFlag(kQKFieldFlagHGrid) && text_bottom < Bottom(clip)) {
        setDrawingColor(context, kQKColorSlotBorder, false, false);
        // Spacing continues with the height of the last paragraph walked, or the fixed line height
        // if there was none; zero draws no lines. Text ending at 140 with a step of 20 puts the
        // first line at 160.
        int32_t step = last_height != 0 ? last_height : m_fixed_line_height;
        if (step > 0)
            for (int32_t line = text_bottom + step; line < Bottom(clip); line += step)
                if (line >= clip.y)
                    context.drawLine(int16_t(clip.x), int16_t(line), int16_t(Right(clip) - 1), int16_t(line));
    }
    if (getFlag(kQKFieldFlagVGrid) && text_bottom < Bottom(clip)) {
        setDrawingColor(context, kQKColorSlotBorder, false, false);
        const uint16_t *stops;
        uint16_t count;
        bool grid;
        getTabStops(stops, count, grid);
        int32_t base = int32_t(getRect().x) + leftMargin + getBorderWidth() - m_hscroll - 3;
        // Past the listed stops the last gap repeats: 50, 120, 200 go on with 280, 360. A single
        // stop at 50 repeats as 100, 150. Without a positive gap the loop ends after the listed
        // stops, as `stop` would otherwise never reach the right edge.
        int32_t interval = count > 1 ? int32_t(stops[count - 1]) - stops[count - 2] : stops[0];
        bool repeat = interval > 0;
        int32_t stop = 0;
        for (uint32_t i = 0;; i++) {
            if (i < count)
                stop = stops[i];
            else if (!repeat)
                break;
            else
                stop += interval;
            int32_t x = base + stop;
            if (x >= Right(clip))
                break;
            if (x >= clip.x)
                context.drawLine(int16_t(x), clip.y, int16_t(x), int16_t(Bottom(clip) - 1));
        }
    }

    if (drawsCaret())
        drawCaret(context, clip);
}

// Lists and text share `caret_primary`: for a list it is the frame around the focused row, for
// text it is the insertion line.
void QKField::drawCaret(QKDrawingContext &context, const QKRectangle &dirty) {
    const QKFieldTextState &s = QKtextstate;
    if (isList()) {
        if (m_focus_paragraph == nullptr || m_focus_paragraph->getLength() == 0 || MacLook() ||
            getStateBits(kQKFieldStateMenuList))
            return;
        QKRectangle frame = s.caret_primary;
        if (QKRectangleIsEmpty(QKRectangleIntersect(frame, dirty)))
            return;
        if (QKlookandfeel == kLookWindows95) {
            context.setLineAttributes(1, kLineStyleDashed, 0, 0);
            context.setDashes(0, kDotted, 2);
            // White in XOR mode inverts what lies beneath, so the dotted frame shows on both light
            // and dark rows. Ink and line style are reset afterwards for whatever is drawn next.
            context.setInk(kQKInkSrcXor);
            context.setForeground(context.getWhite());
            context.setBackground(context.getBlack());
            context.drawRect(frame, true);
            context.setInk(kQKInkSrcCopy);
            context.setLineAttributes(0, kLineStyleSolid, 0, 0);
            context.setDashes(0, nullptr, 0);
        } else
            context.drawRect(frame, true);
        return;
    }
    context.setForeground(context.getBlack());
    // A height of 0 means that caret is absent. The bottom is inclusive: y 40 with height 15 draws
    // from 40 to 54.
    for (const QKRectangle *caret : {&s.caret_primary, &s.caret_secondary}) {
        if (caret->height == 0)
            continue;
        // When both carets stand at the same point, one line is enough.
        if (caret == &s.caret_secondary && caret->x == s.caret_primary.x && caret->y == s.caret_primary.y)
            continue;
        int16_t top = caret->y, bottom = int16_t(caret->y + caret->height - 1);
        context.drawLine(caret->x, top, caret->x, bottom);
    }
}
