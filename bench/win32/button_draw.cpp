// Drawing an 80 x 24 push button with the label "Cancel" in Tahoma 11 into an offscreen
// context, through QKButton::draw, against the least GDI does for the same picture:
//
//   (c) the "Windows 95" look without a theme, alternately normal and hilited, against
//       DrawFrameControl (DFCS_BUTTONPUSH, DFCS_PUSHED when hilited) and ExtTextOutW of the
//       label into a DIB section of the same size.
//   (a) with the native theme, alternately normal and hot, against DrawThemeBackground of
//       the push button's part and states into a DIB section plus ExtTextOutW; (b) the same
//       state drawn again and again; (d) a themed 16 x 300 scrollbar at a new thumb position
//       against DrawThemeBackground of its parts. These rows are registered only when the
//       engine opens a visual-styles theme (kind 6: a prefix with ThemeActive "1").
//
// The engine's side draws into a graphics context over a pixel buffer of the button's
// size, as a layer of the tile cache would. Row (c)'s button has a back colour of its own,
// which keeps it in the own look even while a theme is held. The baseline reaches the
// visual-styles library by name, as the engine does.
//
//   bench/run.sh win32/button_draw
#include "win32_bench.h"

#include <uxtheme.h>
#include <vssym32.h>

#include "controls/button.h"
#include "controls/scrollbar.h"
#include "foundation/foundation.h"
#include "graphics/gfx/context.h"
#include "graphics/gfx/gfx.h"
#include "graphics/gfx/text.h"
#include "graphics/graphics_context.h"
#include "objects/deletion_pool.h"
#include "objects/theme.h"
#include "platform/windows/display/gdi_text.h"
#include "platform/windows/display/stack_window_win32.h"
#include "platform/windows/display/windows_display.h"
#include "platform/windows/display/windows_fonts.h"
#include "platform/windows/system_wrappers.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "script/execution_context.h"
#include "stacks/card.h"
#include "stacks/dispatcher.h"
#include "stacks/stack.h"
#include "stacks/stack_window_provider.h"
#include "text/fonts/font.h"

#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 80, kHeight = 24;
constexpr int kBarWidth = 16, kBarHeight = 300;

QKWindowsDisplay *s_display = nullptr;
QKButton *s_button = nullptr;
QKScrollbar *s_bar = nullptr;
std::vector<uint32_t> s_pixels(size_t(kWidth) * kHeight);
std::vector<uint32_t> s_bar_pixels(size_t(kBarWidth) * kBarHeight);
QKGfxContextRef s_gfx = nullptr;
QKGfxContextRef s_bar_gfx = nullptr;

// The baseline's DIB section and font.
HDC s_dc = nullptr;
HFONT s_font = nullptr;
void *s_bits = nullptr;

QKStringRef Native(const char *text) {
    QKStringRef s = nullptr;
    QKStringCreateWithNativeChars(text, uint32_t(std::strlen(text)), s);
    return s;
}

void DrawButton(bool hilited) {
    s_button->setState(hilited, kQKButtonStateHilited);
    QKGraphicsContext dc(s_gfx);
    s_button->draw(dc, s_button->getRect());
}

void BaselinePush(bool pushed) {
    RECT r = {0, 0, kWidth, kHeight};
    DrawFrameControl(s_dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
    SetBkMode(s_dc, TRANSPARENT);
    ExtTextOutW(s_dc, 20, 4, 0, nullptr, L"Cancel", 6, nullptr);
}

// The library's two calls the baseline makes, looked up by name.
typedef HTHEME(WINAPI *OpenThemeDataFn)(HWND, LPCWSTR);
typedef HRESULT(WINAPI *DrawThemeBackgroundFn)(HTHEME, HDC, int, int, const RECT *, const RECT *);
DrawThemeBackgroundFn s_draw_theme = nullptr;
HTHEME s_button_theme = nullptr, s_bar_theme = nullptr;

bool OpenBaselineTheme() {
    HMODULE library = LoadLibraryW(L"UxTheme.dll");
    if (library == nullptr)
        return false;
    auto open = reinterpret_cast<OpenThemeDataFn>(reinterpret_cast<void *>(GetProcAddress(library, "OpenThemeData")));
    s_draw_theme = reinterpret_cast<DrawThemeBackgroundFn>(
        reinterpret_cast<void *>(GetProcAddress(library, "DrawThemeBackground")));
    if (open == nullptr || s_draw_theme == nullptr)
        return false;
    s_button_theme = open(nullptr, L"Button");
    s_bar_theme = open(nullptr, L"Scrollbar");
    return s_button_theme != nullptr && s_bar_theme != nullptr;
}

void BaselineThemed(int state) {
    RECT r = {0, 0, kWidth, kHeight};
    s_draw_theme(s_button_theme, s_dc, BP_PUSHBUTTON, state, &r, nullptr);
    SetBkMode(s_dc, TRANSPARENT);
    ExtTextOutW(s_dc, 20, 4, 0, nullptr, L"Cancel", 6, nullptr);
}

void BaselineBar(int thumb_at) {
    RECT up = {0, 0, kBarWidth, kBarWidth}, down = {0, kBarHeight - kBarWidth, kBarWidth, kBarHeight};
    RECT before = {0, kBarWidth, kBarWidth, kBarWidth + thumb_at};
    RECT thumb = {0, kBarWidth + thumb_at, kBarWidth, kBarWidth + thumb_at + 40};
    RECT after = {0, thumb.bottom, kBarWidth, kBarHeight - kBarWidth};
    s_draw_theme(s_bar_theme, s_dc, SBP_ARROWBTN, ABS_UPNORMAL, &up, nullptr);
    s_draw_theme(s_bar_theme, s_dc, SBP_UPPERTRACKVERT, SCRBS_NORMAL, &before, nullptr);
    s_draw_theme(s_bar_theme, s_dc, SBP_THUMBBTNVERT, SCRBS_NORMAL, &thumb, nullptr);
    s_draw_theme(s_bar_theme, s_dc, SBP_GRIPPERVERT, SCRBS_NORMAL, &thumb, nullptr);
    s_draw_theme(s_bar_theme, s_dc, SBP_LOWERTRACKVERT, SCRBS_NORMAL, &after, nullptr);
    s_draw_theme(s_bar_theme, s_dc, SBP_ARROWBTN, ABS_DOWNNORMAL, &down, nullptr);
}

// The themed button: the pointer over it (hot) or not.
QKButton *s_themed = nullptr;
std::vector<uint32_t> s_themed_pixels(size_t(kWidth) * kHeight);
QKGfxContextRef s_themed_gfx = nullptr;

void DrawThemed(bool hot) {
    s_themed->setHover(hot);
    s_themed->setLastMouse(hot ? 10 : -100, hot ? 10 : -100);
    QKGraphicsContext dc(s_themed_gfx);
    s_themed->draw(dc, s_themed->getRect());
}

void DrawBar(double position) {
    s_bar->setThumbPosition(position);
    QKGraphicsContext dc(s_bar_gfx);
    s_bar->draw(dc, s_bar->getRect());
}

QKButton *NewButton(QKStack *stack, QKCard *card) {
    QKButton *button = new QKButton;
    button->assignNameFromCString("Cancel");
    button->setId(stack->newId());
    button->setParent(stack);
    stack->appendControl(button);
    card->addControl(button);
    button->open();
    button->setRect({0, 0, kWidth, kHeight});
    QKStringRef face = Native("Tahoma");
    button->setFontAttributes(face, 11, 0);
    QKValueRelease(face);
    button->recomputeFonts(card->getFont());
    return button;
}

bool MakeWorld() {
    if (!QKFoundationInitialize() || !QKSystemCreateServices())
        return false;
    QKNamesInitialize();
    if (!QKDeletionPoolCreateRoot())
        return false;
    s_display = static_cast<QKWindowsDisplay *>(QKWindowsDisplayCreate());
    if (s_display == nullptr)
        return false;
    QKdisplay = s_display;
    if (!s_display->open())
        return false;
    QKWindowsInstallStackWindowProvider();
    QKWindowsInstallFontProvider();
    QKGfxInitialize();
    QKGfxTextContextsFinalize();
    QKGfxTextCacheFinalize();
    QKWindowsInstallGdiTextProvider();
    if (!QKGfxTextContextsInitialize() || !QKGfxTextCacheInitialize())
        return false;
    QKdispatcher = new QKDispatcher;
    if (!QKFontCacheInit())
        return false;
    QKStack *stack = new QKStack;
    stack->assignNameFromCString("Buttons");
    stack->QKObject::setRect(QKRectangle{100, 80, 400, 400});
    QKCard *card = new QKCard;
    card->setSize(400, 400);
    stack->addCard(card);
    QKdispatcher->appendStack(stack);
    stack->open();
    s_button = NewButton(stack, card);
    s_button->setColorSlot(kQKColorSlotBack, QKColor{0xFFD4D0C8u, 0xD4D4, 0xD0D0, 0xC8C8, 7}, nullptr);
    s_themed = NewButton(stack, card);
    s_bar = new QKScrollbar;
    s_bar->setId(stack->newId());
    s_bar->setParent(stack);
    stack->appendControl(s_bar);
    card->addControl(s_bar);
    s_bar->open();
    s_bar->setRect({0, 0, kBarWidth, kBarHeight});
    return QKGfxContextCreateWithPixels(kWidth, kHeight, kWidth * 4, s_pixels.data(), true, s_gfx) &&
           QKGfxContextCreateWithPixels(kWidth, kHeight, kWidth * 4, s_themed_pixels.data(), true, s_themed_gfx) &&
           QKGfxContextCreateWithPixels(kBarWidth, kBarHeight, kBarWidth * 4, s_bar_pixels.data(), true, s_bar_gfx);
}

bool MakeBaseline(int width, int height) {
    s_dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info = {};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    HBITMAP bitmap = CreateDIBSection(s_dc, &info, DIB_RGB_COLORS, &s_bits, nullptr, 0);
    if (bitmap == nullptr)
        return false;
    SelectObject(s_dc, bitmap);
    LOGFONTW lf = {};
    lf.lfHeight = -11;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    wcscpy(lf.lfFaceName, L"Tahoma");
    s_font = CreateFontIndirectW(&lf);
    if (s_font == nullptr)
        return false;
    SelectObject(s_dc, s_font);
    return true;
}

bool Initialise() {
    if (!MakeWorld() || !MakeBaseline(kBarWidth > kWidth ? kBarWidth : kWidth, kBarHeight))
        return false;
    QKlookandfeel = 5;
    QKBenchAddPair("Windows95Push/DrawFrameControl",
                   {"an 80 x 24 push button in the Windows 95 look, normal and hilited by turns",
                    "DrawFrameControl (DFCS_BUTTONPUSH) and ExtTextOutW of the label"},
                   [](int64_t n) {
                       for (int64_t k = 0; k < n; k++)
                           DrawButton((k & 1) != 0);
                   },
                   [](int64_t n) {
                       for (int64_t k = 0; k < n; k++)
                           BaselinePush((k & 1) != 0);
                   });
    QKThemeOpen();
    QKTheme *theme = QKThemeGet();
    if (theme == nullptr || theme->getKind() != kQKThemeKindWindows || !OpenBaselineTheme()) {
        std::fprintf(stderr, "no visual-styles theme: the themed rows are left out\n");
        return true;
    }
    QKBenchAddPair("ThemedPush/DrawThemeBackground",
                   {"an 80 x 24 themed push button, normal and hot by turns",
                    "DrawThemeBackground (PBS_NORMAL, PBS_HOT) and ExtTextOutW into a DIB"},
                   [](int64_t n) {
                       for (int64_t k = 0; k < n; k++)
                           DrawThemed((k & 1) != 0);
                   },
                   [](int64_t n) {
                       for (int64_t k = 0; k < n; k++)
                           BaselineThemed((k & 1) != 0 ? PBS_HOT : PBS_NORMAL);
                   });
    QKBenchAddPair("ThemedPushAgain/DrawThemeBackground",
                   {"the same themed push button redrawn in one state",
                    "DrawThemeBackground (PBS_NORMAL) and ExtTextOutW into a DIB"},
                   [](int64_t n) {
                       for (int64_t k = 0; k < n; k++)
                           DrawThemed(false);
                   },
                   [](int64_t n) {
                       for (int64_t k = 0; k < n; k++)
                           BaselineThemed(PBS_NORMAL);
                   });
    QKBenchAddPair("ThemedScrollbar/DrawThemeBackground",
                   {"a themed 16 x 300 scrollbar drawn at a new thumb position",
                    "DrawThemeBackground of its arrows, tracks, thumb and gripper"},
                   [](int64_t n) {
                       for (int64_t k = 0; k < n; k++)
                           DrawBar(double((k * 997) % 57000));
                   },
                   [](int64_t n) {
                       for (int64_t k = 0; k < n; k++)
                           BaselineBar(int((k * 997) % 57000) * 228 / 65535);
                   });
    return true;
}

void Finalise() {
    QKGfxContextRelease(s_gfx);
    QKGfxContextRelease(s_themed_gfx);
    QKGfxContextRelease(s_bar_gfx);
    DeleteDC(s_dc);
    DeleteObject(s_font);
}

} // namespace

int main(int argc, char **argv) { return QKBenchMain(argc, argv, Initialise, Finalise); }
