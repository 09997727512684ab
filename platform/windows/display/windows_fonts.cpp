// Windows fonts: the platform font list, the font functions' lists, font files.
#include "platform/windows/display/windows_fonts.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "graphics/gfx/text.h"
#include "runtime/engine_state.h"
#include "platform/windows/display/windows_display.h"
#include "platform/windows/display/windows_printer.h"
#include "runtime/globals.h"
#include "platform/windows/system_wrappers.h"
#include "platform/windows/windows_strings.h"
#include "platform/services/resolved_paths.h"

namespace {

// LOGFONTW's face field: 32 units with the terminator.
constexpr uint32_t kFaceUnits = LF_FACESIZE;

HDC DisplayDC() {
    QKWindowsDisplay *display = QKWindowsGetDisplay();
    return display != nullptr ? display->getSourceDC() : nullptr;
}

// A string that cannot be made counts as unequal, which sends ChooseFont to the substitute face.
bool FacesEqualCaseless(const wchar_t *a, const wchar_t *b) {
    QKStringHolder left, right;
    return QKStringCreateWithWString(reinterpret_cast<const char16_t *>(a), left.slot()) &&
           QKStringCreateWithWString(reinterpret_cast<const char16_t *>(b), right.slot()) &&
           QKStringIsEqualTo(left.get(), right.get(), kQKStringOptionCaseless);
}

// The name up to its first comma, into a face field; false when it does not fit.
bool FaceOfName(QKNameRef name, wchar_t (&r_face)[kFaceUnits]) {
    QKStringRef text = QKNameGetString(name);
    uint32_t length = QKStringGetLength(text);
    uint32_t count = 0;
    while (count < length && QKStringGetCharAtIndex(text, count) != u',')
        count++;
    // The face field holds 31 units and a terminator: a 31-unit name fits, a 32-unit one is
    // refused, and ChooseFont then makes no font rather than one for a cut-off name.
    if (count >= kFaceUnits)
        return false;
    QKStringGetChars(text, 0, count, reinterpret_cast<char16_t *>(r_face));
    r_face[count] = 0;
    return true;
}

void CopyFace(wchar_t (&r_field)[kFaceUnits], const wchar_t *face) {
    size_t count = wcsnlen(face, kFaceUnits - 1);
    std::memcpy(r_field, face, count * sizeof(wchar_t));
    r_field[count] = 0;
}

// Makes the font and selects it; the face GDI chose into r_chosen (empty when none was made).
HFONT MakeAndSelect(HDC dc, const LOGFONTW &font, wchar_t (&r_chosen)[kFaceUnits]) {
    r_chosen[0] = 0;
    HFONT handle = CreateFontIndirectW(&font);
    if (handle == nullptr)
        return nullptr;
    SelectObject(dc, handle);
    // GDI creates a font for nearly any face name and quietly picks another face if the one asked
    // for is absent. Only the face read back after selecting tells which one it chose.
    if (GetTextFaceW(dc, kFaceUnits, r_chosen) == 0)
        r_chosen[0] = 0;
    return handle;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Face substitution.

namespace {

struct FaceSubstitute {
    const char *asked;
    const wchar_t *used;
};

// Whole names are compared, without regard to case, so the entry for Lucida does not catch
// LucidaBright and each needs its own.
const FaceSubstitute kFaceSubstitutes[] = {
    {"Charter", L"Courier New"},
    {"Chicago", L"MS Sans Serif"},
    {"Charcoal", L"MS Sans Serif"},
    {"Clean", L"Courier New"},
    {"Courier", L"Courier New"},
    {"fixed", L"MS Sans Serif"},
    {"Geneva", L"MS Sans Serif"},
    {"Helvetica", L"Arial"},
    {"Lucida", L"Lucida Console"},
    {"LucidaBright", L"Lucida Console"},
    {"LucidaTypewriter", L"Lucida Console"},
    {"New Century Schoolbook", L"Times New Roman"},
    {"terminal", L"Courier New"},
    {"Times", L"Times New Roman"},
};

} // namespace

// On the display an unlisted face comes back unchanged; for a printer it becomes Arial. Helvetica
// gives Arial on both. The result may be the argument itself, so it must not be used after the
// caller's buffer is gone.
const wchar_t *QKSubstituteFaceName(const wchar_t *face, bool printer) {
    QKStringHolder text;
    if (QKStringCreateWithWString(reinterpret_cast<const char16_t *>(face), text.slot()))
        for (const FaceSubstitute &entry : kFaceSubstitutes)
            if (QKStringIsEqualToCString(text.get(), entry.asked, kQKStringOptionCaseless))
                return entry.used;
    return printer ? L"Arial" : face;
}

// ---------------------------------------------------------------------------------------
// Platform fonts.

QKPlatformFont::QKPlatformFont(QKNameRef name, uint16_t size, uint16_t style, bool printer)
    : m_name(QKValueRetain(name)), m_size(size), m_style(style), m_printer(printer ? 1 : 0),
      m_info(new (std::nothrow) QKPlatformFontInfo) {
    // Without a user interface nothing is realized, so the record exists but gets no font handle.
    // A failed allocation leaves m_info null, which QKPlatformFontListLookup checks before it
    // keeps the font.
    if (m_info != nullptr && !QKnoui)
        realize();
}

QKPlatformFont::~QKPlatformFont() {
    if (m_info != nullptr && m_info->handle != nullptr) {
        // The graphics layer's measuring context may still have it selected, which would
        // keep it from being deleted.
        QKGfxTextForgetFont(m_info->handle);
        DeleteObject(static_cast<HFONT>(m_info->handle));
    }
    delete m_info;
    QKValueRelease(m_name);
}

namespace {

// The font GDI gives for the name, size and style, left unselected: the face asked for
// when the DC has it, else its substitute; the metrics into r_metrics.
HFONT ChooseFont(HDC dc, QKNameRef name, uint16_t size, uint16_t style, bool printer, TEXTMETRICW &r_metrics) {
    LOGFONTW font = {};
    if (dc == nullptr || !FaceOfName(name, font.lfFaceName))
        return nullptr;
    wchar_t asked[kFaceUnits];
    // Kept apart from the request for two uses: to compare with the face GDI chose, and to be the
    // source when lfFaceName is overwritten below, since memcpy must not copy a buffer onto
    // itself.
    CopyFace(asked, font.lfFaceName);
    // Seven eighths of the size, then points to pixels at 96 per inch. MulDiv rounds to the
    // nearest: size 12 gives 10.5, so 11, then 14.67, so 15. The height is positive, which GDI
    // reads as the height of the whole cell, internal leading included.
    font.lfHeight = MulDiv(MulDiv(size, 7, 8), 96, 72);
    // The low four bits of the style are the weight in hundreds, so 4 is normal, 400, and 7 is
    // bold, 700.
    font.lfWeight = 100 * (style & 0xF);
    font.lfItalic = (style & 0x100) != 0 ? TRUE : FALSE;
    font.lfOrientation = (style & 0x200) != 0 ? 3450 : 0;
    font.lfCharSet = DEFAULT_CHARSET;

    // The font in the DC before ours goes back at the end, so that ours is not left
    // selected when it is deleted.
    HGDIOBJ previous = GetCurrentObject(dc, OBJ_FONT);
    wchar_t chosen[kFaceUnits];
    HFONT handle = MakeAndSelect(dc, font, chosen);
    if (handle == nullptr || !FacesEqualCaseless(chosen, asked)) {
        if (handle != nullptr) {
            // The rejected font must leave the DC before it is deleted, since GDI does not delete
            // a font that is still selected.
            SelectObject(dc, previous);
            DeleteObject(handle);
        }
        // The second try asks for the ANSI character set and TrueType only. Its face is not
        // compared again: whatever GDI chooses is taken, and only a failed creation yields no
        // font.
        CopyFace(font.lfFaceName, QKSubstituteFaceName(asked, printer));
        font.lfCharSet = ANSI_CHARSET;
        font.lfOutPrecision = OUT_TT_ONLY_PRECIS;
        handle = MakeAndSelect(dc, font, chosen);
    }
    if (handle == nullptr)
        return nullptr;
    r_metrics = {};
    GetTextMetricsW(dc, &r_metrics);
    SelectObject(dc, previous);
    return handle;
}

} // namespace

void QKPlatformFont::realize() {
    TEXTMETRICW metrics = {};
    HFONT handle = ChooseFont(DisplayDC(), m_name, m_size, m_style, m_printer != 0, metrics);
    // No font: the record stays zeroed rather than holding the metrics of whatever font
    // the DC had.
    if (handle == nullptr)
        return;
    m_info->handle = handle;
    m_info->size = m_size;
    m_info->printer = m_printer;
    // The printer's metrics come from the size alone: size 12 gives ascent 11 and descent 24 / 14
    // + 1 = 2. On the display the measured ascent is cut to 15/16, so 16 becomes 15, and the
    // descent is taken as it is.
    if (m_printer != 0) {
        m_info->ascent = int32_t(m_size) - 1;
        m_info->descent = (int32_t(m_size) * 2) / 14 + 1;
    } else {
        m_info->ascent = MulDiv(metrics.tmAscent, 15, 16);
        m_info->descent = metrics.tmDescent;
    }
}

// The caller owns the returned font and must delete it. It outlives the temporary DC because
// ChooseFont has put the earlier font back before that DC is deleted.
HFONT QKWindowsCreateTextFont(QKNameRef name, uint16_t size, uint16_t style, bool printer) {
    // Without a user interface there is no display DC: a memory DC of the screen chooses.
    HDC dc = DisplayDC();
    HDC own = dc == nullptr ? CreateCompatibleDC(nullptr) : nullptr;
    TEXTMETRICW metrics = {};
    HFONT handle = ChooseFont(dc != nullptr ? dc : own, name, size, style, printer, metrics);
    if (own != nullptr)
        DeleteDC(own);
    return handle;
}

QKPlatformFontInfo *QKPlatformFont::matches(QKNameRef name, uint16_t size, uint16_t style, bool printer) const {
    if (!QKNameIsEqualTo(m_name, name) || m_printer != (printer ? 1 : 0))
        return nullptr;
    // Size 0 matches any size and style, so a lookup with size 0 gets the first entry of that name
    // and device kind.
    if (size != 0 && (size != m_size || style != m_style))
        return nullptr;
    return m_info;
}

// ---------------------------------------------------------------------------------------
// The list.

void QKPlatformFontListInit(QKPlatformFont *&r_list) {
    r_list = nullptr;
}

QKPlatformFontInfo *QKPlatformFontListLookup(QKPlatformFont *&x_list, QKNameRef name, uint16_t size, uint16_t style,
                                             bool printer) {
    // The list is a ring, so the walk ends when it is back at the head. An empty list is a null
    // head, which is why the pointer is tested before the loop body runs.
    if (QKPlatformFont *font = x_list) {
        do {
            if (QKPlatformFontInfo *record = font->matches(name, size, style, printer))
                return record;
            font = font->nextFont();
        } while (font != x_list);
    }
    QKPlatformFont *font = new (std::nothrow) QKPlatformFont(name, size, style, printer);
    if (font == nullptr)
        return nullptr;
    if (font->getInfo() == nullptr) {
        delete font;
        return nullptr;
    }
    // A font that GDI could not make is still added, with no handle in its record, so later
    // lookups find that entry and do not try again.
    font->appendTo(x_list);
    return font->getInfo();
}

bool QKPlatformFontListDescribe(QKPlatformFont *list, const QKPlatformFontInfo *record, QKNameRef &r_name,
                                uint16_t &r_size, uint16_t &r_style, bool &r_printer) {
    if (QKPlatformFont *font = list) {
        do {
            if (record != nullptr && font->getInfo() == record) {
                r_name = font->getName();
                r_size = font->getSize();
                r_style = font->getStyle();
                r_printer = font->isPrinter();
                return true;
            }
            font = font->nextFont();
        } while (font != list);
    }
    return false;
}

void QKPlatformFontListDeleteAll(QKPlatformFont *&x_list) {
    // The loop relies on remove to move the head on and to clear it with the last font. Each font
    // has to leave the ring before it is deleted, or its neighbours would point at freed memory.
    while (x_list != nullptr) {
        QKPlatformFont *font = x_list;
        font->remove(x_list);
        delete font;
    }
}

void QKPlatformFontListPurgeFlagged(QKPlatformFont *&x_list) {
    if (x_list == nullptr)
        return;
    // Counted first: removing the head moves it on, so the ring cannot tell where it began.
    uint32_t count = 0;
    QKPlatformFont *font = x_list;
    do {
        count++;
        font = font->nextFont();
    } while (font != x_list);
    font = x_list;
    for (uint32_t i = 0; i < count; i++) {
        // Read before the font may be deleted. With a single font, next is that font itself, and
        // the count ends the loop before it is used again.
        QKPlatformFont *next = font->nextFont();
        if (font->isPrinter()) {
            font->remove(x_list);
            delete font;
        }
        font = next;
    }
}

// ---------------------------------------------------------------------------------------
// The font functions' lists.

namespace {

bool EmptyList(QKStringRef &r_list) {
    r_list = QKValueRetain(kQKEmptyString);
    return true;
}

// A list being joined by line feeds.
struct ListBuilder {
    QKStringRef text = nullptr;
    bool failed = false;

    ListBuilder() { failed = !QKStringCreateMutable(0, text); }
    ~ListBuilder() { QKValueRelease(text); }
    // A line feed goes in front of each entry once the text is not empty: Arial, then Courier New,
    // gives the two with one line feed between them. After a failure nothing more is added, and
    // finish reports it.
    void add(const char16_t *chars, uint32_t count) {
        if (failed)
            return;
        if ((QKStringGetLength(text) != 0 && !QKStringAppendChar(text, u'\n')) ||
            !QKStringAppendChars(text, chars, count))
            failed = true;
    }
    void addNumber(uint32_t number) {
        // The largest value, 4294967295, takes ten digits and a terminator, so twelve chars are
        // enough.
        char digits[12];
        int count = snprintf(digits, sizeof digits, "%u", unsigned(number));
        char16_t units[12];
        for (int i = 0; i < count; i++)
            units[i] = char16_t(digits[i]);
        add(units, uint32_t(count));
    }
    bool finish(QKStringRef &r_list) {
        if (failed || !QKStringCopy(text, r_list))
            return false;
        return true;
    }
};

struct NamesEnumeration {
    ListBuilder list;
    // The faces listed so far, as names: names compare caselessly by their group key.
    std::vector<QKNameRef> seen;
    bool stopped = false;

    ~NamesEnumeration() {
        for (QKNameRef name : seen)
            QKValueRelease(name);
    }
    bool isSeen(QKNameRef name) const {
        for (QKNameRef other : seen)
            if (QKNameIsEqualTo(other, name))
                return true;
        return false;
    }
};

// Every character set enumerates its own entry of a face: the first one is listed.
int CALLBACK AddFaceName(const LOGFONTW *font, const TEXTMETRICW *, DWORD, LPARAM data) {
    NamesEnumeration &state = *reinterpret_cast<NamesEnumeration *>(data);
    const char16_t *face = reinterpret_cast<const char16_t *>(font->lfFaceName);
    size_t count = wcsnlen(font->lfFaceName, kFaceUnits);
    QKNameRef name = nullptr;
    // Returning zero ends the enumeration. The failure is noted in stopped, so that
    // QKWindowsListFontNames can tell a broken list from a finished one.
    if (count >= kFaceUnits || !QKNameCreateWithChars(face, uint32_t(count), name)) {
        state.stopped = true;
        return 0;
    }
    if (state.isSeen(name)) {
        QKValueRelease(name);
        return 1;
    }
    // From here the vector holds the name's reference and the state's destructor releases it; only
    // the duplicate path above releases it directly.
    state.seen.push_back(name);
    state.list.add(face, uint32_t(count));
    if (state.list.failed) {
        state.stopped = true;
        return 0;
    }
    return 1;
}

struct SizesEnumeration {
    ListBuilder list;
    std::vector<uint16_t> seen;
};

int CALLBACK AddFaceSize(const LOGFONTW *font, const TEXTMETRICW *, DWORD type, LPARAM data) {
    SizesEnumeration &state = *reinterpret_cast<SizesEnumeration *>(data);
    // A TrueType face scales, so a single 0 stands for its sizes and the enumeration ends there.
    // Sizes listed before it stay in the list.
    if ((type & TRUETYPE_FONTTYPE) != 0) {
        state.list.addNumber(0);
        return 0;
    }
    uint16_t size = QKWindowsFontSizeFromCellHeight(font->lfHeight);
    // Different cell heights can come to the same size once truncated: 12 and 13 both give 10.
    // Each size is listed once.
    for (uint16_t other : state.seen)
        if (other == size)
            return 1;
    state.seen.push_back(size);
    state.list.addNumber(size);
    return state.list.failed ? 0 : 1;
}

// The printer's faces come from its own device context; without a Windows printer (or a
// context for it) the display's stand in.
HDC PrinterDC() {
    if (auto *printer = dynamic_cast<QKWindowsPrinter *>(QKprinter))
        if (HDC dc = printer->getDeviceContext())
            return dc;
    return DisplayDC();
}

} // namespace

// The way back from ChooseFont's height, but truncating at each step instead of rounding: 15 gives
// 11, then 88 / 7 = 12, the size that made it; 16 gives 12, then 96 / 7 = 13.
uint16_t QKWindowsFontSizeFromCellHeight(int32_t height) {
    return uint16_t(((height * 72) / 96 * 8) / 7);
}

bool QKWindowsListFontNames(QKStringRef which, QKStringRef &r_list) {
    if (QKnoui)
        return EmptyList(r_list);
    bool printer = which != nullptr && QKStringIsEqualToCString(which, "printer", kQKStringOptionCaseless);
    HDC dc = printer ? PrinterDC() : DisplayDC();
    if (dc == nullptr)
        return false;
    LOGFONTW query = {};
    // With DEFAULT_CHARSET and an empty face name GDI enumerates the faces of all character sets,
    // which is why AddFaceName has to drop repeats.
    query.lfCharSet = DEFAULT_CHARSET;
    NamesEnumeration state;
    if (state.list.failed)
        return false;
    EnumFontFamiliesExW(dc, &query, AddFaceName, reinterpret_cast<LPARAM>(&state), 0);
    return !state.stopped && state.list.finish(r_list);
}

bool QKWindowsListFontSizes(QKStringRef face, QKStringRef &r_list) {
    if (QKnoui)
        return EmptyList(r_list);
    uint32_t length = QKStringGetLength(face);
    HDC dc = DisplayDC();
    if (length >= kFaceUnits || dc == nullptr)
        return false;
    LOGFONTW query = {};
    query.lfCharSet = DEFAULT_CHARSET;
    QKStringGetChars(face, 0, length, reinterpret_cast<char16_t *>(query.lfFaceName));
    SizesEnumeration state;
    if (state.list.failed)
        return false;
    EnumFontFamiliesExW(dc, &query, AddFaceSize, reinterpret_cast<LPARAM>(&state), 0);
    // A face for which GDI reports no entries ends as an empty list, not as a failure.
    return state.list.finish(r_list);
}

bool QKWindowsListFontStyles(QKStringRef &r_list) {
    if (QKnoui)
        return EmptyList(r_list);
    return QKStringCreateWithCString("plain\nbold\nitalic\nbold-italic", r_list);
}

// ---------------------------------------------------------------------------------------
// The provider.

namespace {

// Views the provider's untyped slot as the head of a font list. It is a reference so that adding
// the first font or removing the head changes the caller's own slot.
QKPlatformFont *&ListOf(void *&list) {
    return reinterpret_cast<QKPlatformFont *&>(list);
}

QKPlatformFontInfo *ProviderLookup(void *&list, QKNameRef name, uint16_t size, uint16_t style, bool printer) {
    return QKPlatformFontListLookup(ListOf(list), name, size, style, printer);
}

bool ProviderDescribe(void *list, const QKPlatformFontInfo *record, QKNameRef &r_name, uint16_t &r_size,
                      uint16_t &r_style, bool &r_printer) {
    return QKPlatformFontListDescribe(static_cast<QKPlatformFont *>(list), record, r_name, r_size, r_style,
                                      r_printer);
}

void ProviderDeleteAll(void *&list) {
    QKPlatformFontListDeleteAll(ListOf(list));
}

void ProviderPurgeFlagged(void *&list) {
    QKPlatformFontListPurgeFlagged(ListOf(list));
}

const QKPlatformFontProvider kWindowsFontProvider = {
    .lookup = ProviderLookup,
    .describe = ProviderDescribe,
    .delete_all = ProviderDeleteAll,
    .purge_flagged = ProviderPurgeFlagged,
    .list_names = QKWindowsListFontNames,
    .list_sizes = QKWindowsListFontSizes,
    .list_styles = QKWindowsListFontStyles,
};

} // namespace

void QKWindowsInstallFontProvider() {
    QKPlatformFontsSetProvider(&kWindowsFontProvider);
}

// ---------------------------------------------------------------------------------------
// Font files.

namespace {

// The file's native path for the font calls; false when it is not an existing file.
bool NativeFontPath(QKStringRef path, std::wstring &r_path) {
    if (!QKSystemPathExists(path, true))
        return false;
    QKStringHolder native;
    return QKSystemResolveToNative(path, native.slot()) && QKWindowsStringToWide(native.get(), r_path) &&
           !r_path.empty();
}

void AnnounceFontChange() {
    PostMessageW(HWND_BROADCAST, WM_FONTCHANGE, 0, 0);
}

} // namespace

bool QKWindowsDisplay::loadFontFile(QKStringRef path, bool globally, void *&r_handle) {
    // Windows identifies a loaded font file by its path, so the handle stays null on success too,
    // and unloadFontFile does not read the one it is given.
    r_handle = nullptr;
    std::wstring native;
    if (!NativeFontPath(path, native))
        return false;
    // The call returns the number of fonts added, so 0 means failure. FR_PRIVATE keeps the font to
    // this process, which is why only a global load is announced to other windows.
    if (AddFontResourceExW(native.c_str(), globally ? 0 : FR_PRIVATE, nullptr) == 0)
        return false;
    if (globally)
        AnnounceFontChange();
    return true;
}

bool QKWindowsDisplay::unloadFontFile(QKStringRef path, bool globally, void *handle) {
    QKStringHolder native;
    std::wstring text;
    // Unlike loading, this does not check that the file exists; it needs only a path that
    // resolves.
    if (!QKSystemResolveToNative(path, native.slot()) || !QKWindowsStringToWide(native.get(), text) || text.empty())
        return false;
    // The path and the private flag must be those used at loading, or Windows finds no matching
    // font to remove.
    if (!RemoveFontResourceExW(text.c_str(), globally ? 0 : FR_PRIVATE, nullptr))
        return false;
    if (globally)
        AnnounceFontChange();
    return true;
}
