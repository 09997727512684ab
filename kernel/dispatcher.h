// The dispatcher: the root of the object tree and keeper of the open stack files.
//
// Minimal form: the dispatcher of issue 'Object streams and records, dispatcher, stack-file
// entry ...' is not built. This one is an object named "dispatch" whose handle ends every
// chain with 10 (no libraries, back scripts or externals yet); it holds what open gives it
// (its text font), the main stacks, the control that grabs the mouse, and the two start-up
// folders the installer start-up fills.
#pragma once

#include <cstdint>

#include "foundation/foundation.h"
#include "objects/object.h"

class QKDispatcher : public QKObject {
public:
    QKDispatcher();
    ~QKDispatcher() override;

    uint32_t handle(uint8_t kind, QKNameRef name, QKParameter *parameters, QKObject *pass_up) override;

    // The main stacks, in order (the dispatcher owns them).
    void appendStack(QKStack *stack);
    void removeStack(QKStack *stack);
    QKStack *getStacks() const { return m_main_stacks; }
    bool isMainStack(QKStack *stack) const;
    // False as soon as one stack's visit answers false.
    bool forEachStack(bool (*visit)(QKStack *stack, void *argument), void *argument);

    QKObject *getMouseGrabber() const { return m_mouse_grabber; }
    void setMouseGrabber(QKObject *control) { m_mouse_grabber = control; }
    void clearMouseGrabber() { m_mouse_grabber = nullptr; }

    void setTextFont(const char *name, uint16_t size, uint16_t style);
    QKNameRef getTextFont() const { return m_font_name; }
    uint16_t getTextSize() const { return m_font_size; }
    uint16_t getTextStyle() const { return m_font_style; }

private:
    QKStack *m_main_stacks = nullptr;
    QKObject *m_mouse_grabber = nullptr;
    QKNameRef m_font_name = nullptr;
    uint16_t m_font_size = 0;
    uint16_t m_font_style = 0;
};

// The dispatcher's text font by the Windows version word: "Segoe UI" 12 from Vista (0x600)
// on, "Tahoma" 11 before; style 0x55 (weight index 5, width index 5) either way.
void QKDispatcherSetDefaultFont(QKDispatcher *dispatcher, uint16_t version_word);
