#include "platform/windows/display/gdi_text.h"

#include <windows.h>

#include <new>

static_assert(kQKGfxTextPathClose == PT_CLOSEFIGURE && kQKGfxTextPathLineTo == PT_LINETO &&
                  kQKGfxTextPathBezierTo == PT_BEZIERTO && kQKGfxTextPathMoveTo == PT_MOVETO,
              "path kinds are GDI's");
static_assert(sizeof(QKGfxTextPathPoint) == sizeof(POINT), "path points are GDI's");
static_assert(sizeof(char16_t) == sizeof(WCHAR), "runs are GDI's wide text");

namespace {

HDC DC(void *dc) { return static_cast<HDC>(dc); }
const WCHAR *Wide(const char16_t *text) { return reinterpret_cast<const WCHAR *>(text); }

void *CreateContext() {
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr)
        return nullptr;
    if (SetGraphicsMode(dc, GM_ADVANCED) == 0) {
        DeleteDC(dc);
        return nullptr;
    }
    return dc;
}

void DeleteContext(void *dc) { DeleteDC(DC(dc)); }

void *SelectFont(void *dc, void *font) {
    HGDIOBJ previous = SelectObject(DC(dc), static_cast<HFONT>(font));
    return previous == HGDI_ERROR ? nullptr : previous;
}

void *CreateFontCopy(void *font, int32_t height) {
    LOGFONTW description;
    if (GetObjectW(static_cast<HFONT>(font), sizeof description, &description) != sizeof description)
        return nullptr;
    // A font made narrower or wider keeps its proportions at the new height.
    if (description.lfWidth != 0 && description.lfHeight != 0)
        description.lfWidth = MulDiv(description.lfWidth, height < 0 ? -height : height,
                                     description.lfHeight < 0 ? -description.lfHeight : description.lfHeight);
    description.lfHeight = height;
    return CreateFontIndirectW(&description);
}

void DeleteFont(void *font) { DeleteObject(static_cast<HFONT>(font)); }

bool SetTransform(void *dc, const QKGfxAffineTransform &t) {
    XFORM form = {t.a, t.b, t.c, t.d, t.tx, t.ty};
    return SetWorldTransform(DC(dc), &form) != 0;
}

bool GetExtent(void *dc, const char16_t *text, uint32_t count, int32_t &r_width, int32_t &r_height) {
    SIZE size;
    if (!GetTextExtentPoint32W(DC(dc), Wide(text), int(count), &size))
        return false;
    r_width = size.cx;
    r_height = size.cy;
    return true;
}

bool GetABCWidths(void *dc, char16_t unit, float &r_a, float &r_b, float &r_c) {
    ABCFLOAT abc;
    if (!GetCharABCWidthsFloatW(DC(dc), unit, unit, &abc))
        return false;
    r_a = abc.abcfA;
    r_b = abc.abcfB;
    r_c = abc.abcfC;
    return true;
}

bool GetABCWidthsRange(void *dc, char16_t first, uint32_t count, float *r_abc) {
    static_assert(sizeof(ABCFLOAT) == 3 * sizeof(float), "three floats a unit");
    if (count == 0)
        return true;
    return GetCharABCWidthsFloatW(DC(dc), first, UINT(first) + count - 1, reinterpret_cast<ABCFLOAT *>(r_abc)) != 0;
}

bool GetMetrics(void *dc, int32_t &r_ascent, int32_t &r_descent) {
    TEXTMETRICW metrics;
    if (!GetTextMetricsW(DC(dc), &metrics))
        return false;
    r_ascent = metrics.tmAscent;
    r_descent = metrics.tmDescent;
    return true;
}

// A section and the bitmap its context had before, put back when it goes.
struct Section {
    HBITMAP bitmap;
    HGDIOBJ previous;
};

void *CreateBitmap(void *dc, uint32_t width, uint32_t height, uint32_t *&r_pixels) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = LONG(width);
    info.bmiHeader.biHeight = -LONG(height); // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(DC(dc), &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    Section *section = bitmap != nullptr && bits != nullptr ? new (std::nothrow) Section{bitmap, nullptr} : nullptr;
    if (section != nullptr)
        section->previous = SelectObject(DC(dc), bitmap);
    if (section == nullptr || section->previous == nullptr || section->previous == HGDI_ERROR) {
        if (bitmap != nullptr)
            DeleteObject(bitmap);
        delete section;
        return nullptr;
    }
    SetBkMode(DC(dc), TRANSPARENT);
    r_pixels = static_cast<uint32_t *>(bits);
    return section;
}

void DeleteBitmap(void *dc, void *bitmap) {
    Section *section = static_cast<Section *>(bitmap);
    SelectObject(DC(dc), section->previous);
    DeleteObject(section->bitmap);
    delete section;
}

// The run's advances as GDI measures them in this context, the steps of its partial extents,
// into r_steps (count of them); false when GDI cannot. Left to its own spacing, GDI draws a
// run of hinted glyphs a little wider or narrower than its extent, by a different amount for
// each piece it is cut into; drawn with these, a run spans exactly the extent that the
// graphics layer measured and placed the next run by.
bool GetAdvances(HDC dc, const WCHAR *text, uint32_t count, INT *r_steps) {
    SIZE size;
    if (r_steps == nullptr || count == 0 || count > 0x7FFFFFFF ||
        !GetTextExtentExPointW(dc, text, int(count), 0, nullptr, r_steps, &size))
        return false;
    for (uint32_t i = count - 1; i > 0; i--)
        r_steps[i] -= r_steps[i - 1];
    return true;
}

// Room for advances: on the stack for the usual runs, else a block of its own (null when
// none can be had).
class AdvanceBuffer {
public:
    explicit AdvanceBuffer(uint64_t count) {
        if (count > kLocal)
            m_heap = count <= 0x7FFFFFFF ? new (std::nothrow) INT[size_t(count)] : nullptr;
    }
    ~AdvanceBuffer() { delete[] m_heap; }
    AdvanceBuffer(const AdvanceBuffer &) = delete;
    AdvanceBuffer &operator=(const AdvanceBuffer &) = delete;
    INT *get() { return m_heap != nullptr ? m_heap : m_local; }
    bool ok(uint64_t count) const { return count <= kLocal || m_heap != nullptr; }

private:
    static constexpr uint32_t kLocal = 512;
    INT m_local[kLocal];
    INT *m_heap = nullptr;
};

bool DrawText(void *dc, const char16_t *text, uint32_t count, uint32_t rgb, bool rtl) {
    SetTextColor(DC(dc), RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
    AdvanceBuffer buffer(count);
    // Right to left GDI reorders the glyphs, and advances in text order would not follow them.
    const INT *advances =
        !rtl && buffer.ok(count) && GetAdvances(DC(dc), Wide(text), count, buffer.get()) ? buffer.get() : nullptr;
    BOOL drawn = ExtTextOutW(DC(dc), 0, 0, rtl ? ETO_RTLREADING : 0, nullptr, Wide(text), UINT(count), advances);
    GdiFlush();
    return drawn != 0;
}

bool DrawTextRuns(void *dc, const QKGfxTextRun *runs, uint32_t count, uint32_t rgb) {
    SetTextColor(DC(dc), RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
    constexpr uint32_t kBatch = 64;
    POLYTEXTW texts[kBatch];
    BOOL drawn = TRUE;
    for (uint32_t done = 0; done < count && drawn;) {
        uint32_t n = count - done < kBatch ? count - done : kBatch;
        uint64_t units = 0;
        for (uint32_t i = 0; i < n; i++)
            units += runs[done + i].count;
        AdvanceBuffer buffer(units);
        INT *steps = buffer.ok(units) ? buffer.get() : nullptr;
        for (uint32_t i = 0; i < n; i++) {
            const QKGfxTextRun &run = runs[done + i];
            bool measured = steps != nullptr && GetAdvances(DC(dc), Wide(run.text), run.count, steps);
            INT *advances = measured ? steps : nullptr;
            if (steps != nullptr)
                steps += run.count;
            // The cut is across; the section itself bounds the rows.
            texts[i] = {run.x, 0, UINT(run.count), Wide(run.text), ETO_CLIPPED,
                        {run.clip_left, -0x8000, run.clip_right, 0x8000}, advances};
        }
        drawn = PolyTextOutW(DC(dc), texts, int(n));
        done += n;
    }
    GdiFlush();
    return drawn != 0;
}

bool RecordTextPath(void *dc, const char16_t *text, uint32_t count, const int32_t *advances) {
    HDC hdc = DC(dc);
    SetBkMode(hdc, TRANSPARENT);
    SetTextAlign(hdc, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
    if (!BeginPath(hdc))
        return false;
    BOOL drawn = advances != nullptr
                     ? ExtTextOutW(hdc, 0, 0, 0, nullptr, Wide(text), UINT(count), reinterpret_cast<const INT *>(advances))
                     : TextOutW(hdc, 0, 0, Wide(text), int(count));
    return EndPath(hdc) && drawn;
}

int32_t GetPath(void *dc, QKGfxTextPathPoint *points, uint8_t *kinds, int32_t capacity) {
    int n = ::GetPath(DC(dc), reinterpret_cast<POINT *>(points), kinds, capacity);
    return n < 0 ? -1 : n;
}

const QKGfxTextProvider kProvider = {
    CreateContext, DeleteContext, SelectFont,   CreateFontCopy, DeleteFont, SetTransform,   GetExtent,
    GetABCWidths,  GetABCWidthsRange, GetMetrics, CreateBitmap, DeleteBitmap, DrawText, DrawTextRuns, RecordTextPath,
    GetPath,
};

} // namespace

const QKGfxTextProvider *QKWindowsGdiTextProvider() { return &kProvider; }

void QKWindowsInstallGdiTextProvider() { QKGfxTextSetProvider(&kProvider); }
