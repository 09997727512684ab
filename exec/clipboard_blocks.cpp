// Other programs' clipboard blocks (see clipboard_blocks.h). The DROPFILES header, as the
// system lays it out (little-endian, no padding):
//
//   offset  size  field
//   0       4     offset of the path list from the block's start
//   4       8     drop point (two 32-bit coordinates)
//   12      4     non-client flag
//   16      4     wide flag: the paths are UTF-16 when non-zero, else 8-bit
//
// The list is paths each with its terminator, then one more terminator.
#include "exec/clipboard_blocks.h"

#include "images/formats/image_formats.h"
#include "images/image_bitmap.h"
#include "platform/services/file_handle.h"
#include "runtime/transfer_data.h"

#include <cstring>
#include <initializer_list>

namespace {

// Copied whole from the start of the block, so its fields must keep the system's order and sizes.
// Only files and wide are used here.
struct DropFilesHeader {
    uint32_t files;
    int32_t x, y;
    uint32_t non_client;
    uint32_t wide;
};
static_assert(sizeof(DropFilesHeader) == 20, "the DROPFILES header is 20 bytes");

// A BITMAPINFOHEADER's own size word.
constexpr uint32_t kBitmapInfoHeaderSize = 40;

// Text of a block up to its first terminator; false when it has none.
template <typename Unit> bool TerminatedLength(const uint8_t *bytes, size_t size, size_t &r_units) {
    // Whole units only: 5 bytes hold two 16-bit units and the odd byte is ignored. Units are
    // copied out with memcpy because the block need not be aligned for them. When no terminator is
    // found r_units keeps its old value, which ConvertRTF relies on.
    size_t units = size / sizeof(Unit);
    for (size_t i = 0; i < units; i++) {
        Unit u = 0;
        std::memcpy(&u, bytes + i * sizeof(Unit), sizeof(Unit));
        if (u == 0) {
            r_units = i;
            return true;
        }
    }
    return false;
}

// The units with line ends as line feeds (CR LF and a lone CR alike), as data.
template <typename Unit> bool NormaliseUnits(const uint8_t *bytes, size_t units, QKValueRef &r_value) {
    // Keeps the byte count within the 32 bits that the data takes.
    if (units > UINT32_MAX / sizeof(Unit))
        return false;
    Unit *out = nullptr;
    // Each input unit yields at most one output unit, so the input length is always enough room.
    // Empty text still asks for one unit, to avoid a request for zero bytes.
    if (!QKMemoryNewArray(units != 0 ? units : 1, sizeof(Unit), reinterpret_cast<void *&>(out)))
        return false;
    size_t k = 0;
    for (size_t i = 0; i < units; i++) {
        Unit u;
        std::memcpy(&u, bytes + i * sizeof(Unit), sizeof(Unit));
        if (u == Unit('\r')) {
            // Stays 0 when the CR is the last unit, so a CR at the end also becomes a line feed.
            Unit next = 0;
            if (i + 1 < units)
                std::memcpy(&next, bytes + (i + 1) * sizeof(Unit), sizeof(Unit));
            // The CR is dropped and the line feed copied on the next turn. "a", CR, LF, "b", CR,
            // "c" is six units and comes out as five: "a", LF, "b", LF, "c".
            if (next == Unit('\n'))
                continue;
            u = Unit('\n');
        }
        out[k++] = u;
    }
    QKDataRef data = nullptr;
    bool ok = QKDataCreateWithBytes(out, uint32_t(k * sizeof(Unit)), data);
    QKMemoryDeleteArray(out);
    if (ok)
        r_value = data;
    return ok;
}

// Text without a terminator inside the block is refused, not taken up to the block's end. Whatever
// follows the terminator is ignored.
template <typename Unit> bool ConvertText(const uint8_t *bytes, size_t size, QKValueRef &r_value) {
    size_t units = 0;
    return TerminatedLength<Unit>(bytes, size, units) && NormaliseUnits<Unit>(bytes, units, r_value);
}

bool ConvertFileDrop(const uint8_t *bytes, size_t size, QKValueRef &r_value) {
    DropFilesHeader header;
    if (size < sizeof header)
        return false;
    std::memcpy(&header, bytes, sizeof header);
    // The list may not overlap the header or start beyond the block. An offset equal to the size
    // gets through but leaves no bytes, so the loop finds no terminator and refuses it.
    if (header.files < sizeof header || header.files > size)
        return false;
    const uint8_t *list = bytes + header.files;
    size_t left = size - header.files;
    QKStringRef paths = nullptr;
    if (!QKStringCreateMutableUnicode(0, paths))
        return false;
    bool ok = true, first = true;
    size_t unit = header.wide ? 2 : 1;
    size_t at = 0;
    // Walks the list by byte offset. With 8-bit paths of 4 and 6 characters, at goes 0, 5, 12 and
    // the empty path at 12 ends the list; with UTF-16 it goes 0, 10, 24.
    for (;;) {
        // A path that runs past the block is refused.
        size_t length = 0;
        // The comparison comes first because left - at would wrap around if at were larger.
        bool terminated = at <= left && (header.wide ? TerminatedLength<uint16_t>(list + at, left - at, length)
                                                     : TerminatedLength<uint8_t>(list + at, left - at, length));
        if (!terminated || length * unit > UINT32_MAX) {
            ok = false;
            break;
        }
        // The extra terminator that closes the list. If it comes at once the result is empty data,
        // not a failure.
        if (length == 0)
            break;
        QKStringRef path = nullptr;
        ok = QKStringCreateWithBytes(list + at, uint32_t(length * unit),
                                     header.wide ? kQKStringEncodingUTF16 : kQKStringEncodingNative, false, path);
        // Paths are separated by line feeds, with none after the last.
        if (ok && !first)
            ok = QKStringAppendChar(paths, '\n');
        for (uint32_t i = 0; ok && i < QKStringGetLength(path); i++) {
            char16_t c = QKStringGetCharAtIndex(path, i);
            // Swaps the two separators instead of only replacing one, so a second swap would
            // restore the path: "C:\dir\x" becomes "C:/dir/x".
            ok = QKStringAppendChar(paths, c == '\\' ? u'/' : c == '/' ? u'\\' : c);
        }
        QKValueRelease(path);
        if (!ok)
            break;
        first = false;
        at += (length + 1) * unit;
    }
    QKDataRef data = nullptr;
    // The encoding call takes over the paths, so they are released below only if the loop failed
    // and the call never ran.
    if (!ok || !QKStringEncodeAndRelease(paths, kQKStringEncodingUTF16, false, data)) {
        if (!ok)
            QKValueRelease(paths);
        return false;
    }
    r_value = data;
    return true;
}

} // namespace

// Exports into a memory file, takes its buffer and makes data from it. The buffer is freed whether
// or not the data could be made, and r_value is set only on success.
bool QKClipboardBitmapAsPNG(const QKImageBitmap *bitmap, QKValueRef &r_value) {
    QKMemoryFileHandle png;
    uint32_t written = 0;
    void *buffer = nullptr;
    uint32_t length = 0;
    if (!QKImageExportPNG(bitmap, nullptr, &png, written) || !png.takeBuffer(buffer, length))
        return false;
    QKDataRef data = nullptr;
    bool ok = QKDataCreateWithBytes(buffer, length, data);
    QKMemoryDeallocate(buffer);
    if (ok)
        r_value = data;
    return ok;
}

namespace {

bool ConvertDIB(const uint8_t *bytes, size_t size, QKValueRef &r_value) {
    // The header's own size word must fit the block before the loader reads it.
    uint32_t header_size = 0;
    // The size word needs 4 bytes, and the memory file takes a 32-bit length.
    if (size < 4 || size > UINT32_MAX)
        return false;
    std::memcpy(&header_size, bytes, 4);
    // Refuses the older 12-byte core header, and any header said to be longer than the block
    // itself.
    if (header_size < kBitmapInfoHeaderSize || header_size > size)
        return false;
    // The loader gets a pointer to this stream, so it is deleted before the function returns and
    // the stream goes away.
    QKMemoryFileHandle stream(bytes, uint32_t(size));
    QKImageLoader *loader = nullptr;
    if (!QKDIBImageLoaderCreate(&stream, loader) || loader == nullptr)
        return false;
    QKImageFrame *frames = nullptr;
    uint32_t count = 0;
    // Only the first frame is used. It is turned into PNG before the frame list that holds its
    // bitmap is destroyed.
    bool ok = loader->takeFrames(frames, count) && count > 0 && frames[0].bitmap != nullptr &&
              QKClipboardBitmapAsPNG(frames[0].bitmap, r_value);
    QKImageFrameListDestroy(frames, count);
    delete loader;
    return ok;
}

bool ConvertRTF(const uint8_t *bytes, size_t size, QKValueRef &r_value) {
    // RTF can be converted only while a set of conversions is installed; without one the block is
    // refused.
    const QKTransferConversions *c = QKTransferGetConversions();
    if (c == nullptr)
        return false;
    // The result of the search is ignored on purpose: without a terminator the length stays at the
    // whole block, where plain text would be refused.
    size_t length = size;
    TerminatedLength<uint8_t>(bytes, size, length);
    QKStringRef rtf = nullptr;
    if (length > UINT32_MAX || !QKStringCreateWithBytes(bytes, uint32_t(length), kQKStringEncodingNative, false, rtf))
        return false;
    QKDataRef styles = nullptr;
    bool ok = c->rtf_to_styles(rtf, styles);
    QKValueRelease(rtf);
    if (ok)
        r_value = styles;
    return ok;
}

// The whole block goes over unchanged, zeros included. An empty block gives empty data.
bool ConvertRaw(const uint8_t *bytes, size_t size, QKValueRef &r_value) {
    if (size > UINT32_MAX)
        return false;
    QKDataRef data = nullptr;
    if (!QKDataCreateWithBytes(bytes, uint32_t(size), data))
        return false;
    r_value = data;
    return true;
}

bool AnyOf(QKClipboardFormatKind k, std::initializer_list<QKClipboardFormatKind> set) {
    for (QKClipboardFormatKind s : set)
        if (k == s)
            return true;
    return false;
}

} // namespace

bool QKClipboardBlockConvert(QKClipboardFormatKind kind, const uint8_t *bytes, size_t size, QKValueRef &r_value) {
    if (bytes == nullptr)
        size = 0;
    // Gives the converters a valid pointer even for a null or empty block. With size 0 plain text
    // is then refused for lack of a terminator, while a raw kind succeeds with empty data.
    static const uint8_t kNothing = 0;
    if (size == 0)
        bytes = &kNothing;
    switch (kind) {
    case kQKClipboardFormatNative: return ConvertText<uint8_t>(bytes, size, r_value);
    case kQKClipboardFormatUnicode: return ConvertText<uint16_t>(bytes, size, r_value);
    case kQKClipboardFormatRTF: return ConvertRTF(bytes, size, r_value);
    // The bytes of all three kinds must start with a DIB header, the plain bitmap kind included.
    case kQKClipboardFormatBitmap:
    case kQKClipboardFormatDIB:
    case kQKClipboardFormatDIBV5: return ConvertDIB(bytes, size, r_value);
    case kQKClipboardFormatFiles: return ConvertFileDrop(bytes, size, r_value);
    // No value is made from these; a locale block is read by QKClipboardBlockLocale instead.
    case kQKClipboardFormatLocale:
    case kQKClipboardFormatEnhMetafile:
    case kQKClipboardFormatKindCount: return false;
    // Kinds with no case of their own, PNG, GIF and JFIF among them, are passed on as they are.
    default: return ConvertRaw(bytes, size, r_value);
    }
}

// Copies the first four bytes and ignores any more. A shorter or null block leaves r_locale
// untouched.
bool QKClipboardBlockLocale(const uint8_t *bytes, size_t size, uint32_t &r_locale) {
    if (bytes == nullptr || size < sizeof r_locale)
        return false;
    std::memcpy(&r_locale, bytes, sizeof r_locale);
    return true;
}

// Each text kind outranks the ones before it, each image kind likewise; objects come with the
// best image; files are taken only when there is neither text nor image.
void QKClipboardChooseFormats(const QKClipboardFormatKind *kinds, size_t count, QKClipboardLocaleTest locale_is_western,
                              void *data, QKClipboardChoice &r_choice) {
    using K = QKClipboardFormatKind;
    // Other stands for nothing found yet. Each case replaces the current pick only if that ranks
    // lower, so the order of the list does not matter between ranks: RTF before Unicode and
    // Unicode before RTF both end with RTF.
    K text = kQKClipboardFormatOther, image = kQKClipboardFormatOther;
    bool objects = false, files = false, locale = false;
    for (size_t i = 0; i < count; i++) {
        switch (kinds[i]) {
        case kQKClipboardFormatNative:
            if (text == kQKClipboardFormatOther)
                text = kinds[i];
            break;
        case kQKClipboardFormatUnicode:
            if (AnyOf(text, {kQKClipboardFormatOther, kQKClipboardFormatNative}))
                text = kinds[i];
            break;
        case kQKClipboardFormatRTF:
            if (AnyOf(text, {kQKClipboardFormatOther, kQKClipboardFormatNative, kQKClipboardFormatUnicode}))
                text = kinds[i];
            break;
        // The highest text rank, so it needs no test.
        case kQKClipboardFormatStyled: text = kinds[i]; break;
        case kQKClipboardFormatBitmap:
        case kQKClipboardFormatDIB:
            // A plain bitmap is recorded as a DIB, so the two share the lowest image rank and
            // r_choice never names the bitmap kind.
            if (image == kQKClipboardFormatOther)
                image = kQKClipboardFormatDIB;
            break;
        case kQKClipboardFormatDIBV5:
            if (AnyOf(image, {kQKClipboardFormatOther, kQKClipboardFormatDIB}))
                image = kinds[i];
            break;
        case kQKClipboardFormatEnhMetafile:
            if (AnyOf(image, {kQKClipboardFormatOther, kQKClipboardFormatDIB, kQKClipboardFormatDIBV5}))
                image = kinds[i];
            break;
        // These two share a rank: neither is in the list of kinds to replace, so whichever is
        // listed first stays.
        case kQKClipboardFormatGIF:
        case kQKClipboardFormatJFIF:
            if (AnyOf(image, {kQKClipboardFormatOther, kQKClipboardFormatDIB, kQKClipboardFormatDIBV5,
                              kQKClipboardFormatEnhMetafile}))
                image = kinds[i];
            break;
        case kQKClipboardFormatPNG:
            if (AnyOf(image, {kQKClipboardFormatOther, kQKClipboardFormatDIB, kQKClipboardFormatDIBV5,
                              kQKClipboardFormatEnhMetafile, kQKClipboardFormatGIF, kQKClipboardFormatJFIF}))
                image = kinds[i];
            break;
        case kQKClipboardFormatObjects: objects = true; break;
        case kQKClipboardFormatFiles: files = true; break;
        case kQKClipboardFormatLocale: locale = true; break;
        default: break;
        }
    }
    r_choice = QKClipboardChoice{};
    // types and kinds are parallel: entry i of one belongs to entry i of the other. No path below
    // adds more than two entries.
    auto add = [&r_choice](uint32_t type, K kind) {
        r_choice.types[r_choice.count] = type;
        r_choice.kinds[r_choice.count] = kind;
        r_choice.count++;
    };
    // Objects win over text, which is then left out even if present. Further down text wins over
    // an image, so an image is offered only beside objects or when there is no text.
    if (objects) {
        add(kQKTransferTypeObjects, kQKClipboardFormatObjects);
        if (image != kQKClipboardFormatOther)
            add(kQKTransferTypeImage, image);
    } else if (text == kQKClipboardFormatOther && image == kQKClipboardFormatOther) {
        // Without files either, the choice stays empty with a count of 0.
        if (files)
            add(kQKTransferTypeFiles, kQKClipboardFormatFiles);
    } else if (text == kQKClipboardFormatOther) {
        add(kQKTransferTypeImage, image);
    } else if (text == kQKClipboardFormatUnicode) {
        add(kQKTransferTypeUnicode, kQKClipboardFormatUnicode);
    } else if (text == kQKClipboardFormatRTF || text == kQKClipboardFormatStyled) {
        // The kind is kept beside the type because RTF still has to be converted to styles.
        add(kQKTransferTypeStyles, text);
    } else if (locale && locale_is_western != nullptr && locale_is_western(data)) {
        // Only native text gets this far. The caller's test runs only if a locale block is listed
        // and a test was given, and native bytes are taken as they are only when it returns true.
        add(kQKTransferTypeText, kQKClipboardFormatNative);
    } else {
        // Another code page, no locale or an unreadable one: the system converts to UTF-16.
        add(kQKTransferTypeUnicode, kQKClipboardFormatUnicode);
    }
}
