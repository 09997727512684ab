/*
 * Shows a tip text in a small window of its own, sized to its lines, and drives it with two
 * delayed messages on the display. setTip stores the text and scheduleTip the pointer position and
 * target; either can arm QKN_internal, and when that fires, timer calls openTip. openTip checks
 * the stored state again, makes the font, measures the lines and opens the window, and draw later
 * splits the text in the same way. The free functions at the end work on the single QKtooltip, and
 * those that forward to it do nothing while it is null.
 */
#include "controls/tooltip.h"

#include <new>

#include "foundation/bidi.h"
#include "graphics/drawing_context.h"
#include "objects/control.h"
#include "objects/object_colors.h"
#include "objects/theme.h"
#include "platform/services/engine_record.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "stacks/card.h"
#include "stacks/card_hooks.h"
#include "stacks/dispatcher.h"
#include "text/fonts/font.h"

QKTooltip *QKtooltip = nullptr;

namespace {

// The plain text style of the font cache.
constexpr uint32_t kPlainStyle = 85;
constexpr int32_t kTooltipMode = 14;
constexpr int32_t kPaletteMode = 4;

bool TextEmpty(QKStringRef text) {
    return text == nullptr || QKStringIsEmpty(text);
}

// The theme's extra height of a tip: 0 before Windows 5.0, 2 up to 6.0, 3 from 6.0 on.
int32_t ThemeExtraHeight() {
    if (QKThemeGet() == nullptr)
        return 0;
    uint16_t version = QKplatformengine.system_version;
    return version < 0x500 ? 0 : version < 0x600 ? 2 : 3;
}

// "Tahoma" 11 from Windows 5.0 on, else the engine's tooltip font.
bool MakeFont(QKFont *&r_font) {
    bool tahoma = QKplatformengine.system_version >= 0x500;
    QKStringRef face = nullptr;
    // Either branch leaves face holding one reference of its own, so the single release below fits
    // both.
    if (tahoma ? !QKStringCreateWithCString("Tahoma", face) : (face = QKValueRetain(QKtooltipfontname)) == nullptr)
        return false;
    QKNameRef name = nullptr;
    bool made = QKNameCreate(face, name) && QKFontCreate(name, kPlainStyle, tahoma ? 11 : QKtooltipfontsize, r_font);
    QKValueRelease(name);
    QKValueRelease(face);
    return made;
}

} // namespace

QKTooltip::QKTooltip() {
    assignNameFromCString("Tool Tip");
    setMessagesSuppressed(false);
    // The template array starts at kQKTemplateKindFirst, hence the subtraction. The type check
    // guards the cast; with no card template a plain card is made instead.
    QKObject *model = QKtemplates[8 - kQKTemplateKindFirst];
    QKCard *card = model != nullptr && model->getType() == kQKObjectTypeCard
                       ? new (std::nothrow) QKCard(*static_cast<QKCard *>(model))
                       : new (std::nothrow) QKCard;
    if (card != nullptr) {
        card->setId(newId());
        addCard(card);
        card->setMessagesSuppressed(false);
    }
}

QKTooltip::~QKTooltip() {
    // Also cancels the pending messages, so no timer reaches a deleted tooltip.
    closeWindow();
    QKValueRelease(m_text);
    m_text = nullptr;
}

void QKTooltip::close() {
    // The font lives only as long as one showing; openTip makes a new one each time.
    QKFont::release(m_font);
    m_font = nullptr;
    QKStack::close();
}

void QKTooltip::closeWindow() {
    // Released here as well as in close, because a font can be held while no window is open.
    QKFont::release(m_font);
    m_font = nullptr;
    if (QKdisplay != nullptr)
        QKdisplay->cancelMessages(this, nullptr);
    if (isWindowOpen())
        close();
}

void QKTooltip::forgetObject(QKObject *object) {
    // The target is not owned. Once it is cleared, a QKN_internal still pending makes openTip
    // return at once.
    if (m_target == object)
        m_target = nullptr;
}

void QKTooltip::scheduleTip(int16_t x, int16_t y, QKObject *target) {
    // Cancelling first makes each move restart the wait, so the tip opens only after the pointer
    // has rested for QKtooltipdelay.
    if (QKdisplay != nullptr)
        QKdisplay->cancelMessages(this, nullptr);
    // Stored even without a text, since a later setTip arms the timer itself and openTip then uses
    // these values.
    m_position = QKPoint{x, y};
    m_target = target;
    if (TextEmpty(m_text) || QKdisplay == nullptr)
        return;
    if (isWindowOpen()) {
        QKdisplay->delayMessage(this, QKN_internal2, QKtooltiptime);
        return;
    }
    // m_shown stays true after the window has timed out, so further moves do not bring the same
    // tip back until setTip gets a different text or closeTip runs. A delay of 0 schedules
    // nothing.
    if (m_shown || QKtooltipdelay == 0)
        return;
    QKdisplay->delayMessage(this, QKN_internal, QKtooltipdelay);
}

void QKTooltip::setTip(QKStringRef text) {
    if (TextEmpty(text)) {
        closeTip();
        return;
    }
    // The same text again leaves m_shown and a running timer as they are.
    if (m_text != nullptr && QKStringIsEqualTo(m_text, text, kQKStringOptionExact))
        return;
    QKStringRef old = m_text;
    m_text = QKValueRetain(text);
    QKValueRelease(old);
    m_shown = false;
    // A window that is already closing counts as closed: the new text waits for the delay.
    if (!isWindowOpen() || getStateBits(kQKStackStateClosing)) {
        if (QKtooltipdelay != 0 && QKdisplay != nullptr)
            QKdisplay->delayMessage(this, QKN_internal, QKtooltipdelay);
        return;
    }
    // The size is fixed at opening, so a new text needs a new opening. If openTip's checks fail,
    // the tip stays closed.
    close();
    openTip();
}

void QKTooltip::closeTip() {
    if (!TextEmpty(m_text)) {
        // Lets the same text show again when it is set later.
        m_shown = false;
        if (isWindowOpen() && !getStateBits(kQKStackStateClosing))
            close();
        if (QKdisplay != nullptr)
            QKdisplay->cancelMessages(this, nullptr);
    }
    QKValueRelease(m_text);
    m_text = nullptr;
}

void QKTooltip::timer(QKNameRef name, QKParameter *) {
    if (name == QKN_internal)
        openTip();
    else if (isWindowOpen())
        close();
}

// One more than the number of line ends: "ab\ncd\n" gives 3, the last line being empty.
uint32_t QKTooltip::countLines() const {
    uint32_t count = 1, length = QKStringGetLength(m_text), at = 0, found = 0;
    while (at < length && QKStringFirstIndexOfChar(m_text, '\n', at, kQKStringOptionExact, found)) {
        count++;
        at = found + 1;
    }
    return count;
}

// Counts index from 0 and scans from the start of the text on every call. For "ab\ncd\n", index 1
// gives "cd" and index 2 starts at the length, 6, and gives an empty line.
bool QKTooltip::copyLine(uint32_t index, QKStringRef &r_line) const {
    uint32_t length = QKStringGetLength(m_text), start = 0, found = 0;
    for (uint32_t i = 0; i < index; i++) {
        if (!QKStringFirstIndexOfChar(m_text, '\n', start, kQKStringOptionExact, found))
            return false;
        start = found + 1;
    }
    uint32_t end = start < length && QKStringFirstIndexOfChar(m_text, '\n', start, kQKStringOptionExact, found)
                       ? found
                       : length;
    return QKStringCopySubstring(m_text, start, end - start, r_line);
}

int32_t QKTooltip::lineHeight() const {
    return m_font != nullptr ? m_font->getAscent() + m_font->getDescent() : 0;
}

void QKTooltip::openTip() {
    // Checked here and not only when scheduling, because text, target and focus may change during
    // the delay.
    if (TextEmpty(m_text) || m_target == nullptr)
        return;
    QKStack *stack = m_target->getStack();
    if (stack == nullptr || !QKRectangleContainsPoint(m_target->getRect(), m_position.x, m_position.y))
        return;
    if (!stack->getStateBits(kQKStackStateKeyFocus) && !(stack->getOpenCount() != 0 && stack->getMode() == kPaletteMode))
        return;
    QKPoint at = stack->stackToScreenPoint(m_position);
    QKRectangle anchor = {at.x, at.y, 16, 16};
    setParent(QKdispatcher);
    minWidth = minHeight = 1;
    QKColor back;
    // Looked up at each opening, so a changed colour name applies from the next tip; an unknown
    // name leaves the slot alone.
    if (QKtooltipcolorname != nullptr && QKDisplay::lookupColor(QKtooltipcolorname, back))
        setColorSlot(kQKColorSlotBack, back, QKtooltipcolorname);
    QKFont::release(m_font);
    m_font = nullptr;
    if (!MakeFont(m_font))
        return;
    // With an extra height of 3, a line height of 14 and two lines, the height is 3 + 2 * (14 + 3)
    // = 37. A widest line of 60 gives a width of 68, and draw starts the text 4 in from the left.
    int32_t width = 0, height = ThemeExtraHeight(), line_height = lineHeight();
    QKGfxAffineTransform identity = {1, 0, 0, 1, 0, 0};
    for (uint32_t i = 0, n = countLines(); i < n; i++) {
        QKStringRef line = nullptr;
        if (!copyLine(i, line))
            break;
        int32_t w = m_font->measureTextWidth(line, identity) + 8;
        QKValueRelease(line);
        if (w > width)
            width = w;
        height += line_height + 3;
    }
    QKRectangle rect = getRect();
    // The sides are 16 bits wide: without the limit, 70000 would wrap to 4464.
    rect.width = uint16_t(width > 65535 ? 65535 : width);
    rect.height = uint16_t(height > 65535 ? 65535 : height);
    QKObject::setRect(rect);
    openInMode(anchor, kTooltipMode, nullptr, 0);
    m_shown = true;
    QKTheme *theme = QKThemeGet();
    // Opening may have produced no window, so both are tested before shaping it.
    if (theme != nullptr && isWindowOpen() && getWindow() != nullptr)
        theme->shapeTooltipWindow(getWindow(), QKRectangle{0, 0, rect.width, rect.height});
}

void QKTooltip::draw(QKDrawingContext &context, const QKRectangle &) {
    if (!isWindowOpen())
        return;
    QKRectangle whole = {0, 0, getRect().width, getRect().height};
    QKTheme *theme = QKThemeGet();
    // When the theme is absent or does not draw, the plain fill, black text and the border at the
    // end take over.
    m_themed = theme != nullptr && theme->drawTooltipBackground(context, whole);
    if (m_themed)
        theme->setTooltipTextColor(context);
    else {
        setDrawingColor(context, kQKColorSlotBack, false, false);
        context.fillRect(whole, false);
        context.setForeground(QKdisplay != nullptr ? QKdisplay->getBlack() : context.getBlack());
    }
    if (m_font != nullptr && !TextEmpty(m_text)) {
        int32_t line_height = lineHeight();
        for (uint32_t i = 0, n = countLines(); i < n; i++) {
            QKStringRef line = nullptr;
            if (!copyLine(i, line))
                break;
            int32_t rtl = QKStringResolveDirection(line, 0) == 1 ? 1 : 0;
            // The step of line_height + 3 must match openTip's height sum, or lines run out of the
            // window. With a line height of 14 the lines go at 14 and 31.
            int32_t y = line_height + int32_t(i) * (line_height + 3);
            context.drawText(4, int16_t(y > 32767 ? 32767 : y), line, m_font, false, rtl, 0);
            QKValueRelease(line);
        }
    }
    if (!m_themed)
        drawBorder(context, whole, 1);
}

// ---------------------------------------------------------------------------------------
// The engine's tooltip.

bool QKTooltipCreate() {
    if (QKtooltip != nullptr)
        return true;
    QKtooltip = new (std::nothrow) QKTooltip;
    if (QKtooltip == nullptr)
        return false;
    if (QKdispatcher != nullptr) {
        QKtooltip->setParent(QKdispatcher);
        QKdispatcher->appendTransientStack(QKtooltip);
    }
    return true;
}

void QKTooltipDestroy() {
    QKTooltip *tooltip = QKtooltip;
    if (tooltip == nullptr)
        return;
    // The order matters: the window closes while the tooltip is still registered, the dispatcher
    // drops its pointer before the delete, and QKtooltip is cleared first so that calls made
    // during destruction find none.
    tooltip->closeWindow();
    if (QKdispatcher != nullptr)
        QKdispatcher->removeTransientStack(tooltip);
    QKtooltip = nullptr;
    delete tooltip;
}

void QKTooltipSetTip(QKStringRef tip) {
    if (QKtooltip != nullptr)
        QKtooltip->setTip(tip);
}

void QKTooltipCloseTip() {
    if (QKtooltip != nullptr)
        QKtooltip->closeTip();
}

void QKTooltipScheduleTip(int16_t x, int16_t y, QKObject *target) {
    if (QKtooltip != nullptr)
        QKtooltip->scheduleTip(x, y, target);
}

void QKTooltipForgetObject(QKObject *object) {
    if (QKtooltip != nullptr)
        QKtooltip->forgetObject(object);
}
