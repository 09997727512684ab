// The native theme over "UxTheme.dll": widget kinds mapped to the library's classes, parts
// and states; composites (scroll bars, scales, progress bars, combo boxes, option menus, tab
// items) laid out as several elements; menus over the "Menu" data (Windows Vista and later).
#include "platform/windows/display/windows_theme.h"

#include <new>

#include "foundation/foundation.h"
#include "graphics/drawing_context.h"
#include "objects/theme_geometry.h"
#include "platform/services/engine_record.h"
#include "platform/services/system_services.h"
#include "platform/windows/display/windows_display.h"
#include "platform/windows/system_wrappers.h"
#include "runtime/globals.h"

// The order is fixed by LoadSystemLibrary, which picks each name by its index; a name inserted in
// the middle shifts the entry points after it.
const char *const kQKWindowsThemeEntryNames[13] = {
    "OpenThemeData",       "CloseThemeData",     "DrawThemeBackground",      "GetThemeBackgroundContentRect",
    "GetThemePartSize",    "GetThemeSysFont",    "GetThemeColor",            "GetThemeBackgroundRegion",
    "BeginBufferedPaint",  "EndBufferedPaint",   "BufferedPaintClear",       "GetBufferedPaintBits",
    "DrawThemeBackgroundEx",
};

// Indexed by theme class in getThemeData. "Spin" stands twice because two classes use it, each
// with its own slot and so its own handle.
const wchar_t *const kQKWindowsThemeClassNames[kQKThemeClassCount] = {
    L"Button",    L"Edit", L"Tooltip",  L"Progress", L"Scrollbar", L"Spin",
    L"Tab",       L"Listview", L"Combobox", L"Trackbar", L"Header",    L"Spin",
};

namespace {

// ---------------------------------------------------------------------------------------
// The system's library.

// Each loaded theme holds the library once.
HMODULE s_module = nullptr;
// Counts successful loads. The module is freed when the count comes back to zero.
uint32_t s_module_users = 0;

// A function the library does not export leaves a null entry, so the entry points are tested
// before they are called.
template <typename T> void Entry(HMODULE module, const char *name, T &r_entry) {
    r_entry = reinterpret_cast<T>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// Succeeds as soon as the library itself is loaded, even if some entries are null. On failure all
// entries are null and the user count is unchanged, so no free is due.
bool LoadSystemLibrary(QKWindowsThemeEntryPoints &r_entries) {
    r_entries = {};
    if (s_module == nullptr)
        s_module = LoadLibraryA("UxTheme.dll");
    if (s_module == nullptr)
        return false;
    s_module_users++;
    const char *const *n = kQKWindowsThemeEntryNames;
    Entry(s_module, n[0], r_entries.open_theme_data);
    Entry(s_module, n[1], r_entries.close_theme_data);
    Entry(s_module, n[2], r_entries.draw_theme_background);
    Entry(s_module, n[3], r_entries.get_theme_background_content_rect);
    Entry(s_module, n[4], r_entries.get_theme_part_size);
    Entry(s_module, n[5], r_entries.get_theme_sys_font);
    Entry(s_module, n[6], r_entries.get_theme_color);
    Entry(s_module, n[7], r_entries.get_theme_background_region);
    Entry(s_module, n[8], r_entries.begin_buffered_paint);
    Entry(s_module, n[9], r_entries.end_buffered_paint);
    Entry(s_module, n[10], r_entries.buffered_paint_clear);
    Entry(s_module, n[11], r_entries.get_buffered_paint_bits);
    Entry(s_module, n[12], r_entries.draw_theme_background_ex);
    return true;
}

// Pairs with one successful load. The test for zero keeps a surplus call from wrapping the
// unsigned count.
void FreeSystemLibrary() {
    if (s_module_users > 0 && --s_module_users == 0) {
        FreeLibrary(s_module);
        s_module = nullptr;
    }
}

// The pair of functions the default constructor uses; the other constructor takes any table of the
// same shape.
const QKWindowsThemeLibrary kSystemLibrary = {LoadSystemLibrary, FreeSystemLibrary};

// ---------------------------------------------------------------------------------------
// States.

constexpr uint32_t D = kQKWidgetStateDisabled, P = kQKWidgetStatePressed, H = kQKWidgetStateInside,
                   F = kQKWidgetStateFocused, O = kQKWidgetStatePartHot;

// Both flags are needed: a button held down with the pointer dragged off it is not drawn pressed,
// and Basic then gives 1.
bool PressedInside(uint32_t s) { return (s & (P | H)) == (P | H); }

// Disabled 4, pressed inside 3, inside 2, else 1.
int32_t Basic(uint32_t s) {
    return s & D ? 4 : PressedInside(s) ? 3 : s & H ? 2 : 1;
}
// The pointer over a push button shows its hot face even when the button has the focus (a
// focused button is otherwise drawn defaulted, and hovering it would change nothing).
int32_t PushButton(uint32_t s) {
    return s & D ? 4 : PressedInside(s) ? 3 : s & H ? 2 : s & F ? 5 : s & kQKWidgetStateDefault ? 5 : 1;
}
// The order of the tests is the priority. Disabled wins over read-only, and focus wins over hover,
// so a focused field under the pointer stays at 5.
int32_t EditField(uint32_t s) {
    return s & D ? 4 : s & kQKWidgetStateReadOnly ? 6 : PressedInside(s) ? 3 : s & F ? 5 : s & H ? 2 : 1;
}
// Focus comes before hover here, the other way round from PushButton.
int32_t TabItem(uint32_t s) {
    return s & D ? 4 : PressedInside(s) ? 3 : s & F ? 5 : s & H ? 2 : 1;
}
// The part-hot flag alone gives 5, a weaker state than 2, which needs the pointer inside this very
// button.
int32_t SpinButton(uint32_t s) {
    return s & D ? 4 : PressedInside(s) ? 3 : (s & H) && !(s & P) ? 2 : s & O ? 5 : 1;
}
// A track has no hover face: with the pointer inside and no button down it stays at 1.
int32_t Track(uint32_t s) {
    return s & D ? 4 : PressedInside(s) ? 3 : 1;
}
// Pressed does not ask for the pointer to be inside, so a thumb being dragged keeps its pressed
// face when the pointer slides off the bar.
int32_t Thumb(uint32_t s) {
    return s & D ? 4 : s & P ? 3 : s & H ? 2 : s & O ? 5 : 1;
}
// Disabled is 5 for this thumb and not 4 as in the functions above; the rest follows Thumb without
// the part-hot state.
int32_t ScaleThumb(uint32_t s) {
    return s & D ? 5 : s & P ? 3 : s & H ? 2 : 1;
}
int32_t DisabledOr1(uint32_t s) {
    return s & D ? 4 : 1;
}

QKWindowsThemePart Part(uint32_t theme_class, int32_t part, int32_t state) {
    return QKWindowsThemePart{theme_class, part, state};
}
// Says that the theme has nothing for a widget. Its part of 0 also makes drawPart decline.
constexpr QKWindowsThemePart kNone = {kQKThemeClassNone, 0, 0};

// ---------------------------------------------------------------------------------------
// Geometry helpers.

RECT ToRect(const QKRectangle &r) {
    return RECT{r.x, r.y, r.x + int32_t(r.width), r.y + int32_t(r.height)};
}
// Clamps to the 16 bits of a QKRectangle. A plain cast would turn 40000 into -25536 and move the
// element to the other side.
int16_t Coordinate(int32_t v) {
    return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}
// A negative size becomes 0, which element and drawPart refuse to draw; a cast alone would turn -3
// into 65533.
uint16_t Extent(int32_t v) {
    return uint16_t(v < 0 ? 0 : v > 65535 ? 65535 : v);
}
QKRectangle FromRect(const RECT &r) {
    return QKRectangle{Coordinate(r.left), Coordinate(r.top), Extent(r.right - r.left), Extent(r.bottom - r.top)};
}
QKRectangle Make(int32_t x, int32_t y, int32_t w, int32_t h) {
    return QKRectangle{Coordinate(x), Coordinate(y), Extent(w), Extent(h)};
}
bool Vertical(const QKWidgetInfo &w) {
    return (w.attributes & kQKWidgetAttributeVertical) != 0;
}
// The range is meaningful only when range_kind says it is a scroll range. Null tells the layout
// and the progress bar that there is none.
const double *ScrollRange(const QKWidgetInfo &w) {
    return w.range_kind == kQKWidgetRangeScroll ? w.range : nullptr;
}

// The drop-down button of a combo box: a square of side height - 2 at the right, inset by 1.
QKRectangle DropDownButton(const QKRectangle &r) {
    // For a box 100 wide and 22 high at (0, 0) the side is 20 and the button covers 79 to 99
    // across, 1 to 21 down.
    int32_t side = int32_t(r.height) - 2;
    return Make(r.x + int32_t(r.width) - side - 1, r.y + 1, side, side);
}
// The text area beside it, inset by 1.
QKRectangle TextArea(const QKRectangle &r) {
    // In the same 100 by 22 box the width is 100 - 2 - 20 = 78, so the text covers 1 to 79 and
    // ends exactly where the button begins.
    int32_t side = int32_t(r.height) - 2;
    return Make(r.x + 1, r.y + 1, int32_t(r.width) - 2 - side, int32_t(r.height) - 2);
}

// A device context of the display for the library's measurements.
struct ScreenDC {
    // Taken when the object is made and released at the end of the scope, so early returns in the
    // measuring functions do not leak it.
    HDC dc = GetDC(nullptr);
    ~ScreenDC() {
        if (dc != nullptr)
            ReleaseDC(nullptr, dc);
    }
};

uint16_t SystemVersion() {
    return QKplatformengine.system_version;
}

} // namespace

const QKWindowsThemeLibrary &QKWindowsThemeSystemLibrary() {
    return kSystemLibrary;
}

// Turns a widget kind and its state flags into the class, part and state numbers of the library.
// It depends on its arguments alone and touches no theme handle, so isSupported, the measurements
// and the drawing all agree by calling it.
QKWindowsThemePart QKWindowsThemeMapWidget(const QKWidgetInfo &w, uint16_t version) {
    uint32_t s = w.state, k = w.kind;
    // Hilited check boxes and radio buttons use a second run of four states after the first: hover
    // is 2 when off and 2 + 4 = 6 when on.
    int32_t hilite = (s & kQKWidgetStateHilited) != 0 ? 4 : 0;
    switch (k) {
    case 2: return Part(kQKThemeClassButton, 3, Basic(s) + hilite);
    case 3: return Part(kQKThemeClassButton, 1, PushButton(s));
    case 5: return Part(kQKThemeClassButton, 2, Basic(s) + hilite);
    // These three combo box parts are used from version 0x600 on. Earlier versions get kNone, and
    // the caller draws its own look.
    case 6: return version >= 0x600 ? Part(kQKThemeClassCombobox, 0, 0) : kNone;
    case 7: return version >= 0x600 ? Part(kQKThemeClassCombobox, 6, 1) : kNone;
    case 8: return version >= 0x600 ? Part(kQKThemeClassCombobox, 5, Basic(s)) : kNone;
    case 9: return Part(kQKThemeClassCombobox, 0, 0);
    case 10: return Part(kQKThemeClassCombobox, 1, Basic(s));
    case 11: case 12: case 16: case 17: case 18: return Part(kQKThemeClassEdit, 1, EditField(s));
    case 14: return Part(kQKThemeClassTab, 9, 1);
    // A hilited tab has one fixed look, so disabled, pressed and hover do not change it.
    case 15: return hilite != 0 ? Part(kQKThemeClassTab, 5, 3) : Part(kQKThemeClassTab, 4, TabItem(s));
    // Part 0 names the control as a whole, here and in the other entries that have it. It serves
    // to find the class or to measure, and drawPart refuses to draw it.
    case 19: return Part(kQKThemeClassSpin, 0, 0);
    case 20: return Part(kQKThemeClassSpin, 1, SpinButton(s));
    case 21: return Part(kQKThemeClassSpin, 2, SpinButton(s));
    // Kinds 22 and 23 take parts 4 and 3, crosswise and not in the order of the kinds.
    case 22: return Part(kQKThemeClassSpin, 4, SpinButton(s));
    case 23: return Part(kQKThemeClassSpin, 3, SpinButton(s));
    case 24: return Part(kQKThemeClassScrollbar, 0, 0);
    case 25: return Part(kQKThemeClassScrollbar, 7, Track(s));
    case 26: return Part(kQKThemeClassScrollbar, 4, Track(s));
    case 27: case 28: case 29: case 30: {
        // Four states an arrow direction; the hover states 17-20 follow them.
        int32_t base = 4 * int32_t(k - 27);
        // For kind 29 the base is 8: normal 9, inside 10, pressed 11, disabled 12, and with only
        // the part-hot flag 29 - 10 = 19. All four arrows share part 1, so the state alone carries
        // the direction.
        int32_t state = s & D ? base + 4 : PressedInside(s) ? base + 3 : s & H ? base + 2
                        : s & O ? int32_t(k) - 10 : base + 1;
        return Part(kQKThemeClassScrollbar, 1, state);
    }
    case 31: return Part(kQKThemeClassScrollbar, 3, Thumb(s));
    case 32: return Part(kQKThemeClassScrollbar, 2, Thumb(s));
    case 33: return Part(kQKThemeClassScrollbar, 9, Thumb(s));
    case 34: return Part(kQKThemeClassScrollbar, 8, Thumb(s));
    case 35: return Part(kQKThemeClassHeader, 0, 0);
    case 36: return Part(kQKThemeClassHeader, 4, 1);
    case 37: case 41: return Part(kQKThemeClassListview, 1, 1);
    case 38: case 42: case 43: return Part(kQKThemeClassListview, 0, 0);
    case 44: return Part(kQKThemeClassProgress, 0, 0);
    case 45: return Part(kQKThemeClassProgress, 1, DisabledOr1(s));
    case 46: return Part(kQKThemeClassProgress, 2, DisabledOr1(s));
    case 47: return Part(kQKThemeClassProgress, 3, DisabledOr1(s));
    case 48: return Part(kQKThemeClassProgress, 4, DisabledOr1(s));
    case 49: return Part(kQKThemeClassTrackbar, 0, 0);
    case 50: return Part(kQKThemeClassTrackbar, 2, Track(s));
    case 51: return Part(kQKThemeClassTrackbar, 1, Track(s));
    case 52: return Part(kQKThemeClassTrackbar, 4, ScaleThumb(s));
    case 53: return Part(kQKThemeClassTrackbar, 8, ScaleThumb(s));
    case 54: return Part(kQKThemeClassTooltip, 1, 1);
    case 56: case 57: case 58: case 59: return Part(kQKThemeClassButton, 4, DisabledOr1(s));
    // The caller chooses the part through w.part, which has to be 11 to 14 to give parts 1 to 4.
    // drawScrollbar uses this for bars that are too short.
    case 61: return Part(kQKThemeClassSpinParts, int32_t(w.part) - 10, Basic(s));
    default: return kNone;
    }
}

// ---------------------------------------------------------------------------------------
// Life cycle.

QKWindowsTheme::QKWindowsTheme() : m_library(&kSystemLibrary), m_version(SystemVersion()) {}

// Only the address of the library table is kept, so the table must outlive the theme. The given
// version replaces the system's in the choice of parts and menu style.
QKWindowsTheme::QKWindowsTheme(const QKWindowsThemeLibrary &library, uint16_t version)
    : m_library(&library), m_version(version) {}

QKWindowsTheme::~QKWindowsTheme() {
    // Does nothing if the theme was never loaded or was already unloaded.
    unload();
}

namespace {

// A registry colour ("R G B") as "R,G,B"; none unless the read gives text.
QKStringRef ReadColor(const char *path) {
    // These start null because the common release at the end runs whether or not the registry read
    // filled them in. The colour is not among those released: it passes to the caller.
    QKStringRef key = nullptr, type = nullptr, error = nullptr, color = nullptr;
    QKValueRef value = nullptr;
    // The registry is read through the system services; a program without them (the tools)
    // takes the theme's own colours.
    if (QKSystemGetServices() == nullptr || !QKStringCreateWithCString(path, key))
        return nullptr;
    if (QKSystemQueryRegistry(key, value, type, error) && error == nullptr && value != nullptr &&
        QKValueGetTypeCode(value) == kQKValueTypeCodeString && !QKStringIsEmpty(static_cast<QKStringRef>(value))) {
        char *text = nullptr;
        uint32_t count = 0;
        if (QKStringConvertToNative(static_cast<QKStringRef>(value), text, count)) {
            // The registry separates the numbers with spaces, so "0 120 215" becomes "0,120,215".
            // The text is changed in the native copy, which is freed once the new string is made.
            for (uint32_t i = 0; i < count; i++)
                if (text[i] == ' ')
                    text[i] = ',';
            if (!QKStringCreateWithNativeChars(text, count, color))
                color = nullptr;
            QKMemoryDeallocate(text);
        }
    }
    QKValueRelease(value);
    QKValueRelease(type);
    QKValueRelease(error);
    QKValueRelease(key);
    return color;
}

// The position is the colour number that getWidgetColor takes, and kColorDefaults and m_colors
// follow the same order. A change in one has to be made in all three.
const char *const kColorPaths[4] = {
    "HKEY_CURRENT_USER\\Control Panel\\Colors\\MenuText",
    "HKEY_CURRENT_USER\\Control Panel\\Colors\\MenuHilight",
    "HKEY_CURRENT_USER\\Control Panel\\Colors\\Menu",
    "HKEY_CURRENT_USER\\Control Panel\\Colors\\ButtonShadow",
};
// Used one by one, for each colour that the registry did not give.
const char *const kColorDefaults[4] = {"0,0,0", "255,0,0", "255,255,0", "155,155,155"};

} // namespace

// Must succeed before anything can be drawn. A second call returns true without reading again, so
// changed colours or a changed system theme are picked up only after unload().
bool QKWindowsTheme::load() {
    if (m_loaded)
        return true;
    for (HANDLE &h : m_data)
        h = nullptr;
    m_menu = nullptr;
    if (!m_library->load(m_entries)) {
        // Leaves no half-filled entry points behind, so the null tests elsewhere hold for a theme
        // that failed to load.
        m_entries = {};
        return false;
    }
    m_loaded = true;
    for (int i = 0; i < 4; i++)
        m_colors[i] = ReadColor(kColorPaths[i]);
    // The "Menu" data is kept apart from m_data because it is not in the class name table. The
    // menu and tool tip functions take a null m_menu as a sign to decline.
    if (hasVista() && m_entries.open_theme_data != nullptr)
        m_menu = m_entries.open_theme_data(nullptr, L"Menu");
    // OpenThemeData gives null when no visual style applies, so the button class serves as the
    // test. The library is held even when this returns false, and unload() gives it back.
    return getThemeData(kQKThemeClassButton) != nullptr;
}

// The order matters: the handles are closed through the entry points, then the caches built on
// them are dropped, and only then is the library released. False means there was nothing to
// unload.
bool QKWindowsTheme::unload() {
    if (!m_loaded)
        return false;
    for (QKStringRef &color : m_colors) {
        QKValueRelease(color);
        color = nullptr;
    }
    for (HANDLE &h : m_data) {
        if (h != nullptr && m_entries.close_theme_data != nullptr)
            m_entries.close_theme_data(h);
        h = nullptr;
    }
    if (m_menu != nullptr && m_entries.close_theme_data != nullptr)
        m_entries.close_theme_data(m_menu);
    m_menu = nullptr;
    // Rendered elements and part sizes belong to the handles just closed.
    QKWindowsThemeCacheClear();
    // Both counters start again, so partSize finds no earlier entry and fills the slots from the
    // first.
    m_size_count = m_size_next = 0;
    // Comes after the last call through m_entries, since this may unmap the code those pointers
    // lead to.
    m_library->free();
    m_entries = {};
    m_loaded = false;
    return true;
}

// Opens a class on first use and keeps the handle until unload(), so callers must not close it.
// Null means the theme is not loaded, the number is outside the table or the open failed; a failed
// open is tried again on the next call.
HANDLE QKWindowsTheme::getThemeData(uint32_t theme_class) {
    if (theme_class >= kQKThemeClassCount || !m_loaded)
        return nullptr;
    if (m_data[theme_class] == nullptr && m_entries.open_theme_data != nullptr)
        m_data[theme_class] = m_entries.open_theme_data(nullptr, kQKWindowsThemeClassNames[theme_class]);
    return m_data[theme_class];
}

// ---------------------------------------------------------------------------------------
// Queries.

int32_t QKWindowsTheme::getKind() { return kQKThemeKindWindows; }

// The built-in look ("Windows 95") stands in where the theme draws nothing.
int32_t QKWindowsTheme::getLookAndFeel() { return 5; }

int32_t QKWindowsTheme::getMetric(int32_t code) {
    switch (code) {
    case 0: return -1;
    case 1: return 12;
    case 2: return 11;
    case 3: return 2;
    case 4: return 2;
    case 5: return -1;
    case 12: return 20;
    default: return 0;
    }
}

// A theme that cannot draw supports nothing, so that callers take their own look.
bool QKWindowsTheme::isSupported(uint32_t kind) {
    if (m_entries.draw_theme_background == nullptr)
        return false;
    QKWidgetInfo widget;
    widget.kind = kind;
    // Kind 61 takes its part from the widget, so a valid one is supplied here: 11 maps to part 1.
    widget.part = kind == kQKWidgetSpinPart ? 11 : 0;
    // Only the class is tested. A kind whose class opens counts as supported even if the style
    // draws little for that part.
    return getThemeData(QKWindowsThemeMapWidget(widget, m_version).theme_class) != nullptr;
}

int32_t QKWindowsTheme::getWidgetProperty(const QKWidgetInfo &, int32_t) { return 0; }

bool QKWindowsTheme::hasFeature(int32_t feature) { return feature == 0; }

uint32_t QKWindowsTheme::getElementSize() { return 40; }

// Part sizes are asked on every layout of a bar (the minimum thumb, the gripper): the
// answers are kept until the theme unloads.
bool QKWindowsTheme::partSize(uint32_t kind, uint32_t state, int size_kind, SIZE &r_size) {
    // Kept answers are found by the mapped class, part and state and not by the kind. Widget
    // states that look the same therefore share one entry: a thumb with no flags and one with only
    // the focus flag are both state 1.
    QKWidgetInfo widget;
    widget.kind = kind;
    widget.state = state;
    QKWindowsThemePart p = QKWindowsThemeMapWidget(widget, m_version);
    HANDLE data = getThemeData(p.theme_class);
    if (data == nullptr || m_entries.get_theme_part_size == nullptr)
        return false;
    for (uint32_t i = 0; i < m_size_count; i++) {
        const PartSize &kept = m_sizes[i];
        if (kept.theme_class == p.theme_class && kept.part == p.part && kept.state == p.state &&
            kept.size_kind == size_kind) {
            r_size = kept.size;
            return true;
        }
    }
    // Reached only when no kept answer fits. A failed query is not stored, so it is made again the
    // next time.
    ScreenDC screen;
    if (FAILED(m_entries.get_theme_part_size(data, screen.dc, p.part, p.state, nullptr, size_kind, &r_size)))
        return false;
    // The table first fills up; after that m_size_next walks round it and overwrites the oldest
    // entry. Dropping an entry costs only another query.
    PartSize &slot = m_sizes[m_size_count < kPartSizes ? m_size_count++ : m_size_next++ % kPartSizes];
    slot = PartSize{p.theme_class, p.part, p.state, size_kind, r_size};
    return true;
}

// Measured along the bar: the height of a vertical thumb, the width of a horizontal one. 0 means
// the theme gives no size, and the layout then gets no minimum from it.
int32_t QKWindowsTheme::getMinimumThumb(bool vertical) {
    SIZE size = {0, 0};
    if (!partSize(vertical ? kQKWidgetThumbVertical : kQKWidgetThumbHorizontal, 0, 1, size))
        return 0;
    return vertical ? size.cy : size.cx;
}

// r_rect is written only when an answer is found. Callers therefore set it beforehand to the value
// they want to fall back on, as drawPart and drawProgress do with the full rectangle.
void QKWindowsTheme::getWidgetRect(const QKWidgetInfo &widget, int32_t metric, const QKRectangle &rect,
                                   QKRectangle &r_rect) {
    uint32_t k = widget.kind;
    bool combo = k == kQKWidgetComboBox || k == kQKWidgetTextField;
    // The parts of a combo box are computed here and not asked of the library, so they match what
    // drawWidget draws for that kind.
    if ((metric == kQKWidgetMetricPartRect && combo) ||
        (metric == kQKWidgetMetricContentRect && k == kQKWidgetTextField && widget.part == kQKWidgetPartTextArea)) {
        // The button has one rectangle for both metrics. For the text area the part metric gives
        // the whole rectangle and the content metric the inset area beside the button. Other parts
        // leave r_rect alone.
        if (widget.part == kQKWidgetPartDropDown)
            r_rect = DropDownButton(rect);
        else if (widget.part == kQKWidgetPartTextArea)
            r_rect = metric == kQKWidgetMetricPartRect ? rect : TextArea(rect);
        return;
    }
    if (metric == kQKWidgetMetricPartRect &&
        (k == kQKWidgetScrollbar || k == kQKWidgetProgressBar || k == kQKWidgetScale)) {
        bool vertical = Vertical(widget);
        // The same layout call, with the same arguments, is made in hitTest and in the drawing
        // functions. Changing it in one place only would part the drawn pieces from the places
        // where they are clicked.
        QKThemeScrollbarLayout layout =
            QKThemeScrollbarLayoutMake(rect, vertical, (widget.state & D) != 0, ScrollRange(widget),
                                       getMinimumThumb(vertical), QKproportionalthumbs);
        // A part number outside the range from the start arrow to the thumb leaves r_rect
        // unchanged.
        if (widget.part >= kQKWidgetPartStartArrow && widget.part <= kQKWidgetPartThumb)
            r_rect = QKThemeScrollbarPartRect(layout, widget.part, rect);
        return;
    }
    QKWindowsThemePart p = QKWindowsThemeMapWidget(widget, m_version);
    HANDLE data = getThemeData(p.theme_class);
    if (data == nullptr)
        return;
    ScreenDC screen;
    RECT bounds = ToRect(rect);
    if (metric == kQKWidgetMetricContentRect) {
        RECT content;
        if (m_entries.get_theme_background_content_rect != nullptr &&
            SUCCEEDED(m_entries.get_theme_background_content_rect(data, screen.dc, p.part, p.state, &bounds, &content)))
            r_rect = FromRect(content);
        return;
    }
    // The library's size kinds: 1 is the true size, 2 the size it would draw in these bounds, and
    // 0 the minimum, which any other metric gets.
    int size_kind = metric == kQKWidgetMetricTrueSize ? 1 : metric == kQKWidgetMetricDrawSize ? 2 : 0;
    SIZE size;
    // Only the size comes from the library; the corner stays that of the given rectangle.
    if (m_entries.get_theme_part_size != nullptr &&
        SUCCEEDED(m_entries.get_theme_part_size(data, screen.dc, p.part, p.state, &bounds, size_kind, &size)))
        r_rect = Make(rect.x, rect.y, size.cx, size.cy);
}

// For bars and scales the result is the part under the point, from the layout that is also used
// for drawing. For the rest it is 1 inside and 0 outside.
uint32_t QKWindowsTheme::hitTest(const QKWidgetInfo &widget, int16_t x, int16_t y, const QKRectangle &rect) {
    uint32_t k = widget.kind;
    if (k == kQKWidgetSmallScrollbar || k == kQKWidgetScrollbar || k == kQKWidgetScale) {
        bool vertical = Vertical(widget);
        QKThemeScrollbarLayout layout =
            QKThemeScrollbarLayoutMake(rect, vertical, (widget.state & D) != 0, ScrollRange(widget),
                                       getMinimumThumb(vertical), QKproportionalthumbs);
        return QKThemeScrollbarHitTest(layout, x, y);
    }
    return QKRectangleContainsPoint(rect, x, y) ? 1 : 0;
}

// The caller receives a reference of its own in each case, retained or newly made, and has to
// release it. Only a menu has colours here; other widgets and other colour numbers get the empty
// string.
void QKWindowsTheme::getWidgetColor(const QKWidgetInfo &widget, int32_t color, QKStringRef &r_color) {
    r_color = nullptr;
    if (widget.kind == kQKWidgetMenu && color >= 0 && color < 4) {
        // Null when the registry gave no usable text, and also while the theme is not loaded.
        if (m_colors[color] != nullptr)
            r_color = QKValueRetain(m_colors[color]);
        else
            QKStringCreateWithCString(kColorDefaults[color], r_color);
        return;
    }
    r_color = QKValueRetain(kQKEmptyString);
}

// ---------------------------------------------------------------------------------------
// Drawing.

bool QKWindowsTheme::element(QKDrawingContext &context, int32_t type, HANDLE data, int32_t part, int32_t state,
                             const QKRectangle &rect) {
    // Nothing is sent to the context for a missing handle or an empty rectangle, and false tells
    // the caller that nothing was drawn.
    if (data == nullptr || rect.width == 0 || rect.height == 0)
        return false;
    QKThemeElement e = {};
    e.theme_data = data;
    e.part = part;
    e.state = state;
    e.rect = e.clip = rect;
    return context.drawTheme(type, e);
}

// One widget of a plain kind: an element over the rectangle, clipped as its kind asks.
bool QKWindowsTheme::drawPart(QKDrawingContext &context, const QKWidgetInfo &widget, const QKRectangle &rect) {
    QKWindowsThemePart p = QKWindowsThemeMapWidget(widget, m_version);
    HANDLE data = getThemeData(p.theme_class);
    // Covers kinds without a class, kinds that name a whole control (part 0) and empty pieces of a
    // layout, so the composites can pass their pieces on without testing them.
    if (data == nullptr || p.part <= 0 || rect.width == 0 || rect.height == 0)
        return false;
    QKThemeElement e = {};
    e.theme_data = data;
    e.part = p.part;
    e.state = p.state;
    e.rect = e.clip = rect;
    uint32_t k = widget.kind;
    if (k == kQKWidgetTextField || k == kQKWidgetTextFieldClipped || k == kQKWidgetTextFieldContent) {
        // Starts as the full rectangle, which stands if the library cannot tell the content.
        QKRectangle content = rect;
        getWidgetRect(widget, kQKWidgetMetricContentRect, rect, content);
        // The content kind draws only within the content. The other two keep the full clip and
        // hand over the content, inset by 1, as a separate region.
        if (k == kQKWidgetTextFieldContent)
            e.clip = content;
        else {
            e.clip_flag = true;
            e.clip_region = QKRectangleInset(content, 1);
        }
    } else if (k >= kQKWidgetGroupBox && k <= kQKWidgetGroupBoxLast && widget.range_kind == kQKWidgetRangeClip &&
               widget.clip != nullptr) {
        // The clip pointer is read only when range_kind says that the widget carries one.
        e.clip_flag = true;
        e.clip_region = *widget.clip;
    }
    return context.drawTheme(kQKThemeElementOrdinary, e);
}

// Draws arrow, track, thumb with gripper, track and arrow as separate parts. The results are
// gathered with |=, so each piece is tried even if one before it fails, and true means that at
// least one was drawn.
bool QKWindowsTheme::drawScrollbar(QKDrawingContext &context, const QKWidgetInfo &widget, const QKRectangle &rect) {
    bool vertical = Vertical(widget), disabled = (widget.state & D) != 0;
    QKThemeScrollbarLayout layout = QKThemeScrollbarLayoutMake(rect, vertical, disabled, ScrollRange(widget),
                                                               getMinimumThumb(vertical), QKproportionalthumbs);
    bool hover = hasVista() && (widget.state & O) != 0;
    // A part has the bar's whole state when it is the active part, else only the disabled
    // flag (and the hover flag where the bar has it).
    auto state = [&](uint32_t code, bool adds_hover) {
        // With the pointer on an arrow, that arrow gets the full state and looks hot, while the
        // thumb gets only the part-hot flag and Thumb() gives 5.
        uint32_t s = widget.part == code ? widget.state : widget.state & D;
        return hover && adds_hover ? s | O : s;
    };
    auto draw = [&](uint32_t kind, uint32_t s, uint32_t part, const QKRectangle &r) {
        // A fresh widget and not a copy, so the bar's range and attributes do not reach its
        // pieces.
        QKWidgetInfo sub;
        sub.kind = kind;
        sub.state = s;
        sub.part = part;
        return drawPart(context, sub, r);
    };
    bool drew = false;
    // When the layout reports the bar as too short, two spin buttons are all that is drawn. Their
    // part numbers 11 to 14 become parts 1 to 4 of the spin class in QKWindowsThemeMapWidget.
    if (layout.too_short) {
        drew |= draw(kQKWidgetSpinPart, state(kQKWidgetPartStartArrow, false), vertical ? 11 : 14, layout.end_arrow);
        drew |= draw(kQKWidgetSpinPart, state(kQKWidgetPartEndArrow, false), vertical ? 12 : 13, layout.start_arrow);
        return drew;
    }
    uint32_t track = vertical ? kQKWidgetTrackVertical : kQKWidgetTrackHorizontal;
    drew |= draw(vertical ? kQKWidgetArrowUp : kQKWidgetArrowLeft, state(kQKWidgetPartStartArrow, false), 0,
                 layout.start_arrow);
    drew |= draw(track, state(kQKWidgetPartTrackBefore, true), 0, layout.track_before);
    // On a disabled bar the thumb and gripper are left out when the layout gives the thumb no
    // length.
    if (!disabled || (vertical ? layout.thumb.height : layout.thumb.width) != 0) {
        uint32_t s = state(kQKWidgetPartThumb, true);
        drew |= draw(vertical ? kQKWidgetThumbVertical : kQKWidgetThumbHorizontal, s, 0, layout.thumb);
        uint32_t gripper = vertical ? kQKWidgetGripperVertical : kQKWidgetGripperHorizontal;
        SIZE size;
        // The gripper is left out when it would stick out of a small thumb. Otherwise it is
        // centred: a gripper 10 high in a thumb 40 high starts 15 below the thumb's top.
        if (partSize(gripper, s, 1, size) && size.cx <= layout.thumb.width && size.cy <= layout.thumb.height)
            drew |= draw(gripper, s, 0,
                         Make(layout.thumb.x + (int32_t(layout.thumb.width) - size.cx) / 2,
                              layout.thumb.y + (int32_t(layout.thumb.height) - size.cy) / 2, size.cx, size.cy));
    }
    drew |= draw(track, state(kQKWidgetPartTrackAfter, true), 0, layout.track_after);
    drew |= draw(vertical ? kQKWidgetArrowDown : kQKWidgetArrowRight, state(kQKWidgetPartEndArrow, true), 0,
                 layout.end_arrow);
    return drew;
}

// The track is drawn first so that the thumb lies over it. If the track's thickness is unknown,
// the thumb is still drawn.
bool QKWindowsTheme::drawScale(QKDrawingContext &context, const QKWidgetInfo &widget, const QKRectangle &rect) {
    bool vertical = Vertical(widget);
    QKWidgetInfo track;
    track.kind = vertical ? kQKWidgetScaleTrackVertical : kQKWidgetScaleTrackHorizontal;
    // The track reacts only to the disabled flag, because hover and press belong to the thumb.
    track.state = widget.state & D;
    SIZE size;
    bool drew = false;
    if (partSize(track.kind, track.state, 1, size)) {
        // The track's own thickness, centred across the scale, along its whole length.
        QKRectangle r = vertical ? Make(rect.x + (int32_t(rect.width) - size.cx) / 2, rect.y, size.cx, rect.height)
                                 : Make(rect.x, rect.y + (int32_t(rect.height) - size.cy) / 2, rect.width, size.cy);
        drew |= drawPart(context, track, r);
    }
    QKThemeScrollbarLayout layout = QKThemeScrollbarLayoutMake(rect, vertical, (widget.state & D) != 0,
                                                               ScrollRange(widget), getMinimumThumb(vertical),
                                                               QKproportionalthumbs);
    QKWidgetInfo thumb;
    thumb.kind = vertical ? kQKWidgetScaleThumbRight : kQKWidgetScaleThumbBottom;
    // The thumb shows hover and press only when it is the active part; otherwise just the disabled
    // flag is passed on.
    thumb.state = widget.part == kQKWidgetPartThumb ? widget.state : widget.state & D;
    drew |= drawPart(context, thumb, layout.thumb);
    return drew;
}

bool QKWindowsTheme::drawProgress(QKDrawingContext &context, const QKWidgetInfo &widget, const QKRectangle &rect) {
    const double *range = ScrollRange(widget);
    // Without a scroll range there is no value to show, and the caller is told that nothing was
    // drawn.
    if (range == nullptr)
        return false;
    bool vertical = Vertical(widget);
    QKWidgetInfo bar;
    bar.kind = vertical ? kQKWidgetProgressVertical : kQKWidgetProgressHorizontal;
    bar.state = widget.state;
    bool drew = drawPart(context, bar, rect);
    // Starts as the whole bar, in case the theme gives no content rectangle.
    QKRectangle content = rect;
    getWidgetRect(bar, kQKWidgetMetricContentRect, rect, content);
    // The fill is measured inside the frame and not over the whole bar, so a full bar ends at the
    // frame's inner edge.
    int32_t fill = QKThemeProgressFill(range, vertical ? content.height : content.width);
    if (fill > 0) {
        QKWidgetInfo chunk;
        chunk.kind = vertical ? kQKWidgetProgressChunkVertical : kQKWidgetProgressChunkHorizontal;
        chunk.state = widget.state;
        // A vertical bar grows from the bottom: a fill of 30 in a content 100 high starts 70 below
        // its top. A horizontal one grows from the left.
        QKRectangle r = vertical ? Make(content.x, content.y + int32_t(content.height) - fill, content.width, fill)
                                 : Make(content.x, content.y, fill, content.height);
        drew |= drawPart(context, chunk, r);
    }
    return drew;
}

bool QKWindowsTheme::drawTabItem(QKDrawingContext &context, const QKWidgetInfo &widget, const QKRectangle &rect) {
    QKWindowsThemePart p = QKWindowsThemeMapWidget(widget, m_version);
    HANDLE data = getThemeData(p.theme_class);
    if (data == nullptr)
        return false;
    bool hilited = (widget.state & kQKWidgetStateHilited) != 0;
    int32_t x = rect.x, w = rect.width, h = rect.height;
    // The element may be drawn larger than its clip, which is how unwanted edges are cut away.
    QKRectangle draw = rect, clip = rect;
    // An unselected tab loses its bottom row, while a hilited one keeps the full height.
    if (!hilited)
        clip.height = Extent(h - 1);
    else if (widget.attributes & kQKWidgetAttributeTabFirst) {
        // The first tab, when hilited, reaches 2 pixels further left, both drawn and clipped: x 10
        // and width 60 become 8 and 62. The extra row at the bottom is drawn outside the clip and
        // so does not show.
        draw = Make(x - 2, rect.y, w + 2, h + 1);
        clip = Make(x - 2, rect.y, w + 2, clip.height);
    }
    // Widens the drawing but not the clip, so the 2 added columns, and the edge in them, fall
    // outside. If both flags are set, the right one wins.
    if (widget.attributes & kQKWidgetAttributeTabRight)
        draw.width = Extent(int32_t(draw.width) + 2);
    else if (widget.attributes & kQKWidgetAttributeTabLeft) {
        // Moving left by 2 and widening by 2 keeps the right edge where it was: 10 to 70 becomes 8
        // to 70.
        draw.x = Coordinate(draw.x - 2);
        draw.width = Extent(int32_t(draw.width) + 2);
    }
    QKThemeElement e = {};
    e.theme_data = data;
    e.part = p.part;
    e.state = p.state;
    e.rect = draw;
    e.clip = clip;
    return context.drawTheme(kQKThemeElementOrdinary, e);
}

// The entry for all kinds: composites go to functions of their own, the rest to drawPart. False
// means nothing was drawn, and the caller can fall back on its own look.
bool QKWindowsTheme::drawWidget(QKDrawingContext &context, const QKWidgetInfo &widget, const QKRectangle &rect) {
    if (!m_loaded || m_entries.draw_theme_background == nullptr)
        return false;
    switch (widget.kind) {
    case kQKWidgetSmallScrollbar:
    case kQKWidgetScrollbar:
        return getThemeData(QKWindowsThemeMapWidget(widget, m_version).theme_class) != nullptr &&
               drawScrollbar(context, widget, rect);
    case kQKWidgetScale:
        return getThemeData(kQKThemeClassTrackbar) != nullptr && drawScale(context, widget, rect);
    case kQKWidgetProgressBar:
        return getThemeData(kQKThemeClassProgress) != nullptr && drawProgress(context, widget, rect);
    case kQKWidgetOptionMenu: {
        if (!hasVista())
            return false;
        QKWidgetInfo face = widget;
        face.kind = kQKWidgetComboFace;
        bool drew = drawPart(context, face, rect);
        // The button takes none of the widget's state, so hover and press show on the face alone.
        // In a menu 100 wide it covers 83 to 98, leaving 2 pixels at the right.
        QKWidgetInfo button;
        button.kind = kQKWidgetComboButtonRight;
        drew |= drawPart(context, button, Make(rect.x + int32_t(rect.width) - 17, rect.y, 15, rect.height));
        return drew;
    }
    case kQKWidgetComboBox: {
        // The button and the text are both copies of the combo box, so each shows its whole state.
        // The two areas meet without overlapping.
        QKWidgetInfo button = widget;
        button.kind = kQKWidgetComboButton;
        bool drew = drawPart(context, button, DropDownButton(rect));
        QKWidgetInfo text = widget;
        text.kind = kQKWidgetTextField;
        drew |= drawPart(context, text, TextArea(rect));
        return drew;
    }
    case kQKWidgetTabItem:
        return drawTabItem(context, widget, rect);
    default:
        return drawPart(context, widget, rect);
    }
}

// ---------------------------------------------------------------------------------------
// Tool tips.

bool QKWindowsTheme::shapeTooltipWindow(QKWindowRef window, const QKRectangle &size) {
    HANDLE data = getThemeData(kQKThemeClassTooltip);
    // m_menu takes part in the test here, in drawTooltipBackground and in setTooltipTextColor, so
    // shape, background and text colour are not themed without the menu data.
    if (!hasVista() || m_menu == nullptr || data == nullptr || window == nullptr || window->handle == nullptr ||
        m_entries.get_theme_background_region == nullptr)
        return false;
    // The region is relative to the window, so the rectangle starts at (0, 0) and not at the
    // window's place on the screen.
    RECT r = {0, 0, int32_t(size.width), int32_t(size.height)};
    HRGN region = nullptr;
    ScreenDC screen;
    // Part 1 in state 1 is also what QKWindowsThemeMapWidget gives for a tool tip, so the outline
    // fits the background drawn inside it.
    if (FAILED(m_entries.get_theme_background_region(data, screen.dc, 1, 1, &r, &region)) || region == nullptr)
        return false;
    // The window owns the region from here on.
    if (SetWindowRgn(window->handle, region, TRUE) == 0) {
        // When SetWindowRgn fails the region still belongs to this function and has to be deleted
        // here.
        DeleteObject(region);
        return false;
    }
    return true;
}

bool QKWindowsTheme::drawTooltipBackground(QKDrawingContext &context, const QKRectangle &rect) {
    if (!hasVista() || m_menu == nullptr)
        return false;
    QKWidgetInfo tip;
    tip.kind = kQKWidgetTooltip;
    return drawWidget(context, tip, rect);
}

bool QKWindowsTheme::setTooltipTextColor(QKDrawingContext &context) {
    if (!hasVista() || m_menu == nullptr)
        return false;
    // A dark grey. The 8-bit 0x40 becomes a 16-bit channel by repeating the byte, 0x40 * 257 =
    // 0x4040, so white would be 0xFFFF on the same scale.
    context.setForeground(QKColor{0x404040, 0x4040, 0x4040, 0x4040, 0});
    return true;
}

// ---------------------------------------------------------------------------------------
// Menus.

int32_t QKWindowsTheme::getMenuStyle() {
    // Tested before the version, so a theme that could not open the "Menu" data does not announce
    // a themed style whose drawing functions would all decline.
    if (m_menu == nullptr)
        return kQKThemeMenuStyleNone;
    return m_version < 0x500 ? kQKThemeMenuStyleNone : m_version < 0x600 ? kQKThemeMenuStyleFlat
                                                                          : kQKThemeMenuStyleThemed;
}

// The menu parts all go through here with the menu handle, which element refuses when it is null.
bool QKWindowsTheme::menuElement(QKDrawingContext &context, int32_t part, int32_t state, const QKRectangle &rect) {
    return element(context, kQKThemeElementMenu, m_menu, part, state, rect);
}

bool QKWindowsTheme::drawMenuBackground(QKDrawingContext &context, const QKRectangle &, const QKRectangle &rect,
                                        bool gutter) {
    if (!hasVista() || m_menu == nullptr || m_entries.draw_theme_background == nullptr)
        return false;
    // Part 10 covers the whole rectangle and part 9 is laid over it 3 pixels in, so the order
    // decides what remains visible at the rim.
    bool drew = menuElement(context, 10, 0, rect);
    drew |= menuElement(context, 9, 0, QKRectangleInset(rect, 3));
    // The gutter starts at the same inset of 3 and loses 3 at both ends: in a menu 200 high it is
    // 194 high.
    if (gutter)
        drew |= menuElement(context, 13, 0, Make(rect.x + 3, rect.y + 3, 28, int32_t(rect.height) - 6));
    return drew;
}

bool QKWindowsTheme::drawMenuBarBackground(QKDrawingContext &context, const QKRectangle &, const QKRectangle &rect,
                                           bool active) {
    if (!hasVista() || m_menu == nullptr || m_entries.draw_theme_background == nullptr)
        return false;
    return menuElement(context, 7, active ? 1 : 2, rect);
}

bool QKWindowsTheme::drawMenuBarItem(QKDrawingContext &context, const QKRectangle &rect,
                                     const QKThemeMenuItem &item) {
    if (!hasVista() || m_menu == nullptr || m_entries.draw_theme_background == nullptr)
        return false;
    // Pressed wins over inside. Disabled moves to a second run of three states, so a disabled item
    // under the pointer is 2 + 3 = 5.
    int32_t state = item.flags & kQKThemeMenuItemPressed ? 3 : item.flags & kQKThemeMenuItemInside ? 2 : 1;
    if (item.flags & kQKThemeMenuItemDisabled)
        state += 3;
    return menuElement(context, 8, state, rect);
}

bool QKWindowsTheme::drawMenuItem(QKDrawingContext &context, const QKRectangle &rect, const QKThemeMenuItem &item) {
    if (!hasVista() || m_menu == nullptr || m_entries.draw_theme_background == nullptr)
        return false;
    // A separator has no state, mark or arrow, so the other flags are not looked at.
    if (item.flags & kQKThemeMenuItemSeparator)
        return menuElement(context, 15, 1, rect);
    bool disabled = (item.flags & kQKThemeMenuItemDisabled) != 0;
    // Popup items have two looks and not three, and the inside flag is not read here. A pressed
    // item is 2, or 2 + 2 = 4 when disabled.
    int32_t state = (item.flags & kQKThemeMenuItemPressed ? 2 : 1) + (disabled ? 2 : 0);
    bool drew = menuElement(context, 14, state, rect);
    // The mark needs both the kind of item and the hilited flag. An item that is off gets neither
    // box nor mark.
    if ((item.flags & (kQKThemeMenuItemCheckBox | kQKThemeMenuItemRadio)) && (item.flags & kQKThemeMenuItemHilited)) {
        QKRectangle box = Make(rect.x, rect.y, 22, rect.height);
        // The states of the box run the other way from those of the mark: 1 is disabled and 2 is
        // normal.
        drew |= menuElement(context, 12, disabled ? 1 : 2, box);
        // A check mark uses states 1 and 2, a radio mark 3 and 4, the second of each pair being
        // the disabled one.
        int32_t mark = (item.flags & kQKThemeMenuItemRadio ? 3 : 1) + (disabled ? 1 : 0);
        drew |= menuElement(context, 11, mark, box);
    }
    // The arrow takes the last 17 pixels of the row and is drawn after the item's background,
    // which would otherwise cover it.
    if (item.flags & kQKThemeMenuItemCascading)
        drew |= menuElement(context, 16, disabled ? 2 : 1,
                            Make(rect.x + int32_t(rect.width) - 17, rect.y, 17, rect.height));
    return drew;
}

// The new theme belongs to the caller and is null when memory runs out. It is not loaded yet:
// until load() is called, drawWidget returns false.
QKTheme *QKWindowsThemeCreate() {
    return new (std::nothrow) QKWindowsTheme;
}
