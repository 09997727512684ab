#include "platform/windows/display/balloon.h"

#include <windows.h>
#include <shellapi.h>

#include <cwchar>
#include <string>

#include "runtime/display.h"
#include "platform/windows/display/windows_display.h"
#include "platform/windows/windows_strings.h"

// Icon 1 of the display's hidden window is the application's notification icon; when it
// has not been added, the shell refuses the change and nothing shows.
void QKWindowsShowBalloon(QKStringRef title, QKStringRef message) {
    QKWindowsDisplay *display = static_cast<QKWindowsDisplay *>(QKdisplay);
    if (display == nullptr || display->getHiddenWindow() == nullptr)
        return;
    std::wstring title_text = QKWindowsWideFromString(title), message_text = QKWindowsWideFromString(message);
    NOTIFYICONDATAW data = {};
    data.cbSize = sizeof data;
    data.hWnd = display->getHiddenWindow();
    data.uID = 1;
    data.uFlags = NIF_INFO;
    data.dwInfoFlags = NIIF_INFO;
    // The fields hold at most 63 and 255 units and their NUL.
    wcsncpy(data.szInfoTitle, title_text.c_str(), 63);
    wcsncpy(data.szInfo, message_text.c_str(), 255);
    Shell_NotifyIconW(NIM_MODIFY, &data);
}
