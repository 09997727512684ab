// The HTML reader: one pass over the bytes that builds paragraphs directly.
//
// Text collects in a pending buffer with the style it was read under and becomes a block
// only when the style, the kind of its units (native bytes or UTF-16) or the paragraph
// changes. Tags change a stack of styles (paragraph-level tags, numbered below 17, bound what
// an inline closing tag may pop) and a stack of up to 16 list levels. Malformed markup never
// fails: unknown tags and attributes are skipped, a tag that runs past the end is dropped,
// a reference that does not resolve is a literal '&'.
#include "text/formats/html_entities.h"

#include "runtime/display.h"
#include "script/execution_context.h"
#include "text/field/field.h"
#include "text/model/block.h"
#include "text/model/paragraph.h"
#include "text/model/paragraph_attributes.h"
#include "text/text_style.h"

#include <cstring>
#include <new>

namespace {

// ---- The tables.

enum : uint32_t {
    // The answer for an unknown tag name, and also the tag of the bottom style entry.
    kTagNone = 0,
    kTagP = 1,
    kTagLi = 2,
    // The six headings must stay consecutive, since HeadingTag uses the distance from h1 as its
    // index into the size table.
    kTagH1 = 3, // h1-h6: 3-8
    kTagH6 = 8,
    kTagBlockquote = 9,
    kTagDt = 10,
    kTagDd = 11,
    kTagBr = 12,
    kTagHr = 13,
    kTagOl = 14,
    kTagUl = 15,
    kTagPre = 16,
    kTagParagraphLevel = 17, // tags below this bound inline closings
    // ApplyTag treats the whole range from a to span as inline tags, except img, which has its own
    // case. Inline tags outside the range, em and strong, are tested by name.
    kTagA = 18,
    kTagImg = 19,
    kTagFont = 20,
    kTagB = 21,
    kTagI = 22,
    kTagU = 23,
    kTagStrike = 24,
    kTagCondensed = 25,
    kTagExpanded = 26,
    kTagBox = 27,
    kTagThreeDBox = 28,
    kTagSub = 29,
    kTagSup = 30,
    kTagSpan = 31,
    kTagMeta = 34,
    // Of the numbers above span only meta, em and strong have an effect; the other tags are
    // recognised and change nothing.
    kTagEm = 43,
    kTagStrong = 45,
};

struct TagName {
    const char *name;
    uint32_t tag;
};

// The numbers repeat the constants above by hand, so both must change together.
const TagName kTags[] = {
    {"p", 1},          {"li", 2},       {"h1", 3},        {"h2", 4},        {"h3", 5},       {"h4", 6},
    {"h5", 7},         {"h6", 8},       {"blockquote", 9}, {"dt", 10},      {"dd", 11},      {"br", 12},
    {"hr", 13},        {"ol", 14},      {"ul", 15},       {"pre", 16},      {"a", 18},       {"img", 19},
    {"font", 20},      {"b", 21},       {"i", 22},        {"u", 23},        {"strike", 24},  {"condensed", 25},
    {"expanded", 26},  {"box", 27},     {"threedbox", 28}, {"sub", 29},     {"sup", 30},     {"span", 31},
    {"title", 32},     {"head", 33},    {"meta", 34},     {"html", 35},     {"body", 36},    {"address", 37},
    {"big", 38},       {"caption", 39}, {"cite", 40},     {"code", 41},     {"def", 42},     {"em", 43},
    {"small", 44},     {"strong", 45},  {"var", 46},      {"table", 47},    {"td", 48},      {"th", 49},
    {"tr", 50},        {"tt", 51},
};
// Numbers 1-51 with 17 unused.
static_assert(sizeof kTags / sizeof kTags[0] == 50, "the tags");

// The order must match kAttributes, because LookupAttribute returns the index in that table as the
// attribute.
enum Attribute : uint32_t {
    kAttrShift,
    kAttrFace,
    kAttrSize,
    kAttrColor,
    kAttrBgcolor,
    kAttrHref,
    kAttrName,
    kAttrMetadata,
    kAttrAlign,
    kAttrFirstindent,
    kAttrListindent,
    kAttrLeftindent,
    kAttrRightindent,
    kAttrSpaceabove,
    kAttrSpacebelow,
    kAttrTabstops,
    kAttrBorderwidth,
    kAttrBordercolor,
    kAttrPadding,
    kAttrHgrid,
    kAttrNohgrid,
    kAttrVgrid,
    kAttrNovgrid,
    kAttrWrap,
    kAttrNowrap,
    kAttrHidden,
    kAttrSrc,
    kAttrChar,
    kAttrType,
    kAttrValue,
    kAttrStart,
    kAttrCharset,
    kAttrContent,
    kAttrCount,
};

const char *const kAttributes[kAttrCount] = {
    "shift",       "face",        "size",       "color",       "bgcolor",    "href",       "name",
    "metadata",    "align",       "firstindent", "listindent", "leftindent", "rightindent", "spaceabove",
    "spacebelow",  "tabstops",    "borderwidth", "bordercolor", "padding",   "hgrid",      "nohgrid",
    "vgrid",       "novgrid",     "wrap",        "nowrap",      "hidden",     "src",        "char",
    "type",        "value",       "start",       "charset",     "content"};
// Pins the enum at 33 members. It cannot see two names in the wrong order.
static_assert(sizeof kAttributes / sizeof kAttributes[0] == 33, "the 33 attributes");

// The first text is counted and need not end in a zero; the second must be zero-terminated lower
// case. The test after the loop refuses a mere beginning, so "block" does not match "blockquote".
bool CaselessEqual(const char *a, uint32_t length, const char *name) {
    uint32_t i = 0;
    for (; i < length; i++) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (name[i] == 0 || c != name[i])
            return false;
    }
    return name[i] == 0;
}

uint32_t LookupTag(const char *name, uint32_t length) {
    for (const TagName &t : kTags)
        if (CaselessEqual(name, length, t.name))
            return t.tag;
    return kTagNone;
}

bool LookupAttribute(const char *name, uint32_t length, uint32_t &r_attribute) {
    for (uint32_t i = 0; i < kAttrCount; i++)
        if (CaselessEqual(name, length, kAttributes[i])) {
            r_attribute = i;
            return true;
        }
    return false;
}

// ---- A parsed tag: each known attribute's last value, as native text in one scratch buffer.

struct TagAttributes {
    // The other arrays are not cleared between tags, so their entries count only where this is
    // true.
    bool present[kAttrCount];
    // Offsets and not pointers, because the scratch buffer may move while later values are added.
    uint32_t offset[kAttrCount], length[kAttrCount];
    uint32_t order[kAttrCount]; // position in the tag, so that href and name can be ordered
    QKHTMLBuffer values;
};

struct StyleEntry {
    uint32_t tag;
    QKRunStyleRecord style;
};

struct ListLevel {
    uint32_t tag;
    uint32_t style;
    // The first number still to be given out; StartParagraph sets it to zero once a paragraph has
    // taken it.
    uint32_t start;
};

constexpr uint32_t kMaxListLevels = 16;

// The state of one import. Text moves from bytes to pending, through Flush into a block of the
// ring's last paragraph; tags change the style stack, the list levels and the paragraph flags that
// steer it.
struct HTMLReader {
    QKField *field;
    // The first paragraph of a circular list, null until one is made; its previous paragraph is
    // therefore the last one.
    QKParagraph *ring;
    const char *bytes;
    uint32_t length;
    uint32_t position;
    bool from_unicode; // the input was a UTF-16 string: meta tags change nothing
    bool utf8;
    bool pre;
    // The next text has to start a paragraph of its own. Delaying this means that a closing tag at
    // the end leaves no empty paragraph behind.
    bool paragraph_pending;
    bool paragraph_open;
    // Line breaks directly after an opening tag are layout of the source and are dropped.
    bool after_opening_tag;
    // The pending text: native bytes, or UTF-16 units when pending_unicode.
    QKHTMLBuffer pending;
    bool pending_unicode;
    // The style at the time the pending text was read. Tags may have changed the stack before the
    // text is flushed, so Flush uses this copy.
    QKRunStyleRecord pending_style;
    StyleEntry *styles;
    uint32_t style_count, style_capacity;
    ListLevel lists[kMaxListLevels];
    uint32_t list_count;
    bool inside_li;
    uint32_t li_value;
    // Paragraphs begun since the li or the list opened; any after the item's first become
    // continuations.
    uint32_t li_paragraphs;
    // Strings and names made for styles, released at the end.
    QKValueRef *made;
    uint32_t made_count, made_capacity;
    TagAttributes attributes;
};

// ---- Ownership of what styles refer to.

bool Keep(HTMLReader &r, QKValueRef value) {
    if (r.made_count == r.made_capacity) {
        uint32_t capacity = r.made_capacity == 0 ? 16 : r.made_capacity * 2;
        void *grown = nullptr;
        if (!QKMemoryReallocate(r.made, size_t(capacity) * sizeof(QKValueRef), grown)) {
            QKValueRelease(value);
            return false;
        }
        r.made = static_cast<QKValueRef *>(grown);
        r.made_capacity = capacity;
    }
    r.made[r.made_count++] = value;
    return true;
}

QKStringRef KeepString(HTMLReader &r, const char *chars, uint32_t count) {
    QKStringRef s = nullptr;
    // When Keep fails it has already released the string, so nothing is left to release here.
    if (!QKStringCreateWithNativeChars(chars, count, s) || !Keep(r, s))
        return nullptr;
    return s;
}

QKNameRef KeepName(HTMLReader &r, const char *chars, uint32_t count) {
    QKNameRef n = nullptr;
    if (!QKNameCreateWithNativeChars(chars, count, n) || !Keep(r, n))
        return nullptr;
    return n;
}

// ---- Characters.

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// The native byte of a code point, when it has one.
bool NativeOf(uint32_t codepoint, char &r_byte) {
    // These code points have the same number as a native byte. The rest up to U+FFFF go through
    // the converter, and anything higher has no native byte.
    if (codepoint < 128 || (codepoint >= 160 && codepoint <= 255)) {
        r_byte = char(codepoint);
        return true;
    }
    if (codepoint > 0xffff)
        return false;
    return QKUnicodeCharToNative(char16_t(codepoint), r_byte);
}

// One UTF-8 sequence at bytes[*x_at] (end excluded); a bad one reads as its first byte's
// Windows-1252 character, so that nothing is lost and the scan always moves on.
uint32_t DecodeUTF8(const char *bytes, uint32_t end, uint32_t &x_at) {
    uint8_t b0 = uint8_t(bytes[x_at]);
    // The number of continuation bytes the first byte calls for. Bytes 0x80 to 0xC1 cannot start a
    // valid sequence and get 0.
    uint32_t need = b0 >= 0xf0 && b0 < 0xf5 ? 3 : b0 >= 0xe0 ? 2 : b0 >= 0xc2 && b0 < 0xe0 ? 1 : 0;
    // The chain above gives these bytes 2, since it only tests for 0xE0 and up.
    if (b0 >= 0xf5)
        need = 0;
    uint32_t cp = need == 3 ? b0 & 7 : need == 2 ? b0 & 15 : b0 & 31;
    // The first byte and all its continuation bytes must lie before the end, or the loop would
    // read past it.
    bool ok = need != 0 && end - x_at > need;
    for (uint32_t i = 1; ok && i <= need; i++) {
        uint8_t b = uint8_t(bytes[x_at + i]);
        ok = (b & 0xc0) == 0x80;
        // Each byte adds six bits. For E2 82 AC the value goes 2, then 130, then 8364, which is
        // U+20AC.
        cp = cp << 6 | (b & 0x3f);
    }
    // Refuses three- and four-byte forms of smaller numbers, surrogates, and numbers above
    // U+10FFFF. Overlong two-byte forms were already excluded by starting at 0xC2.
    if (ok)
        ok = !(need == 2 && (cp < 0x800 || (cp >= 0xd800 && cp < 0xe000))) && !(need == 3 && (cp < 0x10000 || cp > 0x10ffff));
    if (!ok) {
        x_at += 1;
        return QKNativeCharToUnicode(char(b0));
    }
    x_at += need + 1;
    return cp;
}

// A reference at bytes[at] == '&': its code point and the position after its ';'. Numbers
// above U+10FFFF and surrogates name nothing a text can hold and fail as a bad name does.
bool ParseReference(const char *bytes, uint32_t end, uint32_t at, uint32_t &r_codepoint, uint32_t &r_after) {
    // The ';' must come within 16 bytes of the '&', which leaves at most 15 for the name or number
    // and keeps a stray '&' from searching the whole text.
    uint32_t limit = end - at - 1 < 16 ? end - at - 1 : 16;
    uint32_t semicolon = 0;
    bool found = false;
    for (uint32_t i = 1; i <= limit && !found; i++)
        if (bytes[at + i] == ';') {
            semicolon = at + i;
            found = true;
        }
    if (!found)
        return false;
    const char *body = bytes + at + 1;
    uint32_t count = semicolon - at - 1;
    if (count == 0)
        return false;
    if (body[0] == '#') {
        bool hex = count > 1 && body[1] == 'x';
        uint32_t first = hex ? 2 : 1;
        // A '#' or "#x" without digits is no reference.
        if (first >= count)
            return false;
        uint64_t value = 0;
        for (uint32_t i = first; i < count; i++) {
            char c = body[i];
            uint32_t digit;
            if (c >= '0' && c <= '9')
                digit = uint32_t(c - '0');
            else if (hex && c >= 'a' && c <= 'f')
                digit = uint32_t(c - 'a' + 10);
            else if (hex && c >= 'A' && c <= 'F')
                digit = uint32_t(c - 'A' + 10);
            else
                return false;
            value = value * (hex ? 16 : 10) + digit;
            // Testing after each digit keeps the value small, so a long row of digits cannot
            // overflow.
            if (value > 0x10ffff)
                return false;
        }
        if (value >= 0xd800 && value < 0xe000)
            return false;
        // Numbers 128 to 159 are read as Windows-1252 bytes and not as control characters, so 128
        // gives the euro sign, U+20AC.
        if (value >= 128 && value < 160)
            value = QKUnicodeWindows1252HighToCodepoint(uint8_t(value));
        r_codepoint = uint32_t(value);
    } else if (!QKHTMLLookupEntity(body, count, r_codepoint)) {
        return false;
    }
    r_after = semicolon + 1;
    return true;
}

// ---- Styles.

bool SameStyle(const QKRunStyleRecord &a, const QKRunStyleRecord &b) {
    // With equal presence bits, only fields marked present are compared. Strings and names are
    // compared by pointer, so equal link texts from two separate tags count as different styles.
    if (a.presence != b.presence)
        return false;
    uint16_t p = a.presence;
    return (!(p & kQKRunStyleForeColor) || a.fore_pixel == b.fore_pixel) &&
           (!(p & kQKRunStyleBackColor) || a.back_pixel == b.back_pixel) &&
           (!(p & kQKRunStyleLinkText) || a.link_text == b.link_text) &&
           (!(p & kQKRunStyleImageSource) || a.image_source == b.image_source) &&
           (!(p & kQKRunStyleMetadata) || a.metadata == b.metadata) &&
           (!(p & kQKRunStyleTextFont) || a.text_font == b.text_font) &&
           (!(p & kQKRunStyleTextStyle) || a.text_style == b.text_style) &&
           (!(p & kQKRunStyleTextSize) || a.text_size == b.text_size) &&
           (!(p & kQKRunStyleTextShift) || a.text_shift == b.text_shift);
}

// The bottom entry is never popped, so there is always a top. The reference is good only until
// PushStyle grows the stack.
const QKRunStyleRecord &TopStyle(const HTMLReader &r) { return r.styles[r.style_count - 1].style; }

void PushStyle(HTMLReader &r, uint32_t tag, const QKRunStyleRecord &given) {
    // A copy first: the style given may be the top entry, which growing the stack moves.
    QKRunStyleRecord style = given;
    if (r.style_count == r.style_capacity) {
        uint32_t capacity = r.style_capacity * 2;
        void *grown = nullptr;
        if (!QKMemoryReallocate(r.styles, size_t(capacity) * sizeof(StyleEntry), grown))
            return; // the entry is dropped; its closing tag then finds nothing
        r.styles = static_cast<StyleEntry *>(grown);
        r.style_capacity = capacity;
    }
    r.styles[r.style_count++] = StyleEntry{tag, style};
}

// Pops down to and including the innermost entry of the tag; with bounded, never past a
// paragraph-level entry.
void PopStyleTag(HTMLReader &r, uint32_t tag, bool bounded) {
    // The loop ends at index 1, which protects the bottom entry. Entries above the match go with
    // it, so closing b also ends an i opened inside it; without a match the stack stays as it is.
    for (uint32_t i = r.style_count; i-- > 1;) {
        if (r.styles[i].tag == tag) {
            r.style_count = i;
            return;
        }
        // A closing inline tag inside a heading cannot reach an entry outside that heading.
        if (bounded && r.styles[i].tag < kTagParagraphLevel)
            return;
    }
}

// Ends inline styles left open in a paragraph, while the entry of a heading or pre stays until its
// own closing tag.
void PopToParagraphLevel(HTMLReader &r) {
    while (r.style_count > 1 && r.styles[r.style_count - 1].tag >= kTagParagraphLevel)
        r.style_count--;
}

// The text style to change: from plain when the style has none yet.
uint16_t &TextStyleOf(QKRunStyleRecord &x_style) {
    if ((x_style.presence & kQKRunStyleTextStyle) == 0) {
        x_style.presence |= kQKRunStyleTextStyle;
        x_style.text_style = kQKTextStylePlain;
    }
    return x_style.text_style;
}

// ---- Paragraphs and the pending text.

void StartParagraph(HTMLReader &r, const QKParagraphStyleRecord *given) {
    // Adds a paragraph to the ring at once, with the given style or none, and adds the list fields
    // from the current level.
    QKParagraphStyleRecord style = given != nullptr ? *given : QKParagraphStyleRecord{};
    if (r.list_count > 0) {
        ListLevel &level = r.lists[r.list_count - 1];
        // Only the first paragraph of an item shows the list's marker; the following ones take the
        // continuation style.
        uint32_t list_style = r.inside_li && r.li_paragraphs > 0 ? kQKListStyleSkip : level.style;
        style.presence |= kQKParagraphStyleListStyle;
        // Keeps the two alignment bits and writes the list style above them, then the depth less
        // one, in the layout the HTML writer reads.
        style.packed = (style.packed & 3u) | (list_style & 0xf) << 2 | ((r.list_count - 1) & 0xf) << 6;
        uint32_t index = 0;
        if (list_style != kQKListStyleSkip) {
            // An li's own value goes before the list's start, and each is used once. After a start
            // of 5 the first item gets index 5 and later items get none unless their li has a
            // value.
            if (r.inside_li && r.li_value != 0) {
                index = r.li_value;
                r.li_value = 0;
            } else if (level.start != 0) {
                index = level.start;
                level.start = 0;
            }
        }
        if (index != 0) {
            style.presence |= kQKParagraphStyleListIndex;
            style.list_index = uint16_t(index > 0xffff ? 0xffff : index);
        }
        r.li_paragraphs++;
    }
    // The previous paragraph is complete now, so its equal neighbouring blocks can be joined.
    if (r.ring != nullptr)
        r.ring->prevParagraph()->mergeEqualBlocks();
    QKParagraph *added = new (std::nothrow) QKParagraph(r.field);
    if (added == nullptr)
        return;
    // The switches are tested as well because "hidden" sets no presence bit.
    if (style.presence != 0 || style.switches != 0)
        QKParagraphImportParagraphStyle(*added, style);
    added->appendTo(r.ring);
    r.paragraph_pending = false;
    r.paragraph_open = true;
}

void Flush(HTMLReader &r) {
    if (r.pending.length == 0)
        return;
    // Text that follows a closed paragraph, or comes before any paragraph, opens one here.
    if (r.paragraph_pending || r.ring == nullptr)
        StartParagraph(r, nullptr);
    QKStringRef text = nullptr;
    // The pending length counts bytes, so UTF-16 text has half as many units.
    bool made = r.pending_unicode
                    ? QKStringCreateWithChars(reinterpret_cast<const char16_t *>(r.pending.bytes),
                                              r.pending.length / 2, text)
                    : QKStringCreateWithNativeChars(r.pending.bytes, r.pending.length, text);
    // The buffer keeps its memory for the next text, and clearing the failure mark lets collecting
    // go on after a growth that failed.
    r.pending.length = 0;
    r.pending.failed = false;
    if (!made || r.ring == nullptr) {
        QKValueRelease(text);
        return;
    }
    QKParagraph *last = r.ring->prevParagraph();
    // Text for a paragraph already at its maximum length is dropped.
    if (last->getLength() < kQKParagraphMaxLength) {
        QKBlock *block = last->appendRun(text);
        // Attributes the block already has would mix with the pending style, so they are removed
        // before it is applied.
        if (block->getAttributes() != nullptr)
            block->clearAttributes();
        block->importStyle(r.pending_style);
    }
    QKValueRelease(text);
}

void EndParagraph(HTMLReader &r) {
    // Does nothing between paragraphs, so a closing p followed by an opening one adds no empty
    // paragraph. Inline styles opened in between are kept too, and apply to the next paragraph.
    if (!r.paragraph_open && r.pending.length == 0)
        return;
    Flush(r);
    PopToParagraphLevel(r);
    r.paragraph_pending = true;
    r.paragraph_open = false;
}

// One character into the pending text (step 3 of the scan).
void AddChar(HTMLReader &r, uint32_t codepoint) {
    // Text inside a list but outside its items, such as spaces between li tags, is dropped.
    if (r.list_count > 0 && !r.inside_li)
        return;
    char byte = 0;
    bool native = NativeOf(codepoint, byte);
    const QKRunStyleRecord &top = TopStyle(r);
    // An image stands for one character, so pending text is flushed both before an image and after
    // it.
    bool image = (top.presence & kQKRunStyleImageSource) != 0 ||
                 (r.pending_style.presence & kQKRunStyleImageSource) != 0;
    // The first test compares opposite flags: native equal to pending_unicode means that the new
    // character and the pending text are of different kinds and cannot share a buffer.
    if (r.pending.length != 0 && (native == r.pending_unicode || image || !SameStyle(r.pending_style, top)))
        Flush(r);
    if (r.pending.length == 0) {
        r.pending_unicode = !native;
        r.pending_style = top;
    }
    if (native) {
        QKHTMLBufferAppendByte(r.pending, byte);
        return;
    }
    char16_t units[2];
    // One unit up to U+FFFF, otherwise a surrogate pair: U+1F600 becomes D83D DE00, four bytes in
    // the buffer.
    uint32_t n = codepoint > 0xffff ? QKUnicodeCodepointToSurrogates(codepoint, units) : (units[0] = char16_t(codepoint), 1);
    QKHTMLBufferAppend(r.pending, reinterpret_cast<const char *>(units), n * 2);
}

// Native bytes in bulk: the common case of plain text between tags.
void AddNativeBytes(HTMLReader &r, const char *bytes, uint32_t count) {
    if (count == 0 || (r.list_count > 0 && !r.inside_li))
        return;
    const QKRunStyleRecord &top = TopStyle(r);
    bool image = (top.presence & kQKRunStyleImageSource) != 0;
    if (image) {
        for (uint32_t i = 0; i < count; i++)
            AddChar(r, QKNativeCharToUnicode(bytes[i]));
        return;
    }
    // The same conditions as in AddChar must end the pending text here, or bytes of two styles or
    // kinds would land in one block.
    if (r.pending.length != 0 &&
        (r.pending_unicode || (r.pending_style.presence & kQKRunStyleImageSource) != 0 || !SameStyle(r.pending_style, top)))
        Flush(r);
    if (r.pending.length == 0) {
        r.pending_unicode = false;
        r.pending_style = top;
    }
    QKHTMLBufferAppend(r.pending, bytes, count);
}

// ---- Text and line breaks.

void ScanText(HTMLReader &r) {
    const char *b = r.bytes;
    uint32_t end = r.length, at = r.position;
    while (at < end) {
        char c = b[at];
        if (c == '\r' || c == '\n')
            break;
        // A '<' or '&' before a space or at the end of the input is ordinary text. Scan uses the
        // same test; if the two differed, this could stop without moving and Scan would loop
        // forever.
        if ((c == '<' || c == '&') && at + 1 < end && b[at + 1] != ' ')
            break;
        at++;
    }
    uint32_t from = r.position;
    r.position = at;
    r.after_opening_tag = false;
    if (!r.utf8) {
        AddNativeBytes(r, b + from, at - from);
        return;
    }
    // Takes runs of ASCII in bulk and decodes the rest one character at a time. The run ends only
    // at an ASCII byte or the end of the input, so its end never cuts a valid sequence.
    while (from < at) {
        uint32_t ascii = from;
        while (ascii < at && uint8_t(b[ascii]) < 0x80)
            ascii++;
        AddNativeBytes(r, b + from, ascii - from);
        from = ascii;
        while (from < at && uint8_t(b[from]) >= 0x80)
            AddChar(r, DecodeUTF8(b, at, from));
    }
}

void ScanReference(HTMLReader &r) {
    uint32_t codepoint = 0, after = 0;
    if (ParseReference(r.bytes, r.length, r.position, codepoint, after)) {
        r.position = after;
        AddChar(r, codepoint);
    } else {
        // Only the '&' is used up; what follows it is scanned again as normal input.
        r.position++;
        AddChar(r, '&');
    }
    r.after_opening_tag = false;
}

void ScanLineBreak(HTMLReader &r) {
    const char *b = r.bytes;
    uint32_t start = r.position, at = start;
    // Inside pre each break counts, with CR LF as one. Elsewhere a whole row of breaks is taken
    // together.
    if (r.pre) {
        if (b[at] == '\r' && at + 1 < r.length && b[at + 1] == '\n')
            at += 2;
        else
            at += 1;
    } else {
        while (at < r.length && (b[at] == '\r' || b[at] == '\n'))
            at++;
    }
    r.position = at;
    bool before_closing = at + 1 < r.length && b[at] == '<' && b[at + 1] == '/';
    // Breaks at the start or end of the input, after an opening tag or before a closing tag carry
    // no text and are dropped.
    if (r.after_opening_tag || start == 0 || before_closing || at >= r.length)
        return;
    if (!r.pre) {
        // A row of breaks becomes one space, so two words on separate lines stay apart. With
        // nothing pending, the space would only lead the next text and is left out.
        if (r.pending.length != 0)
            AddChar(r, ' ');
        return;
    }
    if (r.paragraph_open || r.pending.length != 0) {
        Flush(r);
        // All styles but the bottom entry end with the line; a later closing tag for one of them
        // finds no entry.
        r.style_count = 1;
    }
    // Each break in pre starts a paragraph at once, so an empty line becomes an empty paragraph.
    StartParagraph(r, nullptr);
}

// ---- Tags.

// An attribute value with its references decoded, as native text into the scratch buffer.
// In UTF-8 mode the bytes are decoded too, so that a non-ASCII value keeps its characters.
void DecodeValue(HTMLReader &r, uint32_t from, uint32_t to) {
    QKHTMLBuffer &out = r.attributes.values;
    for (uint32_t at = from; at < to;) {
        char c = r.bytes[at];
        uint32_t codepoint = 0, after = 0;
        // The value's end is the limit, so a reference cannot take its ';' from beyond the closing
        // quote.
        if (c == '&' && ParseReference(r.bytes, to, at, codepoint, after)) {
            char byte;
            // Values are kept as native text, so a character without a native byte becomes '?'.
            QKHTMLBufferAppendByte(out, NativeOf(codepoint, byte) ? byte : '?');
            at = after;
        } else if (r.utf8 && uint8_t(c) >= 0x80) {
            char byte;
            codepoint = DecodeUTF8(r.bytes, to, at);
            QKHTMLBufferAppendByte(out, NativeOf(codepoint, byte) ? byte : '?');
        } else {
            QKHTMLBufferAppendByte(out, c);
            at++;
        }
    }
}

// Reads the attributes from the position to the tag's '>' (or "/>"); false when the tag
// runs past the end of the input.
bool ReadAttributes(HTMLReader &r) {
    TagAttributes &a = r.attributes;
    // Only these flags are reset; the scratch buffer starts again at zero and keeps its memory.
    memset(a.present, 0, sizeof a.present);
    a.values.length = 0;
    a.values.failed = false;
    const char *b = r.bytes;
    uint32_t end = r.length, at = r.position, count = 0;
    for (;;) {
        while (at < end && IsSpace(b[at]))
            at++;
        if (at >= end)
            return false;
        if (b[at] == '>') {
            r.position = at + 1;
            return true;
        }
        if (b[at] == '/' && at + 1 < end && b[at + 1] == '>') {
            r.position = at + 2;
            return true;
        }
        uint32_t name = at;
        while (at < end && b[at] != '=' && b[at] != '>' && !IsSpace(b[at]))
            at++;
        uint32_t name_length = at - name;
        if (name_length == 0) // a lone '/' or '=': skip it
            at++;
        while (at < end && IsSpace(b[at]))
            at++;
        uint32_t value = at, value_end = at;
        bool has_value = at < end && b[at] == '=' && name_length != 0;
        if (has_value) {
            at++;
            while (at < end && IsSpace(b[at]))
                at++;
            if (at >= end)
                return false;
            // A quoted value runs to the same kind of quote, so it may hold '>', spaces and the
            // other quote. Without that quote the whole tag is given up.
            if (b[at] == '"' || b[at] == '\'') {
                char quote = b[at++];
                value = at;
                while (at < end && b[at] != quote)
                    at++;
                if (at >= end)
                    return false;
                value_end = at++;
            } else {
                value = at;
                while (at < end && b[at] != '>' && !IsSpace(b[at]))
                    at++;
                value_end = at;
            }
        }
        uint32_t attribute = 0;
        // Unknown attributes are read past in full, so their values cannot be taken for names. For
        // a repeated attribute, the later offset, length and order replace the earlier ones.
        if (name_length != 0 && LookupAttribute(b + name, name_length, attribute)) {
            a.present[attribute] = true;
            a.order[attribute] = count++;
            a.offset[attribute] = a.values.length;
            if (has_value)
                DecodeValue(r, value, value_end);
            // An attribute without a value is present with length 0, which is enough for words
            // such as "hgrid".
            a.length[attribute] = a.values.length - a.offset[attribute];
        }
    }
}

bool Has(const HTMLReader &r, uint32_t attribute) { return r.attributes.present[attribute]; }

// The length has a meaning only when Has is true, and the bytes last only until the next tag is
// read. They are counted, not zero-terminated.
const char *ValueOf(const HTMLReader &r, uint32_t attribute, uint32_t &r_length) {
    r_length = r.attributes.length[attribute];
    if (r.attributes.values.bytes == nullptr)
        return "";
    return r.attributes.values.bytes + r.attributes.offset[attribute];
}

// Exact case matters here: list types "a" and "A" are different styles.
bool ValueEquals(const HTMLReader &r, uint32_t attribute, const char *text) {
    uint32_t length = 0;
    const char *v = ValueOf(r, attribute, length);
    return strlen(text) == length && memcmp(v, text, length) == 0;
}

bool ValueContainsCaseless(const HTMLReader &r, uint32_t attribute, const char *text) {
    uint32_t length = 0, n = uint32_t(strlen(text));
    const char *v = ValueOf(r, attribute, length);
    for (uint32_t i = 0; i + n <= length; i++)
        if (CaselessEqual(v + i, n, text))
            return true;
    return false;
}

// A decimal number with an optional sign, saturated; false when there is none.
bool NumberOf(const HTMLReader &r, uint32_t attribute, int64_t &r_value, bool *r_signed = nullptr) {
    uint32_t length = 0;
    const char *v = ValueOf(r, attribute, length);
    uint32_t i = 0;
    while (i < length && IsSpace(v[i]))
        i++;
    bool negative = false, sign = false;
    if (i < length && (v[i] == '+' || v[i] == '-')) {
        negative = v[i] == '-';
        sign = true;
        i++;
    }
    uint32_t digits = i;
    int64_t value = 0;
    // Digits stop being added once the value reaches the 31-bit limit, so the 64-bit sum cannot
    // overflow. Anything after the digits is ignored: "12px" gives 12.
    for (; i < length && v[i] >= '0' && v[i] <= '9'; i++)
        if (value < 0x7fffffff)
            value = value * 10 + (v[i] - '0');
    // Without digits r_value keeps what the caller put there, which some callers use as their
    // default.
    if (i == digits)
        return false;
    if (value > 0x7fffffff)
        value = 0x7fffffff;
    r_value = negative ? -value : value;
    if (r_signed != nullptr)
        *r_signed = sign;
    return true;
}

// Out-of-range numbers stop at the nearest limit instead of wrapping: 40000 becomes 32767 here.
int16_t Clamp16(int64_t v) { return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }
uint8_t Clamp8(int64_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }
uint16_t ClampU16(int64_t v) { return uint16_t(v < 0 ? 0 : v > 0xffff ? 0xffff : v); }

bool ColorOf(const HTMLReader &r, uint32_t attribute, uint32_t &r_pixel) {
    uint32_t length = 0;
    const char *v = ValueOf(r, attribute, length);
    QKStringRef text = nullptr;
    if (!QKStringCreateWithNativeChars(v, length, text))
        return false;
    QKColor color = {};
    bool ok = QKDisplay::parseColor(text, color, nullptr);
    QKValueRelease(text);
    // Keeps the high byte of each 16-bit component as 0xRRGGBB. The pixel is written only on
    // success, so a bad colour leaves the inherited one in place.
    if (ok)
        r_pixel = uint32_t(color.red >> 8) << 16 | uint32_t(color.green >> 8) << 8 | uint32_t(color.blue >> 8);
    return ok;
}

// The attributes of a p tag.
void ParagraphAttributes(HTMLReader &r, QKParagraphStyleRecord &r_style, uint16_t *&r_tabs) {
    // The caller owns the array returned in r_tabs and must keep it until the style has been used,
    // because r_style.tabs points into it.
    r_style = QKParagraphStyleRecord{};
    r_tabs = nullptr;
    if (Has(r, kAttrAlign)) {
        static const char *const kAligns[] = {"left", "center", "right", "justify"};
        uint32_t length = 0;
        const char *v = ValueOf(r, kAttrAlign, length);
        for (uint32_t i = 0; i < 4; i++)
            if (CaselessEqual(v, length, kAligns[i])) {
                r_style.presence |= kQKParagraphStyleTextAlign;
                // The code goes into the two lowest bits, still zero here. An unknown word sets
                // nothing, presence bit included.
                r_style.packed |= i;
            }
    }
    struct Measure {
        uint32_t attribute, bit;
        int16_t QKParagraphStyleRecord::*slot;
    };
    static const Measure kMeasures[] = {
        {kAttrFirstindent, kQKParagraphStyleFirstIndent, &QKParagraphStyleRecord::first_indent},
        {kAttrListindent, kQKParagraphStyleListIndent, &QKParagraphStyleRecord::list_indent},
        {kAttrLeftindent, kQKParagraphStyleLeftIndent, &QKParagraphStyleRecord::left_indent},
        {kAttrRightindent, kQKParagraphStyleRightIndent, &QKParagraphStyleRecord::right_indent},
        {kAttrSpaceabove, kQKParagraphStyleSpaceAbove, &QKParagraphStyleRecord::space_above},
        {kAttrSpacebelow, kQKParagraphStyleSpaceBelow, &QKParagraphStyleRecord::space_below},
    };
    int64_t n = 0;
    // A value without a number leaves the field unset instead of setting it to zero.
    for (const Measure &m : kMeasures)
        if (Has(r, m.attribute) && NumberOf(r, m.attribute, n)) {
            r_style.presence |= m.bit;
            r_style.*m.slot = Clamp16(n);
        }
    // The first and the list indent share one slot: the list indent wins, as written.
    if ((r_style.presence & kQKParagraphStyleListIndent) != 0)
        r_style.presence &= ~kQKParagraphStyleFirstIndent;
    if (Has(r, kAttrTabstops)) {
        uint32_t length = 0;
        const char *v = ValueOf(r, kAttrTabstops, length);
        QKStringRef text = nullptr;
        uint16_t count = 0;
        // A context of its own takes the parser's errors, so a bad tab list is simply left out and
        // does not end the import.
        QKExecutionContext ctx;
        if (QKStringCreateWithNativeChars(v, length, text) &&
            QKFieldParseTabList(ctx, kQKFieldTabListStops, text, r_tabs, count)) {
            r_style.presence |= kQKParagraphStyleTabStops;
            r_style.tabs = r_tabs;
            r_style.tab_count = count;
        }
        QKValueRelease(text);
    }
    if (Has(r, kAttrBorderwidth) && NumberOf(r, kAttrBorderwidth, n)) {
        r_style.presence |= kQKParagraphStyleBorderWidth;
        r_style.border_width = Clamp8(n);
    }
    if (Has(r, kAttrPadding) && NumberOf(r, kAttrPadding, n)) {
        r_style.presence |= kQKParagraphStylePadding;
        r_style.padding = Clamp8(n);
    }
    if (Has(r, kAttrBgcolor) && ColorOf(r, kAttrBgcolor, r_style.background_pixel))
        r_style.presence |= kQKParagraphStyleBackgroundColor;
    if (Has(r, kAttrBordercolor) && ColorOf(r, kAttrBordercolor, r_style.border_pixel))
        r_style.presence |= kQKParagraphStyleBorderColor;
    struct Switch {
        uint32_t on, off, bit;
        uint8_t flag;
    };
    // "nowrap" stands on the on side because the switch it sets means "don't wrap".
    static const Switch kSwitches[] = {
        {kAttrHgrid, kAttrNohgrid, kQKParagraphStyleHGrid, kQKParagraphSwitchHGrid},
        {kAttrVgrid, kAttrNovgrid, kQKParagraphStyleVGrid, kQKParagraphSwitchVGrid},
        {kAttrNowrap, kAttrWrap, kQKParagraphStyleDontWrap, kQKParagraphSwitchDontWrap},
    };
    // The on word wins when both are given. The off word sets only the presence bit, which records
    // an explicit "off".
    for (const Switch &s : kSwitches) {
        if (Has(r, s.on)) {
            r_style.presence |= s.bit;
            r_style.switches |= s.flag;
        } else if (Has(r, s.off)) {
            r_style.presence |= s.bit;
        }
    }
    if (Has(r, kAttrHidden))
        r_style.switches |= kQKParagraphSwitchHidden;
    uint32_t length = 0;
    const char *meta = ValueOf(r, kAttrMetadata, length);
    if (Has(r, kAttrMetadata) && length != 0) {
        QKStringRef s = KeepString(r, meta, length);
        if (s != nullptr) {
            r_style.presence |= kQKParagraphStyleMetadata;
            r_style.metadata = s;
        }
    }
}

// The size a font tag's size attribute gives; 0 for none.
uint16_t FontSizeOf(const HTMLReader &r) {
    int64_t v = 0;
    bool sign = false;
    if (!NumberOf(r, kAttrSize, v, &sign) || v == 0)
        return 0;
    // A number without a sign is the size itself; a sign selects from the fixed steps below. So
    // "3" gives 3 and "+3" gives 25.
    if (!sign)
        return ClampU16(v);
    switch (v) {
    case -4: return 14;
    case -3: return 8;
    case -2: return 10;
    case -1: return 12;
    case 1: return 17;
    case 2: return 20;
    case 3: return 25;
    default: return v >= 4 ? ClampU16(v + 4) : 8;
    }
}

// Starts from a copy of the current style, so nested tags add up. The entry is pushed even when
// the attributes gave nothing, so that the closing tag finds its partner.
void InlineTag(HTMLReader &r, uint32_t tag) {
    QKRunStyleRecord style = TopStyle(r);
    switch (tag) {
    case kTagA: {
        bool href = Has(r, kAttrHref), name = Has(r, kAttrName);
        if (href || name) {
            // With both attributes in one tag, the later one supplies the link text.
            uint32_t which = href && (!name || r.attributes.order[kAttrHref] > r.attributes.order[kAttrName])
                                 ? kAttrHref
                                 : kAttrName;
            uint32_t length = 0;
            const char *v = ValueOf(r, which, length);
            if (QKStringRef s = KeepString(r, v, length)) {
                style.presence |= kQKRunStyleLinkText;
                style.link_text = s;
            }
            // Only "href" makes the text a link; "name" stores the link text without the link
            // style, the same split the HTML writer uses.
            if (which == kAttrHref)
                TextStyleOf(style) |= kQKTextStyleLink;
        } else {
            TextStyleOf(style) |= kQKTextStyleLink;
        }
        break;
    }
    case kTagFont: {
        if (Has(r, kAttrFace)) {
            uint32_t length = 0;
            const char *v = ValueOf(r, kAttrFace, length);
            if (QKNameRef n = KeepName(r, v, length)) {
                style.presence |= kQKRunStyleTextFont;
                style.text_font = n;
            }
        }
        if (Has(r, kAttrColor) && ColorOf(r, kAttrColor, style.fore_pixel))
            style.presence |= kQKRunStyleForeColor;
        if (Has(r, kAttrBgcolor) && ColorOf(r, kAttrBgcolor, style.back_pixel))
            style.presence |= kQKRunStyleBackColor;
        // Size 0 means none was given, and the surrounding size stays.
        if (uint16_t size = Has(r, kAttrSize) ? FontSizeOf(r) : 0) {
            style.presence |= kQKRunStyleTextSize;
            style.text_size = size;
        }
        break;
    }
    case kTagB:
    case kTagStrong: {
        uint16_t &word = TextStyleOf(style);
        // The weight is a field of several bits, so the old one must be cleared before the new one
        // is set.
        word = uint16_t((word & ~kQKTextStyleWeightMask) | kQKTextStyleWeightBold);
        break;
    }
    case kTagI:
    case kTagEm: TextStyleOf(style) |= kQKTextStyleItalic; break;
    case kTagU: TextStyleOf(style) |= kQKTextStyleUnderline; break;
    case kTagStrike: TextStyleOf(style) |= kQKTextStyleStrikeout; break;
    case kTagBox: TextStyleOf(style) |= kQKTextStyleBox; break;
    case kTagThreeDBox: TextStyleOf(style) |= kQKTextStyleThreeDBox; break;
    case kTagCondensed:
    case kTagExpanded: {
        uint16_t &word = TextStyleOf(style);
        // The width field starts at bit 4: condensed is 3 << 4, or 48, and expanded is 7 << 4, or
        // 112. Without clearing, condensed inside expanded would stay 7.
        word = uint16_t((word & ~kQKTextStyleWidthMask) | (tag == kTagCondensed ? 3 : 7) << 4);
        break;
    }
    case kTagSub:
    case kTagSup: {
        // The default shift, kept when the attribute is missing or has no number. Positive is sub
        // and negative is sup, as in the HTML writer.
        int64_t shift = tag == kTagSub ? 4 : -4;
        if (Has(r, kAttrShift))
            NumberOf(r, kAttrShift, shift);
        style.presence |= kQKRunStyleTextShift;
        style.text_shift = Clamp16(shift);
        break;
    }
    case kTagSpan:
        if (Has(r, kAttrMetadata)) {
            uint32_t length = 0;
            const char *v = ValueOf(r, kAttrMetadata, length);
            if (QKStringRef s = KeepString(r, v, length)) {
                style.presence |= kQKRunStyleMetadata;
                style.metadata = s;
            }
        }
        break;
    default: break;
    }
    PushStyle(r, tag, style);
}

// Serves blockquote, dt and dd too, which keep the current style. The paragraph starts at once, so
// an empty heading still makes one; the caller must have ended the previous paragraph.
void HeadingTag(HTMLReader &r, uint32_t tag) {
    QKRunStyleRecord style = TopStyle(r);
    if (tag >= kTagH1 && tag <= kTagH6) {
        static const uint16_t kSizes[] = {34, 24, 18, 14, 12, 10};
        style.presence |= kQKRunStyleTextStyle | kQKRunStyleTextSize;
        style.text_style = tag == kTagH1 + 4 ? 343 : 87;
        style.text_size = kSizes[tag - kTagH1];
    }
    StartParagraph(r, nullptr);
    PushStyle(r, tag, style);
}

// A br or hr: a new paragraph like the last one, continuing its list item.
void BreakTag(HTMLReader &r) {
    // Pending text belongs before the break, so it has to reach its paragraph first.
    Flush(r);
    if (r.ring == nullptr) {
        StartParagraph(r, nullptr);
        return;
    }
    // Taken before the new paragraph is added, because afterwards the ring's last paragraph is the
    // new one.
    QKParagraph *previous = r.ring->prevParagraph();
    r.ring->prevParagraph()->mergeEqualBlocks();
    QKParagraph *added = new (std::nothrow) QKParagraph(r.field);
    if (added == nullptr)
        return;
    added->copyAttributes(previous);
    // The copy would otherwise show a second marker for the same item, so it becomes a
    // continuation at the same depth.
    if (previous->getListStyle() != 0) {
        uint32_t depth = previous->getListDepth();
        QKParagraphSetListStyle(*added, kQKListStyleSkip);
        QKParagraphSetListDepth(*added, depth);
    }
    // The copied number belongs to the item's first paragraph and must not appear twice.
    QKParagraphSetListIndex(*added, 0);
    added->appendTo(r.ring);
    r.paragraph_pending = false;
    r.paragraph_open = true;
}

void ListTag(HTMLReader &r, uint32_t tag) {
    EndParagraph(r);
    // A list nested deeper than 16 adds no level; its items go on in the innermost one.
    if (r.list_count == kMaxListLevels)
        return;
    // A new list starts outside any item, so text before its first li is dropped.
    r.inside_li = false;
    r.li_paragraphs = 0;
    static const char *const kTypes[] = {"", "disc", "circle", "square", "1", "a", "A", "i", "I"};
    uint32_t style = tag == kTagOl ? kQKListStyleDecimal : kQKListStyleDisc;
    // The index of the matching type is the style code. An unknown type keeps the default for ol
    // or ul.
    if (Has(r, kAttrType))
        for (uint32_t i = 0; i < 9; i++)
            if (ValueEquals(r, kAttrType, kTypes[i])) {
                style = i;
                break;
            }
    int64_t start = 0;
    if (Has(r, kAttrStart) && NumberOf(r, kAttrStart, start) && start < 0)
        start = 0;
    // Start is held between 0 and 65535, with 0 meaning that none was given.
    r.lists[r.list_count++] = ListLevel{tag, style, uint32_t(start > 0xffff ? 0xffff : start)};
}

void CloseListTag(HTMLReader &r, uint32_t tag) {
    EndParagraph(r);
    // Also drops levels left open inside the matching one. A closing tag without a matching list
    // leaves the levels as they are.
    for (uint32_t i = r.list_count; i-- > 0;)
        if (r.lists[i].tag == tag) {
            r.list_count = i;
            break;
        }
    r.inside_li = false;
}

void MetaTag(HTMLReader &r) {
    // Text converted from UTF-16 is UTF-8 whatever the markup declares, so a declaration must not
    // change how it is decoded.
    if (r.from_unicode)
        return;
    // Only a meta that names a charset changes the mode, so that a later meta with other
    // content (a generator's name) leaves a declared UTF-8 in force.
    if (Has(r, kAttrCharset))
        r.utf8 = ValueContainsCaseless(r, kAttrCharset, "utf-8");
    else if (Has(r, kAttrContent) && ValueContainsCaseless(r, kAttrContent, "charset"))
        r.utf8 = ValueContainsCaseless(r, kAttrContent, "utf-8");
}

void ImageTag(HTMLReader &r) {
    QKRunStyleRecord style = TopStyle(r);
    uint32_t length = 0;
    const char *src = ValueOf(r, kAttrSrc, length);
    // Without "src" the source is an empty string, so the character is still marked as an image.
    if (QKStringRef s = KeepString(r, Has(r, kAttrSrc) ? src : "", Has(r, kAttrSrc) ? length : 0)) {
        style.presence |= kQKRunStyleImageSource;
        style.image_source = s;
    }
    const char *c = ValueOf(r, kAttrChar, length);
    // Only the first byte of "char" is used, and a space stands in when there is none.
    char ch = Has(r, kAttrChar) && length > 0 ? c[0] : ' ';
    PushStyle(r, kTagImg, style);
    // The entry exists only while its one character is added. PushStyle may have dropped it for
    // lack of memory, so the top is popped only if it really is the img entry.
    uint32_t pushed = r.style_count;
    AddChar(r, QKNativeCharToUnicode(ch));
    if (r.style_count == pushed && r.styles[pushed - 1].tag == kTagImg)
        r.style_count--;
}

void ApplyTag(HTMLReader &r, uint32_t tag, bool closing) {
    switch (tag) {
    case kTagP:
        EndParagraph(r);
        // Inside a list, a p outside an item starts no paragraph.
        if (!closing && (r.list_count == 0 || r.inside_li)) {
            QKParagraphStyleRecord style;
            uint16_t *tabs = nullptr;
            ParagraphAttributes(r, style, tabs);
            StartParagraph(r, &style);
            // The style pointed into this array, so it can go only after StartParagraph has used
            // it.
            QKMemoryDeleteArray(tabs);
        }
        break;
    case kTagLi:
        EndParagraph(r);
        r.inside_li = !closing;
        if (!closing) {
            int64_t value = 0;
            if (!Has(r, kAttrValue) || !NumberOf(r, kAttrValue, value) || value < 0)
                value = 0;
            // The number waits here until the item's first paragraph takes it. A missing,
            // unreadable or negative value counts as 0, meaning none.
            r.li_value = uint32_t(value > 0xffff ? 0xffff : value);
            r.li_paragraphs = 0;
        }
        break;
    case kTagBlockquote:
    case kTagDt:
    case kTagDd:
        EndParagraph(r);
        if (!closing)
            HeadingTag(r, tag);
        else
            PopStyleTag(r, tag, false);
        break;
    case kTagBr:
    case kTagHr:
        if (!closing)
            BreakTag(r);
        break;
    case kTagOl:
    case kTagUl:
        if (closing)
            CloseListTag(r, tag);
        else
            ListTag(r, tag);
        break;
    case kTagPre:
        // Changes only how line breaks are read and which styles are on the stack; the current
        // paragraph goes on.
        r.pre = !closing;
        if (!closing)
            PushStyle(r, tag, TopStyle(r));
        else
            PopStyleTag(r, tag, false);
        break;
    case kTagImg:
        if (!closing)
            ImageTag(r);
        break;
    case kTagMeta:
        if (!closing)
            MetaTag(r);
        break;
    default:
        if (tag >= kTagH1 && tag <= kTagH6) {
            EndParagraph(r);
            if (!closing)
                HeadingTag(r, tag);
            else
                PopStyleTag(r, tag, false);
        } else if ((tag >= kTagA && tag <= kTagSpan) || tag == kTagEm || tag == kTagStrong) {
            if (closing)
                PopStyleTag(r, tag, true);
            else
                InlineTag(r, tag);
        }
        break;
    }
}

// At '<' followed by a character other than a space.
void ScanTag(HTMLReader &r) {
    const char *b = r.bytes;
    uint32_t at = r.position + 1, end = r.length;
    // The '/' is skipped so that opening and closing tags share one name lookup.
    bool closing = at < end && b[at] == '/';
    if (closing)
        at++;
    uint32_t name = at;
    while (at < end && b[at] != '>' && !IsSpace(b[at]))
        at++;
    uint32_t tag = LookupTag(b + name, at - name);
    r.position = at;
    // Attributes are read even for unknown and closing tags, since this is what moves the position
    // past the '>'.
    if (!ReadAttributes(r)) {
        r.position = end; // a tag that runs past the end is dropped
        return;
    }
    if (tag != kTagNone)
        ApplyTag(r, tag, closing);
    // Set for unknown opening tags as well, so a line break after one of them is dropped too.
    r.after_opening_tag = !closing;
}

// Chooses a reader by the byte at the position, and each of them moves at least one byte on, so
// the loop ends. ScanText gets what the others do not claim, such as '<' before a space.
void Scan(HTMLReader &r) {
    while (r.position < r.length) {
        char c = r.bytes[r.position];
        bool next = r.position + 1 < r.length && r.bytes[r.position + 1] != ' ';
        if (c == '<' && next)
            ScanTag(r);
        else if (c == '&' && next)
            ScanReference(r);
        else if (c == '\r' || c == '\n')
            ScanLineBreak(r);
        else
            ScanText(r);
    }
    // Text after the last tag is still pending and would be lost without this.
    Flush(r);
    r.style_count = 1;
}

// The bytes of the value and whether they are UTF-8 from a UTF-16 string. r_owned, when
// set, is a buffer to free.
void InputOf(QKValueRef value, const char *&r_bytes, uint32_t &r_length, bool &r_unicode, char *&r_owned) {
    // A null, a value of another type or a failed conversion leaves this empty input, which
    // importHTML turns into one empty paragraph.
    r_bytes = "";
    r_length = 0;
    r_unicode = false;
    r_owned = nullptr;
    if (value == nullptr)
        return;
    uint32_t type = QKValueGetTypeCode(value);
    if (type == kQKValueTypeCodeData) {
        QKDataRef data = static_cast<QKDataRef>(value);
        r_length = QKDataGetByteCount(data);
        if (r_length != 0)
            r_bytes = reinterpret_cast<const char *>(QKDataGetBytePtr(data));
        return;
    }
    QKStringRef text = nullptr;
    if (type == kQKValueTypeCodeString)
        text = static_cast<QKStringRef>(value);
    else if (type == kQKValueTypeCodeName)
        text = QKNameGetString(static_cast<QKNameRef>(value));
    else
        return;
    // The bytes belong to the string and are not copied, so the value must stay alive during the
    // scan.
    if (QKStringIsNative(text)) {
        r_bytes = QKStringGetNativeCharsAndLength(text, r_length);
        return;
    }
    uint32_t count = 0;
    // A string that is not native is scanned as UTF-8, in a buffer the caller frees through
    // r_owned.
    if (QKStringConvertToUTF8(text, r_owned, count)) {
        r_bytes = r_owned;
        r_length = count;
        r_unicode = true;
    }
}

} // namespace

// Prepares the reader, scans once and hands the ring to the caller. Bad markup is no failure;
// false means that the style stack or a paragraph could not be allocated.
bool QKField::importHTML(QKValueRef value, QKParagraph *&r_paragraphs) {
    r_paragraphs = nullptr;
    HTMLReader r = {};
    r.field = this;
    char *owned = nullptr;
    InputOf(value, r.bytes, r.length, r.from_unicode, owned);
    r.utf8 = r.from_unicode;
    // No paragraph exists yet, so the first text has to create one.
    r.paragraph_pending = true;
    r.after_opening_tag = true;
    r.pending.step = 4096;
    void *styles = nullptr;
    if (!QKMemoryAllocate(16 * sizeof(StyleEntry), styles)) {
        QKMemoryDeallocate(owned);
        return false;
    }
    r.styles = static_cast<StyleEntry *>(styles);
    r.style_capacity = 16;
    // The unstyled bottom entry must be there before the scan, since TopStyle reads the stack
    // without testing for an empty one.
    r.styles[0] = StyleEntry{kTagNone, QKRunStyleRecord{}};
    r.style_count = 1;
    Scan(r);
    // An import always gives at least one paragraph when memory allows, even for empty input.
    if (r.ring == nullptr)
        StartParagraph(r, nullptr);
    // StartParagraph joins blocks only in the paragraph before the new one, so the last paragraph
    // is done here.
    if (r.ring != nullptr)
        r.ring->prevParagraph()->mergeEqualBlocks();
    // Released only now, because styles on the stack and pending text refer to these values
    // without a reference of their own.
    for (uint32_t i = 0; i < r.made_count; i++)
        QKValueRelease(r.made[i]);
    QKMemoryDeallocate(r.made);
    QKMemoryDeallocate(r.styles);
    QKHTMLBufferFree(r.pending);
    QKHTMLBufferFree(r.attributes.values);
    // The scan read straight from this buffer, so it had to last until here.
    QKMemoryDeallocate(owned);
    r_paragraphs = r.ring;
    return r.ring != nullptr;
}
