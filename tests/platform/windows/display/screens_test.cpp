// Screens, cursors, windows, the beep, area copies and the backdrop of the Windows display,
// against Win32 itself under Wine's null graphics driver (one 1024 x 768 monitor).
#include <windows.h>
#include <winspool.h>

#include "display_test_support.h"

#include "platform/windows/display/windows_display.h"
#include "platform/services/engine_record.h"
#include "runtime/globals.h"
#include "runtime/image_bitmap.h"
#include "runtime/predefined_names.h"
#include "runtime/screen_rules.h"
#include "script/parameter.h"

#include <string>
#include <vector>

namespace {

// Fixture for tests that need an open display. Windows made through popup() are kept in made and
// destroyed in TearDown while the display is still open; a window made any other way must be
// pushed onto made by its test.
class Screens : public DisplayTest {
protected:
    // The base class goes first because it provides display. A failed open() is a fatal failure,
    // so the test body is skipped, while TearDown still runs.
    void SetUp() override {
        DisplayTest::SetUp();
        ASSERT_TRUE(display->open());
    }
    void TearDown() override {
        // A test may already have destroyed its window, as the destroyWindow test does, so a
        // handle that no longer names a window is passed over.
        for (HWND w : made)
            if (IsWindow(w))
                DestroyWindow(w);
        // QKcursors is global and outlives the test. The loop takes references so that each entry
        // is really set to null after it is freed; otherwise the next test would find dangling
        // cursors.
        for (QKCursorRef &c : QKcursors) {
            display->freeCursor(c);
            c = nullptr;
        }
        // The reverse of SetUp: close what this class opened, then let the base class tear down.
        display->close(true);
        DisplayTest::TearDown();
    }
    // WS_POPUP alone gives no caption or border, so the client area equals the rectangle asked
    // for, which the geometry test relies on. WS_VISIBLE is absent, so the window starts hidden.
    // The class must already be registered; passing PlainClass() as the argument sees to that.
    HWND popup(const char *klass, int x, int y, int w, int h) {
        HWND window = CreateWindowExA(0, klass, "", WS_POPUP, x, y, w, h, nullptr, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
        made.push_back(window);
        return window;
    }
    std::vector<HWND> made;
};

// A window class of the tests' own, so that the engine's window procedure stays out of it.
const char *PlainClass(bool unicode) {
    // Registration lasts for the whole process, and registering the same name twice fails, so the
    // flag is static and shared by every test.
    static bool registered = false;
    if (!registered) {
        // Whether a window is Unicode or ANSI follows from the function that registered its class,
        // hence one class through RegisterClassW and one through RegisterClassA. Both are
        // registered on the first call, whichever is asked for, so WidePopup() works after any
        // call to PlainClass().
        WNDCLASSW wide = {};
        wide.lpfnWndProc = DefWindowProcW;
        wide.hInstance = GetModuleHandleW(nullptr);
        wide.lpszClassName = L"QKScreensPlainW";
        RegisterClassW(&wide);
        WNDCLASSA narrow = {};
        narrow.lpfnWndProc = DefWindowProcA;
        narrow.hInstance = GetModuleHandleW(nullptr);
        narrow.lpszClassName = "QKScreensPlainA";
        RegisterClassA(&narrow);
        registered = true;
    }
    return unicode ? "QKScreensPlainW" : "QKScreensPlainA";
}

// Needs an earlier PlainClass() call to register the class. The window is not recorded in made;
// the caller does that.
HWND WidePopup() {
    return CreateWindowExW(0, L"QKScreensPlainW", L"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

TEST_F(Screens, TheNullDriversMonitorIsTheOnlyRecord) {
    EXPECT_EQ(display->getScreenWidth(), 1024);
    EXPECT_EQ(display->getScreenHeight(), 768);
    // listDisplays allocates the array and the caller frees it with QKMemoryDeleteArray, once for
    // each successful call.
    QKDisplayInfo *records = nullptr;
    uint32_t count = 0;
    ASSERT_TRUE(display->listDisplays(false, records, count));
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(records[0].index, 0u);
    EXPECT_EQ(records[0].viewport.x, 0);
    EXPECT_EQ(records[0].viewport.y, 0);
    EXPECT_EQ(records[0].viewport.width, 1024);
    EXPECT_EQ(records[0].viewport.height, 768);
    // The work area is asked of Win32 rather than written as constants, so the test holds whether
    // or not something reserves part of the screen.
    RECT work;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(records[0].workarea.width, work.right - work.left);
    EXPECT_EQ(records[0].workarea.height, work.bottom - work.top);
    EXPECT_FLOAT_EQ(records[0].scale, 1.0f);
    // The display's open took the first work area as the bounding rectangle.
    EXPECT_EQ(QKwindowboundingrect.width, records[0].workarea.width);
    EXPECT_EQ(QKwindowboundingrect.height, records[0].workarea.height);
    QKMemoryDeleteArray(records);

    // While the task bar is kept hidden, the work area is the whole monitor.
    display->setTaskBarHidden(true);
    // The first array has been freed by now, so records can take the second one.
    ASSERT_TRUE(display->listDisplays(false, records, count));
    EXPECT_EQ(records[0].workarea.width, 1024);
    EXPECT_EQ(records[0].workarea.height, 768);
    QKMemoryDeleteArray(records);
    display->setTaskBarHidden(false);
    // The size in millimetres depends on the driver, so just the sign is checked.
    EXPECT_GT(display->getWidthMM(), 0);
    EXPECT_GT(display->getHeightMM(), 0);
}

TEST_F(Screens, RectanglesAreConstrainedToTheBoundingRectangle) {
    // Replaces the rectangle that open() took from the screen, so the expected numbers below do
    // not depend on the work area.
    QKwindowboundingrect = QKRectangle{0, 0, 800, 600};
    QKRectangle rect = {700, -10, 200, 100};
    display->constrainRectToScreen(rect, true, 1);
    // The right edge, 700 + 200 = 900, passes 800 by 100, so x moves back from 700 to 600.
    EXPECT_EQ(rect.x, 600);
    // y = -10 comes down to 16, not to the rectangle's top at 0. The rectangle is only moved; its
    // size stays 200 x 100.
    EXPECT_EQ(rect.y, 16);
    EXPECT_EQ(rect.width, 200);
    EXPECT_EQ(rect.height, 100);
    // Modal modes use the monitor's work area instead.
    rect = QKRectangle{900, 10, 200, 100};
    display->constrainRectToScreen(rect, false, 5);
    // The right edge, 900 + 200 = 1100, passes 1024 by 76, so x becomes 824. The 800-wide bounding
    // rectangle would have given 600, so the value shows which limit was used.
    EXPECT_EQ(rect.x, 1024 - 200);
}

TEST_F(Screens, WindowGeometryIsTheClientAreaOnTheScreen) {
    HWND window = popup(PlainClass(false), 100, 50, 300, 200);
    // The first field is 0 for a window. Pixels::record() further down uses 1 and puts a bitmap in
    // the handle.
    QKWindowRecord record = {0, window};
    QKRectangle rect = {};
    ASSERT_TRUE(display->getWindowGeometry(&record, rect));
    EXPECT_EQ(rect.x, 100);
    EXPECT_EQ(rect.y, 50);
    EXPECT_EQ(rect.width, 300);
    EXPECT_EQ(rect.height, 200);
    // A null window is refused with false instead of being taken for the root window.
    EXPECT_FALSE(display->getWindowGeometry(nullptr, rect));
    EXPECT_EQ(display->getRootWindow()->handle, GetDesktopWindow());
}

TEST_F(Screens, CursorsShowTheirSystemCursors) {
    display->resetCursors();
    struct Case {
        // Index into QKcursors, which resetCursors() fills.
        uint32_t index;
        LPCWSTR identifier; // none: the pointer hides
    } cases[] = {{0, nullptr},       {1, IDC_ARROW}, {6, IDC_WAIT}, {7, IDC_CROSS}, {9, IDC_IBEAM},
                 {13, IDC_CROSS},    {14, IDC_WAIT}, {22, IDC_WAIT}, {23, IDC_ARROW}, {26, IDC_SIZE},
                 {28, nullptr}};
    for (const Case &c : cases) {
        // Setting a null cursor also hides the pointer, so without this check entries 0 and 28,
        // which expect no pointer, would pass even if they had never been created.
        ASSERT_NE(QKcursors[c.index], nullptr) << c.index;
        display->setCursor(nullptr, QKcursors[c.index]);
        // For system cursors LoadCursorW returns a shared handle, the same one each time. That is
        // why handles can be compared directly and why nothing is destroyed here.
        HCURSOR expected = c.identifier != nullptr ? LoadCursorW(nullptr, c.identifier) : nullptr;
        EXPECT_EQ(GetCursor(), expected) << "entry " << c.index;
    }
    // The arrow is shown first so that the null read back is a change made by the next call and
    // not left over from the loop.
    display->setCursor(nullptr, QKcursors[1]);
    display->setCursor(nullptr, nullptr);
    EXPECT_EQ(GetCursor(), nullptr);
    // An image cursor whose conversion failed has no handle: showing it hides the pointer.
    QKCursorRef image = display->createImageCursor(nullptr, 0, 0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->kind, kQKCursorKindImage);
    // Again a visible cursor first, so that hiding can be observed.
    display->setCursor(nullptr, QKcursors[1]);
    display->setCursor(nullptr, image);
    EXPECT_EQ(GetCursor(), nullptr);
    display->freeCursor(image);
    // The capabilities follow this system and screen.
    EXPECT_EQ(QKcursorcapabilities.color, QKplatformengine.system_version >= 0x500);
    // Resetting again frees and remakes every entry.
    display->resetCursors();
    // The entry is read from the array again, since the records used before the reset have been
    // freed.
    display->setCursor(nullptr, QKcursors[9]);
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_IBEAM));
}

TEST_F(Screens, BeepPropertiesGoThroughTheDisplay) {
    int32_t value = 0;
    display->getBeepProperty(kQKBeepPitch, value);
    EXPECT_EQ(value, 440);
    // Pitch reads 440 before any set and 1440 after -1 is set, so -1 is neither stored as it is
    // nor a return to the first value.
    display->setBeepProperty(kQKBeepPitch, -1);
    display->setBeepProperty(kQKBeepDuration, -1);
    display->getBeepProperty(kQKBeepPitch, value);
    EXPECT_EQ(value, 1440);
    display->getBeepProperty(kQKBeepDuration, value);
    EXPECT_EQ(value, 1000);
    // Loudness is never set in this test and reads 100.
    display->getBeepProperty(kQKBeepLoudness, value);
    EXPECT_EQ(value, 100);
}

// The buffer is zeroed, so an empty title or a failed read both give an empty string. Titles
// longer than 63 characters would be cut.
std::wstring WideTitle(HWND window) {
    wchar_t text[64] = {0};
    GetWindowTextW(window, text, 64);
    return text;
}

TEST_F(Screens, TitlesOfRightToLeftTextStartWithAnEmbedding) {
    // Called for its side effect: it registers the class that WidePopup() names. The returned name
    // is not needed.
    PlainClass(true);
    HWND wide = WidePopup();
    made.push_back(wide);
    // The embedding is expected for Unicode windows, so the test stops here if the window is not
    // one.
    ASSERT_TRUE(IsWindowUnicode(wide));
    QKWindowRecord record = {0, wide};
    // The first strong character decides. "Cards" and the title starting with A begin with a
    // left-to-right letter and stay as they are, even though a Hebrew letter follows in the
    // second. A title of Hebrew letters gets U+202B in front. The empty title has no strong
    // character and gets nothing.
    struct Case {
        const char16_t *title;
        const wchar_t *expected;
    } cases[] = {
        {u"Cards", L"Cards"},
        {u"\u05E9\u05DC\u05D5\u05DD", L"\u202B\u05E9\u05DC\u05D5\u05DD"},
        // Digits and spaces are not strong: the Hebrew letter after them decides.
        {u"12 \u05E9", L"\u202B12 \u05E9"},
        {u"A \u05E9", L"A \u05E9"},
        {u"", L""},
    };
    for (const Case &c : cases) {
        QKStringRef title = nullptr;
        // The length is counted in UTF-16 units, not bytes.
        ASSERT_TRUE(QKStringCreateWithChars(c.title, uint32_t(std::char_traits<char16_t>::length(c.title)), title));
        display->setWindowTitle(&record, title);
        EXPECT_EQ(WideTitle(wide), std::wstring(c.expected));
        QKValueRelease(title);
    }
    // Other windows get the native text.
    HWND narrow = popup(PlainClass(false), 0, 0, 50, 50);
    QKWindowRecord ansi = {0, narrow};
    QKStringRef title = nullptr;
    ASSERT_TRUE(QKStringCreateWithCString("Deck", title));
    display->setWindowTitle(&ansi, title);
    // Released before the text is read back: the window keeps its own copy of its title.
    QKValueRelease(title);
    char text[16] = {0};
    GetWindowTextA(narrow, text, sizeof text);
    EXPECT_STREQ(text, "Deck");
    // With neither window nor title the call must simply return; there is no result to check.
    display->setWindowTitle(nullptr, nullptr);
}

TEST_F(Screens, WindowOperationsShowHideAndDestroy) {
    HWND window = popup(PlainClass(false), 10, 10, 100, 100);
    QKWindowRecord record = {0, window};
    display->openWindow(&record, true);
    EXPECT_TRUE(IsWindowVisible(window));
    display->iconifyWindow(&record);
    EXPECT_TRUE(IsIconic(window));
    display->uniconifyWindow(&record);
    EXPECT_FALSE(IsIconic(window));
    // No stack owns the window: closing hides it.
    display->restackWindows(&record);
    EXPECT_FALSE(IsWindowVisible(window));
    // Every operation ignores a missing window.
    display->openWindow(nullptr, false);
    display->restackWindows(nullptr);
    display->raiseWindow(nullptr);

    // Window handles have 32 significant bits even in a 64-bit process, so the cast to a 32-bit id
    // loses nothing.
    QKWindowRef found = display->windowFromId(uint32_t(uintptr_t(window)));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->handle, window);
    // Takes the reference itself and sets it to null, as the next check shows. The handle stays in
    // made, where TearDown passes over it because the window is gone.
    display->destroyWindow(found);
    EXPECT_EQ(found, nullptr);
    EXPECT_FALSE(IsWindow(window));
}

// A 4 x 1 DIB section of the given pixels, as an off-screen drawable.
struct Pixels {
    // Owned by this struct and deleted in the destructor, so a record made from it must not be
    // used after the struct is gone.
    HBITMAP bitmap = nullptr;
    // Points into the bitmap's own memory: values written here are what GDI reads, and GDI's
    // output appears here. It becomes invalid when the bitmap is deleted.
    uint32_t *bits = nullptr;
    explicit Pixels(std::vector<uint32_t> values) {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = LONG(values.size());
        // A negative height makes the bitmap top-down. At 32 bits a row needs no padding, so
        // bits[i] is simply pixel i.
        info.bmiHeader.biHeight = -1;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void *p = nullptr;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<uint32_t *>(p);
        for (size_t i = 0; i < values.size(); i++)
            bits[i] = values[i];
    }
    ~Pixels() { DeleteObject(bitmap); }
    // The record carries the bitmap handle in the window field, marked by the leading 1, and does
    // not own it.
    QKWindowRecord record() const { return QKWindowRecord{1, reinterpret_cast<HWND>(bitmap)}; }
};

TEST_F(Screens, AreaCopiesBetweenBitmapsUseTheInkFunctions) {
    // Only source pixels 1 and 2 and target pixels 2 and 3 take part. The other values differ from
    // them, so a copy shifted by a pixel shows up.
    const uint32_t source[] = {0x00FF00FF, 0x00123456, 0x00000000, 0x00FFFFFF};
    const uint32_t target[] = {0x000F0F0F, 0x00ABCDEF, 0x00FFFFFF, 0x00000000};
    struct Case {
        uint32_t function;
        // Works out the expected pixel from source s and target d. For function 6, pixel 2 is
        // 0x123456 ^ 0xFFFFFF = 0xEDCBA9 and pixel 3 is 0 ^ 0 = 0.
        uint32_t (*apply)(uint32_t s, uint32_t d);
    } cases[] = {
        {0, [](uint32_t, uint32_t) { return 0u; }},
        {1, [](uint32_t s, uint32_t d) { return s & d; }},
        {2, [](uint32_t s, uint32_t d) { return s & ~d; }},
        {3, [](uint32_t s, uint32_t) { return s; }},
        {4, [](uint32_t s, uint32_t d) { return ~s & d; }},
        {5, [](uint32_t, uint32_t d) { return d; }},
        {6, [](uint32_t s, uint32_t d) { return s ^ d; }},
        {7, [](uint32_t s, uint32_t d) { return s | d; }},
        {8, [](uint32_t s, uint32_t d) { return ~(s | d); }},
        {9, [](uint32_t s, uint32_t d) { return ~(s ^ d); }},
        {10, [](uint32_t, uint32_t d) { return ~d; }},
        {11, [](uint32_t s, uint32_t d) { return s | ~d; }},
        {12, [](uint32_t s, uint32_t) { return ~s; }},
        {13, [](uint32_t s, uint32_t d) { return ~s | d; }},
        {14, [](uint32_t s, uint32_t d) { return ~(s & d); }},
        {15, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; }},
    };
    for (const Case &c : cases) {
        // New bitmaps for each function, because the copy changes the target that the next case
        // needs unaltered.
        Pixels from({source[0], source[1], source[2], source[3]});
        Pixels to({target[0], target[1], target[2], target[3]});
        QKWindowRecord a = from.record(), b = to.record();
        // Pixels 1 and 2 of the source onto pixels 2 and 3 of the target.
        display->copyArea(&a, &b, 1, 0, 2, 1, 2, 0, c.function);
        // GDI may batch drawing calls. The batch must be finished before the pixels are read
        // straight from memory.
        GdiFlush();
        for (int i = 0; i < 4; i++) {
            // Pixels 0 and 1 lie outside the copied area and must be unchanged. Pixel 2 takes
            // source 1 and pixel 3 takes source 2, hence i - 1.
            uint32_t expected = i < 2 ? target[i] : c.apply(source[i - 1], target[i]);
            // The top byte of a 32-bit BI_RGB pixel is not colour, and the inverting functions set
            // it in the expected value, so it is masked off on both sides.
            EXPECT_EQ(to.bits[i] & 0xFFFFFF, expected & 0xFFFFFF) << "function " << c.function << " pixel " << i;
        }
    }
    // The functions run from 0 to 15; one past the end answers 0.
    EXPECT_EQ(QKWindowsRasterOperation(16), 0u);
}

// Records "name(n)" for a send with one number.
class ButtonTarget : public RecordingTarget {
public:
    uint32_t handle(uint8_t kind, QKNameRef name, QKParameter *parameters, QKObject *pass_up) override {
        std::string line = TestUtf8(QKNameGetString(name));
        // The type code is checked before the cast because static_cast does not check it. A send
        // without parameters, or whose first one is not a number, is recorded by name alone.
        if (parameters != nullptr && QKValueGetTypeCode(parameters->getValue()) == kQKValueTypeCodeNumber)
            line += "(" + std::to_string(QKNumberFetchAsInteger(static_cast<QKNumberRef>(parameters->getValue()))) + ")";
        sent.push_back(line);
        return kQKExecutionStatusNormal;
    }
};

TEST_F(Screens, TheBackdropIsPaintedInItsColourAndHearsClicks) {
    ButtonTarget card;
    routes.default_card = &card;
    // Colour components are 16 bits wide: 0xFFFF red is read back as 255 from the window below.
    QKColor red = {0, 0xFFFF, 0, 0, 0};
    display->configureBackdrop(red, nullptr, nullptr);
    display->showBackdrop(0);
    HWND backdrop = display->getBackdropWindow();
    ASSERT_NE(backdrop, nullptr);
    EXPECT_TRUE(IsWindowVisible(backdrop));
    char name[32] = {0};
    GetClassNameA(backdrop, name, sizeof name);
    EXPECT_STREQ(name, "QKBackdropWinClass");
    EXPECT_EQ(GetWindow(backdrop, GW_OWNER), display->getHiddenWindow());
    // The first work area, two pixels shorter when it is the whole monitor.
    RECT client;
    GetClientRect(backdrop, &client);
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_EQ(client.right, work.right - work.left);
    int height = work.bottom - work.top;
    EXPECT_EQ(client.bottom, height == 768 ? 766 : height);

    // Painted by a direct call, since the test runs no message loop that would deliver a paint
    // message.
    display->paintBackdrop();
    HDC dc = GetDC(backdrop);
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(255, 0, 0));
    // The client rectangle's right and bottom are exclusive, so this is the last pixel. Together
    // with the one near the top left it shows that the fill reaches the far corner.
    EXPECT_EQ(GetPixel(dc, client.right - 1, client.bottom - 1), RGB(255, 0, 0));
    ReleaseDC(backdrop, dc);

    // SendMessage returns after the window procedure has run, so card.sent is complete when it is
    // compared. The left button arrives as 1 and the right as 2.
    SendMessageA(backdrop, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
    SendMessageA(backdrop, WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
    SendMessageA(backdrop, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 20));
    EXPECT_EQ(card.sent, (std::vector<std::string>{"mouseDownInBackdrop(1)", "mouseUpInBackdrop(1)",
                                                   "mouseDownInBackdrop(2)"}));
    // A nonzero answer tells Windows that the background needs no further erasing.
    EXPECT_EQ(SendMessageA(backdrop, WM_ERASEBKGND, 0, 0), 1);

    // Two requests: hiding one keeps the window until the other goes too.
    display->showBackdrop(1);
    // The window is fetched again after the second request instead of assuming that it is still
    // the same one.
    HWND second = display->getBackdropWindow();
    display->hideBackdrop(0);
    EXPECT_TRUE(IsWindowVisible(second));
    display->hideBackdrop(1);
    EXPECT_FALSE(IsWindowVisible(second));
    EXPECT_FALSE(display->isBackdropShown());
    // card is a local variable, so the route to it is removed before it goes out of scope and
    // before TearDown closes the display.
    routes.default_card = nullptr;
}

TEST_F(Screens, PrintersAndCharsetsAnswer) {
    QKStringRef printers = nullptr;
    ASSERT_TRUE(display->listPrinters(printers));
    DWORD needed = 0, returned = 0;
    // With no buffer the call only reports how many bytes it would need; 0 means there are no
    // printers to list.
    EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 4, nullptr, 0, &needed, &returned);
    std::string text = TestUtf8(printers);
    // Which printers exist depends on the machine. The exact answer is checked only when there are
    // none; otherwise just the form of the list is.
    if (needed == 0) {
        EXPECT_EQ(text, "");
    }
    // The test for empty comes first because back() and front() are undefined on an empty string.
    // Line breaks may stand between names but not at either end.
    EXPECT_TRUE(text.empty() || (text.back() != '\n' && text.front() != '\n'));
    QKValueRelease(printers);

    QKStringRef face = nullptr;
    ASSERT_TRUE(QKStringCreateWithCString("Tahoma", face));
    EXPECT_EQ(display->getFontLanguage(face), 0);
    QKValueRelease(face);
    // Face names longer than a LOGFONT holds are cut, not overrun.
    ASSERT_TRUE(QKStringCreateWithCString("A face name far longer than thirty-one characters", face));
    EXPECT_EQ(display->getFontLanguage(face), 0);
    QKValueRelease(face);
}

TEST_F(Screens, TheRegionOfABitmapCoversItsVisiblePixels) {
    // 120 rows of 20 two-pixel runs: 2,400 rectangles, more than one batch. Invisible pixels
    // carry colour, and the padding beyond each row's end is visible: neither may count.
    const uint32_t width = 100, height = 120, pitch = 104;
    std::vector<uint32_t> pixels(pitch * height, 0);
    // Starts empty and gathers the visible pixels one by one, a slow but independent way to get
    // the region to compare with.
    HRGN expected = CreateRectRgn(0, 0, 0, 0);
    for (uint32_t y = 0; y < height; y++) {
        for (uint32_t x = 0; x < width; x++) {
            // Row 0 shows x = 0, 1, 5, 6 and so on, row 1 shows 2, 3, 7, 8. Neighbouring rows
            // never have the same runs, so they cannot be merged into taller rectangles.
            bool visible = (x + 3 * y) % 5 < 2;
            // Alpha sits in the top byte and runs from 1 to 255, so even the faintest pixel must
            // count as visible; at x = 0, y = 0 it is 1. Invisible pixels are white with alpha 0.
            pixels[y * pitch + x] = visible ? (uint32_t(1 + (x * 7 + y) % 255) << 24) : 0x00FFFFFFu;
            if (visible) {
                // A region's right and bottom edges are exclusive, so + 1 covers exactly one
                // pixel. CombineRgn copies it, and it can be deleted at once.
                HRGN pixel = CreateRectRgn(int(x), int(y), int(x) + 1, int(y) + 1);
                CombineRgn(expected, expected, pixel, RGN_OR);
                DeleteObject(pixel);
            }
        }
        for (uint32_t x = width; x < pitch; x++)
            pixels[y * pitch + x] = 0xFF000000u;
    }
    // The stride is in bytes, 104 * 4 = 416. The bitmap only points at the vector's memory, so
    // pixels must stay alive and unresized while it is used.
    QKImageBitmap bitmap = {width, height, pitch * 4, pixels.data(), true, true};
    HRGN region = display->createRegionFromAlpha(&bitmap);
    ASSERT_NE(region, nullptr);
    EXPECT_TRUE(EqualRgn(region, expected));
    RECT box;
    EXPECT_EQ(GetRgnBox(region, &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 0);
    // 100 and not 104: the padding has been left out.
    EXPECT_EQ(box.right, LONG(width));
    EXPECT_EQ(box.bottom, LONG(height));
    DeleteObject(region);
    DeleteObject(expected);

    // Nothing visible: an empty region, not none.
    std::vector<uint32_t> clear(8 * 4, 0x00FF00FFu);
    QKImageBitmap empty = {8, 4, 32, clear.data(), false, false};
    region = display->createRegionFromAlpha(&empty);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(GetRgnBox(region, &box), NULLREGION);
    DeleteObject(region);

    // Unreadable bitmaps and memory running out answer none.
    EXPECT_EQ(display->createRegionFromAlpha(nullptr), nullptr);
    // A copy whose stride is 396 bytes, less than the 400 that a row of 100 pixels needs.
    QKImageBitmap narrow = bitmap;
    narrow.stride = width * 4 - 4;
    EXPECT_EQ(display->createRegionFromAlpha(&narrow), nullptr);
    QKImageBitmap missing = {width, height, pitch * 4, nullptr, true, true};
    EXPECT_EQ(display->createRegionFromAlpha(&missing), nullptr);
    for (uint32_t n : {1u, 2u, 10u}) {
        QKMemoryArmFailure(n, false);
        region = display->createRegionFromAlpha(&bitmap);
        // Read before the failure is disarmed. Asserting it below keeps a run in which no
        // allocation failed from passing unnoticed.
        bool fired = QKMemoryFailureFired();
        // Disarmed before any assertion, because a failed ASSERT leaves the test at once and the
        // armed failure would then hit later code.
        QKMemoryArmFailure(0, false);
        ASSERT_TRUE(fired) << n;
        EXPECT_EQ(region, nullptr) << n;
        DeleteObject(region);
    }
}

} // namespace
