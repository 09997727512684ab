// What every common dialog leaves behind: the mouse messages of the click that closed it go
// from the queue (mouse moves to the last extra button's double click, 0x200 to 0x20D), the
// others stay, and the engine's modifier state is read again from the display.
#include "platform/windows/display/common_dialogs.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "runtime/display.h"
#include "runtime/event_queue.h"
#include "runtime/globals.h"

namespace {

class ModifierDisplay : public QKDisplay {
public:
    uint16_t queryModifiers() override { return 5; } // shift and alt
};

TEST(CommonDialogs, PurgeDropsTheMouseMessagesAndReadsTheModifiers) {
    HWND window = CreateWindowExW(0, L"STATIC", L"stack", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
    const UINT mouse[] = {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONUP,
                          WM_MOUSEWHEEL, 0x20B, 0x20D};
    const UINT others[] = {WM_KEYDOWN, WM_USER + 7, 0x20E};
    for (UINT m : mouse)
        ASSERT_TRUE(PostMessageW(window, m, 0, 0));
    for (UINT m : others)
        ASSERT_TRUE(PostMessageW(window, m, 0, 0));
    QKDisplay *held = QKdisplay;
    ModifierDisplay display;
    QKdisplay = &display;
    QKmodifierstate = 0;
    QKWindowsDialogPurgeMouse();
    QKdisplay = held;
    EXPECT_EQ(QKmodifierstate, 5);
    EXPECT_FALSE(PeekMessageW(&message, nullptr, WM_MOUSEFIRST, 0x20D, PM_NOREMOVE)) << "a mouse message stayed";
    std::vector<UINT> left;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        left.push_back(message.message);
    EXPECT_EQ(left, std::vector<UINT>(std::begin(others), std::end(others)));
    DestroyWindow(window);
}

} // namespace
