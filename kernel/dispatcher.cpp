#include "kernel/dispatcher.h"

#include <cstring>

QKDispatcher::~QKDispatcher() {
    QKValueRelease(m_font_name);
}

void QKDispatcher::setTextFont(const char *name, uint16_t size, uint16_t style) {
    QKNameRef n = nullptr;
    if (QKNameCreateWithNativeChars(name, uint32_t(strlen(name)), n)) {
        QKValueRelease(m_font_name);
        m_font_name = n;
    }
    m_font_size = size;
    m_font_style = style;
}

void QKDispatcherSetDefaultFont(QKDispatcher *dispatcher, uint16_t version_word) {
    if (version_word >= 0x600)
        dispatcher->setTextFont("Segoe UI", 12, 0x55);
    else
        dispatcher->setTextFont("Tahoma", 11, 0x55);
}
