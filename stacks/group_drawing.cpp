// The group's drawing (see group.h), in six steps: the layer at the group's opacity, the
// background, the children clipped to the view, the embedded scrollbars, the frame and
// label at full opacity, and the end of the layer with the selection handles.
//
// The plain labelled frame, as drawn here: the frame rectangle F is the group's rectangle
// with its top moved down by half the label font's ascent. With border width w there are
// n = max(1, w / 2) outlines; outline i covers the one-pixel edges of
//     without threeD:  {F.x + i, F.y + i, F.w - 2i, F.h - 2i}            border colour
//     with threeD:     {F.x + i, F.y + i, F.w - 2i - 1, F.h - 2i - 1}    top colour, then
//                      the same moved one pixel right and down           bottom colour
// (a groove). Every top edge leaves out the columns of the label gap, from
// x0 = left + w + 6 for the label's width plus 4.
//
// With a native theme, a group named by its stack's menubar draws the theme's menu-bar
// background, and a grooved frame of width 2 is the theme's group box (kinds 56-59: filled
// for an opaque group, in a bordered parent group 58 and 59), leaving out the label.
#include "stacks/group.h"

#include "controls/scrollbar.h"
#include "graphics/drawing_context.h"
#include "graphics/inks.h"
#include "objects/object_colors.h"
#include "objects/theme.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "stacks/stack.h"
#include "text/fonts/font.h"

namespace {

QKRectangle Edge(int32_t x, int32_t y, int32_t w, int32_t h) {
    return QKRectangle{int16_t(x), int16_t(y), uint16_t(w > 0 ? w : 0), uint16_t(h > 0 ? h : 0)};
}

// The four one-pixel edges of the rectangle; the top one without the gap's columns.
void DrawOutline(QKDrawingContext &context, int32_t x, int32_t y, int32_t w, int32_t h, int32_t gap_x,
                 int32_t gap_width) {
    if (w <= 0 || h <= 0)
        return;
    int32_t right = x + w, gap_end = gap_x + gap_width;
    if (gap_width > 0 && gap_x < right && gap_end > x) {
        if (gap_x > x)
            context.fillRect(Edge(x, y, gap_x - x, 1), false);
        if (gap_end < right)
            context.fillRect(Edge(gap_end, y, right - gap_end, 1), false);
    } else
        context.fillRect(Edge(x, y, w, 1), false);
    if (h > 1)
        context.fillRect(Edge(x, y + h - 1, w, 1), false);
    if (h > 2) {
        context.fillRect(Edge(x, y + 1, 1, h - 2), false);
        if (w > 1)
            context.fillRect(Edge(x + w - 1, y + 1, 1, h - 2), false);
    }
}

// The embedded bars draw themselves over the children, clipped to their part of the dirty
// area.
void DrawScrollbar(QKScrollbar *bar, QKDrawingContext &context, const QKRectangle &area) {
    if (bar == nullptr)
        return;
    QKRectangle meet = QKRectangleIntersect(bar->getRect(), area);
    if (!QKRectangleIsEmpty(meet))
        bar->draw(context, meet);
}

// The group box stands for a grooved frame of width 2.
bool ThemedFrame(QKGroup *group, QKTheme *theme) {
    return theme != nullptr && group->getBorderWidth() == 2 && group->getFlag(kQKObjectFlagShowBorder) &&
           group->getFlag(kQKObjectFlagThreeD) && theme->isSupported(kQKWidgetGroupBox);
}

bool NamesMenubar(QKGroup *group) {
    QKStack *stack = group->getStack();
    QKNameRef bar = stack != nullptr ? stack->getMenubar() : nullptr;
    return bar != nullptr && group->getName() != nullptr && !QKStringIsEmpty(QKNameGetString(bar)) &&
           QKNameIsEqualTo(bar, group->getName());
}

// The group box element over the frame; an opaque group's background pass draws the filled
// kinds. A shown label is left out of it.
void DrawThemedFrame(QKGroup *group, QKDrawingContext &context, QKTheme *theme, bool background) {
    const QKRectangle &rect = group->getRect();
    QKObject *parent = group->getParent();
    bool in_box = parent != nullptr && parent->getType() == kQKObjectTypeGroup &&
                  parent->getFlag(kQKObjectFlagShowBorder);
    QKWidgetInfo box;
    box.kind = (in_box ? 58 : kQKWidgetGroupBox) + (background ? 1 : 0);
    box.state = group->getFlag(kQKObjectFlagDisabled) ? kQKWidgetStateDisabled : 0;
    QKRectangle frame = rect, label = {0, 0, 0, 0};
    QKStringRef text = !QKStringIsEmpty(group->getLabel()) ? group->getLabel() : QKNameGetString(group->getName());
    if (group->getFlag(kQKGroupFlagShowName) && !QKStringIsEmpty(text)) {
        QKFont *font = group->getFont();
        int32_t ascent = font != nullptr ? font->getAscent() : 0, descent = font != nullptr ? font->getDescent() : 0;
        QKStack *stack = group->getStack();
        QKGfxAffineTransform transform =
            stack != nullptr ? stack->getDeviceTransform() : QKGfxAffineTransform{1, 0, 0, 1, 0, 0};
        int32_t gap = (font != nullptr ? font->measureTextWidth(text, transform) : 0) + 4;
        int32_t x0 = rect.x + 2 + 6, y0 = rect.y + 1 - 2;
        frame = Edge(rect.x, rect.y + ascent / 2, rect.width, int32_t(rect.height) - ascent / 2);
        label = Edge(x0, y0, gap, ascent + descent);
        box.range_kind = kQKWidgetRangeClip;
        box.clip = &label;
    }
    theme->drawWidget(context, box, frame);
}

} // namespace

void QKGroup::draw(QKDrawingContext &context, const QKRectangle &dirty) {
    draw(context, dirty, false, false);
}

void QKGroup::draw(QKDrawingContext &context, const QKRectangle &dirty_rect, bool nested, bool sprite) {
    QKRectangle dirty = dirty_rect;
    const QKRectangle &rect = getRect();
    if (!nested) {
        if (!sprite) {
            context.setOpacity(uint8_t(uint32_t(getBlendLevel()) * 255 / 100));
            context.setInk(getInk());
        }
        if (const QKBitmapEffects *effects = getBitmapEffects()) {
            if (!context.beginLayerWithEffects(effects, rect))
                return;
            dirty = context.getClip();
        } else
            context.beginLayer(!sprite && getInk() != kQKInkSrcCopy);
    }

    bool switched = false, old_opaque = false;
    QKTheme *theme = QKThemeGet();
    uint16_t index;
    if (theme != nullptr && NamesMenubar(this)) {
        theme->drawMenuBarBackground(context, rect, rect, QKmenubargroup == this);
        old_opaque = context.changeOpaque(true);
        switched = true;
    } else if (getFlag(kQKObjectFlagOpaque)) {
        if (ThemedFrame(this, theme) && !getColorIndex(kQKColorSlotBack, index) &&
            !getPatternIndex(kQKColorSlotBack, index))
            DrawThemedFrame(this, context, theme, true);
        else {
            setDrawingColor(context, kQKColorSlotBack, false, false);
            context.fillRect(sprite ? dirty : rect, false);
            old_opaque = context.changeOpaque(true);
            switched = true;
        }
    }

    QKRectangle clip = sprite ? dirty : QKRectangleIntersect(dirty, getViewRect());
    if (!QKRectangleIsEmpty(clip) && m_children != nullptr) {
        context.save();
        context.clipToRect(clip);
        QKControl *child = m_children;
        do {
            child->drawIfVisible(context, clip);
            child = static_cast<QKControl *>(child->next());
        } while (child != m_children);
        context.restore();
    }
    if (switched)
        context.changeOpaque(old_opaque);

    QKRectangle bars = QKRectangleIntersect(dirty, rect);
    if ((m_hscrollbar != nullptr || m_vscrollbar != nullptr) && !QKRectangleIsEmpty(bars)) {
        context.save();
        context.clipToRect(bars);
        DrawScrollbar(m_hscrollbar, context, bars);
        DrawScrollbar(m_vscrollbar, context, bars);
        context.restore();
    }

    context.setOpacity(255);
    context.setInk(kQKInkSrcCopy);
    drawFrameAndLabel(context);

    if (!nested) {
        context.endLayer();
        if (getStateBits(kQKObjectStateSelected))
            drawSelectionHandles(context);
    }
}

void QKGroup::drawFrameAndLabel(QKDrawingContext &context) {
    const QKRectangle &rect = getRect();
    bool border = getFlag(kQKObjectFlagShowBorder), three_d = getFlag(kQKObjectFlagThreeD);
    uint16_t width = getBorderWidth();
    QKStringRef text = !QKStringIsEmpty(m_label) ? m_label : QKNameGetString(getName());
    QKTheme *theme = QKThemeGet();
    if (ThemedFrame(this, theme)) {
        // An opaque group drew its filled box in the background pass.
        if (!getFlag(kQKObjectFlagOpaque))
            DrawThemedFrame(this, context, theme, false);
        if (getFlag(kQKGroupFlagShowName) && !QKStringIsEmpty(text)) {
            QKFont *font = getFont();
            int32_t ascent = font != nullptr ? font->getAscent() : 0;
            setDrawingColor(context, kQKColorSlotFore, false, false);
            drawText(context, int16_t(rect.x + width + 6 + 2), int16_t(rect.y + width / 2 - 2 + ascent), text, font);
        }
        return;
    }
    if (!getFlag(kQKGroupFlagShowName) || QKStringIsEmpty(text)) {
        if (!border)
            return;
        if (three_d)
            draw3DBorder(context, rect, 0, width);
        else
            drawBorder(context, rect, width);
        return;
    }
    QKFont *font = getFont();
    int32_t ascent = font != nullptr ? font->getAscent() : 0;
    int32_t fx = rect.x, fy = rect.y + ascent / 2, fw = rect.width, fh = int32_t(rect.height) - ascent / 2;
    int32_t x0 = rect.x + width + 6, y0 = rect.y + width / 2 - 2;
    if (border) {
        QKStack *stack = getStack();
        QKGfxAffineTransform transform = stack != nullptr ? stack->getDeviceTransform() : QKGfxAffineTransform{1, 0, 0, 1, 0, 0};
        int32_t gap = (font != nullptr ? font->measureTextWidth(text, transform) : 0) + 4;
        int32_t count = width < 2 ? 1 : width / 2;
        setDrawingColor(context, three_d ? kQKColorSlotTop : kQKColorSlotBorder, false, false);
        for (int32_t i = 0; i < count; i++) {
            int32_t shrink = three_d ? 2 * i + 1 : 2 * i;
            DrawOutline(context, fx + i, fy + i, fw - shrink, fh - shrink, x0, gap);
        }
        if (three_d) {
            setDrawingColor(context, kQKColorSlotBottom, false, false);
            for (int32_t i = 0; i < count; i++)
                DrawOutline(context, fx + i + 1, fy + i + 1, fw - 2 * i - 1, fh - 2 * i - 1, x0, gap);
        }
    }
    setDrawingColor(context, kQKColorSlotFore, false, false);
    drawText(context, int16_t(x0 + 2), int16_t(y0 + ascent), text, font);
}
