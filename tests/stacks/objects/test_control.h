// A control double of a chosen type, with a name; its clone keeps the type and word.
//
// It keeps the control's own behaviour unless told otherwise: refusing the keyboard focus
// makes the focus walk pass it by, refusing the mouse makes it answer every move with
// false, and a log (when given) receives one line per event that reaches it ("A mouseDown
// 1", "A keyFocus").
#pragma once

#include "foundation/foundation.h"
#include "objects/control.h"

#include <string>
#include <vector>

class TestControl : public QKControl {
public:
    TestControl(uint32_t type, const char *word, const char *name = nullptr) : m_type(type), m_word(word) {
        if (name != nullptr)
            assignNameFromCString(name);
    }
    TestControl(const TestControl &source)
        : QKControl(source), refuses_focus(source.refuses_focus), refuses_mouse(source.refuses_mouse),
          log(source.log), m_type(source.m_type), m_word(source.m_word) {}
    uint32_t getType() const override { return m_type; }
    const char *getTypeString() const override { return m_word; }
    QKControl *clone(bool attach, int16_t x, int16_t y) override { return new TestControl(*this); }

    bool focusNext(bool from_start) override { return !refuses_focus && QKControl::focusNext(from_start); }
    bool focusPrevious(bool from_end) override { return !refuses_focus && QKControl::focusPrevious(from_end); }
    void keyFocus() override {
        note("keyFocus");
        QKControl::keyFocus();
    }
    void keyUnfocus() override {
        note("keyUnfocus");
        QKControl::keyUnfocus();
    }
    bool keyDown(QKStringRef key_text, uint32_t key_code) override {
        note("keyDown " + std::to_string(key_code));
        return QKControl::keyDown(key_text, key_code);
    }
    bool mouseMove(int16_t x, int16_t y) override { return !refuses_mouse && QKControl::mouseMove(x, y); }
    void mouseUnfocus() override {
        note("mouseUnfocus");
        QKControl::mouseUnfocus();
    }
    bool mouseDown(uint16_t button) override {
        note("mouseDown " + std::to_string(button));
        return QKControl::mouseDown(button) || takes_clicks;
    }
    bool mouseUp(uint16_t button) override {
        note("mouseUp " + std::to_string(button));
        return QKControl::mouseUp(button) || takes_clicks;
    }

    bool refuses_focus = false;
    bool refuses_mouse = false;
    // A press or release is taken (the base control takes neither).
    bool takes_clicks = false;
    std::vector<std::string> *log = nullptr;

private:
    void note(const std::string &event) {
        if (log == nullptr)
            return;
        char *name = getNameAsCString();
        log->push_back(std::string(name != nullptr ? name : "") + " " + event);
        QKMemoryDeallocate(name);
    }
    uint32_t m_type;
    const char *m_word;
};
