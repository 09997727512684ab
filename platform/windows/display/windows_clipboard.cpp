// Clipboard formats, the data object, its enumerator and the pasteboard over another
// program's data object (see windows_clipboard.h); the display's clipboard operations over
// OLE are at the end.
#include "platform/windows/display/windows_clipboard.h"

#include "exec/clipboard_blocks.h"
#include "images/formats/image_formats.h"
#include "images/image_bitmap.h"
#include "platform/windows/display/bitmap_conversions.h"
#include "platform/windows/display/gdi_helpers.h"
#include "platform/windows/display/windows_display.h"

#include <cstring>
#include <new>

namespace {

// DROPFILES: list offset, point, non-client flag, wide flag.
struct DropFilesHeader {
    DWORD files;
    POINT point;
    BOOL non_client;
    BOOL wide;
};
// RenderFileDrop copies the struct byte for byte into the block, so padding or another field size
// would shift what receivers read.
static_assert(sizeof(DropFilesHeader) == 20, "the DROPFILES header is 20 bytes");

constexpr LCID kEnglishLocale = 1033;

// Entries made with this cover all of the content (lindex -1) for no particular device (null ptd);
// find compares the first and refuses requests that set the second.
FORMATETC FormatOf(CLIPFORMAT format, DWORD tymed) {
    return FORMATETC{format, nullptr, DVASPECT_CONTENT, -1, tymed};
}

// On failure the outputs are left alone, so callers set them to null and 0 first; the image case
// of fillFromPasteboard relies on that when it tests signatures.
bool BytesOf(QKValueRef value, const uint8_t *&r_bytes, uint32_t &r_count) {
    if (value == nullptr || QKValueGetTypeCode(value) != kQKValueTypeCodeData)
        return false;
    r_bytes = QKDataGetBytePtr(static_cast<QKDataRef>(value));
    r_count = QKDataGetByteCount(static_cast<QKDataRef>(value));
    return true;
}

// The caller owns the block. Empty input still gets one byte, since a movable block of size 0 is
// created discarded and cannot be locked.
bool GlobalBlock(const void *bytes, size_t count, UINT flags, HGLOBAL &r_block) {
    HGLOBAL block = GlobalAlloc(flags, count != 0 ? count : 1);
    if (block == nullptr)
        return false;
    void *target = GlobalLock(block);
    if (target == nullptr) {
        GlobalFree(block);
        return false;
    }
    if (count != 0)
        std::memcpy(target, bytes, count);
    GlobalUnlock(block);
    r_block = block;
    return true;
}

// Returns true so that it can end a chain of tests in a renderer. From here the block belongs to
// the medium, and ReleaseStgMedium frees it as long as no release interface is set.
bool HGlobalMedium(HGLOBAL block, STGMEDIUM &r_medium) {
    r_medium = STGMEDIUM{};
    r_medium.tymed = TYMED_HGLOBAL;
    r_medium.hGlobal = block;
    return true;
}

// ---------------------------------------------------------------------------------------
// Renderers.

bool RenderBytes(QKValueRef value, STGMEDIUM &r_medium) {
    // GetData uses this for entries without a renderer, so their bytes go out unchanged.
    const uint8_t *bytes = nullptr;
    uint32_t count = 0;
    HGLOBAL block = nullptr;
    return BytesOf(value, bytes, count) && GlobalBlock(bytes, count, GMEM_FIXED, block) &&
           HGlobalMedium(block, r_medium);
}

// Text units with CR LF line ends and one terminator (none added when the units end in
// one), straight into a fixed global block.
template <typename Unit> bool RenderUnits(const uint8_t *bytes, size_t count, STGMEDIUM &r_medium) {
    // The division drops a trailing partial unit. For the units a, LF, b there are 3 units, 1 feed
    // and no terminator, so 5 are allocated and a, CR, LF, b, 0 written.
    size_t units = count / sizeof(Unit), feeds = 0;
    auto at = [&](size_t i) {
        Unit u;
        std::memcpy(&u, bytes + i * sizeof(Unit), sizeof(Unit));
        return u;
    };
    // Counted first because the block is allocated once at its final size; the copying loop must
    // add a CR for exactly the same units or it would write past the end.
    for (size_t i = 0; i < units; i++)
        feeds += at(i) == Unit('\n');
    // The units test comes first so that units - 1 cannot wrap on empty input, which comes out as
    // a lone terminator.
    bool terminated = units >= 1 && count >= 2 && at(units - 1) == 0;
    size_t total = units + feeds + (terminated ? 0 : 1);
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, total * sizeof(Unit));
    if (block == nullptr)
        return false;
    Unit *out = static_cast<Unit *>(GlobalLock(block));
    if (out == nullptr) {
        GlobalFree(block);
        return false;
    }
    size_t k = 0;
    for (size_t i = 0; i < units; i++) {
        Unit u = at(i);
        if (u == Unit('\n'))
            out[k++] = Unit('\r');
        out[k++] = u;
    }
    if (!terminated)
        out[k++] = 0;
    GlobalUnlock(block);
    return HGlobalMedium(block, r_medium);
}

bool RenderTextIn(QKValueRef value, QKStringEncoding encoding, STGMEDIUM &r_medium) {
    QKDataRef data = nullptr;
    // A string is encoded here, while a data value is taken to be in the wanted encoding already.
    // The retain gives both ways one reference to release at the end.
    if (value != nullptr && QKValueGetTypeCode(value) == kQKValueTypeCodeString) {
        if (!QKStringEncode(static_cast<QKStringRef>(value), encoding, false, data))
            return false;
    } else if (value != nullptr && QKValueGetTypeCode(value) == kQKValueTypeCodeData) {
        data = static_cast<QKDataRef>(QKValueRetain(value));
    } else {
        return false;
    }
    const uint8_t *bytes = QKDataGetBytePtr(data);
    size_t count = QKDataGetByteCount(data);
    bool ok = encoding == kQKStringEncodingUTF16 ? RenderUnits<uint16_t>(bytes, count, r_medium)
                                                 : RenderUnits<uint8_t>(bytes, count, r_medium);
    QKValueRelease(data);
    return ok;
}

bool RenderText8(QKValueRef value, STGMEDIUM &r_medium) {
    return RenderTextIn(value, kQKStringEncodingNative, r_medium);
}

bool RenderText16(QKValueRef value, STGMEDIUM &r_medium) {
    return RenderTextIn(value, kQKStringEncodingUTF16, r_medium);
}

bool RenderStylesRTF(QKValueRef value, STGMEDIUM &r_medium) {
    // Conversion waits until a receiver asks. Without a conversion table, or with bytes that do
    // not convert, the format has been offered but GetData then fails.
    const QKTransferConversions *c = QKTransferGetConversions();
    QKDataRef rtf = nullptr;
    if (c == nullptr || value == nullptr || QKValueGetTypeCode(value) != kQKValueTypeCodeData ||
        !c->styles_to_rtf(static_cast<QKDataRef>(value), rtf))
        return false;
    bool ok = RenderBytes(rtf, r_medium);
    QKValueRelease(rtf);
    return ok;
}

bool RenderStylesUnicode(QKValueRef value, STGMEDIUM &r_medium) {
    const QKTransferConversions *c = QKTransferGetConversions();
    QKDataRef unicode = nullptr;
    if (c == nullptr || value == nullptr || QKValueGetTypeCode(value) != kQKValueTypeCodeData ||
        !c->styles_to_unicode(static_cast<QKDataRef>(value), unicode))
        return false;
    // The converted text is a data value, so RenderText16 adds the line ends and terminator
    // without encoding it again.
    bool ok = RenderText16(unicode, r_medium);
    QKValueRelease(unicode);
    return ok;
}

// The first frame of image bytes as a bitmap (the caller's).
bool DecodeImage(QKValueRef value, QKImageBitmap *&r_bitmap) {
    const uint8_t *bytes = nullptr;
    uint32_t count = 0;
    if (!BytesOf(value, bytes, count))
        return false;
    // The loader reads from this stream on the stack, so it has to be deleted before the function
    // returns.
    QKMemoryFileHandle stream(bytes, count);
    QKImageLoader *loader = nullptr;
    if (!QKImageLoaderCreate(&stream, loader) || loader == nullptr)
        return false;
    QKImageFrame *frames = nullptr;
    uint32_t frame_count = 0;
    // The frame is copied because the list that holds it is destroyed below. An empty list or a
    // frame without a bitmap counts as failure.
    bool ok = loader->takeFrames(frames, frame_count) && frame_count > 0 && frames[0].bitmap != nullptr &&
              QKImageBitmapCopy(frames[0].bitmap, r_bitmap);
    // The conversions composite only bitmaps marked as having alpha.
    if (ok)
        QKImageBitmapCheckTransparency(r_bitmap);
    QKImageFrameListDestroy(frames, frame_count);
    delete loader;
    return ok;
}

// One body for the conversions that yield a global handle; kTymed tells the receiver how to free
// it. A metafile picture can go through hGlobal too, since the handles in STGMEDIUM share a union.
template <bool (*Convert)(const QKImageBitmap &, HGLOBAL &), DWORD kTymed>
bool RenderImageBlock(QKValueRef value, STGMEDIUM &r_medium) {
    QKImageBitmap *bitmap = nullptr;
    if (!DecodeImage(value, bitmap))
        return false;
    HGLOBAL block = nullptr;
    bool ok = Convert(*bitmap, block);
    QKImageBitmapDestroy(bitmap);
    if (!ok)
        return false;
    r_medium = STGMEDIUM{};
    r_medium.tymed = kTymed;
    r_medium.hGlobal = block;
    return true;
}

bool RenderEnhMetafile(QKValueRef value, STGMEDIUM &r_medium) {
    QKImageBitmap *bitmap = nullptr;
    if (!DecodeImage(value, bitmap))
        return false;
    HENHMETAFILE metafile = nullptr;
    bool ok = QKWindowsBitmapToEnhMetafile(*bitmap, metafile);
    QKImageBitmapDestroy(bitmap);
    if (!ok)
        return false;
    r_medium = STGMEDIUM{};
    r_medium.tymed = TYMED_ENHMF;
    r_medium.hEnhMetaFile = metafile;
    return true;
}

// DROPFILES, then each path (a line of the list) with its terminator, then one more. The
// engine's paths have their separators swapped to the system's, as a read swaps them back:
// readers of the list (the shell, Wine's bridge to X) take only the system's form.
bool RenderFileDrop(QKValueRef value, STGMEDIUM &r_medium) {
    const uint8_t *bytes = nullptr;
    uint32_t count = 0;
    if (!BytesOf(value, bytes, count))
        return false;
    // The two extra units are the last path's terminator and the list's own, both supplied by the
    // zero-filled block. For the list a/b, LF, c there are 5 units, so 20 + 7 * 2 = 34 bytes.
    size_t units = count / 2;
    size_t size = sizeof(DropFilesHeader) + (units + 2) * 2;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, size);
    if (block == nullptr)
        return false;
    uint8_t *target = static_cast<uint8_t *>(GlobalLock(block));
    if (target == nullptr) {
        GlobalFree(block);
        return false;
    }
    DropFilesHeader header = {sizeof(DropFilesHeader), {0, 0}, FALSE, TRUE};
    std::memcpy(target, &header, sizeof header);
    uint8_t *out = target + sizeof header;
    size_t written = 0;
    for (size_t i = 0; i < units; i++) {
        char16_t unit = char16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        // A line feed becomes the 0 that ends a path. The separators trade places instead of both
        // becoming backslashes, so that swapping again restores the engine's path exactly.
        if (unit == '\n')
            unit = 0;
        else if (unit == '/' || unit == '\\')
            unit = unit == '/' ? u'\\' : u'/';
        out[2 * written] = uint8_t(unit);
        out[2 * written + 1] = uint8_t(unit >> 8);
        written++;
    }
    // The last path's terminator (unless the list ended in a line feed) and the list's.
    GlobalUnlock(block);
    return HGlobalMedium(block, r_medium);
}

bool IsPNG(const uint8_t *b, uint32_t n) {
    return n >= 8 && std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) == 0;
}

bool IsGIF(const uint8_t *b, uint32_t n) {
    return n >= 6 && (std::memcmp(b, "GIF87a", 6) == 0 || std::memcmp(b, "GIF89a", 6) == 0);
}

bool IsJPEG(QKValueRef value) {
    const uint8_t *bytes = nullptr;
    uint32_t count = 0;
    if (!BytesOf(value, bytes, count))
        return false;
    QKMemoryFileHandle stream(bytes, count);
    uint32_t format = 0;
    return QKImageDetectFormat(&stream, format) && format == kQKImageFormatJPEG;
}

} // namespace

namespace {

// Carries the arguments through the untyped pointer that PlayMetafile receives. The header points
// at the caller's local, so the struct is good only during that call.
struct MetafilePlay {
    HENHMETAFILE metafile;
    const ENHMETAHEADER *header;
    uint32_t width, height;
};

// The frame (hundredths of a millimetre) mapped onto the reference device's pixels, so that
// the picture lands at the bitmap's origin at its own size.
void PlayMetafile(HDC dc, void *data) {
    const MetafilePlay &play = *static_cast<const MetafilePlay *>(data);
    const ENHMETAHEADER &h = *play.header;
    // The state is put back at the end, so the mapping set here does not carry over to later
    // drawing in the same context.
    int saved = SaveDC(dc);
    RECT frame = {0, 0, LONG(play.width), LONG(play.height)};
    // With a zero size in the header or an empty frame there is no scale to derive, and the
    // picture is stretched over the whole bitmap instead.
    if (h.szlMillimeters.cx > 0 && h.szlMillimeters.cy > 0 && h.szlDevice.cx > 0 && h.szlDevice.cy > 0 &&
        h.rclFrame.right > h.rclFrame.left && h.rclFrame.bottom > h.rclFrame.top) {
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowOrgEx(dc, h.rclFrame.left, h.rclFrame.top, nullptr);
        // A device 320 mm and 1280 pixels wide maps 32000 units to 1280 pixels, 25 units a pixel,
        // so a frame 1000 units wide covers 40 pixels.
        SetWindowExtEx(dc, h.szlMillimeters.cx * 100, h.szlMillimeters.cy * 100, nullptr);
        SetViewportExtEx(dc, h.szlDevice.cx, h.szlDevice.cy, nullptr);
        frame = {h.rclFrame.left, h.rclFrame.top, h.rclFrame.right, h.rclFrame.bottom};
    }
    PlayEnhMetaFile(dc, play.metafile, &frame);
    RestoreDC(dc, saved);
}

} // namespace

// Played twice (over black and over white) so that what the metafile leaves uncovered or
// blends with partial alpha keeps its alpha in the PNG.
bool QKWindowsRenderEnhMetafileAsPNG(HENHMETAFILE metafile, QKValueRef &r_value) {
    ENHMETAHEADER header = {};
    if (GetEnhMetaFileHeader(metafile, sizeof header, &header) == 0)
        return false;
    // The bounds are inclusive: a picture drawn over 0..3 is four pixels wide.
    int64_t width = int64_t(header.rclBounds.right) - header.rclBounds.left + 1;
    int64_t height = int64_t(header.rclBounds.bottom) - header.rclBounds.top + 1;
    // Bounds whose right is one less than their left, as in an empty metafile, give width 0 and
    // end here. The upper limit caps the bitmap whatever the header claims.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return false;
    MetafilePlay play = {metafile, &header, uint32_t(width), uint32_t(height)};
    QKImageBitmap *bitmap = nullptr;
    if (!QKWindowsRenderWithAlpha(play.width, play.height, PlayMetafile, &play, bitmap))
        return false;
    // PNG stores straight alpha, so the premultiplied colours are divided out before encoding.
    QKImageBitmapUnpremultiply(bitmap);
    bool ok = QKClipboardBitmapAsPNG(bitmap, r_value);
    QKImageBitmapDestroy(bitmap);
    return ok;
}

UINT QKWindowsClipboardFormat(QKWindowsRegisteredFormat which) {
    static const char *const kNames[kQKWindowsFormatCount] = {
        "Rich Text Format", "PNG", "JFIF", "GIF", "com.quobix.starfallen.objects/1",
        "com.quobix.starfallen.text/styled/1"};
    static UINT s_formats[kQKWindowsFormatCount];
    if (which >= kQKWindowsFormatCount)
        return 0;
    // Registered on first use and kept. A failed registration leaves 0, which is returned and
    // tried again next time; callers take 0 as no format, as addFormat and addEntry do.
    if (s_formats[which] == 0)
        s_formats[which] = RegisterClipboardFormatA(kNames[which]);
    return s_formats[which];
}

QKClipboardFormatKind QKWindowsClipboardFormatKind(CLIPFORMAT format) {
    switch (format) {
    // Caught before the table below, where a format whose registration failed is also 0 and would
    // match.
    case 0: return kQKClipboardFormatOther;
    case CF_TEXT: return kQKClipboardFormatNative;
    case CF_UNICODETEXT: return kQKClipboardFormatUnicode;
    case CF_BITMAP: return kQKClipboardFormatBitmap;
    case CF_DIB: return kQKClipboardFormatDIB;
    case CF_DIBV5: return kQKClipboardFormatDIBV5;
    case CF_ENHMETAFILE: return kQKClipboardFormatEnhMetafile;
    case CF_HDROP: return kQKClipboardFormatFiles;
    case CF_LOCALE: return kQKClipboardFormatLocale;
    default: break;
    }
    static const struct {
        QKWindowsRegisteredFormat which;
        QKClipboardFormatKind kind;
    } kRegistered[] = {{kQKWindowsFormatRTF, kQKClipboardFormatRTF},         {kQKWindowsFormatPNG, kQKClipboardFormatPNG},
                       {kQKWindowsFormatJFIF, kQKClipboardFormatJFIF},       {kQKWindowsFormatGIF, kQKClipboardFormatGIF},
                       {kQKWindowsFormatObjects, kQKClipboardFormatObjects}, {kQKWindowsFormatStyled, kQKClipboardFormatStyled}};
    for (const auto &r : kRegistered)
        if (format == QKWindowsClipboardFormat(r.which))
            return r.kind;
    return kQKClipboardFormatOther;
}

// Formats the engine does not read are kept as their bytes.
bool QKWindowsConvertClipboardBlock(CLIPFORMAT format, const uint8_t *bytes, size_t size, QKValueRef &r_value) {
    return QKClipboardBlockConvert(QKWindowsClipboardFormatKind(format), bytes, size, r_value);
}

// ---------------------------------------------------------------------------------------
// The data object.

QKWindowsDataObject::~QKWindowsDataObject() {
    // An entry holds a source value until it is rendered and a medium after that. A global or
    // metafile handle given out by GetData carries a reference, so this cannot run while a
    // receiver still holds one.
    for (uint32_t i = 0; i < m_count; i++) {
        QKValueRelease(m_entries[i].value);
        if (m_entries[i].rendered)
            ReleaseStgMedium(&m_entries[i].medium);
        CoTaskMemFree(m_entries[i].format.ptd);
    }
    QKMemoryDeleteArray(m_entries);
}

// Makes room for one entry without changing m_count; the caller fills the slot. The array may
// move, as raw memory, so Entry must allow that and no reference into the array may be used across
// this call.
bool QKWindowsDataObject::grow() {
    Entry *entries = m_entries;
    if (!QKMemoryReallocateTyped(entries, sizeof(Entry) * (size_t(m_count) + 1), entries))
        return false;
    m_entries = entries;
    return true;
}

bool QKWindowsDataObject::addFormat(CLIPFORMAT format, DWORD tymed, QKValueRef value, QKWindowsRenderer renderer) {
    // A format of 0 means that its registration failed. The entry takes its own reference to the
    // value, so the caller still releases the one it had.
    if (format == 0 || !grow())
        return false;
    m_entries[m_count++] = Entry{FormatOf(format, tymed), STGMEDIUM{}, false, QKValueRetain(value), renderer};
    return true;
}

bool QKWindowsDataObject::fillFromPasteboard(QKPasteboard *pasteboard) {
    const uint32_t *types = nullptr;
    uint32_t count = 0;
    if (pasteboard == nullptr || !pasteboard->getTypes(types, count))
        return false;
    // Entries follow the pasteboard's order. Styles and Unicode text both give CF_UNICODETEXT, and
    // find serves whichever was added first. After a failure the entries already added stay until
    // the object is destroyed.
    for (uint32_t i = 0; i < count; i++) {
        uint32_t type = types[i];
        if (type == kQKTransferTypeStyledText || type == kQKTransferTypeRTF || type == kQKTransferTypeHTML ||
            type == kQKTransferTypePrivate)
            continue;
        QKValueRef value = nullptr;
        if (!pasteboard->fetch(type, value))
            return false;
        bool ok = true;
        switch (type) {
        case kQKTransferTypeText: {
            // CF_LOCALE tells receivers which code page CF_TEXT is in. Its value is the 4-byte
            // locale identifier, sent as it is because the entry has no renderer.
            DWORD locale = kEnglishLocale;
            QKDataRef locale_bytes = nullptr;
            ok = addFormat(CF_TEXT, TYMED_HGLOBAL, value, RenderText8) &&
                 QKDataCreateWithBytes(&locale, sizeof locale, locale_bytes) &&
                 addFormat(CF_LOCALE, TYMED_HGLOBAL, locale_bytes, nullptr);
            QKValueRelease(locale_bytes);
            break;
        }
        case kQKTransferTypeUnicode: ok = addFormat(CF_UNICODETEXT, TYMED_HGLOBAL, value, RenderText16); break;
        case kQKTransferTypeStyles:
            ok = addFormat(CLIPFORMAT(QKWindowsClipboardFormat(kQKWindowsFormatRTF)), TYMED_HGLOBAL, value,
                           RenderStylesRTF) &&
                 addFormat(CF_UNICODETEXT, TYMED_HGLOBAL, value, RenderStylesUnicode);
            break;
        case kQKTransferTypeImage: {
            const uint8_t *bytes = nullptr;
            uint32_t n = 0;
            // A value that is not data leaves n at 0 and matches no signature. An image in none of
            // the three formats still gets the converted forms below, which decode it only when
            // asked.
            BytesOf(value, bytes, n);
            if (IsPNG(bytes, n))
                ok = addFormat(CLIPFORMAT(QKWindowsClipboardFormat(kQKWindowsFormatPNG)), TYMED_HGLOBAL, value, nullptr);
            else if (IsGIF(bytes, n))
                ok = addFormat(CLIPFORMAT(QKWindowsClipboardFormat(kQKWindowsFormatGIF)), TYMED_HGLOBAL, value, nullptr);
            else if (IsJPEG(value))
                ok = addFormat(CLIPFORMAT(QKWindowsClipboardFormat(kQKWindowsFormatJFIF)), TYMED_HGLOBAL, value,
                               nullptr);
            // The converted forms come after the original bytes, so a receiver that takes the
            // first format it knows gets the image as it was stored.
            ok = ok &&
                 addFormat(CF_METAFILEPICT, TYMED_MFPICT, value,
                           RenderImageBlock<QKWindowsBitmapToMetafilePict, TYMED_MFPICT>) &&
                 addFormat(CF_ENHMETAFILE, TYMED_ENHMF, value, RenderEnhMetafile) &&
                 addFormat(CF_DIB, TYMED_HGLOBAL, value, RenderImageBlock<QKWindowsBitmapToDIB24, TYMED_HGLOBAL>) &&
                 addFormat(CF_DIBV5, TYMED_HGLOBAL, value, RenderImageBlock<QKWindowsBitmapToDIBV5, TYMED_HGLOBAL>);
            break;
        }
        case kQKTransferTypeFiles: ok = addFormat(CF_HDROP, TYMED_HGLOBAL, value, RenderFileDrop); break;
        case kQKTransferTypeObjects:
            ok = addFormat(CLIPFORMAT(QKWindowsClipboardFormat(kQKWindowsFormatObjects)), TYMED_HGLOBAL, value,
                           nullptr);
            break;
        default: break;
        }
        QKValueRelease(value);
        if (!ok)
            return false;
    }
    return true;
}

HRESULT QKWindowsDataObject::QueryInterface(REFIID riid, void **r_object) {
    if (r_object == nullptr)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDataObject)) {
        *r_object = static_cast<IDataObject *>(this);
        AddRef();
        return S_OK;
    }
    *r_object = nullptr;
    return E_NOINTERFACE;
}

ULONG QKWindowsDataObject::AddRef() {
    return ++m_references;
}

ULONG QKWindowsDataObject::Release() {
    // Kept in a local because the object may be gone when the count is returned.
    ULONG left = --m_references;
    if (left == 0)
        delete this;
    return left;
}

HRESULT QKWindowsDataObject::find(const FORMATETC *format, uint32_t &r_index) {
    if (format == nullptr)
        return E_INVALIDARG;
    if (format->ptd != nullptr)
        return DV_E_DVTARGETDEVICE;
    // Format, aspect and index must be equal, while tymed is a set of bits where one in common is
    // enough: an HGLOBAL entry meets a request for HGLOBAL or ISTREAM. The first entry with the
    // three equal decides, even when its medium does not fit.
    for (uint32_t i = 0; i < m_count; i++) {
        const FORMATETC &f = m_entries[i].format;
        if (f.cfFormat != format->cfFormat || f.dwAspect != format->dwAspect || f.lindex != format->lindex)
            continue;
        if ((f.tymed & format->tymed) == 0)
            return DV_E_TYMED;
        r_index = i;
        return S_OK;
    }
    return DV_E_FORMATETC;
}

HRESULT QKWindowsDataObject::GetData(FORMATETC *format, STGMEDIUM *r_medium) {
    if (r_medium == nullptr)
        return E_POINTER;
    uint32_t index = 0;
    HRESULT found = find(format, index);
    if (found != S_OK)
        return found;
    Entry &entry = m_entries[index];
    // Rendered at the first request and kept, so later requests share the handle. The source value
    // is let go only on success; after a failed render the entry is unchanged and the next request
    // tries again.
    if (!entry.rendered) {
        STGMEDIUM medium = {};
        bool ok = entry.renderer != nullptr ? entry.renderer(entry.value, medium) : RenderBytes(entry.value, medium);
        if (!ok)
            return E_OUTOFMEMORY;
        entry.medium = medium;
        entry.rendered = true;
        QKValueRelease(entry.value);
        entry.value = nullptr;
    }
    // The receiver's release goes to the kept medium's owner: its own release interface, or
    // this object, so that the kept handle is never freed under it.
    *r_medium = entry.medium;
    if (r_medium->pUnkForRelease != nullptr) {
        r_medium->pUnkForRelease->AddRef();
    } else if (r_medium->tymed != TYMED_ISTREAM && r_medium->tymed != TYMED_ISTORAGE) {
        AddRef();
        r_medium->pUnkForRelease = static_cast<IDataObject *>(this);
    }
    // Streams and storages are counted objects that the receiver's ReleaseStgMedium releases
    // directly, so each copy handed out needs its own reference.
    if (r_medium->tymed == TYMED_ISTREAM && r_medium->pstm != nullptr)
        r_medium->pstm->AddRef();
    if (r_medium->tymed == TYMED_ISTORAGE && r_medium->pstg != nullptr)
        r_medium->pstg->AddRef();
    return S_OK;
}

HRESULT QKWindowsDataObject::GetDataHere(FORMATETC *, STGMEDIUM *) {
    return E_NOTIMPL;
}

HRESULT QKWindowsDataObject::QueryGetData(FORMATETC *format) {
    // The same match as GetData without the rendering, so a yes does not promise that the
    // conversion succeeds.
    uint32_t index = 0;
    return find(format, index);
}

HRESULT QKWindowsDataObject::GetCanonicalFormatEtc(FORMATETC *format, FORMATETC *r_format) {
    if (format == nullptr || r_format == nullptr)
        return E_INVALIDARG;
    *r_format = *format;
    // Cleared because find refuses a request that names a device.
    r_format->ptd = nullptr;
    r_format->lindex = -1;
    return DATA_S_SAMEFORMATETC;
}

static bool IsSameObject(IUnknown *a, IUnknown *b) {
    if (a == nullptr || b == nullptr)
        return false;
    // COM gives an object one IUnknown pointer, while its other interface pointers may differ, so
    // identity is tested on that one. Each successful query adds a reference, released below.
    IUnknown *ia = nullptr, *ib = nullptr;
    a->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&ia));
    b->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&ib));
    bool same = ia != nullptr && ia == ib;
    if (ia != nullptr)
        ia->Release();
    if (ib != nullptr)
        ib->Release();
    return same;
}

HRESULT QKWindowsDataObject::SetData(FORMATETC *format, STGMEDIUM *medium, BOOL release) {
    if (format == nullptr || medium == nullptr)
        return E_INVALIDARG;
    if (format->ptd != nullptr)
        return DV_E_DVTARGETDEVICE;
    // m_count stands for not found, and is also the slot a new entry takes once grow has made
    // room.
    uint32_t index = m_count;
    for (uint32_t i = 0; i < m_count; i++) {
        const FORMATETC &f = m_entries[i].format;
        if (f.cfFormat == format->cfFormat && f.dwAspect == format->dwAspect && f.lindex == format->lindex)
            index = i;
    }
    STGMEDIUM stored = *medium;
    // Ownership has three cases. With release set the medium becomes ours as it stands. Without it
    // a plain handle is copied, and a medium with a stream, a storage or a release interface gets
    // another reference instead.
    if (!release && medium->pUnkForRelease == nullptr && medium->tymed != TYMED_ISTREAM &&
        medium->tymed != TYMED_ISTORAGE) {
        // The caller keeps its block: a copy is stored.
        if (medium->tymed != TYMED_HGLOBAL)
            return DV_E_TYMED;
        SIZE_T size = GlobalSize(medium->hGlobal);
        const void *source = GlobalLock(medium->hGlobal);
        HGLOBAL copy = nullptr;
        bool copied = source != nullptr && GlobalBlock(source, size, GMEM_MOVEABLE, copy);
        if (source != nullptr)
            GlobalUnlock(medium->hGlobal);
        if (!copied)
            return E_OUTOFMEMORY;
        stored.hGlobal = copy;
    } else if (!release) {
        if (stored.tymed == TYMED_ISTREAM && stored.pstm != nullptr)
            stored.pstm->AddRef();
        if (stored.tymed == TYMED_ISTORAGE && stored.pstg != nullptr)
            stored.pstg->AddRef();
        if (stored.pUnkForRelease != nullptr)
            stored.pUnkForRelease->AddRef();
    }
    if (index == m_count && !grow()) {
        if (release || stored.hGlobal != medium->hGlobal)
            ReleaseStgMedium(&stored);
        return E_OUTOFMEMORY;
    }
    // Never hold a reference to ourselves.
    if (stored.pUnkForRelease != nullptr && IsSameObject(stored.pUnkForRelease, static_cast<IDataObject *>(this))) {
        stored.pUnkForRelease->Release();
        stored.pUnkForRelease = nullptr;
    }
    if (index < m_count) {
        // A replaced entry gives up what it held: its source value if it was never rendered, else
        // its medium.
        Entry &old = m_entries[index];
        QKValueRelease(old.value);
        if (old.rendered)
            ReleaseStgMedium(&old.medium);
    } else {
        m_count++;
    }
    // Recorded with the medium's actual tymed, not the set the caller passed, so that find's bit
    // test agrees with what GetData returns.
    FORMATETC kept = *format;
    kept.ptd = nullptr;
    kept.tymed = stored.tymed;
    m_entries[index] = Entry{kept, stored, true, nullptr, nullptr};
    return S_OK;
}

HRESULT QKWindowsDataObject::EnumFormatEtc(DWORD direction, IEnumFORMATETC **r_enumerator) {
    if (r_enumerator == nullptr)
        return E_POINTER;
    *r_enumerator = nullptr;
    FORMATETC *formats = nullptr;
    // A direction other than DATADIR_GET gives an empty enumerator, not an error.
    uint32_t count = direction == DATADIR_GET ? m_count : 0;
    if (count != 0) {
        formats = new (std::nothrow) FORMATETC[count];
        if (formats == nullptr)
            return E_OUTOFMEMORY;
        for (uint32_t i = 0; i < count; i++)
            formats[i] = m_entries[i].format;
    }
    // The enumerator takes its own copy, so the temporary array is freed whether or not this
    // succeeded. The list is a snapshot: formats set later do not show in it.
    QKWindowsFormatEnumerator *enumerator = QKWindowsFormatEnumerator::create(formats, count, 0);
    delete[] formats;
    if (enumerator == nullptr)
        return E_OUTOFMEMORY;
    *r_enumerator = enumerator;
    return S_OK;
}

HRESULT QKWindowsDataObject::DAdvise(FORMATETC *, DWORD, IAdviseSink *, DWORD *) {
    return OLE_E_ADVISENOTSUPPORTED;
}

HRESULT QKWindowsDataObject::DUnadvise(DWORD) {
    return OLE_E_ADVISENOTSUPPORTED;
}

HRESULT QKWindowsDataObject::EnumDAdvise(IEnumSTATDATA **) {
    return OLE_E_ADVISENOTSUPPORTED;
}

// ---------------------------------------------------------------------------------------
// The enumerator.

QKWindowsFormatEnumerator *QKWindowsFormatEnumerator::create(const FORMATETC *formats, uint32_t count,
                                                             uint32_t cursor) {
    QKWindowsFormatEnumerator *enumerator = new (std::nothrow) QKWindowsFormatEnumerator;
    if (enumerator == nullptr)
        return nullptr;
    // With a count of 0 the source may be null and is not touched. The copy is flat, so a ptd
    // would be shared between copies; the data object's entries have none.
    if (count != 0) {
        enumerator->m_formats = new (std::nothrow) FORMATETC[count];
        if (enumerator->m_formats == nullptr) {
            delete enumerator;
            return nullptr;
        }
        std::memcpy(enumerator->m_formats, formats, sizeof(FORMATETC) * count);
    }
    enumerator->m_count = count;
    enumerator->m_cursor = cursor;
    return enumerator;
}

QKWindowsFormatEnumerator::~QKWindowsFormatEnumerator() {
    delete[] m_formats;
}

HRESULT QKWindowsFormatEnumerator::QueryInterface(REFIID riid, void **r_object) {
    if (r_object == nullptr)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IEnumFORMATETC)) {
        *r_object = static_cast<IEnumFORMATETC *>(this);
        AddRef();
        return S_OK;
    }
    *r_object = nullptr;
    return E_NOINTERFACE;
}

ULONG QKWindowsFormatEnumerator::AddRef() {
    return ++m_references;
}

ULONG QKWindowsFormatEnumerator::Release() {
    ULONG left = --m_references;
    if (left == 0)
        delete this;
    return left;
}

HRESULT QKWindowsFormatEnumerator::Next(ULONG count, FORMATETC *r_formats, ULONG *r_fetched) {
    // Without a place for the count a caller could not tell how many were copied, so it may be
    // left out only when asking for one.
    if (r_fetched == nullptr && count != 1)
        return E_POINTER;
    if (r_formats == nullptr)
        return S_FALSE;
    ULONG copied = 0;
    while (copied < count && m_cursor < m_count)
        r_formats[copied++] = m_formats[m_cursor++];
    if (r_fetched != nullptr)
        *r_fetched = copied;
    return copied > 0 ? S_OK : S_FALSE;
}

HRESULT QKWindowsFormatEnumerator::Skip(ULONG count) {
    if (uint64_t(m_cursor) + count >= m_count)
        return S_FALSE;
    m_cursor += count;
    return S_OK;
}

HRESULT QKWindowsFormatEnumerator::Reset() {
    m_cursor = 0;
    return S_OK;
}

HRESULT QKWindowsFormatEnumerator::Clone(IEnumFORMATETC **r_clone) {
    // The clone starts at the current position, and the two then move independently.
    if (r_clone == nullptr)
        return E_POINTER;
    *r_clone = create(m_formats, m_count, m_cursor);
    return *r_clone != nullptr ? S_OK : E_OUTOFMEMORY;
}

// ---------------------------------------------------------------------------------------
// The pasteboard over another program's data object.

QKWindowsPasteboard::QKWindowsPasteboard(IDataObject *data_object) : m_data_object(data_object) {
    // The reference is held for the pasteboard's lifetime because contents are fetched only on
    // request; build reads the list of formats and, if the choice needs it, the locale.
    if (m_data_object != nullptr) {
        m_data_object->AddRef();
        build();
    }
}

QKWindowsPasteboard::~QKWindowsPasteboard() {
    for (uint32_t i = 0; i < m_count; i++)
        QKValueRelease(m_entries[i].cached);
    if (m_data_object != nullptr)
        m_data_object->Release();
}

bool QKWindowsPasteboard::addEntry(uint32_t type, CLIPFORMAT format) {
    // At most two types are kept and further ones are refused. m_types repeats the type numbers in
    // a plain array that getTypes can hand out, so both arrays must be filled in step.
    if (m_count == 2 || format == 0)
        return false;
    m_entries[m_count] = Entry{type, format, nullptr};
    m_types[m_count] = type;
    m_count++;
    return true;
}

// The locale's ANSI code page is the engine's native one (1252).
bool QKWindowsPasteboard::readLocaleIsWestern() {
    // Called back while build chooses formats. A failure at any step, such as no locale being
    // offered, answers false.
    FORMATETC format = FormatOf(CF_LOCALE, TYMED_HGLOBAL);
    STGMEDIUM medium = {};
    if (m_data_object->GetData(&format, &medium) != S_OK)
        return false;
    bool western = false;
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal != nullptr) {
        const uint8_t *bytes = static_cast<const uint8_t *>(GlobalLock(medium.hGlobal));
        uint32_t locale = 0;
        if (bytes != nullptr && QKClipboardBlockLocale(bytes, GlobalSize(medium.hGlobal), locale)) {
            DWORD code_page = 0;
            // LOCALE_RETURN_NUMBER makes the call write a DWORD instead of digits, hence the cast
            // and the size of 4.
            western = GetLocaleInfoA(locale, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                                     reinterpret_cast<char *>(&code_page), sizeof code_page) != 0 &&
                      code_page == 1252;
        }
        if (bytes != nullptr)
            GlobalUnlock(medium.hGlobal);
    }
    ReleaseStgMedium(&medium);
    return western;
}

static CLIPFORMAT FormatOfKind(QKClipboardFormatKind kind) {
    // The way back from a kind to the format to request. A bitmap is asked for as CF_DIB because
    // fetch converts global blocks and enhanced metafiles, while CF_BITMAP is a GDI handle. The 0
    // for an unlisted kind makes addEntry refuse it.
    switch (kind) {
    case kQKClipboardFormatNative: return CF_TEXT;
    case kQKClipboardFormatUnicode: return CF_UNICODETEXT;
    case kQKClipboardFormatRTF: return CLIPFORMAT(QKWindowsClipboardFormat(kQKWindowsFormatRTF));
    case kQKClipboardFormatStyled: return CLIPFORMAT(QKWindowsClipboardFormat(kQKWindowsFormatStyled));
    case kQKClipboardFormatBitmap:
    case kQKClipboardFormatDIB: return CF_DIB;
    case kQKClipboardFormatDIBV5: return CF_DIBV5;
    case kQKClipboardFormatEnhMetafile: return CF_ENHMETAFILE;
    case kQKClipboardFormatGIF: return CLIPFORMAT(QKWindowsClipboardFormat(kQKWindowsFormatGIF));
    case kQKClipboardFormatJFIF: return CLIPFORMAT(QKWindowsClipboardFormat(kQKWindowsFormatJFIF));
    case kQKClipboardFormatPNG: return CLIPFORMAT(QKWindowsClipboardFormat(kQKWindowsFormatPNG));
    case kQKClipboardFormatObjects: return CLIPFORMAT(QKWindowsClipboardFormat(kQKWindowsFormatObjects));
    case kQKClipboardFormatFiles: return CF_HDROP;
    case kQKClipboardFormatLocale: return CF_LOCALE;
    default: return 0;
    }
}

void QKWindowsPasteboard::build() {
    IEnumFORMATETC *formats = nullptr;
    if (m_data_object->EnumFormatEtc(DATADIR_GET, &formats) != S_OK || formats == nullptr)
        return;
    // Set once the formats can be listed, even if none turns out to be readable; getTypes and
    // fetch go by it.
    m_valid = true;
    // The formats the engine reads, each once: the choice looks only at which are offered.
    bool seen[kQKClipboardFormatKindCount] = {};
    QKClipboardFormatKind kinds[kQKClipboardFormatKindCount];
    size_t count = 0;
    FORMATETC format;
    ULONG fetched = 0;
    while (formats->Next(1, &format, &fetched) == S_OK && fetched == 1) {
        // The enumerator allocates the device description and leaves it to the caller to free; a
        // null one is accepted.
        CoTaskMemFree(format.ptd);
        QKClipboardFormatKind kind = QKWindowsClipboardFormatKind(format.cfFormat);
        // Taking each kind once also keeps count within the kinds array, which has one slot a
        // kind.
        if (kind != kQKClipboardFormatOther && !seen[kind]) {
            seen[kind] = true;
            kinds[count++] = kind;
        }
    }
    formats->Release();
    QKClipboardChoice choice;
    // The callback captures nothing, so it can pass as a plain function with this object as its
    // argument.
    QKClipboardChooseFormats(
        kinds, count, [](void *self) { return static_cast<QKWindowsPasteboard *>(self)->readLocaleIsWestern(); }, this,
        choice);
    for (uint32_t i = 0; i < choice.count; i++)
        addEntry(choice.types[i], FormatOfKind(choice.kinds[i]));
}

bool QKWindowsPasteboard::getTypes(const uint32_t *&r_types, uint32_t &r_count) {
    r_types = m_types;
    // A list that could not be read shows as a count of 0, not as a failure.
    r_count = m_valid ? m_count : 0;
    return true;
}

bool QKWindowsPasteboard::fetch(uint32_t type, QKValueRef &r_value) {
    if (!m_valid)
        return false;
    Entry *entry = nullptr;
    for (uint32_t i = 0; i < m_count; i++)
        if (m_entries[i].type == type)
            entry = &m_entries[i];
    if (entry == nullptr)
        return false;
    // The cache keeps one reference, released by the destructor, and the caller gets another. A
    // repeat does not ask the other program again.
    if (entry->cached != nullptr) {
        r_value = QKValueRetain(entry->cached);
        return true;
    }
    DWORD tymed = entry->format == CF_ENHMETAFILE    ? TYMED_ENHMF
                  : entry->format == CF_METAFILEPICT ? TYMED_MFPICT
                                                     : TYMED_HGLOBAL;
    FORMATETC format = FormatOf(entry->format, tymed);
    STGMEDIUM medium = {};
    if (m_data_object->GetData(&format, &medium) != S_OK)
        return false;
    QKValueRef value = nullptr;
    bool ok = false;
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal != nullptr) {
        // This is the allocated size, which may exceed what the sender asked for, so the converter
        // can see extra bytes at the end.
        size_t size = GlobalSize(medium.hGlobal);
        const uint8_t *bytes = static_cast<const uint8_t *>(GlobalLock(medium.hGlobal));
        if (bytes != nullptr) {
            ok = QKWindowsConvertClipboardBlock(entry->format, bytes, size, value);
            GlobalUnlock(medium.hGlobal);
        }
    } else if (medium.tymed == TYMED_ENHMF && medium.hEnhMetaFile != nullptr) {
        ok = QKWindowsRenderEnhMetafileAsPNG(medium.hEnhMetaFile, value);
    }
    // Released on success and failure alike, once the conversion is done with the handle. A
    // failure is not cached, so the next fetch asks again.
    ReleaseStgMedium(&medium);
    if (!ok)
        return false;
    entry->cached = value;
    r_value = QKValueRetain(value);
    return true;
}

// ---------------------------------------------------------------------------------------
// The display's clipboard operations over OLE.

static bool EnsureOle() {
    static bool s_initialised = false;
    if (!s_initialised) {
        // RPC_E_CHANGED_MODE means that COM already runs on this thread under another threading
        // model, and counts as ready; after another failure the next call tries again.
        HRESULT result = OleInitialize(nullptr);
        s_initialised = SUCCEEDED(result) || result == RPC_E_CHANGED_MODE;
    }
    return s_initialised;
}

bool QKWindowsDisplay::setClipboard(QKPasteboard *pasteboard) {
    if (!EnsureOle())
        return false;
    // Null clears the clipboard only while our object is on it, so another program's data stays.
    // m_clipboard_object remains set until the next ownsClipboard finds it no longer current.
    if (pasteboard == nullptr) {
        if (ownsClipboard())
            OleSetClipboard(nullptr);
        return true;
    }
    QKWindowsDataObject *object = new (std::nothrow) QKWindowsDataObject;
    if (object == nullptr)
        return false;
    // This reference is the display's own: it is given back on failure, else kept so that
    // ownsClipboard can compare the object later.
    object->AddRef();
    if (!object->fillFromPasteboard(pasteboard) || OleSetClipboard(object) != S_OK) {
        object->Release();
        return false;
    }
    // The old object is let go only after the new one is in place, so a failed call leaves
    // m_clipboard_object as it was.
    if (m_clipboard_object != nullptr)
        m_clipboard_object->Release();
    m_clipboard_object = object;
    return true;
}

bool QKWindowsDisplay::ownsClipboard() {
    // More than a test: once something else is on the clipboard, the stale object is released and
    // forgotten. A true answer means that m_clipboard_object is set, which flushClipboard relies
    // on.
    if (m_clipboard_object == nullptr)
        return false;
    if (OleIsCurrentClipboard(m_clipboard_object) == S_OK)
        return true;
    m_clipboard_object->Release();
    m_clipboard_object = nullptr;
    return false;
}

void QKWindowsDisplay::flushClipboard() {
    if (!ownsClipboard())
        return;
    // OLE fetches the offered data and keeps it, so that it outlives this program. Our object is
    // then off the clipboard and its reference can go.
    OleFlushClipboard();
    m_clipboard_object->Release();
    m_clipboard_object = nullptr;
}

QKPasteboard *QKWindowsDisplay::getClipboard() {
    IDataObject *object = nullptr;
    if (!EnsureOle() || OleGetClipboard(&object) != S_OK || object == nullptr)
        return nullptr;
    QKWindowsPasteboard *pasteboard = new (std::nothrow) QKWindowsPasteboard(object);
    // The pasteboard took its own reference when it was constructed, so the one from
    // OleGetClipboard goes; after a failed allocation this frees the only one we had.
    object->Release();
    return pasteboard;
}
