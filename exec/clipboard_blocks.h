// The blocks another program puts on the clipboard or in a drag, read as transfer values, and
// the choice of which of its formats the engine takes. The Windows clipboard code maps its
// format numbers to these kinds and hands over the bytes of each global block; nothing here
// trusts a block: every header, offset and terminator is checked against the bytes there are.
#pragma once

#include "foundation/foundation.h"

#include <cstddef>
#include <cstdint>

struct QKImageBitmap;

enum QKClipboardFormatKind : uint8_t {
    kQKClipboardFormatOther,   // nothing the engine reads
    kQKClipboardFormatNative,  // 8-bit text in the system's code page, NUL-terminated
    kQKClipboardFormatUnicode, // UTF-16 text, NUL-terminated
    kQKClipboardFormatRTF,     // RTF text, up to a NUL or the block's end
    kQKClipboardFormatStyled,  // the engine's own styled text, raw
    kQKClipboardFormatBitmap,  // a device bitmap: read as the DIB the system makes of it
    kQKClipboardFormatDIB,     // BITMAPINFOHEADER, palette, pixels
    kQKClipboardFormatDIBV5,   // the same with a V5 header
    kQKClipboardFormatEnhMetafile,
    kQKClipboardFormatGIF,     // file bytes, raw
    kQKClipboardFormatJFIF,    // file bytes, raw
    kQKClipboardFormatPNG,     // file bytes, raw
    kQKClipboardFormatObjects, // the engine's pickled objects, raw
    kQKClipboardFormatFiles,   // DROPFILES header and a double-terminated path list
    kQKClipboardFormatLocale,  // one 32-bit locale word
    kQKClipboardFormatKindCount,
};

// The block as the value of its transfer type: text with line ends as line feeds (native
// bytes or UTF-16), RTF as styles (through the installed text conversions), a DIB as PNG
// bytes, a file list as UTF-16 lines with the separators swapped; the raw kinds and formats
// the engine does not read are the bytes as they are. A locale or a metafile is no block
// value. False when the block does not hold what its kind says or memory runs out.
bool QKClipboardBlockConvert(QKClipboardFormatKind kind, const uint8_t *bytes, size_t size, QKValueRef &r_value);

// The bitmap encoded as PNG file bytes.
bool QKClipboardBitmapAsPNG(const QKImageBitmap *bitmap, QKValueRef &r_value);

// The locale word of a CF_LOCALE block; false when the block is shorter than the word.
bool QKClipboardBlockLocale(const uint8_t *bytes, size_t size, uint32_t &r_locale);

// What the engine takes from a set of formats: at most two entries, each a transfer type and
// the kind it is read from. The test of the locale's code page is the caller's; it is asked
// only when native text would be taken and a locale is offered.
struct QKClipboardChoice {
    uint32_t count;
    uint32_t types[2];
    QKClipboardFormatKind kinds[2];
};
typedef bool (*QKClipboardLocaleTest)(void *data);
void QKClipboardChooseFormats(const QKClipboardFormatKind *kinds, size_t count, QKClipboardLocaleTest locale_is_western,
                              void *data, QKClipboardChoice &r_choice);
