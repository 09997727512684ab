// The host text benchmarks' world: the dispatcher, the font cache over the test text
// provider and one proportional test face "Box" of 12 points, made once for a program.
#pragma once

#include "foundation/foundation.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "stacks/dispatcher.h"
#include "tests/support/fake_platform_fonts.h"
#include "tests/support/gfx_text_test_provider.h"
#include "text/fonts/font.h"

#include <memory>

class QKBenchBoxFont {
public:
    // After the value library: names, dispatcher, font cache and face; false when any fails.
    bool make() {
        QKNamesInitialize();
        QKdispatcher = new QKDispatcher;
        if (!QKFontCacheInit())
            return false;
        m_provider = std::make_unique<QKGfxTestTextProvider>();
        m_fonts = std::make_unique<FakePlatformFonts>();
        m_fonts->add("Box", QKGfxTestFace::proportional(12));
        QKNameRef name = nullptr;
        if (!QKNameCreateWithNativeChars("Box", 3, name))
            return false;
        bool made = QKFontCreate(name, 0, 12, m_font);
        QKValueRelease(name);
        return made;
    }
    void destroy() {
        QKFont::release(m_font);
        m_font = nullptr;
        m_fonts.reset();
        m_provider.reset();
        delete QKdispatcher;
        QKdispatcher = nullptr;
    }
    QKFont *font() const { return m_font; }

private:
    std::unique_ptr<QKGfxTestTextProvider> m_provider;
    std::unique_ptr<FakePlatformFonts> m_fonts;
    QKFont *m_font = nullptr;
};
