#include "stacks/platform_fonts.h"

static const QKPlatformFontProvider *s_provider = nullptr;

void QKPlatformFontsSetProvider(const QKPlatformFontProvider *provider) {
    s_provider = provider;
}

const QKPlatformFontProvider *QKPlatformFontsGetProvider() {
    return s_provider;
}
