// The X pixmap loader: see image_xpm.h.
#include "images/formats/image_xpm.h"

#include "foundation/foundation.h"
#include "images/formats/image_formats.h"
#include "images/formats/image_xbm.h"
#include "images/image_bitmap.h"
#include "runtime/display.h"
#include "util/color.h"
#include "util/number_conversion.h"

#include <algorithm>
#include <cstring>

namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

} // namespace

bool QKXPMParseColor(const char *chars, uint32_t length, uint32_t &r_pixel) {
    if (length == 7 && chars[0] == '#') {
        uint32_t rgb = 0;
        uint32_t i = 1;
        for (; i < 7 && QKCharHexValue(chars[i]) >= 0; i++)
            rgb = rgb << 4 | uint32_t(QKCharHexValue(chars[i]));
        if (i == 7) {
            r_pixel = 0xFF000000u | rgb;
            return true;
        }
    }
    QKStringRef text = nullptr;
    if (!QKStringCreateWithNativeChars(chars, length, text))
        return false;
    QKColor color = {};
    bool named = QKDisplay::parseColorName(text, color);
    QKValueRelease(text);
    if (named) {
        r_pixel = 0xFF000000u | uint32_t(color.red >> 8) << 16 | uint32_t(color.green >> 8) << 8 |
                  uint32_t(color.blue >> 8);
        return true;
    }
    static const char kNone[] = "none";
    if (length == 0 || length > 4)
        return false;
    for (uint32_t i = 0; i < length; i++)
        if (Lower(chars[i]) != kNone[i])
            return false;
    r_pixel = 0;
    return true;
}

namespace {

// The text between the first and the last double quote of a line; false without two.
bool Quoted(const char *line, uint32_t length, const char *&r_text, uint32_t &r_length) {
    const char *first = static_cast<const char *>(memchr(line, '"', length));
    if (first == nullptr)
        return false;
    const char *last = line + length - 1;
    while (last > first && *last != '"')
        last--;
    if (last == first)
        return false;
    r_text = first + 1;
    r_length = uint32_t(last - first - 1);
    return true;
}

bool StartsWith(const char *line, uint32_t length, const char *prefix) {
    uint32_t n = uint32_t(strlen(prefix));
    return length >= n && memcmp(line, prefix, n) == 0;
}

bool Contains(const char *line, uint32_t length, const char *what, uint32_t from = 0) {
    uint32_t n = uint32_t(strlen(what));
    for (uint32_t i = from; uint64_t(i) + n <= length; i++)
        if (memcmp(line + i, what, n) == 0)
            return true;
    return false;
}

bool IsSeparator(char c) {
    return c == ' ' || c == '\t' || c == '"' || c == ',';
}

// The rank of a key word, -1 for any other word.
int KeyRank(const char *word, uint32_t length) {
    static const char *const kKeys[] = {"s", "m", "g4", "g", "c"};
    for (int rank = 0; rank < 5; rank++)
        if (strlen(kKeys[rank]) == length && memcmp(kKeys[rank], word, length) == 0)
            return rank;
    return -1;
}

constexpr int kRankColor = 4;

class QKXPMImageLoader : public QKImageLoader {
public:
    explicit QKXPMImageLoader(QKFileHandle *stream) : QKImageLoader(stream), m_lines(stream) {}
    ~QKXPMImageLoader() override;

    uint32_t getFormat() override { return kQKImageFormatXPM; }
    bool loadHeader(uint32_t &r_width, uint32_t &r_height, uint32_t &r_xhot, uint32_t &r_yhot, QKStringRef &r_name,
                    uint32_t &r_frame_count) override;
    bool loadFrames(QKImageFrame *&r_frames, uint32_t &r_count) override;

private:
    bool loadCHeader();
    bool loadDefinitionHeader(const char *line, uint32_t length);
    bool nextLineSkippingComments(const char *&r_line, uint32_t &r_length);
    bool readColorLine(uint32_t index);
    bool readColors();
    bool readRows(QKImageBitmap *bitmap);
    uint32_t lookup(const char *key);

    QKImageTextLineReader m_lines;
    bool m_definition_form = false;
    QKXBMDefinitions m_definitions;
    uint32_t m_color_count = 0;
    uint32_t m_chars_per_pixel = 0;
    char *m_keys = nullptr;       // m_color_count keys of m_chars_per_pixel characters
    uint32_t *m_colors = nullptr; // pixel of each key
    uint32_t *m_order = nullptr;  // key indexes sorted by key, then index
};

QKXPMImageLoader::~QKXPMImageLoader() {
    QKMemoryDeallocate(m_definitions.prefix);
    QKMemoryDeallocate(m_keys);
    QKMemoryDeallocate(m_colors);
    QKMemoryDeallocate(m_order);
}

// A comment starts at a line beginning "/*" and runs to the first line holding "*/".
bool QKXPMImageLoader::nextLineSkippingComments(const char *&r_line, uint32_t &r_length) {
    for (;;) {
        if (!m_lines.next(r_line, r_length))
            return false;
        if (!StartsWith(r_line, r_length, "/*"))
            return true;
        while (!Contains(r_line, r_length, "*/", 2))
            if (!m_lines.next(r_line, r_length))
                return false;
    }
}

// "W H N C" inside quotes: width, height, colour count, characters per pixel (a hot spot or
// an extension mark may follow).
bool ParseValues(const char *line, uint32_t length, uint32_t (&r_values)[4]) {
    if (length == 0 || line[0] != '"')
        return false;
    uint32_t i = 1;
    for (uint32_t v = 0; v < 4; v++) {
        while (i < length && (line[i] == ' ' || line[i] == '\t'))
            i++;
        uint64_t value = 0;
        uint32_t digits = 0;
        for (; i < length && line[i] >= '0' && line[i] <= '9'; i++, digits++)
            if ((value = value * 10 + uint32_t(line[i] - '0')) > 0xFFFFFFFFu)
                return false;
        if (digits == 0)
            return false;
        r_values[v] = uint32_t(value);
    }
    return true;
}

bool QKXPMImageLoader::loadCHeader() {
    const char *line = nullptr;
    uint32_t length = 0;
    // Both the older and the const-qualified declaration, as image tools write either.
    if (!m_lines.next(line, length) ||
        !(StartsWith(line, length, "static char") || StartsWith(line, length, "static const char")))
        return false;
    uint32_t values[4];
    if (!nextLineSkippingComments(line, length) || !ParseValues(line, length, values))
        return false;
    m_width = values[0];
    m_height = values[1];
    m_color_count = values[2];
    m_chars_per_pixel = values[3];
    return true;
}

// The first line, which chose this form, may already be a definition.
bool QKXPMImageLoader::loadDefinitionHeader(const char *line, uint32_t length) {
    m_definition_form = true;
    uint32_t after = 0;
    for (bool first = true;; first = false) {
        if (!first && !m_lines.next(line, length))
            return false;
        if (length > 0 && line[0] == '#') {
            QKXBMDefine define;
            if (!QKXBMParseDefine(line, length, define) || !QKXBMDefinitionsApply(m_definitions, define))
                return false;
            continue;
        }
        const QKXBMDefinitions &d = m_definitions;
        if (d.prefix != nullptr &&
            QKXBMLineHasPrefixed(line, length, d.prefix, d.prefix_length, "_colors[] = {", after))
            break;
    }
    const QKXBMDefinitions &d = m_definitions;
    if (!d.has_width || !d.has_height)
        return false;
    m_width = d.width;
    m_height = d.height;
    m_color_count = d.color_count;
    m_chars_per_pixel = d.chars_per_pixel;
    return true;
}

bool QKXPMImageLoader::loadHeader(uint32_t &r_width, uint32_t &r_height, uint32_t &r_xhot, uint32_t &r_yhot,
                                  QKStringRef &, uint32_t &r_frame_count) {
    const char *line = nullptr;
    uint32_t length = 0;
    if (!m_lines.next(line, length))
        return false;
    bool c_form = StartsWith(line, length, "/* XPM") && Contains(line, length, " */", 6);
    if (!(c_form ? loadCHeader() : loadDefinitionHeader(line, length)))
        return false;
    // Keys of no characters would let a few bytes claim any number of pixels; an image of
    // no pixels has nothing to show.
    if (m_chars_per_pixel == 0 || m_width == 0 || m_height == 0)
        return false;
    r_width = m_width;
    r_height = m_height;
    r_xhot = r_yhot = 0;
    r_frame_count = 1;
    return true;
}

bool QKXPMImageLoader::readColorLine(uint32_t index) {
    const char *line = nullptr, *text = nullptr;
    uint32_t length = 0, count = 0;
    if (!nextLineSkippingComments(line, length) || !Quoted(line, length, text, count) || count < m_chars_per_pixel)
        return false;
    memcpy(m_keys + size_t(index) * m_chars_per_pixel, text, m_chars_per_pixel);
    // Words after the key; a key word's value is every word up to the next key word.
    int best = -1, key = -1;
    bool found = false;
    uint32_t pixel = 0;
    uint32_t i = m_chars_per_pixel;
    const char *value = nullptr;
    uint32_t value_end = 0;
    // Parses the value gathered for the key word just ended.
    auto finish = [&]() -> bool {
        if (key < 0 || key < best)
            return true;
        uint32_t parsed = 0;
        uint32_t value_length = value != nullptr ? uint32_t(text + value_end - value) : 0;
        // Words are joined with the separators between them, which a colour name ignores.
        if (!QKXPMParseColor(value != nullptr ? value : "", value_length, parsed))
            return false;
        best = key;
        pixel = parsed;
        found = true;
        return true;
    };
    for (;;) {
        while (i < count && IsSeparator(text[i]))
            i++;
        if (i == count)
            break;
        uint32_t start = i;
        while (i < count && !IsSeparator(text[i]))
            i++;
        int rank = KeyRank(text + start, i - start);
        if (rank >= 0) {
            if (!finish())
                return false;
            key = rank;
            value = nullptr;
            continue;
        }
        if (key < 0) {
            // The definition form names its colour alone; in the C form a word that is no
            // key word ends the line.
            if (!m_definition_form)
                break;
            key = kRankColor;
        }
        if (value == nullptr)
            value = text + start;
        value_end = i;
    }
    if (!finish() || !found)
        return false;
    m_colors[index] = pixel;
    return true;
}

bool QKXPMImageLoader::readColors() {
    size_t key_bytes = size_t(m_color_count) * m_chars_per_pixel;
    if (!QKMemoryAllocate(key_bytes != 0 ? key_bytes : 1, m_keys) ||
        !QKMemoryAllocate(size_t(m_color_count) * 4 + 4, m_colors) ||
        !QKMemoryAllocate(size_t(m_color_count) * 4 + 4, m_order))
        return false;
    for (uint32_t k = 0; k < m_color_count; k++)
        if (!readColorLine(k))
            return false;
    for (uint32_t k = 0; k < m_color_count; k++)
        m_order[k] = k;
    const char *keys = m_keys;
    uint32_t n = m_chars_per_pixel;
    // Sorted, equal keys in file order, so that a lookup finds the first line of a key.
    std::stable_sort(m_order, m_order + m_color_count, [keys, n](uint32_t a, uint32_t b) {
        return memcmp(keys + size_t(a) * n, keys + size_t(b) * n, n) < 0;
    });
    return true;
}

// The colour index of the first key equal to the pixel's, or m_color_count.
uint32_t QKXPMImageLoader::lookup(const char *key) {
    uint32_t n = m_chars_per_pixel;
    const uint32_t *found = std::lower_bound(m_order, m_order + m_color_count, key,
                                             [this, n](uint32_t k, const char *wanted) {
                                                 return memcmp(m_keys + size_t(k) * n, wanted, n) < 0;
                                             });
    if (found == m_order + m_color_count || memcmp(m_keys + size_t(*found) * n, key, n) != 0)
        return m_color_count;
    return *found;
}

bool QKXPMImageLoader::readRows(QKImageBitmap *bitmap) {
    uint64_t row_chars = uint64_t(m_width) * m_chars_per_pixel;
    bool transparent = false;
    for (uint32_t y = 0; y < m_height; y++) {
        const char *line = nullptr, *text = nullptr;
        uint32_t length = 0, count = 0;
        if (!nextLineSkippingComments(line, length) || !Quoted(line, length, text, count) || count < row_chars)
            return false;
        uint32_t *row = bitmap->pixels + size_t(y) * (bitmap->stride / 4);
        for (uint32_t x = 0; x < m_width; x++) {
            uint32_t k = lookup(text + size_t(x) * m_chars_per_pixel);
            uint32_t pixel = k < m_color_count ? m_colors[k] : 0xFF000000u;
            transparent = transparent || pixel == 0;
            row[x] = pixel;
        }
    }
    bitmap->has_transparency = transparent;
    return true;
}

bool QKXPMImageLoader::loadFrames(QKImageFrame *&r_frames, uint32_t &r_count) {
    // Each colour line holds its key and each row its keys: a header claiming more than the
    // rest of the file could hold fails before anything is allocated for it.
    uint64_t left = m_lines.bytesLeft();
    if (uint64_t(m_color_count) * m_chars_per_pixel > left)
        return false;
    if (!readColors())
        return false;
    if (m_definition_form) {
        const char *line = nullptr;
        uint32_t length = 0, after = 0;
        do {
            if (!m_lines.next(line, length))
                return false;
        } while (!QKXBMLineHasPrefixed(line, length, m_definitions.prefix, m_definitions.prefix_length,
                                       "_pixels[] = {", after));
    }
    if (uint64_t(m_width) * m_chars_per_pixel * m_height > m_lines.bytesLeft())
        return false;
    QKImageBitmap *bitmap = nullptr;
    if (!QKImageBitmapCreate(m_width, m_height, bitmap))
        return false;
    if (!readRows(bitmap)) {
        QKImageBitmapDestroy(bitmap);
        return false;
    }
    return QKImageFramesFromBitmap(bitmap, r_frames, r_count);
}

} // namespace

bool QKXPMImageLoaderCreate(QKFileHandle *stream, QKImageLoader *&r_loader) {
    return QKImageLoaderMake<QKXPMImageLoader>(stream, r_loader);
}
