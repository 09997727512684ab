// The scrollbar control, as far as the group embeds one.
//
// Minimal form (scrollbars): the scrollbar of the controls issue (issue 'Controls ...')
// draws, tracks the mouse and sends its messages; until then an embedded scrollbar is a
// control that keeps its range and thumb, so that a group can lay out and scroll through
// it.
#pragma once

#include "objects/control.h"

class QKScrollbar : public QKControl {
public:
    QKScrollbar() = default;
    QKScrollbar(const QKScrollbar &source)
        : QKControl(source), m_embedded(source.m_embedded), m_thumb(source.m_thumb), m_thumb_size(source.m_thumb_size),
          m_page(source.m_page), m_line(source.m_line), m_end(source.m_end) {}

    uint32_t getType() const override { return kQKObjectTypeScrollbar; }
    const char *getTypeString() const override { return "scrollbar"; }
    QKControl *clone(bool attach, int16_t x, int16_t y) override { return new QKScrollbar(*this); }

    void setEmbedded(bool embedded) { m_embedded = embedded; }
    bool isEmbedded() const { return m_embedded; }
    double getThumbPosition() const { return m_thumb; }
    void setThumbPosition(double position) { m_thumb = position; }
    // The range runs from 0 to the end value.
    void setRange(double thumb, double thumb_size, double line, double end) {
        m_thumb = thumb;
        m_thumb_size = m_page = thumb_size;
        m_line = line;
        m_end = end;
    }
    double getThumbSize() const { return m_thumb_size; }
    double getPageIncrement() const { return m_page; }
    double getLineIncrement() const { return m_line; }
    double getEndValue() const { return m_end; }

private:
    bool m_embedded = false;
    double m_thumb = 0, m_thumb_size = 0, m_page = 0, m_line = 0, m_end = 0;
};
