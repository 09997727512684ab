// A control double of a chosen type, with a name; its clone keeps the type and word.
#pragma once

#include "objects/control.h"

class TestControl : public QKControl {
public:
    TestControl(uint32_t type, const char *word, const char *name = nullptr) : m_type(type), m_word(word) {
        if (name != nullptr)
            assignNameFromCString(name);
    }
    TestControl(const TestControl &source) : QKControl(source), m_type(source.m_type), m_word(source.m_word) {}
    uint32_t getType() const override { return m_type; }
    const char *getTypeString() const override { return m_word; }
    QKControl *clone(bool attach, int16_t x, int16_t y) override { return new TestControl(*this); }

private:
    uint32_t m_type;
    const char *m_word;
};
