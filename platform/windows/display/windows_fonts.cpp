// Windows fonts: font files.
#include "platform/windows/display/windows_display.h"

bool QKWindowsDisplay::loadFontFile(QKStringRef path, bool globally, void *&r_handle) {
    return false;
}

bool QKWindowsDisplay::unloadFontFile(QKStringRef path, bool globally, void *handle) {
    return false;
}
