// The button's drawing (see button.h), its widget state for the native theme, the hover
// redraw test and its shape. In order:
//
//   layer -> body rectangle (less the label column and the shadow) -> [combo box: arrow box
//   and the entry field, nothing else] -> theme decisions (push button, menu-bar or menu item
//   background) -> fill and border by style, the menu decorations, the default ring -> tabs
//   -> icon -> label lines (mnemonic underline, accelerator text) -> label column -> focus
//   rectangle -> check box or radio glyph -> selection handles.
//
// Without a theme (or for widgets the theme doesn't draw) the look is the engine's look and
// feel: 2 Motif, 4 Macintosh, 5 Windows 95. Sizes and places follow the drawing rules; the
// bevels, arrow pairs and glyph outlines are the usual renderings of each look. Every width
// that a rule shrinks stops at 0 instead of wrapping in 16 bits.
#include "controls/button.h"

#include "graphics/drawing_context.h"
#include "graphics/inks.h"
#include "images/image.h"
#include "images/image_bitmap.h"
#include "images/image_builtin_icons.h"
#include "objects/object_colors.h"
#include "objects/theme.h"
#include "runtime/globals.h"
#include "stacks/stack.h"
#include "text/field/field.h"
#include "text/fonts/font.h"
#include "text/text_style.h"

namespace {

constexpr uint16_t kLookMotif = 2;
constexpr uint16_t kLookMacintosh = 4;

// Theme metrics: the tab margins, the first tab's offset, the option-menu arrow's width.
constexpr int32_t kMetricTabLeftMargin = 1;
constexpr int32_t kMetricTabRightMargin = 2;
constexpr int32_t kMetricTabOffset = 4;
constexpr int32_t kMetricOptionArrow = 12;

// Saturates instead of wrapping, so 40000 becomes 32767 rather than a negative place. Coordinates
// are added in 32 bits and narrowed here last.
int16_t C16(int32_t v) {
    return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}
// A negative extent becomes 0: a body of width 20 less a label column of 30 gives -10, hence an
// empty rectangle, where a plain cast would give 65526.
uint16_t Extent(int32_t v) {
    return uint16_t(v < 0 ? 0 : v > 65535 ? 65535 : v);
}
// Place and size are clamped independently: a size cut to 0 leaves x and y as computed.
QKRectangle Rect(int32_t x, int32_t y, int32_t w, int32_t h) {
    return QKRectangle{C16(x), C16(y), Extent(w), Extent(h)};
}
// The exclusive edge: x 10 and width 5 give 15, one past the last pixel column, 14. Code that
// wants the last pixel subtracts 1.
int32_t Right(const QKRectangle &r) {
    return r.x + int32_t(r.width);
}
int32_t Bottom(const QKRectangle &r) {
    return r.y + int32_t(r.height);
}

// Multiplying by 257 repeats the byte in both halves of the 16-bit channel: 0xC0 becomes 0xC0C0
// and 255 becomes exactly 65535.
QKColor Rgb(uint8_t r, uint8_t g, uint8_t b) {
    return QKColor{0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b, uint16_t(r * 257), uint16_t(g * 257),
                   uint16_t(b * 257), 7};
}

// "r,g,b" as the theme gives its standard colours; false when it isn't three numbers.
bool ParseColorText(QKStringRef text, QKColor &r_color) {
    int32_t parts[3] = {0, 0, 0};
    uint32_t length = QKStringGetLength(text), n = 0;
    bool digit = false;
    for (uint32_t i = 0; i <= length; i++) {
        // One comma is supplied past the end, so the last number is closed by the same branch as
        // the others.
        char16_t c = i < length ? QKStringGetCharAtIndex(text, i) : u',';
        if (c >= '0' && c <= '9') {
            // The size test comes before the multiplication, so a part can reach at most 255 * 10
            // + 9 = 2559 and never overflows. A digit after the third comma is refused before
            // parts[3] could be written.
            if (n >= 3 || parts[n] > 255)
                return false;
            parts[n] = parts[n] * 10 + (c - '0');
            digit = true;
        } else if (c == ',' && digit) {
            // A comma counts only after a digit. "1,,2" and "1,2,3," therefore reach the last
            // branch and fail, and so does an empty text, through the supplied comma.
            n++;
            digit = false;
        } else if (c != ' ')
            return false;
    }
    // Fewer than three numbers end here: "1,2" leaves n at 2. r_color has not been touched at this
    // point.
    if (n != 3)
        return false;
    // Values from 256 to 2559 can pass the loop and are cut to 255, so "300,0,0" reads as full
    // red.
    auto byte = [](int32_t v) { return uint8_t(v > 255 ? 255 : v); };
    r_color = Rgb(byte(parts[0]), byte(parts[1]), byte(parts[2]));
    return true;
}

} // namespace

// The steps of one drawing.
struct QKButtonPainter {
    QKButton &b;
    QKDrawingContext &dc;
    // Null when no theme is in use, so it is tested before each direct call.
    QKTheme *theme;
    bool motif, mac, win95;
    QKRectangle rect, body;
    // The centre of the body inside its margins, set by bodyRect; icons, label lines and arrows
    // are placed from it.
    int32_t cx = 0, cy = 0;
    QKFont *font;
    int32_t ascent = 0, descent = 0;
    uint32_t style;
    // kQKMenuModeNone for a button that isn't of menu style, so a test of mode alone is enough
    // elsewhere.
    uint8_t mode;
    bool hilited, armed, disabled, three_d;
    // A theme drew the push button, the option menu or the menu item's background.
    bool themed_face = false;
    // While this is set the button's own background, border and glyph are left out and the label
    // takes item_color.
    bool themed_item = false;
    QKColor item_color{};
    // The label area of an option menu: where its label centres in the Windows 95 look
    // without theme and in the Macintosh look.
    QKRectangle label_area;
    // Set by optionIndicator and read by lineX, so the background has to be drawn before the
    // label.
    bool centre_in_label_area = false;

    // Copies the state once, so the whole drawing works from one set of values. Without a font,
    // ascent and descent stay 0 and the line arithmetic still holds.
    QKButtonPainter(QKButton &button, QKDrawingContext &context) : b(button), dc(context) {
        theme = QKThemeGet();
        motif = QKlookandfeel == kLookMotif;
        mac = QKlookandfeel == kLookMacintosh;
        // The Windows 95 look, and every other code, which draws as it does.
        win95 = !motif && !mac;
        rect = b.getRect();
        font = b.getFont();
        if (font != nullptr)
            ascent = font->getAscent(), descent = font->getDescent();
        style = b.getStyle();
        mode = b.isMenuStyle() ? b.getMenuMode() : kQKMenuModeNone;
        // A mixed button counts as hilited throughout the drawing; there is no third look for it
        // here.
        hilited = b.getStateBits(kQKButtonStateHilited | kQKButtonStateMixed);
        armed = b.getStateBits(kQKButtonStateArmed);
        disabled = b.getFlag(kQKObjectFlagDisabled);
        three_d = b.getFlag(kQKObjectFlagThreeD);
    }

    // Support alone doesn't mean the widget gets drawn: drawWidget can still return false. Callers
    // test both and fall back to the look's own drawing.
    bool themeDraws(uint32_t kind) const { return theme != nullptr && theme->isSupported(kind); }
    bool drawWidget(uint32_t kind, const QKRectangle &r, uint32_t state, uint32_t attributes = 0) {
        QKWidgetInfo info;
        info.kind = kind;
        info.state = state;
        info.attributes = attributes;
        return theme != nullptr && theme->drawWidget(dc, info, r);
    }
    // Hilite and arm each need their own flag before they lower the border; the state by itself
    // changes nothing here.
    bool loweredBorder() const {
        return (hilited && b.getFlag(kQKButtonFlagHiliteBorder)) || (armed && b.getFlag(kQKButtonFlagArmBorder));
    }
    bool pressedInside() const { return b.getStateBits(kQKButtonStatePressed) && b.pointerInside(); }
    int16_t leftMargin() const { return b.leftMargin; }
    int16_t rightMargin() const { return b.rightMargin; }
    int16_t borderWidth() const { return b.getBorderWidth(); }

    // ---- 2. The body.
    void bodyRect() {
        // Has to run before any other step, since they all measure from body. The label column
        // comes off the left first, then the shadow, and the centre is taken from what is left.
        body = rect;
        if (b.getFlag(kQKButtonFlagHasLabelWidth) && b.getLabelWidth() != 0) {
            int32_t w = b.getLabelWidth();
            body = Rect(body.x + w, body.y, int32_t(body.width) - w, body.height);
        }
        if (b.getFlag(kQKObjectFlagShadow)) {
            QKExecutionContext ctx;
            int32_t offset = 0;
            b.getShadowOffsetProperty(ctx, offset);
            // The body loses the offset's size on both axes whatever its sign. With 4 it keeps its
            // corner and is 4 smaller; with -4 it also moves 4 right and down, leaving room above
            // and left.
            int32_t a = offset < 0 ? -offset : offset;
            // The shadow lies below and right of the body, or above and left of it.
            int32_t shift = offset < 0 ? a : 0;
            body = Rect(body.x + shift, body.y + shift, int32_t(body.width) - a, int32_t(body.height) - a);
        }
        int32_t lm = b.leftMargin, rm = b.rightMargin, tm = b.topMargin, bm = b.bottomMargin;
        // Unequal margins move the centre. With body x 10, width 100, left margin 10 and right
        // margin 4, cx is 10 + 10 + 86 / 2 = 63, not 60.
        cx = body.x + lm + (int32_t(body.width) - lm - rm) / 2;
        cy = body.y + tm + (int32_t(body.height) - tm - bm) / 2;
        label_area = body;
    }

    // ---- 5. What the theme draws.
    bool ownBackColour() const {
        // Only the return values matter; index is there because the calls need somewhere to write.
        // A back pattern counts as much as a back colour.
        uint16_t index = 0;
        return b.getColorIndex(kQKColorSlotBack, index) || b.getPatternIndex(kQKColorSlotBack, index);
    }

    // Returns 0 for a style that has no push button widget, which themedPushButton takes as a
    // refusal.
    uint32_t pushKind() const {
        if (style == kQKButtonStylePlain)
            return kQKWidgetPushButton;
        if (style == kQKButtonStyleRectangle)
            return kQKWidgetBevelButton;
        return 0;
    }

    // The theme draws the face only of an opaque, bordered, 3-D button without auto-arm, shadow or
    // a back colour or pattern of its own. A false result, also when the theme fails to draw,
    // sends run on to the menu item test and then to the button's own background.
    bool themedPushButton() {
        uint32_t kind = pushKind();
        if (theme == nullptr || kind == 0 || !b.getFlag(kQKObjectFlagShowBorder) || !three_d ||
            b.getFlag(kQKButtonFlagAutoArm) || !b.getFlag(kQKObjectFlagOpaque) || b.getFlag(kQKObjectFlagShadow) ||
            ownBackColour() || !theme->isSupported(kind))
            return false;
        uint32_t state = b.widgetState(kind);
        return drawWidget(kind, body, state);
    }

    // The theme's standard colour n as the label colour.
    void useThemeColour(int32_t n) {
        // Uses theme without a test: the one caller has already returned when it is null.
        QKWidgetInfo info;
        info.kind = kQKWidgetMenu;
        QKStringRef text = nullptr;
        theme->getWidgetColor(info, n, text);
        QKColor color;
        // Black stands in when the theme gives no text or one that isn't three numbers, so
        // item_color is set either way.
        if (text != nullptr && ParseColorText(text, color))
            item_color = color;
        else
            item_color = dc.getBlack();
        // The text is released only after its numbers have been read into the colour.
        QKValueRelease(text);
    }

    // Tries the menu bar item first, then the menu item or separator. Any other button leaves
    // drawn false and gets the ordinary background. The result becomes themed_item, which also
    // decides the label colour and whether a glyph is drawn.
    bool themedMenuBackground() {
        if (theme == nullptr)
            return false;
        QKThemeMenuItem item;
        if (disabled)
            item.flags |= kQKThemeMenuItemDisabled;
        bool drawn = false;
        QKStack *stack = b.getStack();
        if (b.isPulldown() && stack != nullptr && stack->getMenubar() != nullptr) {
            // An open menu keeps its title pressed even when the button is no longer armed.
            if (armed || b.getStateBits(kQKButtonStateMenuOpen))
                item.flags |= kQKThemeMenuItemPressed;
            if (b.isHovering() && b.pointerInside())
                item.flags |= kQKThemeMenuItemInside;
            drawn = theme->drawMenuBarItem(dc, body, item);
        } else if (b.getItemKind() == kQKButtonItemMenuItem || b.getItemKind() == kQKButtonItemSeparator) {
            if (b.getItemKind() == kQKButtonItemSeparator)
                item.flags |= kQKThemeMenuItemSeparator;
            if (armed)
                item.flags |= kQKThemeMenuItemPressed;
            // The theme learns of the check box or radio style and of the hilite through these
            // flags, and glyph draws nothing on a themed item.
            if (style == kQKButtonStyleCheckBox)
                item.flags |= kQKThemeMenuItemCheckBox;
            if (style == kQKButtonStyleRadio)
                item.flags |= kQKThemeMenuItemRadio;
            if (hilited)
                item.flags |= kQKThemeMenuItemHilited;
            if (b.getMenuMode() == kQKMenuModeCascade)
                item.flags |= kQKThemeMenuItemCascading;
            drawn = theme->drawMenuItem(dc, body, item);
        }
        // Standard colour 2 serves disabled items and 0 the rest. The lookup waits until the
        // background is drawn, because labelColour reads item_color only for a themed item.
        if (drawn)
            useThemeColour(disabled ? 2 : 0);
        return drawn;
    }

    // ---- 6. Fill and border.
    void fill() {
        // A button that isn't opaque gets no fill, even when it is hilited with the hilite fill
        // flag.
        if (!b.getFlag(kQKObjectFlagOpaque))
            return;
        bool lit = (hilited && b.getFlag(kQKButtonFlagHiliteFill)) || (armed && b.getFlag(kQKButtonFlagArmFill));
        b.setDrawingColor(dc, lit ? kQKColorSlotHilite : kQKColorSlotBack, false, three_d);
        if (style == kQKButtonStyleRoundRect)
            dc.fillRoundRect(body, 15, false);
        else if (style == kQKButtonStyleOval)
            dc.fillArc(body, 0, 360, false);
        else if (mode == kQKMenuModeTabbed) {
            // The strip behind the tabs stays unfilled. With ascent 12 the fill starts 19 pixels
            // down, 2 above the pane that tabs places at 21, so the back colour reaches up behind
            // the lower edge of the tabs.
            int32_t row = ascent + 7;
            dc.fillRect(Rect(body.x, body.y + row, body.width, int32_t(body.height) - row), false);
        } else
            dc.fillRect(body, false);
    }

    // The shadow goes first, so that the border lies over it, and it is given the whole rect
    // because body has already been shortened by the offset.
    void rectangleBorder() {
        if (b.getFlag(kQKObjectFlagShadow)) {
            QKExecutionContext ctx;
            int32_t offset = 0;
            b.getShadowOffsetProperty(ctx, offset);
            b.drawShadow(dc, rect, int16_t(offset));
        }
        // A 3-D border is the shown border, lowered while hilited or armed with the flags; a
        // plain one also stands for the hilite or arm border of a borderless button.
        bool lowered = loweredBorder();
        bool shown = b.getFlag(kQKObjectFlagShowBorder);
        // A borderless 3-D button leaves here even while lowered; a borderless flat one goes on
        // only while lowered.
        if (!shown && (three_d || !lowered))
            return;
        if (three_d) {
            uint16_t width = borderWidth();
            // A lowered Motif default button gets half the bevel, 2 instead of 4, the same half
            // width that defaultRing uses for its ring.
            if (motif && lowered && b.getStateBits(kQKButtonStateDefaultLook))
                width = uint16_t(width / 2);
            b.draw3DBorder(dc, body, lowered ? 2 : 0, width);
        } else
            b.drawBorder(dc, body, borderWidth());
    }

    void roundRectBorder() {
        // Has to come before the line width below: that is the border width less 1, and 0 would
        // wrap to 65535.
        if (borderWidth() == 0)
            return;
        b.setDrawingColor(dc, kQKColorSlotFore, false, false);
        // The line attributes belong to the context, which the later steps share, so they are read
        // here and put back after the outline.
        uint16_t width, line_style, cap, join;
        dc.getLineAttributes(width, line_style, cap, join);
        dc.setLineAttributes(uint16_t(borderWidth() - 1), kQKLineSolid, cap, join);
        dc.drawRoundRect(body, 15, true);
        dc.setLineAttributes(width, line_style, cap, join);
    }

    void ovalBorder() {
        if (!b.getFlag(kQKObjectFlagShowBorder) && !loweredBorder())
            return;
        b.setDrawingColor(dc, kQKColorSlotFore, false, false);
        dc.drawArc(body, 0, 360, true);
    }

    // The frame shows with the border flag, or in Motif while armed with the arm border flag. The
    // theme has the first try; if it doesn't draw, the bevel follows, lowered while armed.
    void pulldownFrame() {
        bool show = b.getFlag(kQKObjectFlagShowBorder) ||
                    (motif && armed && b.getFlag(kQKButtonFlagArmBorder));
        if (!show)
            return;
        if (themeDraws(kQKWidgetPulldownFrame) && drawWidget(kQKWidgetPulldownFrame, body, b.widgetState(0)))
            return;
        if (borderWidth() != 0)
            b.draw3DBorder(dc, body, armed ? 2 : 0, borderWidth());
    }

    // ---- 7. Menu indicators.
    void optionIndicator() {
        if (themeDraws(kQKWidgetOptionMenu) && drawWidget(kQKWidgetOptionMenu, body, b.widgetState(0))) {
            // run has already chosen the background by now, so setting this here affects only what
            // follows: the press offset and the embossed disabled label are left out.
            themed_face = true;
            int32_t arrow = theme->getMetric(kMetricOptionArrow);
            label_area = Rect(body.x, body.y, int32_t(body.width) - arrow, body.height);
            return;
        }
        rectangleBorder();
        int32_t bw = borderWidth();
        if (motif) {
            // The bar is 12 by 8 and ends 6 pixels inside the border. With the body's right edge
            // at 200 and a border of 2 it runs from 180 to 192.
            QKRectangle box = Rect(Right(body) - bw - 6 - 12, cy - 4, 12, 8);
            b.setDrawingColor(dc, kQKColorSlotBack, false, false);
            dc.fillRect(box, false);
            b.draw3DBorder(dc, box, 0, 2);
            label_area = Rect(body.x, body.y, int32_t(body.width) - bw - 25, body.height);
        } else if (mac) {
            int32_t h = body.height;
            // The arrows get a square as wide as the body is high, at the right end, and the label
            // centres in the rest.
            arrowPair(Rect(Right(body) - h, body.y, h, h));
            label_area = Rect(body.x, body.y, int32_t(body.width) - h, body.height);
            centre_in_label_area = true;
        } else {
            comboArrowBox();
            int32_t h = body.height;
            label_area = Rect(body.x + 4, body.y, int32_t(body.width) - h - 4, body.height);
            // A body at 0 of width 100 and height 20 gives a label area from 4, 76 wide, so a
            // label centres on 42. A theme that supports the option menu but didn't draw it leaves
            // this false, and lineX then centres on cx less 12.
            centre_in_label_area = theme == nullptr || !theme->isSupported(kQKWidgetOptionMenu);
        }
    }

    // Two small triangles, up above down, centred in the box: the Macintosh menu arrows.
    void arrowPair(const QKRectangle &box) {
        // The bases lie 2 pixels above and below the middle and the tips 6, giving two triangles 8
        // wide and 4 high with a gap of 4 between them.
        int32_t mx = box.x + int32_t(box.width) / 2, my = box.y + int32_t(box.height) / 2;
        b.setDrawingColor(dc, kQKColorSlotFore, false, false);
        QKPoint up[3] = {{C16(mx - 4), C16(my - 2)}, {C16(mx + 4), C16(my - 2)}, {C16(mx), C16(my - 6)}};
        QKPoint down[3] = {{C16(mx - 4), C16(my + 2)}, {C16(mx + 4), C16(my + 2)}, {C16(mx), C16(my + 6)}};
        dc.fillPolygon(up, 3);
        dc.fillPolygon(down, 3);
    }

    void comboArrowBox() {
        // The theme is given the whole body, not just the arrow's square, so nothing else is drawn
        // here when it succeeds.
        if (themeDraws(kQKWidgetComboBox) && drawWidget(kQKWidgetComboBox, body, b.widgetState(0))) {
            themed_face = true;
            return;
        }
        int32_t h = body.height, bw = borderWidth();
        if (motif) {
            QKRectangle box = Rect(Right(body) - h, body.y, h, h);
            b.setDrawingColor(dc, kQKColorSlotBack, false, false);
            dc.fillRect(box, false);
            b.draw3DBorder(dc, box, 0, uint16_t(bw));
            // The arrow stays inside the bevel and takes the shorter side, so a thick border
            // shrinks it instead of letting it cross the edge.
            QKRectangle in = QKRectangleInset(box, int16_t(bw));
            b.drawArrow(dc, in.x, in.y, in.width < in.height ? in.width : in.height, 1, false, false);
        } else if (mac)
            arrowPair(Rect(Right(body) - h, body.y, h, h));
        else
            b.drawArrow(dc, C16(Right(body) - h), body.y, uint16_t(h), 1, true, hilited);
    }

    void cascadeArrow() {
        int32_t right = Right(body);
        if (motif) {
            // Sunken is handed to both colour calls, so the two halves of the arrow change their
            // shading together while armed or focused.
            bool sunken = armed || b.getStateBits(kQKButtonStateFocused);
            // The arrow is split along cy to shade its halves differently. With right 100 and cy
            // 10 the tip is at 91,10 and the base runs down x 87 from 6 to 14.
            QKPoint upper[3] = {{C16(right - 13), C16(cy - 4)}, {C16(right - 9), C16(cy)}, {C16(right - 13), C16(cy)}};
            QKPoint lower[3] = {{C16(right - 13), C16(cy)}, {C16(right - 9), C16(cy)}, {C16(right - 13), C16(cy + 4)}};
            b.setDrawingColor(dc, kQKColorSlotTop, sunken, false);
            dc.fillPolygon(upper, 3);
            b.setDrawingColor(dc, kQKColorSlotBottom, sunken, false);
            dc.fillPolygon(lower, 3);
        } else {
            QKPoint arrow[3] = {{C16(right - 9), C16(cy)}, {C16(right - 13), C16(cy + 4)}, {C16(right - 13), C16(cy - 4)}};
            b.setDrawingColor(dc, kQKColorSlotFore, false, false);
            dc.fillPolygon(arrow, 3);
        }
        if (b.getFlag(kQKObjectFlagShowBorder))
            b.draw3DBorder(dc, body, armed ? 2 : 0, borderWidth());
    }

    void defaultRing() {
        // Any theme turns the ring off, even for a button it didn't draw. For a push button the
        // theme gets the default look as kQKWidgetStateDefault from widgetState.
        if (!b.getStateBits(kQKButtonStateDefaultLook) || theme != nullptr)
            return;
        uint16_t half = uint16_t(borderWidth() / 2);
        if (motif) {
            // A negative inset grows the rectangle, so this ring stands 4 pixels outside the body;
            // the Macintosh ring stands 3 outside and the Windows 95 one 1.
            QKRectangle ring = QKRectangleInset(body, -4);
            b.draw3DBorder(dc, ring, 2, half);
            b.drawBorder(dc, ring, half);
        } else if (mac) {
            b.setDrawingColor(dc, kQKColorSlotFore, false, false);
            dc.drawRoundRect(QKRectangleInset(body, -3), 8, true);
        } else
            b.drawBorder(dc, QKRectangleInset(body, -1), 1);
    }

    // The fill comes first because it would cover the borders and arrows, and the default ring
    // last, around the finished border.
    void backgroundAndBorder() {
        fill();
        switch (style) {
        case kQKButtonStyleRoundRect: roundRectBorder(); break;
        case kQKButtonStyleOval: ovalBorder(); break;
        case kQKButtonStyleMenu:
            switch (mode) {
            case kQKMenuModeTabbed: tabs(); break;
            case kQKMenuModePulldown: pulldownFrame(); break;
            case kQKMenuModeOption: optionIndicator(); break;
            case kQKMenuModeCascade:
                // A cascade item gets the full rectangle border only with auto-arm; its arrow is
                // drawn either way.
                if (b.getFlag(kQKButtonFlagAutoArm))
                    rectangleBorder();
                cascadeArrow();
                break;
            case kQKMenuModeComboBox:
                // Reached by a combo box without an entry field; one with a field is finished in
                // run before this.
                rectangleBorder();
                comboArrowBox();
                break;
            default: rectangleBorder(); break;
            }
            break;
        default: rectangleBorder(); break;
        }
        defaultRing();
    }

    // ---- 8. Tabs.
    int32_t tabWidth(QKStringRef label, bool &r_disabled, QKStringRef &r_shown) {
        uint32_t length = QKStringGetLength(label);
        // A leading parenthesis disables a tab and isn't shown: "(Print" is drawn as "Print". The
        // length is tested first because an empty label has no character 0.
        r_disabled = length != 0 && QKStringGetCharAtIndex(label, 0) == '(';
        r_shown = nullptr;
        // r_shown leaves with a reference of its own in both cases, and the caller has to release
        // it. If the copy fails the label is shown whole, parenthesis included, and the tab stays
        // disabled.
        if (!r_disabled || !QKStringCopySubstring(label, 1, length - 1, r_shown))
            r_shown = QKValueRetain(label);
        int32_t width = b.getTextBounds(r_shown).width;
        if (theme != nullptr && themeDraws(kQKWidgetTabItem))
            return width + theme->getMetric(kMetricTabLeftMargin) + theme->getMetric(kMetricTabRightMargin);
        // The extra width grows with the font: with ascent 12 it is 22 * 2 / 3 = 14, plus 7, so 21
        // pixels beyond the text.
        if (mac)
            return width + (ascent + 10) * 2 / 3 + 7;
        // The label is centred later, so 12 leaves 6 pixels on each side.
        return width + 12;
    }

    void tabs() {
        bool themed = themeDraws(kQKWidgetTabPane) && themeDraws(kQKWidgetTabItem);
        // The pane overlaps the row of tabs by 1 pixel. With ascent 12 the tabs cover rows 0 to 21
        // of the body and the pane starts at row 21, so no gap shows between them.
        int32_t row = ascent + 10;
        QKRectangle pane = Rect(body.x, body.y + row - 1, body.width, int32_t(body.height) - row + 1);
        if (themed)
            drawWidget(kQKWidgetTabPane, pane, disabled ? kQKWidgetStateDisabled : 0);
        else if (b.getFlag(kQKObjectFlagShowBorder))
            b.draw3DBorder(dc, pane, 0, borderWidth());
        int32_t x = body.x + (themed ? theme->getMetric(kMetricTabOffset) : 2);
        uint32_t count = b.getTabCount();
        QKRectangle selected_box{};
        int32_t selected = -1;
        for (uint32_t i = 0; i < count; i++) {
            bool off = false;
            QKStringRef shown = nullptr;
            int32_t w = tabWidth(b.getTab(i), off, shown);
            QKRectangle box = Rect(x, body.y, w, row);
            // The menu history counts from 1. With 0, or a number beyond the last tab, no tab is
            // in front and selected stays -1.
            bool front = i + 1 == b.getMenuHistory();
            if (front) {
                // Only the place is kept for the second pass. The label's reference is released
                // below like the others, so it is derived again later.
                selected = int32_t(i), selected_box = box;
            } else
                tab(i, box, shown, off, count, themed, false);
            QKValueRelease(shown);
            x += w;
        }
        // The selected tab is drawn last, in front of its neighbours.
        if (selected >= 0) {
            bool off = false;
            QKStringRef shown = nullptr;
            // Called for its label and disabled state; the width is dropped because selected_box
            // already has it.
            tabWidth(b.getTab(uint32_t(selected)), off, shown);
            tab(uint32_t(selected), selected_box, shown, off, count, themed, true);
            QKValueRelease(shown);
        }
    }

    void tab(uint32_t i, const QKRectangle &box, QKStringRef label, bool off, uint32_t count, bool themed, bool front) {
        if (themed) {
            uint32_t state = 0;
            if (front)
                state |= kQKWidgetStateHilited;
            if (off || disabled)
                state |= kQKWidgetStateDisabled;
            if (QKbuttonpressed && QKbuttontabpressed == i)
                state |= kQKWidgetStatePressed;
            // The hovered index isn't kept in the button, so the pointer test ties it to the
            // button being drawn.
            if (QKbuttontabhovered == i && b.pointerInside())
                state |= kQKWidgetStateInside;
            // The first test wins, so a single tab counts as first, not as last.
            uint32_t attributes = i == 0 ? kQKWidgetAttributeTabFirst
                                  : i + 1 == count ? kQKWidgetAttributeTabRight
                                                   : kQKWidgetAttributeTabLeft;
            drawWidget(kQKWidgetTabItem, box, state, attributes);
        } else {
            // The outline: left and top lit, right dark; the front tab stands 2 pixels taller
            // and opens into the pane.
            int32_t lift = front ? 2 : 0;
            // Both kinds end on the same row. For a box at y 10 and height 22 a back tab runs from
            // 12 to 32 and the front one from 10 to 32.
            QKRectangle r = Rect(box.x, box.y - lift + 2, box.width, int32_t(box.height) + lift - 2);
            if (front) {
                b.setDrawingColor(dc, kQKColorSlotBack, false, false);
                // Starting 1 pixel lower at full height, the fill goes one row past the tab's foot
                // and wipes out the pane's top edge there. This needs the pane to be drawn first.
                dc.fillRect(Rect(r.x + 1, r.y + 1, int32_t(r.width) - 2, r.height), false);
            }
            b.setDrawingColor(dc, kQKColorSlotTop, false, false);
            dc.fillRect(Rect(r.x, r.y + 2, 1, int32_t(r.height) - 2), false);
            dc.fillRect(Rect(r.x + 2, r.y, int32_t(r.width) - 4, 1), false);
            // A single pixel joins the top line to the left one and cuts the corner; the right
            // side has its dark counterpart.
            dc.fillRect(Rect(r.x + 1, r.y + 1, 1, 1), false);
            b.setDrawingColor(dc, kQKColorSlotBottom, false, false);
            dc.fillRect(Rect(Right(r) - 1, r.y + 2, 1, int32_t(r.height) - 2), false);
            dc.fillRect(Rect(Right(r) - 2, r.y + 1, 1, 1), false);
        }
        // Labels are centred in their tabs.
        int32_t w = b.getTextBounds(label).width;
        // The label of the front tab goes up 1 pixel with its raised outline. A themed tab isn't
        // lifted, so its label stays.
        int32_t baseline = box.y + 5 + ascent - (front && !themed ? 1 : 0);
        b.setDrawingColor(dc, kQKColorSlotFore, false, false);
        // Replaces the colour just set, so it has to follow it. In a disabled button the tabs keep
        // one common colour.
        if (off && !disabled)
            dc.setForeground(dc.getGray());
        b.drawText(dc, C16(box.x + (int32_t(box.width) - w) / 2), C16(baseline), label, font);
    }

    // ---- 9. The icon.
    // The Windows 95 look draws the icon and label of a pressed-in button 1 pixel down and
    // right.
    int32_t press_dx = 0;
    // Set by icon when it puts the image above the label, and read by label, so icon has to run
    // first.
    bool label_at_bottom = false;

    void pressOffset() {
        // Only the plain style, or a check box or radio button that shows an icon, moves its
        // content. A face drawn by the theme keeps it in place.
        bool shaped = style == kQKButtonStylePlain || (b.isCheckOrRadio() && b.getFlag(kQKButtonFlagShowIcon));
        if (win95 && hilited && three_d && shaped && !themed_face)
            press_dx = 1;
    }

    QKImage *shownIcon() const {
        QKButtonIcons *icons = b.getIcons();
        return b.getFlag(kQKButtonFlagShowIcon) && icons != nullptr ? icons->shown : nullptr;
    }

    // The body inset by the margins and the border width; an empty dimension collapses to its
    // centre.
    QKRectangle contentRect() const {
        int32_t bw = borderWidth();
        int32_t l = body.x + leftMargin() + bw, r = Right(body) - rightMargin() - bw;
        int32_t t = body.y + b.topMargin + bw, d = Bottom(body) - b.bottomMargin - bw;
        // Margins that cross meet halfway: with edges 8 and 2 both become 5, so the width is 0 and
        // the place stays in the middle.
        if (r < l)
            l = r = (l + r) / 2;
        if (d < t)
            t = d = (t + d) / 2;
        return Rect(l, t, r - l, d - t);
    }

    void icon() {
        QKImage *image = shownIcon();
        if (image == nullptr)
            return;
        // With a gravity the image places itself in the content area; text alignment, the press
        // offset and the hilite are not applied.
        if (b.getIconGravity() != 0) {
            image->drawInRect(dc, contentRect(), b.getIconGravity());
            return;
        }
        const QKRectangle &own = image->getRect();
        int32_t x = cx, y = cy;
        uint32_t align = b.getFlags() & kQKButtonFlagTextAlign;
        // The icon goes to the side opposite the text: right-aligned text puts it at the left
        // margin, left-aligned text at the right.
        if (align == kQKButtonFlagAlignRight)
            x = body.x + leftMargin() + own.width / 2;
        else if (align == kQKButtonFlagAlignCenter) {
            if (labelShown()) {
                int32_t lines = 1;
                QKStringRef text = b.getLabel();
                uint32_t length = QKStringGetLength(text);
                // The last character is left out, so a line feed at the end adds no line, the same
                // count as in label.
                for (uint32_t i = 0; i + 1 < length; i++)
                    if (QKStringGetCharAtIndex(text, i) == '\n')
                        lines++;
                // Raises the icon by half the height of the text and 1 more: two lines of 16 give
                // 2 * 16 / 2 + 1 = 17 pixels.
                y -= lines * b.lookupEffectiveTextHeight() / 2 + 1;
                label_at_bottom = true;
            }
        } else
            x = Right(body) - rightMargin() - own.width / 2;
        // press_dx serves both axes, as the offset is the same down and right.
        image->drawCentred(dc, C16(x + press_dx), C16(y + press_dx), hilited);
    }

    // ---- 10. The label lines.
    bool labelShown() const {
        // run calls label only when this holds, so label can rely on a text that isn't empty. Tabs
        // draw their labels themselves.
        return b.getFlag(kQKButtonFlagShowName) && b.getItemKind() != kQKButtonItemSeparator &&
               !QKStringIsEmpty(b.getLabel()) && mode != kQKMenuModeTabbed;
    }

    // With cy 20, ascent 12, descent 4 and line height 16, one line has its baseline at 20 + 12 -
    // 6 + 4 - 2 = 28. Two lines start at 20 + 12 - 16 + 4 - 2 = 18, and the second follows at 34.
    int32_t firstBaseline(uint32_t lines) const {
        int32_t line_height = b.lookupEffectiveTextHeight();
        int32_t total = lines <= 1 ? ascent : int32_t(lines) * line_height;
        return cy + ascent - total / 2 + descent - 2;
    }

    // The x of a line of the width by the text alignment.
    int32_t lineX(int32_t width, bool first) const {
        uint32_t align = b.getFlags() & kQKButtonFlagTextAlign;
        int32_t bw = borderWidth(), h = body.height;
        bool cascade = mode == kQKMenuModeCascade;
        if (align == kQKButtonFlagAlignRight) {
            int32_t x = Right(body) - bw - rightMargin() - width + 2;
            // Keeps the text clear of the indicator: 24 pixels for an option menu, the body's
            // height for a cascade. Centred text moves by half as much, 12 or h / 2.
            if (mode == kQKMenuModeOption)
                x -= 24;
            if (cascade)
                x -= h;
            return x;
        }
        if (align == kQKButtonFlagAlignCenter) {
            if (centre_in_label_area)
                return label_area.x + (int32_t(label_area.width) - width) / 2;
            int32_t x = cx - width / 2;
            if (mode == kQKMenuModeOption || mode == kQKMenuModeComboBox)
                x -= 12;
            if (cascade)
                x -= h / 2;
            return x;
        }
        int32_t x = body.x + bw + leftMargin() - 2;
        // Only the first line moves past the glyph; the following lines start at the left margin.
        if (first && glyphBox())
            x += kQKButtonGlyphSize + leftMargin();
        if (win95 && b.isCheckOrRadio())
            x -= 1;
        return x;
    }

    // Check boxes and radio buttons without showIcon have a glyph and their label after it.
    bool glyphBox() const { return b.isCheckOrRadio() && !b.getFlag(kQKButtonFlagShowIcon); }

    void labelColour() {
        // item_color is the theme's colour for this item and goes with the background the theme
        // drew; the button's own fore colour is used otherwise.
        if (themed_item)
            dc.setForeground(item_color);
        else
            b.setDrawingColor(dc, kQKColorSlotFore, false, false);
    }

    void drawLine(QKStringRef line, int32_t x, int32_t y, int32_t width) {
        // The embossed look draws the text twice, first 1 pixel down and right, then in place on
        // top. Swapping the two would cover the text with its own edge. A themed background gets a
        // single plain copy.
        if (disabled && win95 && !themed_item && !themed_face) {
            b.setDrawingColor(dc, kQKColorSlotBottom, true, false);
            b.drawText(dc, C16(x + 1), C16(y + 1), line, font);
            b.setDrawingColor(dc, kQKColorSlotTop, true, false);
        } else
            labelColour();
        b.drawText(dc, C16(x), C16(y), line, font);
        // 0xffff means not looked up yet, so a label of several lines asks for its style once.
        if (text_style == 0xffff)
            text_style = b.lookupEffectiveTextStyle();
        // Both lines are drawn in the colour of the last text copy. The underline lies 1 pixel
        // under the baseline and the strikeout half the ascent above it, 6 pixels for an ascent of
        // 12.
        if ((text_style & kQKTextStyleUnderline) != 0)
            dc.fillRect(Rect(x, y + 1, width, 1), false);
        if ((text_style & kQKTextStyleStrikeout) != 0)
            dc.fillRect(Rect(x, y - ascent / 2, width, 1), false);
    }

    void acceleratorText(int32_t y) {
        QKStringRef text = b.getAcceleratorText();
        if (QKStringIsEmpty(text))
            return;
        int32_t width = b.getTextBounds(text).width;
        int32_t x = Right(body) - rightMargin();
        // With the default margin, or in a menu item, the text ends at the margin. A margin set
        // otherwise serves as a column: with the right edge at 200 and a margin of 60 the text
        // starts at 140.
        if (rightMargin() == kQKButtonDefaultMargin || b.getItemKind() == kQKButtonItemMenuItem)
            x -= width;
        labelColour();
        b.drawText(dc, C16(x), C16(y), text, font);
    }

    // The line of the mnemonic: the underline spans its character, 2 pixels under the
    // baseline. The mnemonic counts into the whole label, line feeds included.
    void mnemonic(QKStringRef line, uint32_t line_start, int32_t x, int32_t y) {
        // The mnemonic counts from 1 and 0 means none. In "Save", line feed, "All", mnemonic 6 is
        // index 5; the second line starts at 5, so its A is underlined.
        uint32_t m = b.getMnemonic();
        if (mac || m == 0)
            return;
        uint32_t index = m - 1;
        uint32_t length = QKStringGetLength(line);
        // The end is exclusive, so a mnemonic that falls on a line feed belongs to no line and
        // draws nothing.
        if (index < line_start || index >= line_start + length)
            return;
        uint32_t at = index - line_start;
        QKStringRef before = nullptr, both = nullptr;
        // If the second copy fails the first may already exist, so it is released before leaving.
        if (!QKStringCopySubstring(line, 0, at, before) || !QKStringCopySubstring(line, 0, at + 1, both)) {
            QKValueRelease(before);
            return;
        }
        // Both ends come from measuring the text up to the character and including it, so the
        // underline follows the font's spacing within the line.
        int32_t x0 = x + (at == 0 ? 0 : b.getTextBounds(before).width);
        int32_t x1 = x + b.getTextBounds(both).width;
        QKValueRelease(before);
        QKValueRelease(both);
        labelColour();
        dc.fillRect(Rect(x0, y + 2, x1 - x0, 1), false);
    }

    // The effective text style, looked up at the first line drawn.
    uint16_t text_style = 0xffff;
    // The label's first line box (for the focus rectangle of a check box).
    QKRectangle first_line_box{};
    // Stays 0 when no label was drawn; labelColumn and focusRectangle tell the cases apart by it.
    uint32_t label_lines = 0;
    int32_t first_baseline = 0;

    void label() {
        QKStringRef text = b.getLabel();
        uint32_t length = QKStringGetLength(text);
        uint32_t lines = 1;
        // A line feed at the very end opens no line: "A" with one after it counts as 1, and the
        // loop below copies just the "A".
        for (uint32_t i = 0; i < length; i++)
            if (QKStringGetCharAtIndex(text, i) == '\n' && i + 1 < length)
                lines++;
        label_lines = lines;
        int32_t y = label_at_bottom ? Bottom(body) - b.bottomMargin - descent - 1 : firstBaseline(lines);
        if (win95 && b.isCheckOrRadio())
            y += 1;
        y += press_dx;
        // Taken after the offsets are added, so the label column lines up with the text as it is
        // really drawn.
        first_baseline = y;
        int32_t line_height = b.lookupEffectiveTextHeight();
        uint32_t start = 0;
        for (uint32_t n = 0; n < lines; n++) {
            uint32_t end = start;
            while (end < length && QKStringGetCharAtIndex(text, end) != '\n')
                end++;
            // A label of one line is drawn as it is; only lines of a longer one are copied.
            QKStringRef line = nullptr;
            if (lines == 1 && end == length)
                line = QKValueRetain(text);
            else if (!QKStringCopySubstring(text, start, end - start, line))
                return;
            // Each line is measured by itself, so centred and right-aligned lines are placed
            // independently of each other.
            int32_t width = b.getTextBounds(line).width;
            int32_t x = lineX(width, n == 0) + press_dx;
            // One pixel of room on each side. For x 20, baseline 28, width 40, ascent 12 and
            // descent 4 the box is at 19,15 and measures 42 by 18.
            if (n == 0)
                first_line_box = Rect(x - 1, y - ascent - 1, width + 2, ascent + descent + 2);
            drawLine(line, x, y, width);
            // The accelerator stands beside the first line only.
            if (n == 0)
                acceleratorText(y);
            // Needs the line's start in the whole label, because the mnemonic is counted from
            // there.
            mnemonic(line, start, x, y);
            QKValueRelease(line);
            y += line_height;
            // Steps over the line feed. After the last line start may lie beyond the length, but
            // the loop ends before it is used.
            start = end + 1;
        }
    }

    // ---- 11. The label column shows the name.
    void labelColumn() {
        if (!b.getFlag(kQKButtonFlagHasLabelWidth) || b.getLabelWidth() == 0)
            return;
        QKStringRef name = QKNameGetString(b.getName());
        if (QKStringIsEmpty(name))
            return;
        // Shares the baseline of the first label line when there is one, otherwise it sits where a
        // single line would.
        int32_t y = label_lines != 0 ? first_baseline : firstBaseline(1);
        b.setDrawingColor(dc, kQKColorSlotFore, false, false);
        // Starts from rect, not body: bodyRect moved the body right to make this column.
        b.drawText(dc, C16(rect.x + leftMargin()), C16(y), name, font);
    }

    // ---- 12. The dotted focus rectangle of the Windows 95 look.
    void focusRectangle() {
        if (!win95 || !b.getStateBits(kQKButtonStateFocused) || b.getFlag(kQKButtonFlagAutoArm))
            return;
        // A check box or radio button with a one-line label has the rectangle around its text; the
        // others have it 3 pixels inside the body.
        QKRectangle r = b.isCheckOrRadio() && label_lines == 1 ? first_line_box : QKRectangleInset(body, 3);
        // Ink and line attributes are kept and put back at the end, because the glyph is drawn
        // next and would otherwise come out inverted.
        uint8_t ink = dc.getInk();
        uint16_t width, line_style, cap, join;
        dc.getLineAttributes(width, line_style, cap, join);
        static const uint8_t kDots[2] = {1, 1};
        // With this ink a black source inverts the pixels beneath it, so the dots show on light
        // and dark faces alike.
        dc.setInk(kQKInkNotSrcXor);
        dc.setForeground(dc.getBlack());
        dc.setLineAttributes(1, kQKLineOnOffDash, cap, join);
        dc.setDashes(0, kDots, 2);
        dc.drawRect(r, true);
        dc.setLineAttributes(width, line_style, cap, join);
        dc.setInk(ink);
    }

    // ---- 13. The check box and radio glyphs.
    QKRectangle glyphRect() const {
        // Starts at the margin less 2, which leaves the first label line room to follow. In a body
        // 22 high the 13-pixel glyph sits (22 - 13) / 2 + 1 = 5 pixels down.
        return Rect(body.x + leftMargin() - 2, body.y + (int32_t(body.height) - kQKButtonGlyphSize) / 2 + 1,
                    kQKButtonGlyphSize, kQKButtonGlyphSize);
    }

    void diamond(const QKRectangle &box, int32_t inset) {
        // The corners lie on the last pixels, hence the 1 taken off: a box at 0 of size 13 gives
        // corners at 0 and 12 with the middle at 6.
        int32_t l = box.x + inset, t = box.y + inset, r = Right(box) - 1 - inset, d = Bottom(box) - 1 - inset;
        int32_t mx = (l + r) / 2, my = (t + d) / 2;
        QKPoint points[4] = {{C16(mx), C16(t)}, {C16(r), C16(my)}, {C16(mx), C16(d)}, {C16(l), C16(my)}};
        dc.fillPolygon(points, 4);
    }

    // With the show-hilite flag an unhilited button has no glyph, yet lineX still keeps its room,
    // so the label doesn't jump when the hilite changes.
    void glyph() {
        if (!glyphBox() || themed_item || (!hilited && b.getFlag(kQKButtonFlagShowHilite)))
            return;
        QKRectangle box = glyphRect();
        bool radio = style == kQKButtonStyleRadio;
        // An auto-arm button skips the theme's glyph and gets the one of the look.
        if (theme != nullptr && !b.getFlag(kQKButtonFlagAutoArm)) {
            uint32_t kind = radio ? kQKWidgetRadioButton : kQKWidgetCheckBox;
            if (theme->isSupported(kind) && drawWidget(kind, box, b.widgetState(kind)))
                return;
        }
        if (motif)
            motifGlyph(Rect(box.x + 2, box.y - 1, box.width, box.height), radio);
        else if (mac)
            macGlyph(box, radio);
        else
            windowsGlyph(box, radio);
    }

    // The radio diamond is built from back to front. In a box of 13 the first covers 0 to 12, the
    // second 2 to 12 and the inside 2 to 10, which leaves the first colour's rim at the upper left
    // and the second's at the lower right.
    void motifGlyph(const QKRectangle &box, bool radio) {
        uint32_t inside = hilited ? kQKColorSlotHilite : kQKColorSlotBack;
        if (radio) {
            b.setDrawingColor(dc, kQKColorSlotTop, hilited, false);
            diamond(box, 0);
            b.setDrawingColor(dc, kQKColorSlotBottom, hilited, false);
            diamond(Rect(box.x + 1, box.y + 1, box.width, box.height), 1);
            b.setDrawingColor(dc, inside, false, false);
            diamond(box, 2);
            return;
        }
        b.setDrawingColor(dc, inside, false, false);
        dc.fillRect(QKRectangleInset(box, 2), false);
        if (three_d)
            b.draw3DBorder(dc, box, hilited ? 2 : 0, 2);
        else
            b.drawBorder(dc, box, 2);
    }

    void macGlyph(const QKRectangle &box, bool radio) {
        bool pressed = pressedInside();
        // The look's own glyphs, drawn in black on white; the pressed look and own colours
        // are drawn here.
        uint16_t index = 0;
        // The ready-made icon serves only while the button isn't pressed and has no fore colour of
        // its own. If it can't be had, the drawing below takes over.
        if (!pressed && !b.getColorIndex(kQKColorSlotFore, index)) {
            uint32_t which = radio ? (hilited ? kQKBuiltinIconRadioOn : kQKBuiltinIconRadioOff)
                                   : (hilited ? kQKBuiltinIconCheckOn : kQKBuiltinIconCheckOff);
            if (QKImage *image = QKImageGetBuiltinIcon(which)) {
                // The 13 x 13 glyph sits 1 pixel in from the icon's top left.
                image->drawCentred(dc, C16(box.x + 7), C16(box.y + 7), false);
                return;
            }
        }
        dc.setForeground(pressed ? Rgb(0xc0, 0xc0, 0xc0) : dc.getWhite());
        if (radio)
            dc.fillArc(box, 0, 360, false);
        else
            dc.fillRect(box, false);
        b.setDrawingColor(dc, kQKColorSlotFore, false, false);
        if (radio) {
            dc.drawArc(box, 0, 360, true);
            if (hilited)
                dc.fillArc(QKRectangleInset(box, 4), 0, 360, false);
            return;
        }
        dc.drawRect(box, true);
        if (hilited) {
            // The cross stays 2 pixels inside the frame: in a box of 13 at 0 it runs from 2,2 to
            // 10,10 and from 10,2 to 2,10.
            dc.drawLine(C16(box.x + 2), C16(box.y + 2), C16(Right(box) - 3), C16(Bottom(box) - 3));
            dc.drawLine(C16(Right(box) - 3), C16(box.y + 2), C16(box.x + 2), C16(Bottom(box) - 3));
        }
    }

    void windowsGlyph(const QKRectangle &box, bool radio) {
        bool pressed = pressedInside();
        // The face changes only while the pointer is inside, so dragging off a pressed button
        // shows it released. The mark depends on the armed state instead.
        QKColor face = pressed ? dc.getBackgroundColor() : dc.getWhite();
        QKColor mark = armed ? dc.getGray() : dc.getBlack();
        if (radio) {
            dc.setForeground(face);
            dc.fillArc(box, 0, 360, false);
            // Sunken: the upper left half dark, the lower right light.
            dc.setForeground(dc.getGray());
            // Angles run counter-clockwise from three o'clock: 45 to 225 is the upper left half,
            // and the arc from 225 closes the circle.
            dc.drawArc(box, 45, 180, true);
            dc.setForeground(dc.getWhite());
            dc.drawArc(box, 225, 180, true);
            dc.setForeground(dc.getBlack());
            dc.drawArc(QKRectangleInset(box, 1), 45, 180, true);
            if (hilited) {
                dc.setForeground(mark);
                // An inset of 4 on each side leaves a dot 5 pixels across in the glyph of 13.
                dc.fillArc(QKRectangleInset(box, 4), 0, 360, false);
            }
            return;
        }
        dc.setForeground(face);
        dc.fillRect(QKRectangleInset(box, 2), false);
        b.draw3DBorder(dc, box, 2, 2);
        if (hilited) {
            // The check inside the 9 by 9 face.
            int32_t x = box.x + 2, y = box.y + 2;
            // The lower three points repeat the upper three 3 pixels down, in reverse order, so
            // the stroke is 3 high throughout and the outline closes without crossing itself.
            QKPoint check[6] = {{C16(x + 1), C16(y + 3)}, {C16(x + 3), C16(y + 5)}, {C16(x + 7), C16(y + 1)},
                                {C16(x + 7), C16(y + 4)}, {C16(x + 3), C16(y + 8)}, {C16(x + 1), C16(y + 6)}};
            dc.setForeground(mark);
            dc.fillPolygon(check, 6);
        }
    }

    // The order carries state: the background steps may set themed_face, which pressOffset reads;
    // icon sets label_at_bottom for label; label leaves the baseline and line box that labelColumn
    // and focusRectangle use.
    void run() {
        bodyRect();
        // A combo box shows its entry field in place of a label.
        if (QKField *field = b.getEntryField()) {
            comboArrowBox();
            static_cast<QKControl *>(field)->draw(dc, rect);
            // Leaves before the background, label column, focus rectangle and glyph, none of which
            // a combo box with a field gets here.
            return;
        }
        themed_face = themedPushButton();
        // Tried only after the push button was refused, so at most one of the two flags is set at
        // this point.
        if (!themed_face)
            themed_item = themedMenuBackground();
        if (!themed_face && !themed_item)
            backgroundAndBorder();
        else if (themed_face)
            defaultRing();
        // Has to wait for the background, since a themed option menu or combo box sets themed_face
        // there, and has to come before the icon and label that use the offset.
        pressOffset();
        icon();
        if (labelShown())
            label();
        labelColumn();
        focusRectangle();
        glyph();
    }
};

void QKButton::draw(QKDrawingContext &context, const QKRectangle &) {
    // The blend level is a percentage scaled to 255: 50 gives 127 and 100 gives 255.
    context.setOpacity(uint8_t(uint32_t(getBlendLevel()) * 255 / 100));
    context.setInk(getInk());
    if (const QKBitmapEffects *effects = getBitmapEffects()) {
        // The negative inset grows the layer by the focus border's width. If the layer can't be
        // started nothing is drawn, the selection handles included, and there is no layer to end.
        if (!context.beginLayerWithEffects(effects, QKRectangleInset(getRect(), int16_t(-getFocusBorderWidth()))))
            return;
    } else
        context.beginLayer(getInk() != kQKInkSrcCopy);
    QKButtonPainter painter(*this, context);
    painter.run();
    context.endLayer();
    // Drawn after the layer has ended, so the handles aren't part of the button's effects layer.
    if (getStateBits(kQKObjectStateSelected))
        drawSelectionHandles(context);
}

// ---------------------------------------------------------------------------------------
// The widget state, hover and shape.

uint32_t QKButton::widgetState(uint32_t kind) {
    // Disabled excludes the other states: no pressed, hover, focus or default bit is added to it.
    if (getFlag(kQKObjectFlagDisabled))
        return kQKWidgetStateDisabled;
    bool hilited = getStateBits(kQKButtonStateHilited | kQKButtonStateMixed);
    bool selected = getStateBits(kQKObjectStateSelected);
    bool inside = pointerInside();
    bool over_field = false;
    // Over the entry field of a combo box the mouse belongs to the field, so the button doesn't
    // look pressed there.
    if (m_entry_field != nullptr) {
        const QKRectangle &r = static_cast<QKControl *>(m_entry_field)->getRect();
        over_field = QKRectangleContainsPoint(r, getLastMouseX(), getLastMouseY());
    }
    uint32_t state = 0;
    // A push button also needs the hilite, so one that doesn't hilite under the mouse isn't shown
    // pressed.
    if (getStateBits(kQKButtonStatePressed) && inside && !selected && !over_field &&
        (kind != kQKWidgetPushButton || hilited))
        state |= kQKWidgetStatePressed;
    if (hilited)
        state |= kQKWidgetStateHilited;
    if (m_hover != 0 && inside && !selected)
        state |= kQKWidgetStateInside;
    if (getStateBits(kQKButtonStateFocused))
        state |= kQKWidgetStateFocused;
    if (kind == kQKWidgetPushButton) {
        // For a push button the hilite itself means the pressed face, even when no mouse button is
        // down.
        if (hilited)
            state |= kQKWidgetStatePressed;
        if (getStateBits(kQKButtonStateDefaultLook))
            state |= kQKWidgetStateDefault;
    }
    return state;
}

// Passing 0 for the other styles loses nothing, because widgetState treats only the push button
// kind differently.
uint32_t QKButton::getMouseState() {
    return widgetState(getStyle() == kQKButtonStylePlain ? kQKWidgetPushButton : 0);
}

// True when nothing but the icon shows and neither hover nor auto-hilite would swap it. It decides
// both the hover redraw and whether the shape may follow the image, so a new visible part or hover
// effect needs a test here.
bool QKButton::isBareIcon() {
    if (!getFlag(kQKButtonFlagShowIcon) || getFlag(kQKButtonFlagShowName) || getFlag(kQKObjectFlagShadow) ||
        getFlag(kQKObjectFlagOpaque) || getFlag(kQKObjectFlagShowBorder))
        return false;
    bool hilited = getStateBits(kQKButtonStateHilited | kQKButtonStateMixed);
    if ((hilited && getFlag(kQKButtonFlagHiliteBorder)) ||
        (getStateBits(kQKButtonStateArmed) && getFlag(kQKButtonFlagArmBorder)))
        return false;
    // Focus counts only when its border may be shown; the extra flag that hides the border keeps
    // the icon bare.
    if (getStateBits(kQKButtonStateFocused) && (getExtraFlags() & kQKExtraFlagHideFocusBorder) == 0)
        return false;
    if (m_entry_field != nullptr)
        return false;
    if (getFlag(kQKButtonFlagAutoHilite) && getIconId(kQKButtonIconHilite) != 0)
        return false;
    return getIconId(kQKButtonIconHover) == 0;
}

bool QKButton::needsHoverRedraw() {
    return !isBareIcon();
}

// Always returns true. A bare icon gives an empty shape, a mask or the image's rectangle, and any
// other button its whole rectangle. A mask keeps the image's bitmap locked until unlockShape is
// called.
bool QKButton::lockShape(QKObjectShape &r_shape) {
    r_shape = QKObjectShape{};
    if (isBareIcon()) {
        QKImage *image = m_icons != nullptr ? m_icons->shown : nullptr;
        if (image == nullptr) {
            r_shape.kind = kQKShapeEmpty;
            return true;
        }
        // Where drawCentred puts the image in the content area.
        const QKRectangle &r = getRect(), &own = image->getRect();
        int32_t cx = r.x + leftMargin + (int32_t(r.width) - leftMargin - rightMargin) / 2;
        int32_t cy = r.y + topMargin + (int32_t(r.height) - topMargin - bottomMargin) / 2;
        QKRectangle placed = Rect(cx - own.width / 2, cy - own.height / 2, own.width, own.height);
        QKImageBitmap *bitmap = nullptr;
        r_shape.rect = placed;
        // An image without transparency is unlocked at once and, like one that can't be locked,
        // gives the plain rectangle of its placed size.
        if (image->lockBitmap(bitmap, true)) {
            if (QKImageBitmapHasTransparency(bitmap)) {
                r_shape.kind = kQKShapeMask;
                r_shape.bitmap = bitmap;
                r_shape.scale = 1.0f;
                r_shape.origin = QKPoint{placed.x, placed.y};
                return true;
            }
            image->unlockBitmap(bitmap);
        }
        r_shape.kind = kQKShapeRectangle;
        return true;
    }
    r_shape.kind = kQKShapeRectangle;
    r_shape.rect = getRect();
    return true;
}

// Only a mask holds a lock. It is returned through the image shown now, so the shown icon has to
// stay the same between the two calls.
void QKButton::unlockShape(QKObjectShape &x_shape) {
    if (x_shape.kind == kQKShapeMask && x_shape.bitmap != nullptr && m_icons != nullptr && m_icons->shown != nullptr)
        m_icons->shown->unlockBitmap(x_shape.bitmap);
    // Clearing the shape drops the bitmap pointer, so a second call with it unlocks nothing.
    x_shape = QKObjectShape{};
}
