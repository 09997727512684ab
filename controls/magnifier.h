// The magnifier (type 56): the control in the "Magnify" palette stack that shows the
// magnified view of the image being painted and hands the mouse to it. Without a magnified
// image it draws nothing and takes no mouse. It answers the control and object tables only.
//
// Record (after the tag byte 16): the object record, no custom property sets.
#pragma once

#include "objects/control.h"

#include <cstdint>

class QKMagnifier : public QKControl {
public:
    QKMagnifier() = default;
    QKMagnifier(const QKMagnifier &source) : QKControl(source) {}
    // No longer the current magnifier.
    ~QKMagnifier() override;

    uint32_t getType() const override { return kQKObjectTypeMagnifier; }
    const char *getTypeString() const override { return "control"; }
    uint32_t save(QKFileHandle *stream, uint32_t part, bool force_extended) override;
    uint32_t saveExtendedData(QKObjectOutputStream &stream, uint32_t part) override;
    uint32_t load(QKFileHandle *stream, uint32_t version) override;
    uint32_t loadExtendedData(QKObjectInputStream &stream, uint32_t version, uint32_t length) override;
    void open() override;
    void close() override;
    bool focusNext(bool flag) override { return false; }
    bool focusPrevious(bool flag) override { return false; }
    bool mouseMove(int16_t x, int16_t y) override;
    bool mouseDown(uint16_t button) override;
    bool mouseUp(uint16_t button) override;
    bool mouseDoubleDown(uint16_t button) override;
    bool mouseDoubleUp(uint16_t button) override;
    void draw(QKDrawingContext &context, const QKRectangle &dirty) override;
    QKControl *clone(bool attach, int16_t x, int16_t y) override;

    bool hasTakenCursor() const { return m_cursor_taken; }
    // The pointer left: the next move takes the tool's cursor again.
    void pointerLeft() { m_cursor_taken = false; }

private:
    bool m_cursor_taken = false;
};
