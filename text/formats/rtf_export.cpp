// The RTF writer. Two walks over the same range: the first collects the font table, the
// colour table and the list definitions, the second writes the document. Units: twips (a
// twentieth of a point) for paragraph measures, half-points for sizes. Every byte written is
// printable ASCII or a line feed: run text goes out as \'hh and \uN? escapes, and the texts of
// font names and field instructions have their backslashes and braces escaped, so that a path
// in a link cannot break the groups after it.
//
// A list definition (a "set") is one word: bits 0-3 the number of levels (1-9), then three
// bits a level from bit 4 holding the level's list style - 1 (disc, circle, square,
// decimal, lower and upper latin, lower and upper roman).
#include "text/field/field.h"

#include "foundation/unicode/unicode.h"
#include "text/field/field_export.h"
#include "text/model/paragraph.h"
#include "text/model/paragraph_attributes.h"
#include "text/text_style.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A growing array of plain values; a failed growth drops the value.
template <typename T> struct RTFArray {
    T *items = nullptr;
    uint32_t count = 0, capacity = 0;

    ~RTFArray() { QKMemoryDeallocate(items); }
    bool push(T value) {
        if (count == capacity) {
            uint32_t grown = capacity == 0 ? 16 : capacity * 2;
            void *block = nullptr;
            if (!QKMemoryReallocate(items, size_t(grown) * sizeof(T), block))
                return false;
            items = static_cast<T *>(block);
            capacity = grown;
        }
        items[count++] = value;
        return true;
    }
};

// The document as it is written.
struct RTFOutput {
    char *bytes = nullptr;
    uint32_t length = 0, capacity = 0;
    bool failed = false;

    ~RTFOutput() { QKMemoryDeallocate(bytes); }
    void append(const char *s, uint32_t n) {
        if (failed)
            return;
        if (uint64_t(length) + n + 1 > capacity) {
            uint64_t grown = capacity == 0 ? 256 : uint64_t(capacity) * 2;
            while (grown < uint64_t(length) + n + 1)
                grown *= 2;
            void *block = nullptr;
            if (grown > 0x7fffffff || !QKMemoryReallocate(bytes, size_t(grown), block)) {
                failed = true;
                return;
            }
            bytes = static_cast<char *>(block);
            capacity = uint32_t(grown);
        }
        memcpy(bytes + length, s, n);
        length += n;
    }
    void append(const char *s) { append(s, uint32_t(strlen(s))); }
    void format(const char *format, ...) {
        char buffer[96];
        va_list args;
        va_start(args, format);
        int n = vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        if (n > 0)
            append(buffer, uint32_t(n < int(sizeof buffer) ? n : int(sizeof buffer) - 1));
    }
};

// The character formatting of one group.
constexpr uint32_t kCharItalic = 0x1, kCharBold = 0x2, kCharStrikeout = 0x4, kCharUnderline = 0x8,
                   kCharLowered = 0x10, kCharRaised = 0x20, kCharLink = 0x40;

struct CharState {
    uint32_t flags;
    int32_t font, size, fore, back; // -1: not written yet (back: none)
    QKStringRef link, metadata;     // borrowed from the run's block; null: none
};

const CharState kFreshState = {0, -1, -1, -1, -1, nullptr, nullptr};

// Why a group beyond the paragraph's own level was opened: its closing braces.
enum GroupKind : uint8_t { kGroupField, kGroupBackground };

constexpr uint32_t kMaxGroups = 4;

struct RTFWriter {
    QKField *field;
    RTFArray<QKNameRef> fonts; // borrowed names, in order of first use
    RTFArray<uint32_t> colors; // 0x00RRGGBB, in order of first use
    RTFArray<uint32_t> lists;  // set words
    RTFArray<int32_t> list_ids; // per paragraph of the walk, 0: none
    RTFArray<uint32_t> pending; // paragraphs of the set being built
    uint32_t set = 0;
    uint32_t paragraph = 0; // index of the paragraph in the walk
    RTFOutput out;
    CharState list_text;
    CharState groups[kMaxGroups];
    GroupKind kinds[kMaxGroups];
    uint32_t depth = 0; // open groups beyond the paragraph's own
    bool has_text = false; // the paragraph being written has had text
};

bool HasText(QKStringRef s) {
    return s != nullptr && !QKStringIsEmpty(s);
}

bool SameText(QKStringRef a, QKStringRef b) {
    bool has_a = HasText(a), has_b = HasText(b);
    if (!has_a || !has_b)
        return has_a == has_b;
    return a == b || QKStringIsEqualTo(a, b, kQKStringOptionExact);
}

// ---------------------------------------------------------------------------------------
// Tables.

int32_t FontIndex(RTFWriter &w, QKNameRef name) {
    if (name == nullptr)
        return 0;
    for (uint32_t i = 0; i < w.fonts.count; i++)
        if (QKNameIsEqualTo(w.fonts.items[i], name))
            return int32_t(i);
    return -1;
}

void AddFont(RTFWriter &w, QKNameRef name) {
    if (name != nullptr && !QKNameIsEmpty(name) && FontIndex(w, name) < 0)
        w.fonts.push(name);
}

int32_t ColorIndex(const RTFWriter &w, uint32_t pixel) {
    for (uint32_t i = 0; i < w.colors.count; i++)
        if (w.colors.items[i] == (pixel & 0xffffff))
            return int32_t(i);
    return -1;
}

void AddColor(RTFWriter &w, uint32_t pixel) {
    if (ColorIndex(w, pixel) < 0)
        w.colors.push(pixel & 0xffffff);
}

// A lookup that misses (the entry was dropped) gives index 0.
int32_t FoundIndex(int32_t index) {
    return index < 0 ? 0 : index;
}

uint32_t SetLevels(uint32_t set) {
    return set & 0xf;
}

uint32_t SetLevelStyle(uint32_t set, uint32_t level) {
    return ((set >> (4 + 3 * level)) & 7) + 1;
}

// The set being built is complete: it joins the table unless an equal one is there, and
// the paragraphs that belong to it take the id of that entry.
void EndListSet(RTFWriter &w) {
    int32_t id = 0;
    if (w.set != 0) {
        for (uint32_t i = 0; i < w.lists.count && id == 0; i++)
            if (w.lists.items[i] == w.set)
                id = int32_t(i) + 1;
        if (id == 0 && w.lists.push(w.set))
            id = int32_t(w.lists.count);
    }
    for (uint32_t i = 0; i < w.pending.count; i++)
        if (w.pending.items[i] < w.list_ids.count)
            w.list_ids.items[w.pending.items[i]] = id;
    w.pending.count = 0;
    w.set = 0;
}

// Folds a paragraph into the set being built. A paragraph whose style differs from the one
// its level has in the set ends that set and starts the next one, so that it belongs to a
// definition that gives its level its own style.
void AddToListSet(RTFWriter &w, uint32_t style, uint32_t depth) {
    uint32_t index = w.list_ids.count;
    w.list_ids.push(0);
    if (style == kQKListStyleNone) {
        EndListSet(w);
        return;
    }
    if (style != kQKListStyleSkip) {
        uint32_t level = depth > 8 ? 8 : depth;
        uint32_t shift = 4 + 3 * level;
        if (SetLevels(w.set) > level && SetLevelStyle(w.set, level) != style)
            EndListSet(w);
        if (SetLevels(w.set) < level + 1)
            w.set = (w.set & ~0xfu) | (level + 1);
        w.set = (w.set & ~(7u << shift)) | ((style - 1) & 7) << shift;
    }
    w.pending.push(index);
}

bool CollectCallback(void *context, uint32_t event, const QKTextExportEvent &data) {
    RTFWriter &w = *static_cast<RTFWriter *>(context);
    const QKRunStyleRecord &run = data.character_style;
    switch (event) {
    case kQKExportParagraphBegin: {
        const QKParagraphStyleRecord &p = data.paragraph_style;
        AddColor(w, p.border_pixel);
        if (p.presence & kQKParagraphStyleBackgroundColor)
            AddColor(w, p.background_pixel);
        AddToListSet(w, (p.packed >> 2) & 0xf, (p.packed >> 6) & 0xf);
        break;
    }
    case kQKExportNativeRun:
    case kQKExportUnicodeRun:
        AddFont(w, run.text_font);
        AddColor(w, run.fore_pixel);
        if (run.presence & kQKRunStyleBackColor)
            AddColor(w, run.back_pixel);
        break;
    default:
        break;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Writing.

CharState StateOfRun(RTFWriter &w, const QKRunStyleRecord &run) {
    CharState s = kFreshState;
    if (run.text_style & (kQKTextStyleItalic | kQKTextStyleOblique))
        s.flags |= kCharItalic;
    if (QKTextStyleGetWeight(run.text_style) == kQKTextStyleWeightBold)
        s.flags |= kCharBold;
    if (run.text_style & kQKTextStyleStrikeout)
        s.flags |= kCharStrikeout;
    if (run.text_style & kQKTextStyleUnderline)
        s.flags |= kCharUnderline;
    if (run.text_style & kQKTextStyleLink)
        s.flags |= kCharLink;
    if (run.text_shift > 0)
        s.flags |= kCharLowered;
    else if (run.text_shift < 0)
        s.flags |= kCharRaised;
    s.font = FoundIndex(FontIndex(w, run.text_font));
    s.size = int32_t(run.text_size) * 24 / 16;
    s.fore = FoundIndex(ColorIndex(w, run.fore_pixel));
    if (run.presence & kQKRunStyleBackColor)
        s.back = FoundIndex(ColorIndex(w, run.back_pixel));
    if ((run.presence & kQKRunStyleLinkText) && HasText(run.link_text))
        s.link = run.link_text;
    if ((run.presence & kQKRunStyleMetadata) && HasText(run.metadata))
        s.metadata = run.metadata;
    return s;
}

void WriteCharFormat(RTFOutput &out, const CharState &from, const CharState &to) {
    struct Toggle {
        uint32_t flag;
        const char *on, *off;
    };
    static const Toggle toggles[] = {
        {kCharItalic, "\\i ", "\\i0 "},
        {kCharBold, "\\b ", "\\b0 "},
        {kCharStrikeout, "\\strike ", "\\strike0 "},
        {kCharUnderline, "\\ul ", "\\ul0 "},
    };
    uint32_t changed = from.flags ^ to.flags;
    for (const Toggle &t : toggles)
        if (changed & t.flag)
            out.append(to.flags & t.flag ? t.on : t.off);
    if (changed & (kCharLowered | kCharRaised))
        out.append(to.flags & kCharRaised ? "\\super " : to.flags & kCharLowered ? "\\sub " : "\\nosupersub ");
    if (from.font != to.font)
        out.format("\\f%d ", int(to.font));
    if (from.size != to.size)
        out.format("\\fs%d ", int(to.size));
    if (from.fore != to.fore)
        out.format("\\cf%d ", int(to.fore) + 1);
    if (from.back != to.back && to.back != -1)
        out.format("\\cb%d\\chcbpat%d ", int(to.back) + 1, int(to.back) + 1);
}

// One native byte of run text.
void WriteNativeByte(RTFOutput &out, uint8_t c) {
    if (c == 11)
        out.append("\\line ");
    else if (c < 32 || c >= 127 || c == '\\' || c == '{' || c == '}')
        out.format("\\'%02X", unsigned(c));
    else
        out.append(reinterpret_cast<const char *>(&c), 1);
}

void WriteNativeText(RTFOutput &out, const char *bytes, uint32_t count) {
    uint32_t i = 0;
    while (i < count) {
        uint32_t stretch = i;
        while (stretch < count) {
            uint8_t c = uint8_t(bytes[stretch]);
            if (c < 32 || c >= 127 || c == '\\' || c == '{' || c == '}')
                break;
            stretch++;
        }
        out.append(bytes + i, stretch - i);
        if (stretch < count)
            WriteNativeByte(out, uint8_t(bytes[stretch++]));
        i = stretch;
    }
}

// The native byte of one character (a base and its marks), when it has one.
bool NativeFormOf(uint32_t base, const char16_t *marks, uint32_t mark_count, uint8_t &r_byte) {
    if (mark_count == 0) {
        if (base < 128 || (base >= 160 && base <= 255)) {
            r_byte = uint8_t(base);
            return true;
        }
        return QKUnicodeCodepointToWindows1252(base, r_byte);
    }
    if (mark_count == 1 && base >= 'A' && base <= 'z' && marks[0] >= 0x300 && marks[0] <= 0x327)
        return QKUnicodeComposeToWindows1252(base, marks[0], r_byte);
    return false;
}

// UTF-16 text, a character (a base character or surrogate pair with its combining marks) at
// a time: through its native byte when it has one, else each unit as \uN with '?' for
// readers that do not know \u.
void WriteUnicodeText(RTFOutput &out, const char16_t *units, uint32_t count) {
    uint32_t i = 0;
    while (i < count) {
        uint32_t end = i + 1;
        uint32_t base = units[i];
        if (base >= 0xd800 && base < 0xdc00 && end < count && units[end] >= 0xdc00 && units[end] < 0xe000) {
            base = QKUnicodeSurrogatesToCodepoint(units[i], units[end]);
            end++;
        }
        uint32_t marks = end;
        while (end < count && QKUnicodeIsCombiningMark(units[end]))
            end++;
        uint8_t byte;
        if (NativeFormOf(base, units + marks, end - marks, byte)) {
            WriteNativeByte(out, byte);
        } else {
            for (uint32_t k = i; k < end; k++)
                out.format("\\u%u?", unsigned(units[k]));
        }
        i = end;
    }
}

// A font name or the argument of a field instruction: readable text with the characters
// that would end or open a group escaped.
void WriteInstructionText(RTFOutput &out, QKStringRef text, bool unicode_escapes) {
    uint32_t length = QKStringGetLength(text);
    for (uint32_t i = 0; i < length; i++) {
        char16_t unit = QKStringGetCharAtIndex(text, i);
        char byte;
        if (unit == '\\' || unit == '{' || unit == '}') {
            char escaped[2] = {'\\', char(unit)};
            out.append(escaped, 2);
        } else if (QKUnicodeCharToNative(unit, byte)) {
            uint8_t c = uint8_t(byte);
            if (c < 32 || c >= 127)
                out.format("\\'%02X", unsigned(c));
            else
                out.append(&byte, 1);
        } else if (unicode_escapes) {
            out.format("\\u%u?", unsigned(unit));
        } else {
            out.append("?");
        }
    }
}

void CloseGroups(RTFWriter &w) {
    while (w.depth > 0) {
        w.out.append(w.kinds[w.depth] == kGroupField ? "}}" : "}");
        w.depth--;
    }
}

void PushGroup(RTFWriter &w, GroupKind kind, const CharState &state) {
    w.depth++;
    w.groups[w.depth] = state;
    w.kinds[w.depth] = kind;
}

void OpenField(RTFWriter &w, const char *instruction, QKStringRef argument) {
    w.out.append("{\\field{\\*\\fldinst ");
    w.out.append(instruction);
    w.out.append(" \"");
    WriteInstructionText(w.out, argument, true);
    w.out.append("\"}{\\fldrslt ");
}

void WriteLevelGroup(RTFWriter &w, uint32_t style, uint32_t level) {
    static const int nfc[] = {0, 4, 3, 2, 1}; // decimal, lower and upper latin, lower and upper roman
    if (style <= kQKListStyleSquare) {
        static const char *const markers[] = {"disc", "circle", "square"};
        w.out.format("{\\listlevel\\levelnfc23\\leveljc0\\levelstartat1\\levelfollow0{\\*\\levelmarker \\{%s\\}}",
                     markers[style - 1]);
        w.out.format("{\\leveltext\\'01\\u%u.;}{\\levelnumbers;}", unsigned(QKListBulletChar(style, true)));
    } else {
        w.out.format("{\\listlevel\\levelnfc%d\\leveljc0\\levelstartat1\\levelfollow0",
                     nfc[style - kQKListStyleDecimal]);
        w.out.format("{\\leveltext\\'02\\'0%u.;}{\\levelnumbers\\'01;}", unsigned(level));
    }
    WriteCharFormat(w.out, kFreshState, w.list_text);
    w.out.append("}\n");
}

void WriteHeader(RTFWriter &w, const QKTextExportEvent &data) {
    w.out.append("{\\rtf1\\ansi ");
    if (w.fonts.count != 0) {
        w.out.append("{\\fonttbl");
        for (uint32_t i = 0; i < w.fonts.count; i++) {
            w.out.format("{\\f%u\\fnil \\fcharset0 ", unsigned(i));
            WriteInstructionText(w.out, QKNameGetString(w.fonts.items[i]), false);
            w.out.append(";}");
        }
        w.out.append("}\n");
    }
    if (w.colors.count != 0) {
        w.out.append("{\\colortbl;");
        for (uint32_t i = 0; i < w.colors.count; i++) {
            uint32_t c = w.colors.items[i];
            w.out.format("\\red%u\\green%u\\blue%u;", unsigned(c >> 16 & 0xff), unsigned(c >> 8 & 0xff),
                         unsigned(c & 0xff));
        }
        w.out.append("}\n");
    }
    if (w.lists.count == 0)
        return;
    w.list_text = StateOfRun(w, data.character_style);
    w.out.append("{\\*\\listtable");
    for (uint32_t i = 0; i < w.lists.count; i++) {
        uint32_t set = w.lists.items[i];
        w.out.append("{\\list\n");
        for (uint32_t level = 0; level < SetLevels(set); level++)
            WriteLevelGroup(w, SetLevelStyle(set, level), level);
        w.out.format("\\listid%u}\n", unsigned(i + 1));
    }
    w.out.append("}\n{\\*\\listoverridetable");
    for (uint32_t i = 1; i <= w.lists.count; i++)
        w.out.format("{\\listoverride\\listid%u\\listoverridecount0\\ls%u}\n", unsigned(i), unsigned(i));
    w.out.append("}\n");
}

void WriteParagraphStart(RTFWriter &w, const QKTextExportEvent &data) {
    const QKParagraphStyleRecord &p = data.paragraph_style;
    if (data.is_first_paragraph)
        WriteHeader(w, data);
    else
        w.out.append("\\par ");
    w.out.append("\\pard ");
    if (p.presence & kQKParagraphStyleBackgroundColor)
        w.out.format("\\cbpat%d ", FoundIndex(ColorIndex(w, p.background_pixel)) + 1);
    if (p.border_width != 0)
        w.out.format("\\box\\brdrw%d\\brdrcf%d\\brdsp%d ", int(p.border_width) * 20,
                     FoundIndex(ColorIndex(w, p.border_pixel)) + 1, int(p.padding) * 20);
    uint32_t style = (p.packed >> 2) & 0xf;
    uint32_t depth = (p.packed >> 6) & 0xf;
    int32_t first = p.first_indent, left = p.left_indent;
    if (style != kQKListStyleNone && (p.presence & kQKParagraphStyleListIndent)) {
        first = -std::abs(int32_t(p.list_indent));
        left = p.left_indent + int32_t(p.list_indent) * int32_t(depth + 1);
    } else if (style != kQKListStyleNone) {
        first = -std::abs(int32_t(p.first_indent));
    }
    if (first != 0)
        w.out.format("\\fi%d ", int(first * 20));
    if (left != 0)
        w.out.format("\\li%d ", int(left * 20));
    if (p.right_indent != 0)
        w.out.format("\\ri%d ", int(p.right_indent) * 20);
    int32_t id = w.paragraph < w.list_ids.count ? w.list_ids.items[w.paragraph] : 0;
    if (id != 0) {
        w.out.format("\\tx%d\\ls%d\\ilvl%u{\\listtext\\tab", int(std::abs(first) * 20), int(id),
                     unsigned(depth > 8 ? 8 : depth));
        WriteCharFormat(w.out, w.groups[w.depth], w.list_text);
        if (style <= kQKListStyleSquare) {
            w.out.format("\\u%u.\\tab}", unsigned(QKListBulletChar(style, true)));
        } else if (style == kQKListStyleSkip) {
            w.out.append("\\tab}");
        } else {
            char label[64];
            uint32_t n = QKListLabelFormat(style, uint32_t(data.list_number), label, sizeof label);
            w.out.append(" ");
            WriteNativeText(w.out, label, n);
            w.out.append("\\tab}");
        }
    }
    uint32_t align = p.packed & 3;
    if (align == kQKTextAlignCenter)
        w.out.append("\\qc ");
    else if (align == kQKTextAlignRight)
        w.out.append("\\qr ");
    if (p.space_above != 0)
        w.out.format("\\sb%d ", int(p.space_above) * 20);
    if (p.space_below != 0)
        w.out.format("\\sa%d ", int(p.space_below) * 20);
    w.paragraph++;
}

void WriteRun(RTFWriter &w, uint32_t event, const QKTextExportEvent &data) {
    CharState state = StateOfRun(w, data.character_style);
    const CharState *current = &w.groups[w.depth];
    // The link style travels in the instruction, so a change of it alone reopens the field.
    bool link_differs = !SameText(state.link, current->link) ||
                        (state.link != nullptr && ((state.flags ^ current->flags) & kCharLink) != 0);
    if (link_differs || !SameText(state.metadata, current->metadata) || state.back != current->back)
        CloseGroups(w);
    current = &w.groups[w.depth];
    if (state.link != nullptr && (!SameText(state.link, current->link) ||
                                  ((state.flags ^ current->flags) & kCharLink) != 0)) {
        OpenField(w, state.flags & kCharLink ? "HYPERLINK" : "TSANCHOR", state.link);
        CharState group = *current;
        group.link = state.link;
        group.flags = (group.flags & ~kCharLink) | (state.flags & kCharLink);
        PushGroup(w, kGroupField, group);
        current = &w.groups[w.depth];
    }
    if (state.metadata != nullptr && !SameText(state.metadata, current->metadata)) {
        OpenField(w, "TSMETADATA", state.metadata);
        CharState group = *current;
        group.metadata = state.metadata;
        PushGroup(w, kGroupField, group);
        current = &w.groups[w.depth];
    }
    if (state.back != -1 && state.back != current->back) {
        w.out.append("{");
        PushGroup(w, kGroupBackground, *current);
    }
    WriteCharFormat(w.out, w.groups[w.depth], state);
    w.groups[w.depth] = state;
    if (data.length <= 0)
        return;
    w.has_text = true;
    if (event == kQKExportNativeRun) {
        WriteNativeText(w.out, QKStringGetNativeCharPtr(data.text) + data.start, uint32_t(data.length));
    } else {
        const char16_t *units = QKStringGetCharPtr(data.text);
        if (units == nullptr)
            w.out.failed = true;
        else
            WriteUnicodeText(w.out, units + data.start, uint32_t(data.length));
    }
}

bool ExportCallback(void *context, uint32_t event, const QKTextExportEvent &data) {
    RTFWriter &w = *static_cast<RTFWriter *>(context);
    switch (event) {
    case kQKExportParagraphBegin:
        WriteParagraphStart(w, data);
        w.has_text = false;
        break;
    case kQKExportParagraphEnd:
        CloseGroups(w);
        // Readers take a final paragraph mark as the end of the last paragraph, not as the
        // start of another, so an empty last paragraph needs one of its own to be kept.
        if (data.is_last_paragraph && !w.has_text)
            w.out.append("\\par ");
        if (!data.is_last_paragraph)
            w.out.append("\n");
        break;
    case kQKExportNativeRun:
    case kQKExportUnicodeRun:
        WriteRun(w, event, data);
        break;
    default:
        break;
    }
    return !w.out.failed;
}

} // namespace

// The document's bytes in a buffer from QKMemoryAllocate, zero after the count.
bool QKField::writeRTF(QKParagraph *paragraphs, int32_t start, int32_t end, char *&r_bytes, uint32_t &r_count) {
    RTFWriter w;
    w.field = this;
    w.groups[0] = kFreshState;
    constexpr uint32_t kCollect = kQKExportParagraphs | kQKExportRuns | kQKExportParagraphStyles |
                                  kQKExportCharacterStyles | kQKExportEffective;
    if (paragraphs != nullptr) {
        if (!exportParagraphs(kCollect, paragraphs, start, end, CollectCallback, &w))
            return false;
        EndListSet(w);
        if (!exportParagraphs(kCollect | kQKExportNumbering, paragraphs, start, end, ExportCallback, &w))
            return false;
    }
    // An empty walk (no paragraphs, or an empty range) still makes a document.
    if (w.paragraph == 0)
        w.out.append("{\\rtf1\\ansi ");
    w.out.append("\n}");
    if (w.out.failed)
        return false;
    w.out.bytes[w.out.length] = 0;
    r_bytes = w.out.bytes;
    r_count = w.out.length;
    w.out.bytes = nullptr;
    return true;
}

bool QKField::exportRTF(QKParagraph *paragraphs, int32_t start, int32_t end, QKStringRef &r_text) {
    r_text = nullptr;
    char *bytes = nullptr;
    uint32_t count = 0;
    return writeRTF(paragraphs, start, end, bytes, count) &&
           QKStringCreateWithNativeCharsAndRelease(bytes, count, r_text);
}

// The same bytes as exportRTF's native text, without copying them out of a string.
bool QKField::exportRTFData(QKParagraph *paragraphs, int32_t start, int32_t end, QKDataRef &r_data) {
    r_data = nullptr;
    char *bytes = nullptr;
    uint32_t count = 0;
    if (!writeRTF(paragraphs, start, end, bytes, count))
        return false;
    if (QKDataCreateWithBytesAndRelease(bytes, count, r_data))
        return true;
    QKMemoryDeallocate(bytes);
    return false;
}
