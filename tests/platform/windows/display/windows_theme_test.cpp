// The native theme over Wine's visual styles. In the themed prefix (the display tests'):
// every widget class opens, the check box is 13 x 13, DrawThemeBackground's alpha is the
// same each time, and an element rendered into a graphics context is exactly the test's own
// DrawThemeBackground of the mapped part and state through the same two passes (at 1:1 and
// at twice the size). Test tables of entry points fix what a system may lack: no library,
// no drawing entry point, no Button class; then the engine holds no theme, or a theme that
// draws nothing, and a scrollbar draws its own look. In the no-theme prefix (NoTheme*,
// registered to run there) the theme does not load.
#include "drawing_test_support.h"

#include "controls/scrollbar.h"
#include "graphics/gfx/context.h"
#include "graphics/graphics_context.h"
#include "objects/theme.h"
#include "platform/windows/display/windows_theme.h"
#include "runtime/globals.h"
#include "tests/support/call_log_context.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Wine reports Windows 7.
constexpr uint16_t kVersion = 0x601;

// What the theme draws of the widget into a transparent graphics context of the size, under
// the scale.
std::vector<uint32_t> ThemePixels(QKTheme &theme, const QKWidgetInfo &widget, const QKRectangle &rect,
                                  uint32_t width, uint32_t height, float scale, bool *r_drew = nullptr) {
    std::vector<uint32_t> pixels(width * height, 0u);
    QKGfxContextRef gfx = nullptr;
    EXPECT_TRUE(QKGfxContextCreateWithPixels(width, height, width * 4, pixels.data(), true, gfx));
    QKGfxContextScale(gfx, scale, scale);
    {
        QKGraphicsContext dc(gfx);
        bool drew = theme.drawWidget(dc, widget, rect);
        if (r_drew != nullptr)
            *r_drew = drew;
    }
    QKGfxContextRelease(gfx);
    return pixels;
}

uint32_t PartialAlphaCount(const std::vector<uint32_t> &pixels) {
    uint32_t n = 0;
    for (uint32_t p : pixels)
        n += (p >> 24) != 0 && (p >> 24) != 255;
    return n;
}

class ThemedPrefix : public testing::Test {
protected:
    void SetUp() override {
        if (NoThemePrefix())
            GTEST_SKIP() << "the prefix has no visual styles";
        saved_look = QKlookandfeel;
        saved_thumbs = QKproportionalthumbs;
        QKproportionalthumbs = true;
        QKGraphicsContextSetThemeProvider(QKWindowsThemeDrawWidget);
        theme = new QKWindowsTheme(QKWindowsThemeSystemLibrary(), kVersion);
        ASSERT_TRUE(theme->load()) << "Wine's prefix has its visual styles on";
        QKThemeInstall(theme);
    }
    void TearDown() override {
        QKThemeClose();
        QKGraphicsContextSetThemeProvider(nullptr);
        QKlookandfeel = saved_look;
        QKproportionalthumbs = saved_thumbs;
    }
    QKWindowsTheme *theme = nullptr;
    uint16_t saved_look = 0;
    bool saved_thumbs = false;
};

TEST_F(ThemedPrefix, EveryClassOpensAndTheCheckBoxIsThirteenSquare) {
    for (uint32_t c = 0; c < kQKThemeClassCount; c++)
        EXPECT_NE(theme->getThemeData(c), nullptr) << "class " << c;
    EXPECT_NE(theme->getMenuData(), nullptr) << "\"Menu\" opens from version 0x600";
    for (uint32_t kind : {2u, 3u, 5u, 9u, 11u, 15u, 19u, 24u, 44u, 49u, 54u, 56u, 61u})
        EXPECT_TRUE(theme->isSupported(kind)) << kind;
    for (uint32_t kind : {4u, 13u, 60u, 62u})
        EXPECT_FALSE(theme->isSupported(kind)) << kind;
    QKWidgetInfo box;
    box.kind = kQKWidgetCheckBox;
    QKRectangle size = {0, 0, 0, 0};
    theme->getWidgetRect(box, kQKWidgetMetricTrueSize, QKRectangle{4, 5, 100, 100}, size);
    EXPECT_EQ(size.x, 4);
    EXPECT_EQ(size.y, 5);
    EXPECT_EQ(size.width, 13);
    EXPECT_EQ(size.height, 13);
    EXPECT_EQ(QKlookandfeel, 5) << "the theme stands on the Windows 95 look";
    EXPECT_EQ(QKWindowsGetRoutes().getThemeKind(), 6u);
}

TEST_F(ThemedPrefix, DrawThemeBackgroundGivesTheSameAlphaEachTime) {
    std::vector<uint32_t> first = OwnThemePixels(*theme, kQKThemeClassButton, 1, 1, 40, 24);
    std::vector<uint32_t> second = OwnThemePixels(*theme, kQKThemeClassButton, 1, 1, 40, 24);
    EXPECT_EQ(first, second);
    EXPECT_GT(PartialAlphaCount(first), 0u) << "the rounded corners are partly transparent";
}

// The widget kinds map to the part and state the test draws itself; the engine's element
// equals that drawing pixel for pixel, at 1:1 and at twice the size.
TEST_F(ThemedPrefix, AnElementIsTheSystemsOwnDrawing) {
    struct Case {
        uint32_t kind, state, theme_class;
        int part, system_state;
        uint16_t width, height;
    } cases[] = {
        {kQKWidgetCheckBox, kQKWidgetStateHilited, kQKThemeClassButton, 3, 5, 13, 13},
        {kQKWidgetPushButton, kQKWidgetStateInside, kQKThemeClassButton, 1, 2, 60, 23},
        {kQKWidgetPushButton, kQKWidgetStatePressed | kQKWidgetStateInside, kQKThemeClassButton, 1, 3, 60, 23},
        {kQKWidgetRadioButton, kQKWidgetStateDisabled, kQKThemeClassButton, 2, 4, 13, 13},
        {kQKWidgetArrowDown, kQKWidgetStatePartHot, kQKThemeClassScrollbar, 1, 18, 16, 16},
        {kQKWidgetThumbHorizontal, 0, kQKThemeClassScrollbar, 2, 1, 40, 16},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        QKWidgetInfo widget;
        widget.kind = c.kind;
        widget.state = c.state;
        QKWindowsThemePart mapped = QKWindowsThemeMapWidget(widget, kVersion);
        EXPECT_EQ(mapped.theme_class, c.theme_class);
        EXPECT_EQ(mapped.part, c.part);
        EXPECT_EQ(mapped.state, c.system_state);
        for (float scale : {1.0f, 2.0f}) {
            uint32_t w = uint32_t(c.width * scale), h = uint32_t(c.height * scale);
            bool drew = false;
            std::vector<uint32_t> got =
                ThemePixels(*theme, widget, QKRectangle{0, 0, c.width, c.height}, w, h, scale, &drew);
            EXPECT_TRUE(drew);
            std::vector<uint32_t> own = OwnThemePixels(*theme, c.theme_class, c.part, c.system_state, w, h);
            ASSERT_EQ(got.size(), own.size());
            uint32_t differ = 0;
            for (size_t i = 0; i < got.size(); i++)
                differ += got[i] != own[i];
            EXPECT_EQ(differ, 0u) << "at scale " << scale;
        }
    }
}

// Under a rotation the element is rendered at its own size and drawn under the transform:
// a quarter turn of a 60 x 23 button covers 23 x 60 pixels.
TEST_F(ThemedPrefix, ARotatedElementIsDrawnUnderTheTransform) {
    QKWidgetInfo button;
    button.kind = kQKWidgetPushButton;
    std::vector<uint32_t> pixels(40 * 80, 0u);
    QKGfxContextRef gfx = nullptr;
    ASSERT_TRUE(QKGfxContextCreateWithPixels(40, 80, 40 * 4, pixels.data(), true, gfx));
    QKGfxContextTranslate(gfx, 30, 5);
    QKGfxContextRotate(gfx, 90);
    bool drew = false;
    {
        QKGraphicsContext dc(gfx);
        drew = theme->drawWidget(dc, button, QKRectangle{0, 0, 60, 23});
    }
    QKGfxContextRelease(gfx);
    EXPECT_TRUE(drew);
    int32_t left = 40, right = -1, top = 80, bottom = -1;
    for (int32_t y = 0; y < 80; y++)
        for (int32_t x = 0; x < 40; x++)
            if ((pixels[y * 40 + x] >> 24) > 128) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    EXPECT_NEAR(right - left + 1, 23, 2);
    EXPECT_NEAR(bottom - top + 1, 60, 2);
}

// An edit field's element leaves its content out (the text is the field's own): the frame
// is drawn, the middle stays clear; the content-only variant draws the middle alone.
TEST_F(ThemedPrefix, AnEditFieldsFrameLeavesItsContentOut) {
    QKWidgetInfo field;
    field.kind = kQKWidgetTextField;
    std::vector<uint32_t> frame = ThemePixels(*theme, field, QKRectangle{0, 0, 60, 24}, 60, 24, 1);
    field.kind = kQKWidgetTextFieldContent;
    std::vector<uint32_t> content = ThemePixels(*theme, field, QKRectangle{0, 0, 60, 24}, 60, 24, 1);
    auto alpha = [](const std::vector<uint32_t> &p, int x, int y) { return p[y * 60 + x] >> 24; };
    EXPECT_GT(alpha(frame, 0, 12), 0u) << "the frame's left edge";
    EXPECT_EQ(alpha(frame, 30, 12), 0u) << "no content";
    EXPECT_GT(alpha(content, 30, 12), 0u) << "the content";
}

// Drawn again in the same state, an element comes from the cache and is the same; unloading
// the theme empties the cache.
TEST_F(ThemedPrefix, RenderedElementsAreKeptUntilTheThemeUnloads) {
    QKWindowsThemeCacheClear();
    QKWidgetInfo button;
    button.kind = kQKWidgetPushButton;
    std::vector<uint32_t> first = ThemePixels(*theme, button, QKRectangle{0, 0, 80, 24}, 80, 24, 1);
    EXPECT_EQ(QKWindowsThemeCacheCount(), 1u);
    std::vector<uint32_t> again = ThemePixels(*theme, button, QKRectangle{0, 0, 80, 24}, 80, 24, 1);
    EXPECT_EQ(QKWindowsThemeCacheCount(), 1u);
    EXPECT_EQ(first, again);
    button.state = kQKWidgetStateInside;
    ThemePixels(*theme, button, QKRectangle{0, 0, 80, 24}, 80, 24, 1);
    EXPECT_EQ(QKWindowsThemeCacheCount(), 2u) << "another state is another entry";
    QKWindowsGetRoutes().reloadTheme();
    EXPECT_EQ(QKWindowsThemeCacheCount(), 0u);
    EXPECT_TRUE(theme->isLoaded()) << "reloaded";
    EXPECT_EQ(ThemePixels(*theme, button, QKRectangle{0, 0, 80, 24}, 80, 24, 1).size(), 80u * 24u);
}

// A 16 x 30 vertical bar is two spin buttons in halves of 15; a longer one is its arrows,
// tracks and thumb in order.
TEST_F(ThemedPrefix, ScrollBarsAreTheirParts) {
    double range[4] = {0, 45, 100, 10};
    QKWidgetInfo bar;
    bar.kind = kQKWidgetScrollbar;
    bar.attributes = kQKWidgetAttributeVertical;
    bar.range = range;
    bar.range_kind = kQKWidgetRangeScroll;
    QKCallLogContext short_log, long_log;
    EXPECT_FALSE(theme->drawWidget(short_log, bar, QKRectangle{0, 0, 16, 30})) << "the log context draws nothing";
    std::vector<std::string> themes;
    for (const std::string &call : short_log.calls)
        if (call.rfind("theme", 0) == 0)
            themes.push_back(call);
    EXPECT_EQ(themes, (std::vector<std::string>{"theme 9", "theme 9"}));
    std::vector<uint32_t> halves = ThemePixels(*theme, bar, QKRectangle{0, 0, 16, 30}, 16, 30, 1);
    std::vector<uint32_t> up = OwnThemePixels(*theme, kQKThemeClassSpinParts, 1, 1, 16, 15);
    std::vector<uint32_t> down = OwnThemePixels(*theme, kQKThemeClassSpinParts, 2, 1, 16, 15);
    EXPECT_EQ(std::vector<uint32_t>(halves.begin(), halves.begin() + 16 * 15), up);
    EXPECT_EQ(std::vector<uint32_t>(halves.begin() + 16 * 15, halves.end()), down);

    // The thumb part: 20 long at 90 into a 200-pixel track when the theme's minimum allows.
    QKRectangle thumb = theme->partRect(bar, QKRectangle{0, 0, 16, 232}, kQKWidgetPartThumb);
    if (theme->getMinimumThumb(true) <= 20) {
        EXPECT_EQ(thumb.y, 16 + 90);
        EXPECT_EQ(thumb.height, 20);
    }
    EXPECT_EQ(theme->hitTest(bar, 8, 2, QKRectangle{0, 0, 16, 232}), 2u);
    EXPECT_EQ(theme->hitTest(bar, 8, int16_t(thumb.y + 1), QKRectangle{0, 0, 16, 232}), 6u);
    // The pointer-over flag reaches the parts after the start arrow only.
    bar.state = kQKWidgetStatePartHot;
    ThemePixels(*theme, bar, QKRectangle{0, 0, 16, 232}, 16, 232, 1);
}

// A progress bar from 50 to 150 at 100 fills half of its content.
TEST_F(ThemedPrefix, AProgressBarFillsItsShare) {
    double range[4] = {50, 100, 150, 0};
    QKWidgetInfo progress;
    progress.kind = kQKWidgetProgressBar;
    progress.range = range;
    progress.range_kind = kQKWidgetRangeScroll;
    QKRectangle rect = {0, 0, 200, 20}, content = rect;
    QKWidgetInfo bar;
    bar.kind = kQKWidgetProgressHorizontal;
    theme->getWidgetRect(bar, kQKWidgetMetricContentRect, rect, content);
    std::vector<uint32_t> half = ThemePixels(*theme, progress, rect, 200, 20, 1);
    range[1] = 50;
    std::vector<uint32_t> empty = ThemePixels(*theme, progress, rect, 200, 20, 1);
    int32_t fill = content.width / 2;
    int32_t row = content.y + content.height / 2;
    int32_t changed_until = -1;
    for (int32_t x = 0; x < 200; x++)
        if (half[row * 200 + x] != empty[row * 200 + x])
            changed_until = x;
    EXPECT_GT(changed_until, content.x);
    EXPECT_LT(changed_until, content.x + fill) << "the chunks end by the half";
    // An empty range fills nothing.
    range[0] = range[1] = range[2] = 7;
    EXPECT_EQ(ThemePixels(*theme, progress, rect, 200, 20, 1), ThemePixels(*theme, bar, rect, 200, 20, 1));
}

TEST_F(ThemedPrefix, MenusTooltipsAndColours) {
    QKWidgetInfo menu;
    menu.kind = kQKWidgetMenu;
    QKStringRef color = nullptr;
    theme->getWidgetColor(menu, kQKThemeColorMenuText, color);
    ASSERT_NE(color, nullptr);
    EXPECT_FALSE(QKStringIsEmpty(color));
    EXPECT_NE(TestUtf8(color).find(','), std::string::npos) << TestUtf8(color);
    QKValueRelease(color);
    theme->getWidgetColor(menu, 9, color);
    EXPECT_TRUE(QKStringIsEmpty(color));
    QKValueRelease(color);
    EXPECT_EQ(theme->getMenuStyle(), kQKThemeMenuStyleThemed);
    EXPECT_EQ(theme->getElementSize(), 40u);
    QKCallLogContext dc;
    EXPECT_TRUE(theme->setTooltipTextColor(dc));
    EXPECT_EQ(dc.calls.back(), "fore #404040");
    QKThemeMenuItem item;
    item.flags = kQKThemeMenuItemCheckBox | kQKThemeMenuItemHilited | kQKThemeMenuItemCascading;
    QKCallLogContext items;
    theme->drawMenuItem(items, QKRectangle{0, 0, 120, 20}, item);
    std::vector<std::string> kinds;
    for (const std::string &call : items.calls)
        if (call.rfind("theme", 0) == 0)
            kinds.push_back(call);
    EXPECT_EQ(kinds.size(), 4u) << "item, check background, check mark, submenu arrow";
    EXPECT_EQ(kinds.front(), "theme 10");

    // The tool tip's window takes the theme's background region over its size.
    HWND window = CreateWindowExA(0, "STATIC", "tip", WS_POPUP, 0, 0, 120, 30, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    QKWindowRecord record = {0, window};
    EXPECT_TRUE(theme->shapeTooltipWindow(&record, QKRectangle{0, 0, 120, 30}));
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    EXPECT_NE(GetWindowRgn(window, region), ERROR) << "the window has a region";
    RECT box = {};
    GetRgnBox(region, &box);
    EXPECT_LE(box.right, 120);
    EXPECT_LE(box.bottom, 30);
    EXPECT_GT(box.right - box.left, 100);
    DeleteObject(region);
    DestroyWindow(window);
    EXPECT_FALSE(theme->shapeTooltipWindow(nullptr, QKRectangle{0, 0, 120, 30}));
}

// Themes before Windows Vista: no "Menu" data, so neither menus nor tool tips are themed,
// and the option-menu kinds have no class.
TEST(WindowsTheme, BeforeVistaMenusAndOptionMenusHaveNoTheme) {
    if (NoThemePrefix())
        GTEST_SKIP() << "the prefix has no visual styles";
    QKWindowsTheme theme(QKWindowsThemeSystemLibrary(), 0x501);
    ASSERT_TRUE(theme.load());
    EXPECT_EQ(theme.getMenuData(), nullptr);
    EXPECT_EQ(theme.getMenuStyle(), kQKThemeMenuStyleNone);
    QKCallLogContext dc;
    EXPECT_FALSE(theme.setTooltipTextColor(dc));
    for (uint32_t kind : {6u, 7u, 8u})
        EXPECT_FALSE(theme.isSupported(kind)) << kind;
    EXPECT_TRUE(theme.isSupported(kQKWidgetComboBox));
}

// A push button's system state: the pointer over it shows the hot face whether or not it has
// the focus or is the default; focus and default alone draw it defaulted.
TEST(WindowsTheme, APushButtonUnderThePointerIsHotEvenWhenFocused) {
    constexpr uint32_t D = kQKWidgetStateDisabled, P = kQKWidgetStatePressed, H = kQKWidgetStateInside,
                       F = kQKWidgetStateFocused, Def = kQKWidgetStateDefault;
    struct Case {
        uint32_t state;
        int system_state;
    } cases[] = {
        {0, 1},     {H, 2},         {F, 5},     {F | H, 2}, {Def, 5}, {Def | H, 2},
        {P | H, 3}, {P | H | F, 3}, {P | F, 5}, {D | H, 4}, {D | F, 4},
    };
    for (const Case &c : cases) {
        QKWidgetInfo widget;
        widget.kind = kQKWidgetPushButton;
        widget.state = c.state;
        QKWindowsThemePart mapped = QKWindowsThemeMapWidget(widget, kVersion);
        EXPECT_EQ(mapped.theme_class, kQKThemeClassButton);
        EXPECT_EQ(mapped.part, 1);
        EXPECT_EQ(mapped.state, c.system_state) << "widget state " << c.state;
    }
}

// ---------------------------------------------------------------------------------------
// Test tables of entry points.

QKWindowsThemeEntryPoints s_real = {};
int s_frees = 0;
bool LoadReal(QKWindowsThemeEntryPoints &r_entries) {
    if (!QKWindowsThemeSystemLibrary().load(r_entries))
        return false;
    s_real = r_entries;
    return true;
}
void FreeReal() {
    s_frees++;
    QKWindowsThemeSystemLibrary().free();
}
bool NoLibrary(QKWindowsThemeEntryPoints &r_entries) {
    r_entries = {};
    return false;
}
void FreeNothing() { s_frees++; }
bool NoDrawing(QKWindowsThemeEntryPoints &r_entries) {
    if (!LoadReal(r_entries))
        return false;
    r_entries.draw_theme_background = nullptr;
    return true;
}
HANDLE WINAPI OpenAllButButton(HWND window, LPCWSTR classes) {
    return std::wcscmp(classes, L"Button") == 0 ? nullptr : s_real.open_theme_data(window, classes);
}
bool NoButtonClass(QKWindowsThemeEntryPoints &r_entries) {
    if (!LoadReal(r_entries))
        return false;
    r_entries.open_theme_data = OpenAllButButton;
    return true;
}
const QKWindowsThemeLibrary kNoLibrary = {NoLibrary, FreeNothing};
const QKWindowsThemeLibrary kNoDrawing = {NoDrawing, FreeReal};
const QKWindowsThemeLibrary kNoButton = {NoButtonClass, FreeReal};
const QKWindowsThemeLibrary *s_table = nullptr;
QKTheme *MakeFromTable() { return new QKWindowsTheme(*s_table, kVersion); }

// Whether a scrollbar takes its own path: no theme, or one that does not draw its kind.
bool BarsDrawTheirOwn() {
    QKTheme *theme = QKScrollbarGetTheme();
    return theme == nullptr || (!theme->isSupported(kQKWidgetScrollbar) && !theme->isSupported(kQKWidgetScale) &&
                                !theme->isSupported(kQKWidgetProgressBar));
}

class EntryTables : public testing::Test {
protected:
    void SetUp() override {
        s_frees = 0;
        saved_look = QKlookandfeel;
        QKlookandfeel = 5;
        QKThemeSetFactory(MakeFromTable);
    }
    void TearDown() override {
        QKThemeClose();
        QKThemeSetFactory(nullptr);
        QKlookandfeel = saved_look;
    }
    uint16_t saved_look = 0;
};

TEST_F(EntryTables, WithoutTheLibraryOrTheButtonClassTheEngineHoldsNoTheme) {
    for (const QKWindowsThemeLibrary *table : {&kNoLibrary, &kNoButton}) {
        s_table = table;
        EXPECT_FALSE(QKThemeOpen());
        EXPECT_EQ(QKThemeGet(), nullptr);
        EXPECT_EQ(QKWindowsGetRoutes().getThemeKind(), 0u);
        EXPECT_TRUE(BarsDrawTheirOwn());
    }
    EXPECT_EQ(s_frees, 1) << "the library that loaded is let go with its theme";
}

TEST_F(EntryTables, WithoutTheDrawingEntryPointNothingIsThemed) {
    if (NoThemePrefix())
        GTEST_SKIP() << "the prefix has no visual styles";
    s_table = &kNoDrawing;
    ASSERT_TRUE(QKThemeOpen()) << "the Button class opens";
    QKTheme *theme = QKThemeGet();
    ASSERT_NE(theme, nullptr);
    EXPECT_FALSE(theme->isSupported(kQKWidgetScrollbar)) << "a theme that cannot draw supports nothing";
    QKWidgetInfo box;
    box.kind = kQKWidgetCheckBox;
    QKCallLogContext dc;
    EXPECT_FALSE(theme->drawWidget(dc, box, QKRectangle{0, 0, 13, 13}));
    EXPECT_TRUE(BarsDrawTheirOwn());
    QKThemeClose();
    EXPECT_EQ(s_frees, 1);
}

// ---------------------------------------------------------------------------------------
// The no-theme prefix ("ThemeActive" "0").

TEST(NoTheme, TheThemeDoesNotLoadAndTheEngineHoldsNone) {
    if (!NoThemePrefix())
        GTEST_SKIP() << "runs in the prefix without visual styles";
    QKWindowsTheme theme(QKWindowsThemeSystemLibrary(), kVersion);
    EXPECT_FALSE(theme.load());
    for (uint32_t c = 0; c < kQKThemeClassCount; c++)
        EXPECT_EQ(theme.getThemeData(c), nullptr) << c;
    QKThemeSetFactory(QKWindowsThemeCreate);
    uint16_t saved = QKlookandfeel;
    QKlookandfeel = 2;
    EXPECT_FALSE(QKThemeOpen());
    EXPECT_EQ(QKThemeGet(), nullptr);
    EXPECT_EQ(QKlookandfeel, 2);
    EXPECT_TRUE(BarsDrawTheirOwn());
    QKThemeSetFactory(nullptr);
    QKlookandfeel = saved;
}

} // namespace
