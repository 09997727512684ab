// The menu builder and the layout of its levels (see menu_builder.h).
#include "controls/menu_builder.h"

#include <algorithm>

namespace {

uint16_t Clamp16(int64_t value) {
    return uint16_t(std::clamp<int64_t>(value, 0, 65535));
}

int16_t ClampSigned16(int64_t value) {
    return int16_t(std::clamp<int64_t>(value, -32768, 32767));
}

// The rows from y 3, separators indented past the icon column.
void LayOutModern(int64_t w, QKMenuLayoutItem *x_items, uint32_t count, uint16_t &r_width, uint16_t &r_height) {
    w += 49;
    int64_t y = 3;
    for (uint32_t i = 0; i < count; i++) {
        QKMenuLayoutItem &item = x_items[i];
        if (item.separator) {
            item.rect = {31, ClampSigned16(y + 1), Clamp16(w - 28), 6};
            y += 10;
            continue;
        }
        item.height = Clamp16(int64_t(item.height) + 2);
        item.top_margin = ClampSigned16(int64_t(item.top_margin) + 2);
        item.bottom_margin = ClampSigned16(int64_t(item.bottom_margin) + 2);
        item.left_margin = 32;
        item.right_margin = 17;
        item.rect = {3, ClampSigned16(y), Clamp16(w), item.height};
        y += item.height;
    }
    r_width = Clamp16(w + 6);
    r_height = Clamp16(y + 3);
}

} // namespace

void QKMenuLayoutLevel(const QKMenuLayoutParams &params, QKMenuLayoutItem *x_items, uint32_t count,
                       uint16_t &r_width, uint16_t &r_height) {
    int64_t w = int64_t(params.widest_label) + int64_t(params.widest_accelerator) + 12;
    if (params.layout == kQKMenuLayoutModernTheme) {
        LayOutModern(w, x_items, count, r_width, r_height);
        return;
    }
    const bool themed = params.layout == kQKMenuLayoutClassicTheme;
    const uint16_t separator_height = themed ? 1 : 2;
    const int64_t spacing = themed ? 4 : 2;
    const int64_t left_pad = themed ? 17 : params.button_left_margin;
    const int64_t right_pad = themed ? 17 : params.button_right_margin;
    const int64_t edge = themed ? 3 : params.macintosh ? 1 : 2;
    w += left_pad + right_pad;
    if (!themed) {
        bool marks = false;
        for (uint32_t i = 0; i < count; i++)
            marks = marks || (!x_items[i].separator && x_items[i].check_or_radio);
        if (marks)
            w += int64_t(params.button_left_margin) + 13;
        if (params.macintosh && params.option_menu)
            w = std::max<int64_t>(w, int64_t(params.button_width) - int64_t(params.button_height) - 12);
    }
    int64_t y = edge;
    for (uint32_t i = 0; i < count; i++) {
        QKMenuLayoutItem &item = x_items[i];
        int64_t gap = 0;
        if (item.separator) {
            item.height = separator_height;
            gap = spacing;
        } else if (themed) {
            item.left_margin = item.check_or_radio && !item.cascade
                                   ? ClampSigned16(std::max<int64_t>(17 - int64_t(params.button_left_margin) - 11, 0))
                                   : 17;
        }
        item.rect = {ClampSigned16(edge), ClampSigned16(y + gap), Clamp16(w), item.height};
        y += int64_t(item.height) + 2 * gap;
    }
    r_width = Clamp16(edge + edge + w);
    r_height = Clamp16(y + edge);
}

bool QKMenuFormatAcceleratorText(uint32_t key, QKStringRef key_name, uint8_t modifiers, QKStringRef &r_text) {
    r_text = nullptr;
    if (!QKStringCreateMutable(0, r_text))
        return false;
    bool ok = true;
    if ((modifiers & kQKMenuModifierControl) != 0)
        ok = QKStringAppendNativeChars(r_text, "Ctrl+", 5);
    if (ok && (modifiers & kQKMenuModifierAlt) != 0)
        ok = QKStringAppendNativeChars(r_text, "Alt+", 4);
    if (ok && (modifiers & kQKMenuModifierShift) != 0)
        ok = QKStringAppendNativeChars(r_text, "Shift+", 6);
    if (ok && !QKStringIsEmpty(key_name)) {
        ok = QKStringAppend(r_text, key_name);
    } else if (ok) {
        uint32_t code = key;
        if (code > 126)
            code = code >= 0x1000000 && code <= 0x1ffffff ? (code & 0x1fffff) : 0;
        if (code > 0xffff) {
            code -= 0x10000;
            char16_t pair[2] = {char16_t(0xd800 + (code >> 10)), char16_t(0xdc00 + (code & 0x3ff))};
            ok = QKStringAppendChars(r_text, pair, 2);
        } else if (code != 0) {
            ok = QKStringAppendChar(r_text, char16_t(code));
        }
    }
    if (!ok) {
        QKValueRelease(r_text);
        r_text = nullptr;
    }
    return ok;
}
