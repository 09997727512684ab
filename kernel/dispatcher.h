// The dispatcher: the root of the object tree and keeper of the open stack files.
//
// Minimal form: the dispatcher of issue 'Object streams and records, dispatcher, stack-file
// entry ...' is not built. This one holds what open gives it (its text font) and its open
// count, and the two start-up folders the installer start-up fills.
#pragma once

#include <cstdint>

#include "foundation/foundation.h"

class QKDispatcher {
public:
    QKDispatcher() = default;
    ~QKDispatcher();

    void setTextFont(const char *name, uint16_t size, uint16_t style);
    QKNameRef getTextFont() const { return m_font_name; }
    uint16_t getTextSize() const { return m_font_size; }
    uint16_t getTextStyle() const { return m_font_style; }

    void open() { m_opened++; }
    void close() {
        if (m_opened > 0)
            m_opened--;
    }
    uint32_t getOpenCount() const { return m_opened; }

private:
    QKNameRef m_font_name = nullptr;
    uint16_t m_font_size = 0;
    uint16_t m_font_style = 0;
    uint32_t m_opened = 0;
};

// The dispatcher's text font by the Windows version word: "Segoe UI" 12 from Vista (0x600)
// on, "Tahoma" 11 before; style 0x55 (weight index 5, width index 5) either way.
void QKDispatcherSetDefaultFont(QKDispatcher *dispatcher, uint16_t version_word);
