/*
 * Keeps one pointer to a platform-supplied table of font functions and forwards the list queries
 * to it, answering an empty string when the table or the entry is missing.
 */
#include "stacks/platform_fonts.h"

static const QKPlatformFontProvider *s_provider = nullptr;

void QKPlatformFontsSetProvider(const QKPlatformFontProvider *provider) {
    // The table is not copied, so it must outlive its use; null uninstalls it.
    s_provider = provider;
}

const QKPlatformFontProvider *QKPlatformFontsGetProvider() {
    return s_provider;
}

// Retained because the caller releases the result, as with a provider's list.
static bool EmptyList(QKStringRef &r_list) {
    r_list = QKValueRetain(kQKEmptyString);
    return true;
}

bool QKFontListNames(QKStringRef which, QKStringRef &r_list) {
    if (s_provider == nullptr || s_provider->list_names == nullptr)
        return EmptyList(r_list);
    return s_provider->list_names(which, r_list);
}

bool QKFontListSizes(QKStringRef face, QKStringRef &r_list) {
    if (s_provider == nullptr || s_provider->list_sizes == nullptr)
        return EmptyList(r_list);
    return s_provider->list_sizes(face, r_list);
}

bool QKFontListStyles(QKStringRef &r_list) {
    if (s_provider == nullptr || s_provider->list_styles == nullptr)
        return EmptyList(r_list);
    return s_provider->list_styles(r_list);
}
