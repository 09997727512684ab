// The tooltip: a control's tip text in a small window near the pointer. The engine makes one
// at open ("Tool Tip", a transient stack of the dispatcher with one card and no controls)
// and keeps it in QKtooltip; cards and controls drive it:
//   hidden (no text) --setTip--> scheduled ("internal" after the tooltip delay)
//   --timer--> shown (open in window mode 14 at the pointer, "internal2" re-armed by every
//   move for 5 seconds) --timer "internal2" / closeTip / a new text--> closed.
// A new text while shown opens the tip again at once with its new size. The timings ride on
// the display's pending messages.
#pragma once

#include "stacks/stack.h"

class QKFont;

class QKTooltip : public QKStack {
public:
    QKTooltip();
    ~QKTooltip() override;
    // The stack's close releases the tip's font.
    void close() override;
    // "internal" opens the tip; any other timer closes its window.
    void timer(QKNameRef name, QKParameter *parameters) override;
    void draw(QKDrawingContext &context, const QKRectangle &dirty) override;

    // Every mouse move over a card: the position (the target's stack coordinates) and the
    // card.
    void scheduleTip(int16_t x, int16_t y, QKObject *target);
    // The text of the control the pointer entered (or whose tip changed); empty closes.
    void setTip(QKStringRef text);
    // Hides the tip and empties the text.
    void closeTip();
    // Releases the font, cancels the tooltip's pending messages and closes its window.
    void closeWindow();
    void forgetObject(QKObject *object);

    QKStringRef getText() const { return m_text; }
    QKObject *getTarget() const { return m_target; }
    bool isShown() const { return m_shown; }
    bool isWindowOpen() const { return getOpenCount() != 0; }

private:
    void openTip();
    // The lines of the text, split at line ends (the caller releases each).
    uint32_t countLines() const;
    bool copyLine(uint32_t index, QKStringRef &r_line) const;
    int32_t lineHeight() const;

    QKStringRef m_text = nullptr;
    QKPoint m_position = {0, 0};
    QKObject *m_target = nullptr;
    QKFont *m_font = nullptr;
    // The tip has been displayed for the current text.
    bool m_shown = false;
    // Whether the theme drew the background of the last drawing.
    bool m_themed = false;
};

// The engine's tooltip (none before open and after close).
extern QKTooltip *QKtooltip;
// Makes the tooltip and registers it with the dispatcher as a transient stack; false when
// it cannot be made.
bool QKTooltipCreate();
// Closes its window, takes it out of the dispatcher's transient stacks and deletes it.
void QKTooltipDestroy();
// What controls, cards and the main loop call; each does nothing without a tooltip.
void QKTooltipCloseTip();
void QKTooltipScheduleTip(int16_t x, int16_t y, QKObject *target);
