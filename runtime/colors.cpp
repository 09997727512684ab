// The display's colour operations: colour texts, the palette and pixel words, and the
// colour of a screen pixel.
#include "runtime/colors.h"

#include <cstring>

#include "runtime/display.h"
#include "runtime/event_queue.h"
#include "runtime/globals.h"
#include "runtime/image_bitmap.h"
#include "util/number_conversion.h"

namespace {

constexpr uint16_t Widen(uint32_t byte) {
    return uint16_t(byte * 257);
}

// Entries 1-215 of the number table: the 6x6x6 cube over 255, 204, ..., 0, red slowest;
// 216-255 ramps of red, green, blue and grey; 256 black.
void NumberTableEntry(int32_t n, uint8_t rgb[3]) {
    static const uint8_t ramp[10] = {238, 221, 187, 170, 136, 119, 85, 68, 34, 17};
    n = n < 1 ? 1 : n > 256 ? 256 : n;
    uint32_t i = uint32_t(n - 1);
    rgb[0] = rgb[1] = rgb[2] = 0;
    if (i < 215) {
        rgb[0] = uint8_t(255 - 51 * (i / 36));
        rgb[1] = uint8_t(255 - 51 * (i / 6 % 6));
        rgb[2] = uint8_t(255 - 51 * (i % 6));
    } else if (i < 255) {
        uint32_t ramp_index = (i - 215) / 10, step = (i - 215) % 10;
        if (ramp_index == 3)
            rgb[0] = rgb[1] = rgb[2] = ramp[step];
        else
            rgb[ramp_index] = ramp[step];
    }
}

bool TrailingComma(const char *chars, uint32_t count) {
    for (uint32_t i = count; i > 0; i--)
        if (!QKCharIsSpace(chars[i - 1]))
            return chars[i - 1] == ',';
    return false;
}

// "r,g,b" or one number; false when the text does not start with a number (r_numeric
// false) or is a malformed numeric text.
bool ParseNumbers(const char *chars, uint32_t count, QKColor &x_color, bool &r_numeric) {
    const char *p = chars;
    uint32_t n = count;
    bool ok = false;
    int32_t values[3];
    values[0] = QKScanInteger(p, n, ',', ok, false, false);
    r_numeric = ok;
    if (!ok)
        return false;
    if (n == 0 && !TrailingComma(chars, count)) {
        uint8_t rgb[3];
        NumberTableEntry(values[0], rgb);
        x_color.red = Widen(rgb[0]), x_color.green = Widen(rgb[1]), x_color.blue = Widen(rgb[2]);
        return true;
    }
    for (int i = 1; i < 3 && ok; i++)
        values[i] = QKScanInteger(p, n, ',', ok, false, false);
    if (!ok || n != 0 || TrailingComma(chars, count))
        return false;
    x_color.red = uint16_t(uint32_t(values[0]) * 257);
    x_color.green = uint16_t(uint32_t(values[1]) * 257);
    x_color.blue = uint16_t(uint32_t(values[2]) * 257);
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// "#" and 1-4 digits a channel; k digits widen to 16 bits by repeating them from the top.
bool ParseHex(const char *lower, uint32_t count, QKColor &x_color) {
    if (count != 4 && count != 7 && count != 10 && count != 13)
        return false;
    uint32_t k = (count - 1) / 3;
    uint16_t channels[3];
    for (uint32_t c = 0; c < 3; c++) {
        const char *digits = lower + 1 + c * k;
        uint32_t value = 0;
        for (uint32_t i = 0; i < 4; i++) {
            int d = HexDigit(digits[i % k]);
            if (d < 0)
                return false;
            value = value << 4 | uint32_t(d);
        }
        channels[c] = uint16_t(value);
    }
    x_color.red = channels[0], x_color.green = channels[1], x_color.blue = channels[2];
    x_color.flags = kQKColorFlagsAllChannels;
    return true;
}

int CompareCaseless(const char *name, const char *lower) {
    for (;; name++, lower++) {
        int a = QKCharToLower(*name), b = static_cast<unsigned char>(*lower);
        if (a != b || a == 0)
            return a - b;
    }
}

bool FindName(const char *lower, QKColor &x_color) {
    uint32_t low = 0, high = kQKColorNameCount;
    while (low < high) {
        uint32_t middle = (low + high) / 2;
        int order = CompareCaseless(kQKColorNames[middle].name, lower);
        if (order == 0) {
            const QKColorNameEntry &e = kQKColorNames[middle];
            x_color.red = Widen(e.red), x_color.green = Widen(e.green), x_color.blue = Widen(e.blue);
            x_color.flags = kQKColorFlagsAllChannels;
            return true;
        }
        if (order < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return false;
}

// The lower-cased copy, without white space for a name.
bool ParseNameChars(const char *chars, uint32_t count, QKColor &x_color) {
    char *lower = nullptr;
    if (!QKMemoryAllocate(count + 1, lower))
        return false;
    bool hex = count > 0 && chars[0] == '#';
    uint32_t n = 0;
    for (uint32_t i = 0; i < count; i++)
        if (hex || !QKCharIsSpace(chars[i]))
            lower[n++] = QKCharToLower(chars[i]);
    lower[n] = 0;
    bool ok = hex ? ParseHex(lower, n, x_color) : (n == strlen(lower) && FindName(lower, x_color));
    QKMemoryDeallocate(lower);
    return ok;
}

} // namespace

void QKDisplay::pixelFromColor(QKColor &x_color) {
    x_color.pixel = 0xFF000000u | uint32_t(x_color.red >> 8) << 16 | uint32_t(x_color.green >> 8) << 8 |
                    uint32_t(x_color.blue >> 8);
}

void QKDisplay::colorFromPixel(QKColor &x_color) {
    x_color.red = Widen(x_color.pixel >> 16 & 0xFF);
    x_color.green = Widen(x_color.pixel >> 8 & 0xFF);
    x_color.blue = Widen(x_color.pixel & 0xFF);
}

void QKDisplay::colorFromPaletteIndex(uint32_t index, QKColor &r_color) {
    static const uint32_t low[10] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080,
                                     0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0};
    static const uint32_t high[10] = {0xFFF6F0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00,
                                      0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    uint32_t pixel = 0;
    if (index < 10) {
        pixel = low[index];
    } else if (index < 226) {
        uint32_t i = index - 10;
        pixel = (i / 36 * 0x33) << 16 | (i / 6 % 6 * 0x33) << 8 | (i % 6 * 0x33);
    } else if (index < 246) {
        pixel = 0x101010 + (index - 226) * 0x0C0C0C;
    } else if (index < 256) {
        pixel = high[index - 246];
    }
    r_color.pixel = pixel;
    colorFromPixel(r_color);
}

bool QKDisplay::parseColorName(QKStringRef text, QKColor &x_color) {
    QKNativeCharsHolder holder;
    if (!holder.assign(text))
        return false;
    QKCharSpan span = holder.span();
    bool ok = ParseNameChars(span.chars, span.length, x_color);
    holder.release();
    return ok;
}

bool QKDisplay::parseColor(QKStringRef text, QKColor &x_color, QKStringRef *r_name) {
    if (r_name != nullptr) {
        QKValueRelease(*r_name);
        *r_name = nullptr;
    }
    QKNativeCharsHolder holder;
    if (!holder.assign(text))
        return false;
    QKCharSpan span = holder.span();
    bool numeric = false;
    bool ok = ParseNumbers(span.chars, span.length, x_color, numeric);
    bool named = !ok && !numeric && ParseNameChars(span.chars, span.length, x_color);
    holder.release();
    if (!named)
        return ok;
    if (r_name != nullptr)
        *r_name = static_cast<QKStringRef>(QKValueRetain(text));
    return true;
}

bool QKDisplay::lookupColor(QKStringRef text, QKColor &x_color) {
    return parseColor(text, x_color, nullptr);
}

bool QKDisplay::listColorNames(QKStringRef &r_list) {
    QKStringRef list = nullptr;
    if (!QKStringCreateMutable(0, list))
        return false;
    for (uint32_t i = 0; i < kQKColorNameCount; i++)
        if ((i > 0 && !QKStringAppendNativeChars(list, "\n", 1)) ||
            !QKStringAppendNativeChars(list, kQKColorNames[i].name, uint32_t(strlen(kQKColorNames[i].name)))) {
            QKValueRelease(list);
            return false;
        }
    return QKStringCopyAndRelease(list, r_list);
}

void QKDisplay::pickColorAt(uint32_t window_id, int16_t x, int16_t y, QKColor *r_color) {
    QKRectangle area = {x, y, 1, 1};
    QKPoint origin;
    if (window_id != 0 && QKDisplayGetObjectHost().stackWindowOrigin(windowFromId(window_id), origin)) {
        area.x = int16_t(area.x + origin.x);
        area.y = int16_t(area.y + origin.y);
    }
    QKImageBitmap *bitmap = snapshot(&area, nullptr, nullptr);
    if (bitmap == nullptr) {
        // Without a snapshot the screen could not be read: the caller gets black, and the
        // eyedropper keeps its colours rather than take one nobody saw.
        if (r_color != nullptr)
            *r_color = m_black;
        return;
    }
    QKColor color = m_black;
    // An empty bitmap from a platform has no pixel to read: black.
    if (bitmap->width > 0 && bitmap->height > 0 && bitmap->pixels != nullptr) {
        color.pixel = bitmap->pixels[0];
        colorFromPixel(color);
    }
    QKImageBitmapDestroy(bitmap);
    if (r_color != nullptr) {
        *r_color = color;
        return;
    }
    // The eyedropper: with Control down the colour becomes the brush colour, else the pen's.
    bool brush = (QKmodifierstate & 0x2) != 0;
    QKDisplayGetObjectHost().releaseToolPattern(brush);
    color.pixel = 0xFF000000u | (color.pixel & 0xFFFFFF);
    (brush ? QKbrushcolor : QKpencolor) = color;
}
