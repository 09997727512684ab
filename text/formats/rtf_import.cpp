// The RTF reader, and the field's import over it.
//
// One pass: a tokenizer (groups, characters, control words with an optional parameter, \bin
// data) feeds a loop that keeps a stack of group states and sends every token to the
// handler of the current group's destination: document text, the font, colour, list and
// list-override tables, old-style paragraph numbering, list and level texts, and field
// instructions. Text collects in a pending buffer (code-page bytes, converted to UTF-16 when
// the code page changes or the text is flushed) and goes to the sink as one run per change
// of format, each paragraph's record before its first run.
//
// Control words the engine's own writer and common word processors use are known; all
// others are skipped. The first error ends the reading: 1 a conversion failure, 2 '}' with no
// group open, 3 no memory for a group, 4 a bad or cut-off \'hh, 5 the input ending after a
// backslash or inside \bin data, 6 a control word over 31 letters, 8 a parameter over 19
// characters. Parameters saturate at the 32-bit range.
#include "text/formats/rtf.h"

#include "foundation/unicode/unicode.h"
#include "platform/services/system_services.h"
#include "text/field/field.h"
#include "text/model/paragraph.h"
#include "text/model/paragraph_attributes.h"
#include "text/text_style.h"
#include "util/number_conversion.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// ---------------------------------------------------------------------------------------
// Control words.

enum WordCode : uint16_t {
    // Zero, so a freshly cleared Token carries this code; LookUpWord also returns it for a word
    // the table lacks.
    kWordUnknown = 0,
    kWordBin = 4,
    // Shared by the star symbol and by words such as "info" and "pict" whose groups are passed
    // over. The font table has to tell the star from those words and looks at Token::byte for it.
    kWordSkipDestination = 7,
    // "\line" and a backslash before a line feed both map here, and DocumentWord ends the
    // paragraph for them just as for "\par".
    kWordLine = 8,
    kWordTab = 9,
    kWordU = 10,
    kWordPar = 11,
    kWordPard = 12,
    kWordUc = 13,
    kWordDeff = 14,
    kWordFonttbl = 15,
    kWordF = 16,
    kWordFcharset = 17,
    kWordFs = 18,
    kWordCpg = 19,
    kWordFname = 20,
    kWordColortbl = 21,
    kWordRed = 22,
    kWordBlue = 23,
    kWordGreen = 24,
    kWordB = 25,
    kWordDn = 26,
    kWordI = 27,
    kWordPlain = 28,
    kWordStrike = 29,
    kWordUl = 30,
    kWordUlnone = 31,
    kWordUp = 32,
    kWordNosupersub = 33,
    kWordCf = 34,
    // "cb", "chcbpat" and "highlight" all lead here. The writer puts the first two side by side
    // with the same index, so reading both sets the same colour twice.
    kWordCb = 35,
    kWordAnsi = 36,
    kWordMac = 37,
    kWordPc = 38,
    kWordPca = 39,
    kWordAnsicpg = 40,
    kWordCell = 41,
    kWordRow = 42,
    kWordBullet = 43,
    kWordLquote = 44,
    kWordRquote = 45,
    kWordLdblquote = 46,
    kWordRdblquote = 47,
    kWordPn = 48,
    kWordPnlvl = 50,
    kWordPnlvlblt = 51,
    kWordPnlvlbody = 52,
    kWordPndec = 53,
    kWordPnlcltr = 54,
    kWordPnlcrm = 55,
    kWordPnucltr = 56,
    kWordPnucrm = 57,
    kWordPntxtb = 58,
    kWordPntxta = 59,
    kWordListtable = 60,
    kWordList = 61,
    kWordListid = 62,
    kWordListlevel = 63,
    kWordListtext = 64,
    kWordLevelnfc = 65,
    kWordLeveltext = 66,
    kWordListoverridetable = 67,
    kWordListoverride = 68,
    kWordLs = 69,
    kWordIlvl = 70,
    kWordCbpat = 71,
    kWordBrdrw = 72,
    kWordBrdrcf = 73,
    kWordBrdsp = 74,
    kWordFi = 75,
    kWordLi = 76,
    kWordRi = 77,
    kWordSb = 78,
    kWordSa = 79,
    kWordQl = 80,
    kWordQc = 81,
    kWordQr = 82,
    kWordTx = 83,
    kWordField = 84,
    kWordFldinst = 85,
    kWordFldrslt = 86,
};

struct WordEntry {
    const char *word;
    WordCode code;
};

// Sorted by byte value for the binary search; a control symbol is a one-character word.
const WordEntry kWords[] = {
    {"\n", kWordLine},
    {"*", kWordSkipDestination},
    {"ansi", kWordAnsi},
    {"ansicpg", kWordAnsicpg},
    {"b", kWordB},
    {"bin", kWordBin},
    {"blue", kWordBlue},
    {"brdrcf", kWordBrdrcf},
    {"brdrw", kWordBrdrw},
    {"brdsp", kWordBrdsp},
    {"bullet", kWordBullet},
    {"cb", kWordCb},
    {"cbpat", kWordCbpat},
    {"cell", kWordCell},
    {"cf", kWordCf},
    {"chcbpat", kWordCb},
    {"colortbl", kWordColortbl},
    {"cpg", kWordCpg},
    {"deff", kWordDeff},
    {"dn", kWordDn},
    {"f", kWordF},
    {"fcharset", kWordFcharset},
    {"fi", kWordFi},
    {"field", kWordField},
    {"fldinst", kWordFldinst},
    {"fldrslt", kWordFldrslt},
    {"fname", kWordFname},
    {"fonttbl", kWordFonttbl},
    {"fs", kWordFs},
    {"green", kWordGreen},
    {"header", kWordSkipDestination},
    {"highlight", kWordCb},
    {"i", kWordI},
    {"ilvl", kWordIlvl},
    {"info", kWordSkipDestination},
    {"ldblquote", kWordLdblquote},
    {"levelnfc", kWordLevelnfc},
    {"leveltext", kWordLeveltext},
    {"li", kWordLi},
    {"line", kWordLine},
    {"list", kWordList},
    {"listid", kWordListid},
    {"listlevel", kWordListlevel},
    {"listoverride", kWordListoverride},
    {"listoverridetable", kWordListoverridetable},
    {"listtable", kWordListtable},
    {"listtext", kWordListtext},
    {"lquote", kWordLquote},
    {"ls", kWordLs},
    {"mac", kWordMac},
    {"nosupersub", kWordNosupersub},
    {"object", kWordSkipDestination},
    {"par", kWordPar},
    {"pard", kWordPard},
    {"pc", kWordPc},
    {"pca", kWordPca},
    {"pict", kWordSkipDestination},
    {"plain", kWordPlain},
    {"pn", kWordPn},
    {"pndec", kWordPndec},
    {"pnlcltr", kWordPnlcltr},
    {"pnlcrm", kWordPnlcrm},
    {"pnlvl", kWordPnlvl},
    {"pnlvlblt", kWordPnlvlblt},
    {"pnlvlbody", kWordPnlvlbody},
    {"pntext", kWordSkipDestination},
    {"pntxta", kWordPntxta},
    {"pntxtb", kWordPntxtb},
    {"pnucltr", kWordPnucltr},
    {"pnucrm", kWordPnucrm},
    {"qc", kWordQc},
    {"ql", kWordQl},
    {"qr", kWordQr},
    {"rdblquote", kWordRdblquote},
    {"red", kWordRed},
    {"ri", kWordRi},
    {"row", kWordRow},
    {"rquote", kWordRquote},
    {"sa", kWordSa},
    {"sb", kWordSb},
    {"strike", kWordStrike},
    {"stylesheet", kWordSkipDestination},
    {"sub", kWordDn},
    {"super", kWordUp},
    {"tab", kWordTab},
    {"tx", kWordTx},
    {"u", kWordU},
    {"uc", kWordUc},
    {"ul", kWordUl},
    {"ulnone", kWordUlnone},
    {"up", kWordUp},
};

// Binary search over kWords. `word` points into the input and has no terminating zero, so every
// comparison is bounded by `length`.
WordCode LookUpWord(const char *word, uint32_t length) {
    uint32_t low = 0, high = uint32_t(sizeof kWords / sizeof kWords[0]);
    while (low < high) {
        uint32_t mid = (low + high) / 2;
        const char *w = kWords[mid].word;
        int c = strncmp(w, word, length);
        // A row that merely begins with the word is not a match and sorts after it: looking up
        // "li" at row "list", strncmp sees two equal letters and says 0, and this turns it into
        // "go lower". A row shorter than the word needs no such care, as its terminating zero
        // already compares smaller.
        if (c == 0 && w[length] != 0)
            c = 1;
        if (c == 0)
            return kWords[mid].code;
        if (c < 0)
            low = mid + 1;
        else
            high = mid;
    }
    return kWordUnknown;
}

// ---------------------------------------------------------------------------------------
// Tokens.

enum TokenKind { kTokenEnd, kTokenOpen, kTokenClose, kTokenChar, kTokenWord };

// One unit of input. NextToken clears it before filling it, so the fields that do not belong to
// the kind read as zero.
struct Token {
    TokenKind kind;
    // Also holds the symbol of a one-character control word; stays 0 for a word made of letters.
    uint8_t byte;    // a character
    WordCode code;   // a control word
    // Tells a bare word from one with an explicit 0: "\b" and "\b0" both have parameter 0, yet the
    // first turns bold on and the second off.
    bool has_parameter;
    int32_t parameter;
};

// Which handler gets a group's tokens. It is part of the group state, so a nested group starts
// with its parent's destination and a closing brace brings the old one back without further work.
enum Destination : uint8_t {
    kDestinationSkipped = 0,
    kDestinationText = 1,
    kDestinationFontTable = 2,
    kDestinationColorTable = 3,
    kDestinationNumbering = 4,
    kDestinationNumberingTextBefore = 5,
    kDestinationListTable = 7,
    kDestinationLevelText = 8,
    kDestinationListOverrides = 9,
    kDestinationListText = 10,
    kDestinationFieldInstruction = 12,
};

// Encodings: 0x10000 + a Windows code page, 1024 Mac Roman; 1 each byte is its own unit;
// other values below 1024 give no text. A group's 0 is the document's encoding.
constexpr uint32_t kEncodingWindows = 0x10000;
constexpr uint32_t kEncodingNative = kEncodingWindows + 1252;
constexpr uint32_t kEncodingMacRoman = 1024;
constexpr uint32_t kEncodingBytes = 1;
// Given to fonts whose charset is not in EncodingOfCharset's list; bytes in this encoding are
// dropped without an error.
constexpr uint32_t kEncodingNone = 2;
// Zero, so that a cleared GroupState follows the document until a font says otherwise.
constexpr uint32_t kEncodingDocument = 0;

// Cannot collide with a real colour, since packed entries use just the low 24 bits.
constexpr uint32_t kNoColor = 0xffffffff;

// Character flags of a group.
constexpr uint32_t kFlagItalic = 0x1, kFlagBold = 0x2, kFlagUnderline = 0x4, kFlagRaised = 0x8, kFlagLowered = 0x10,
                   kFlagStrikeout = 0x20, kFlagLink = 0x40;

// Everything a brace pair saves and restores. OpenGroup pushes a copy, control words change the
// top one, CloseGroup drops it. The three reference fields at the end are owned per copy, so a
// copy has to go through RetainState and its end through ReleaseState.
struct GroupState {
    Destination destination;
    uint32_t code_page;
    int32_t fallback_count; // \uc
    // Borrowed from a Font entry. The names are separate blocks that live until FreeReader, so the
    // pointer survives growth of the font buffer.
    const char *font_name;  // the font table's; null: none
    uint32_t flags;
    int32_t size; // half-points
    uint32_t fore, back; // packed red-green-blue
    // The level counts from 0. The override is the "\ls" number, 0 for none. The style is set by
    // old-style numbering or by an empty list text, not by "\ls", which EmitParagraph resolves
    // later.
    int32_t list_level, list_override, list_style;
    int32_t align;
    int32_t border_width, padding, first_indent, left_indent, right_indent, space_above, space_below; // twips
    // Colours rather than table indices: they are looked up when the word is read.
    uint32_t paragraph_back, paragraph_border;
    QKStringRef metadata, line_metadata; // one reference each, or null
    QKNameRef link;                      // one reference, or null
};

// The state outside every group. It reads document text, so characters before the first brace
// count as text too. Zero suits the remaining fields; colours need the "none" value, because 0 is
// black.
GroupState InitialState() {
    GroupState s = {};
    s.destination = kDestinationText;
    s.fallback_count = 1;
    s.fore = s.back = kNoColor;
    s.paragraph_back = s.paragraph_border = kNoColor;
    return s;
}

// Call on a fresh bitwise copy, which shares its pointers with the source until it has references
// of its own.
void RetainState(GroupState &s) {
    if (s.metadata != nullptr)
        QKValueRetain(s.metadata);
    if (s.line_metadata != nullptr)
        QKValueRetain(s.line_metadata);
    if (s.link != nullptr)
        QKValueRetain(s.link);
}

// Gives up the state's references and clears the pointers, so a second call on the same state
// cannot release them twice.
void ReleaseState(GroupState &s) {
    QKValueRelease(s.metadata);
    QKValueRelease(s.line_metadata);
    QKValueRelease(s.link);
    s.metadata = s.line_metadata = nullptr;
    s.link = nullptr;
}

// Takes over the caller's reference to `value`; the slot's old reference is released.
template <typename T> void Replace(T *&x_slot, T *value) {
    QKValueRelease(x_slot);
    x_slot = value;
}

// Null and empty count as the same "no text".
bool SameString(QKStringRef a, QKStringRef b) {
    bool has_a = a != nullptr && !QKStringIsEmpty(a), has_b = b != nullptr && !QKStringIsEmpty(b);
    if (!has_a || !has_b)
        return has_a == has_b;
    return a == b || QKStringIsEqualTo(a, b, kQKStringOptionExact);
}

// Compares what EmitParagraph reads from a state. CloseGroup uses it to decide whether pending
// text has to go out before the group's values are lost, so a new paragraph property has to be
// added here as well.
bool SameParagraphFields(const GroupState &a, const GroupState &b) {
    return a.list_level == b.list_level && a.list_override == b.list_override && a.list_style == b.list_style &&
           a.align == b.align && a.border_width == b.border_width && a.padding == b.padding &&
           a.first_indent == b.first_indent && a.left_indent == b.left_indent && a.right_indent == b.right_indent &&
           a.space_above == b.space_above && a.space_below == b.space_below &&
           a.paragraph_back == b.paragraph_back && a.paragraph_border == b.paragraph_border &&
           SameString(a.line_metadata, b.line_metadata);
}

// A growing array of plain values; growth failures drop the value, as the format allows.
template <typename T> struct Buffer {
    T *items = nullptr;
    uint32_t count = 0, capacity = 0;

    ~Buffer() { QKMemoryDeallocate(items); }
    // Makes room for `wanted` items in total, not for that many more. Growth can move the block,
    // so pointers into `items` do not outlive a call that grows.
    bool reserve(uint32_t wanted) {
        if (wanted <= capacity)
            return true;
        // The first block is 4096 bytes, for instance 2048 UTF-16 units; after that the capacity
        // doubles until it is enough.
        uint64_t grown = capacity == 0 ? 4096 / sizeof(T) : uint64_t(capacity) * 2;
        while (grown < wanted)
            grown *= 2;
        // Checked in 64 bits and in bytes, before the item count is narrowed to 32 bits.
        if (grown * sizeof(T) > 0x7fffffff)
            return false;
        void *block = nullptr;
        if (!QKMemoryReallocate(items, size_t(grown) * sizeof(T), block))
            return false;
        items = static_cast<T *>(block);
        capacity = uint32_t(grown);
        return true;
    }
    // `value` must not refer to an item of this same buffer, since reserve may move the items
    // before the copy is made.
    bool push(const T &value) {
        if (!reserve(count + 1))
            return false;
        items[count++] = value;
        return true;
    }
    // Good until the next push.
    T *last() { return count == 0 ? nullptr : &items[count - 1]; }
};

struct Font {
    int32_t number;
    // Owned by the entry and freed in FreeReader; group states and the run format point at it.
    char *name; // a C string of its own
    int32_t charset;
};

struct List {
    // Stays -1 until "\listid" is read, which the writer places after the levels.
    int32_t id;
    uint8_t styles[9]; // per level, 0: none
};

// Maps the number a paragraph names with "\ls" to a list id. Both start at 0, and EmitParagraph
// does not look up number 0, so an entry without its "\ls" matches no paragraph.
struct ListOverride {
    int32_t list_id, number;
};

// What the pending text looks like; links and metadata held by one reference each.
struct RunFormat {
    uint32_t flags;
    int32_t size;
    // Borrowed from the font table, unlike the link and metadata below.
    const char *font_name;
    uint32_t fore, back;
    QKNameRef link;
    QKStringRef metadata;
};

// Decides whether text can join the pending run. Font names are compared by content, so two table
// entries with one name and different charsets do not split a run; their differing encodings are
// dealt with in AddByte.
bool SameFormat(const RunFormat &a, const RunFormat &b) {
    if (a.flags != b.flags || a.size != b.size || a.fore != b.fore || a.back != b.back)
        return false;
    if ((a.font_name == nullptr) != (b.font_name == nullptr) ||
        (a.font_name != nullptr && strcmp(a.font_name, b.font_name) != 0))
        return false;
    bool link_a = a.link != nullptr && !QKNameIsEmpty(a.link), link_b = b.link != nullptr && !QKNameIsEmpty(b.link);
    if (link_a != link_b || (link_a && !QKNameIsEqualTo(a.link, b.link)))
        return false;
    return SameString(a.metadata, b.metadata);
}

// The whole state of one reading. Text moves from `native` (bytes in native_encoding) to `unicode`
// and from there to the sink. Bytes in `native` come after everything in `unicode`, so they have
// to be converted before a unit is appended directly.
struct Reader {
    const uint8_t *at, *end;
    // Bytes of "\bin" data still to be delivered as plain characters.
    uint32_t bin_count = 0;
    uint32_t skip_count = 0;
    uint32_t document_encoding = kEncodingNative;
    uint32_t error = kQKRTFErrorNone;

    Buffer<GroupState> groups; // [0] is the state outside every group
    Buffer<Font> fonts;
    Buffer<uint32_t> colors;
    Buffer<List> lists;
    Buffer<ListOverride> overrides;
    // Set once a list or override table is met. From then on "\pn" groups are ignored and
    // EmitParagraph resolves lists through the tables.
    bool list_tables_read = false;

    // The font entry being read.
    bool font_open = false, font_starred = false;
    int32_t font_number = 0, font_charset = 0;
    // Collects the raw bytes of the entry's name up to its semicolon.
    Buffer<char> font_name;
    // The colour entry being read.
    uint32_t red = 0, green = 0, blue = 0;
    // Tells an empty entry, which means no colour, from an explicit black.
    bool has_component = false;
    // The list level being read.
    uint32_t list_level_count = 0;
    // The first usable character of a level text picks the bullet; later ones are ignored.
    bool level_text_seen = false;
    // Old-style numbering.
    int32_t numbering_style = 0, numbering_level = 0;
    // True while the list text read so far has shown no character other than a space.
    bool list_text_blank = false;
    // The instruction's text, gathered across nested groups and interpreted when the outermost
    // instruction group closes.
    Buffer<char16_t> instruction;

    Buffer<char> native;
    uint32_t native_encoding = kEncodingNative;
    Buffer<char16_t> unicode;
    RunFormat format = {};
    // Says that the top state may no longer match `format`. Starts true so that the first text
    // loads its format.
    bool format_changed = true;
    // The current paragraph's record has not gone to the sink yet.
    bool paragraph_pending = true;
    // A cell has ended, and its tab is held back until it is known that another cell or text
    // follows.
    bool cell_pending = false;

    QKTextImportCallback sink;
    void *context;

    // Needs at least one group; CloseGroup keeps entry 0 in place. The reference goes stale when
    // OpenGroup grows the buffer.
    GroupState &top() { return groups.items[groups.count - 1]; }
};

// Releases what the buffers' items own; the buffers free their own blocks when the Reader is
// destroyed. Groups can be left here because the input may end, or fail, with braces still open.
void FreeReader(Reader &r) {
    for (uint32_t i = 0; i < r.groups.count; i++)
        ReleaseState(r.groups.items[i]);
    for (uint32_t i = 0; i < r.fonts.count; i++)
        QKMemoryDeallocate(r.fonts.items[i].name);
    QKValueRelease(r.format.link);
    QKValueRelease(r.format.metadata);
}

// ---------------------------------------------------------------------------------------
// The tokenizer.

bool IsLetter(uint8_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(uint8_t c) {
    return c >= '0' && c <= '9';
}

// Keeps the first error and returns false, so that a caller can write `return Fail(...)`.
bool Fail(Reader &r, uint32_t error) {
    if (r.error == kQKRTFErrorNone)
        r.error = error;
    return false;
}

// A control word's parameter: '-' and digits, at most 19 characters, saturating at the
// 32-bit range.
bool ReadParameter(Reader &r, Token &r_token) {
    bool negative = *r.at == '-';
    const uint8_t *start = r.at;
    if (negative)
        r.at++;
    int64_t value = 0;
    while (r.at < r.end && IsDigit(*r.at)) {
        // The minus sign counts towards the 19 characters.
        if (r.at - start >= 19)
            return Fail(r, kQKRTFErrorParameterTooLong);
        // Held at 2147483648, one above INT32_MAX, so that -2147483648 can still be reached after
        // negation. Capping at every digit also keeps the multiplication within 64 bits.
        // "99999999999" ends up as 2147483647.
        value = std::min<int64_t>(value * 10 + (*r.at - '0'), int64_t(INT32_MAX) + 1);
        r.at++;
    }
    if (negative)
        value = -value;
    r_token.has_parameter = true;
    r_token.parameter = int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    return true;
}

// Reads what follows a backslash, which NextToken has already consumed. The result is a literal
// character or a word.
bool ReadControl(Reader &r, Token &r_token) {
    if (r.at == r.end)
        return Fail(r, kQKRTFErrorEndOfInput);
    uint8_t c = *r.at++;
    if (c == '\'') {
        // Both digits have to be inside the input; "\'e9" becomes byte 0xE9, and a single digit at
        // the very end is an error.
        int high = r.end - r.at >= 2 ? QKCharHexValue(char(r.at[0])) : -1;
        int low = high >= 0 ? QKCharHexValue(char(r.at[1])) : -1;
        if (low < 0)
            return Fail(r, kQKRTFErrorBadHex);
        r.at += 2;
        r_token.kind = kTokenChar;
        r_token.byte = uint8_t(high << 4 | low);
        return true;
    }
    // An escaped backslash or brace is an ordinary character and has no effect on groups.
    if (c == '\\' || c == '{' || c == '}') {
        r_token.kind = kTokenChar;
        r_token.byte = c;
        return true;
    }
    r_token.kind = kTokenWord;
    if (!IsLetter(c)) {
        char symbol = char(c);
        r_token.byte = c; // tells "*" from the other words of its code
        // A control symbol takes no parameter, and a space after it is text.
        r_token.code = LookUpWord(&symbol, 1);
        return true;
    }
    const uint8_t *word = r.at - 1;
    while (r.at < r.end && IsLetter(*r.at)) {
        // The 32nd letter fails, so a word of exactly 31 letters is still accepted.
        if (r.at - word >= 31)
            return Fail(r, kQKRTFErrorWordTooLong);
        r.at++;
    }
    r_token.code = LookUpWord(reinterpret_cast<const char *>(word), uint32_t(r.at - word));
    // A minus sign belongs to the word only with a digit behind it; in "\b-x" the "-x" is left as
    // text.
    if (r.at < r.end && (IsDigit(*r.at) || (*r.at == '-' && r.end - r.at > 1 && IsDigit(r.at[1]))) &&
        !ReadParameter(r, r_token))
        return false;
    // One space ends the word and is not text; a second one would be.
    if (r.at < r.end && *r.at == ' ')
        r.at++;
    return true;
}

bool NextToken(Reader &r, Token &r_token) {
    r_token = Token{};
    // Comes before any other test, because binary data may contain braces, backslashes and line
    // ends that must not be read as syntax.
    if (r.bin_count > 0) {
        if (r.at == r.end)
            return Fail(r, kQKRTFErrorEndOfInput);
        r.bin_count--;
        r_token.kind = kTokenChar;
        r_token.byte = *r.at++;
        return true;
    }
    for (;;) {
        if (r.at == r.end) {
            r_token.kind = kTokenEnd;
            return true;
        }
        uint8_t c = *r.at++;
        switch (c) {
        // Line ends in the source only break its lines. One after a backslash does not reach this
        // point, as ReadControl has taken it.
        case '\r':
        case '\n':
            continue;
        case '{':
            r_token.kind = kTokenOpen;
            return true;
        case '}':
            r_token.kind = kTokenClose;
            return true;
        case '\\':
            return ReadControl(r, r_token);
        default:
            r_token.kind = kTokenChar;
            r_token.byte = c;
            return true;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Text.

// The encoding of a font's \fcharset; 1 follows the document.
uint32_t EncodingOfCharset(int32_t charset) {
    switch (charset) {
    case 0: return kEncodingWindows + 1252;
    case 1: return kEncodingDocument;
    case 77: return kEncodingMacRoman;
    case 128: return kEncodingWindows + 932;
    case 129: return kEncodingWindows + 949;
    case 130: return kEncodingWindows + 1361;
    case 134: return kEncodingWindows + 936;
    case 136: return kEncodingWindows + 950;
    case 161: return kEncodingWindows + 1253;
    case 162: return kEncodingWindows + 1254;
    case 163: return kEncodingWindows + 1258;
    case 177: return kEncodingWindows + 1255;
    case 178: return kEncodingWindows + 1256;
    case 186: return kEncodingWindows + 1257;
    case 204: return kEncodingWindows + 1251;
    case 222: return kEncodingWindows + 874;
    case 238: return kEncodingWindows + 1250;
    case 254: return kEncodingWindows + 437;
    default: return kEncodingNone;
    }
}

// Resolves "follow the document" at the moment of use, so an encoding word read later affects just
// the bytes after it.
uint32_t CurrentEncoding(Reader &r) {
    uint32_t e = r.top().code_page;
    return e == kEncodingDocument ? r.document_encoding : e;
}

// Code-page bytes to UTF-16 units appended to `out`. Native text is Windows-1252, so that
// code page needs no system call.
bool ConvertToUnicode(Reader &r, uint32_t encoding, const char *bytes, uint32_t count, Buffer<char16_t> &out) {
    // Encodings below 1024 have no conversion table. The byte encoding maps each byte to the unit
    // of the same value, the others drop the text, and neither case is an error.
    if (count == 0 || encoding < 1024) {
        if (encoding == kEncodingBytes && out.reserve(out.count + count))
            for (uint32_t i = 0; i < count; i++)
                out.items[out.count++] = char16_t(uint8_t(bytes[i]));
        return true;
    }
    if (encoding == kEncodingNative) {
        // Room for one unit per byte is made first; if that fails, the text is dropped and reading
        // goes on.
        if (out.reserve(out.count + count))
            out.count += QKNativeCharsToUnicode(bytes, count, out.items + out.count);
        return true;
    }
    QKSystemServices *services = QKSystemGetServices();
    if (services == nullptr)
        return Fail(r, kQKRTFErrorConversion);
    // Counted in bytes, as the service does, while `out` counts units. Ten input bytes get 28
    // bytes, that is 14 units.
    uint32_t capacity = count * 2 + 8;
    for (int attempt = 0; attempt < 2; attempt++) {
        if (!out.reserve(out.count + capacity / 2))
            return true;
        uint32_t size = 0;
        if (services->convertCodePageText(encoding, bytes, count, out.items + out.count, capacity, size)) {
            out.count += std::min(size, capacity) / 2;
            return true;
        }
        // A failure that asks for no more than was offered is a real one. A larger size means the
        // buffer was too small, and the second attempt uses that size.
        if (size <= capacity)
            break;
        capacity = size;
    }
    return Fail(r, kQKRTFErrorConversion);
}

// Moves the pending bytes behind the pending units. With no bytes pending it does nothing and
// succeeds.
bool ConvertPendingBytes(Reader &r) {
    bool ok = ConvertToUnicode(r, r.native_encoding, r.native.items, r.native.count, r.unicode);
    r.native.count = 0;
    return ok;
}

// Swaps the red and blue bytes: the table packs red lowest, a pixel has it highest. Red 255, green
// 128, blue 0 is packed as 0x0080FF and comes out as 0xFF8000.
uint32_t PixelOfPacked(uint32_t packed) {
    if (packed == kNoColor)
        return kNoColor;
    return (packed & 0xff) << 16 | (packed & 0xff00) | (packed >> 16 & 0xff);
}

int32_t Twips(int32_t value) {
    // Twenty twips to a point, rounded towards zero: 30 gives 1 and -30 gives -1.
    return value / 20;
}

// Builds the paragraph's record from the top state as it is now. Paragraph words read after the
// text but before the first flush therefore still count for that paragraph.
void EmitParagraph(Reader &r) {
    const GroupState &s = r.top();
    QKImportParagraphStyle p = {};
    p.text_align = uint32_t(std::clamp(s.align, 0, 2));
    p.border_width = uint32_t(std::max(Twips(s.border_width), 0));
    p.padding = uint32_t(std::max(Twips(s.padding), 0));
    p.first_indent = Twips(s.first_indent);
    p.left_indent = Twips(s.left_indent);
    p.right_indent = Twips(s.right_indent);
    p.space_above = Twips(s.space_above);
    p.space_below = Twips(s.space_below);
    p.back_color = PixelOfPacked(s.paragraph_back);
    p.border_color = PixelOfPacked(s.paragraph_border);
    if (s.line_metadata != nullptr && !QKStringIsEmpty(s.line_metadata))
        p.metadata = s.line_metadata;
    if (r.list_tables_read && s.list_style != kQKListStyleSkip) {
        // The state counts levels from 0, the record from 1; "\ilvl2" gives depth 3 and reads
        // styles[2].
        int32_t level = std::clamp(s.list_level + 1, 1, 9);
        // The first override with the paragraph's number decides. If its list is missing, or has
        // no style for the level, the paragraph gets no list style.
        for (uint32_t i = 0; s.list_override != 0 && i < r.overrides.count; i++) {
            if (r.overrides.items[i].number != s.list_override)
                continue;
            // "\ls2" with override {list id 7, number 2} looks for the list with id 7.
            for (uint32_t k = 0; k < r.lists.count; k++)
                if (r.lists.items[k].id == r.overrides.items[i].list_id && r.lists.items[k].styles[level - 1] != 0) {
                    p.list_style = r.lists.items[k].styles[level - 1];
                    p.list_depth = uint32_t(level);
                    break;
                }
            break;
        }
    } else if (s.list_style != 0) {
        // Reached for old-style numbering when no list tables were read, and for an empty list
        // text, whose skip style is passed on with its depth.
        p.list_style = uint32_t(s.list_style);
        p.list_depth = uint32_t(std::clamp(s.list_level + 1, 1, 16));
    }
    // The sink gets one record at a time: a paragraph with a null run here, a run with a null
    // paragraph in Flush.
    r.sink(r.context, &p, nullptr);
}

// Sends the pending text as one run in `format`, the format it was collected under, which can
// differ from the top group's by now. With no text pending nothing is sent, not even a waiting
// paragraph record.
bool Flush(Reader &r) {
    if (!ConvertPendingBytes(r))
        return false;
    if (r.unicode.count == 0)
        return true;
    // The record has to reach the sink before the paragraph's first run.
    if (r.paragraph_pending) {
        EmitParagraph(r);
        r.paragraph_pending = false;
    }
    const RunFormat &f = r.format;
    uint32_t style = (f.flags & kFlagItalic) ? 341 : 85;
    if (f.flags & kFlagBold)
        style = (style & ~kQKTextStyleWeightMask) | kQKTextStyleWeightBold;
    if (f.flags & kFlagUnderline)
        style |= kQKTextStyleUnderline;
    if (f.flags & kFlagStrikeout)
        style |= kQKTextStyleStrikeout;
    if (f.flags & kFlagLink)
        style |= kQKTextStyleLink;
    QKImportRunStyle run = {};
    run.fore_color = f.fore;
    run.back_color = f.back;
    run.font_name = f.font_name;
    // Half-points times two thirds, the reverse of the writer's factor of 24/16: 24 half-points
    // give 16. The 64-bit product cannot overflow, and a negative size becomes 0.
    run.text_size = uint32_t(std::max<int64_t>(int64_t(f.size) * 96 / 144, 0));
    run.text_style = style;
    // Negative is raised and positive lowered, the same sign rule by which StateOfRun in the
    // writer chooses "\super" or "\sub".
    run.shift = uint16_t(f.flags & kFlagRaised ? -4 : f.flags & kFlagLowered ? 4 : 0);
    if (f.link != nullptr && !QKNameIsEmpty(f.link))
        run.link_text = f.link;
    if (f.metadata != nullptr && !QKStringIsEmpty(f.metadata))
        run.metadata = f.metadata;
    run.native = false;
    // Points into the pending buffer, which the next text overwrites, so it is good only during
    // the call to the sink.
    run.text = r.unicode.items;
    run.length = r.unicode.count;
    r.sink(r.context, nullptr, &run);
    r.unicode.count = 0;
    return true;
}

// Before text is added: when the format has changed, text pending in the old one goes.
bool TakeFormat(Reader &r) {
    if (!r.format_changed)
        return true;
    r.format_changed = false;
    const GroupState &s = r.top();
    RunFormat now = {s.flags, s.size, s.font_name, s.fore, s.back, s.link, s.metadata};
    // Words that cancel out, such as "\b\b0", end here and leave the run in one piece.
    if (SameFormat(now, r.format))
        return true;
    // Must come before `format` is replaced, or the old text would go out in the new format.
    if (!Flush(r))
        return false;
    // The new references are taken before the old ones are released, because both formats may hold
    // the same object.
    if (now.link != nullptr)
        QKValueRetain(now.link);
    if (now.metadata != nullptr)
        QKValueRetain(now.metadata);
    QKValueRelease(r.format.link);
    QKValueRelease(r.format.metadata);
    r.format = now;
    return true;
}

// Writes the tab owed for an earlier cell. Called just before something is added, which puts the
// tab between cells and not after the last: "a\cell b\cell\row" gives "a", tab, "b".
bool AddCellTab(Reader &r) {
    if (!r.cell_pending)
        return true;
    r.cell_pending = false;
    if (!ConvertPendingBytes(r))
        return false;
    r.unicode.push(u'\t');
    return true;
}

bool AddByte(Reader &r, uint8_t byte) {
    // The format comes first, so that a held-back tab goes with the text after it.
    if (!TakeFormat(r) || !AddCellTab(r))
        return false;
    uint32_t encoding = CurrentEncoding(r);
    // Bytes of one encoding stay together until it changes, so both halves of a double-byte
    // character reach the converter in one call.
    if (r.native.count != 0 && encoding != r.native_encoding && !ConvertPendingBytes(r))
        return false;
    r.native_encoding = encoding;
    r.native.push(char(byte));
    return true;
}

bool AddUnit(Reader &r, char16_t unit) {
    // Pending bytes come earlier in the text and have to be converted before the unit is appended.
    if (!TakeFormat(r) || !AddCellTab(r) || !ConvertPendingBytes(r))
        return false;
    r.unicode.push(unit);
    return true;
}

// Ends the current paragraph. If Flush had text, it has sent the record already; an empty
// paragraph gets its record here. The next paragraph's record then waits for text or for another
// paragraph end, so a final "\par" does not start an extra paragraph.
bool Paragraph(Reader &r) {
    if (!Flush(r))
        return false;
    if (r.paragraph_pending)
        EmitParagraph(r);
    r.paragraph_pending = true;
    return true;
}

// One byte of a destination that only looks at its characters, through the code page
// (0xffffffff: no character). A lead byte of a double-byte code page alone gives none.
bool CharacterOf(Reader &r, uint8_t byte, uint32_t &r_char) {
    r_char = 0xffffffff;
    uint32_t encoding = CurrentEncoding(r);
    char b = char(byte);
    if (encoding == kEncodingNative) {
        r_char = QKNativeCharToUnicode(b);
        return true;
    }
    if (encoding < 1024) {
        if (encoding == kEncodingBytes)
            r_char = byte;
        return true;
    }
    QKSystemServices *services = QKSystemGetServices();
    if (services == nullptr)
        return Fail(r, kQKRTFErrorConversion);
    char16_t units[4];
    uint32_t size = 0;
    // The size is in bytes, so 2 is one whole unit. A failed conversion just gives no character,
    // unlike in ConvertToUnicode, where it ends the reading.
    if (services->convertCodePageText(encoding, &b, 1, units, sizeof units, size) && size >= 2)
        r_char = units[0];
    return true;
}

// ---------------------------------------------------------------------------------------
// Destinations.

void SetFlag(GroupState &s, uint32_t flag, const Token &t) {
    // A bare word or any parameter other than 0 switches the flag on.
    if (t.has_parameter && t.parameter == 0)
        s.flags &= ~flag;
    else
        s.flags |= flag;
}

// An index outside the table means no colour. Index 0 usually does too, as tables commonly open
// with an empty entry; the writer does this and adds 1 to its own indices.
uint32_t ColorEntry(Reader &r, int32_t index) {
    if (index < 0 || uint32_t(index) >= r.colors.count)
        return kNoColor;
    return r.colors.items[index];
}

// Redirects the current group and resets the Reader fields its handler collects into. The group's
// closing brace ends the redirection, but the collected values stay in the Reader for CloseGroup
// to use.
void SwitchDestination(Reader &r, Destination d) {
    r.top().destination = d;
    switch (d) {
    case kDestinationFontTable:
        r.font_open = r.font_starred = false;
        break;
    case kDestinationColorTable:
        r.red = r.green = r.blue = 0;
        r.has_component = false;
        break;
    case kDestinationListTable:
    case kDestinationListOverrides:
        r.list_tables_read = true;
        break;
    case kDestinationListText:
        r.list_text_blank = true;
        break;
    case kDestinationLevelText:
        r.level_text_seen = false;
        break;
    case kDestinationFieldInstruction:
        r.instruction.count = 0;
        break;
    case kDestinationNumbering:
        r.numbering_style = r.numbering_level = 0;
        break;
    default:
        break;
    }
}

// Handles the words of document text. Cases that change the character format leave the switch with
// `break` and mark the format as changed; the others return directly. Paragraph words need no
// mark, since EmitParagraph reads the state itself.
bool DocumentWord(Reader &r, const Token &t) {
    GroupState &s = r.top();
    int32_t n = t.has_parameter ? t.parameter : 0;
    switch (t.code) {
    case kWordTab: return AddUnit(r, u'\t');
    case kWordU:
        if (!t.has_parameter)
            return true;
        // Writers give units above 32767 as negative numbers; the cast maps -10179 to 55357
        // (0xD83D), half of a surrogate pair. The Unicode line and paragraph separators end the
        // paragraph instead of becoming text.
        if (uint16_t(n) == 0x2028 || uint16_t(n) == 0x2029 ? !Paragraph(r) : !AddUnit(r, char16_t(uint16_t(n))))
            return false;
        r.skip_count = uint32_t(std::max(s.fallback_count, 0));
        return true;
    case kWordBullet: return AddUnit(r, u'\u2022');
    case kWordLquote: return AddUnit(r, u'\u2018');
    case kWordRquote: return AddUnit(r, u'\u2019');
    case kWordLdblquote: return AddUnit(r, u'\u201C');
    case kWordRdblquote: return AddUnit(r, u'\u201D');
    case kWordPar:
    case kWordLine: return Paragraph(r);
    // The last cell's tab is cancelled, as no cell follows it in the row.
    case kWordRow: r.cell_pending = false; return Paragraph(r);
    case kWordCell:
        // Settles the tab of the cell before, so two "\cell" in a row leave one tab between two
        // empty cells.
        if (!TakeFormat(r) || !AddCellTab(r))
            return false;
        r.cell_pending = true;
        return true;
    case kWordPard:
        // Resets list, border, indents, spacing, background and alignment. Character format and
        // line metadata are left alone.
        s.list_style = s.list_level = s.list_override = 0;
        s.border_width = s.padding = s.first_indent = s.left_indent = s.right_indent = s.space_above =
            s.space_below = 0;
        s.paragraph_back = s.paragraph_border = kNoColor;
        s.align = 0;
        return true;
    case kWordQl: s.align = 0; return true;
    case kWordQc: s.align = 1; return true;
    case kWordQr: s.align = 2; return true;
    case kWordFi: s.first_indent = n; return true;
    case kWordLi: s.left_indent = n; return true;
    case kWordRi: s.right_indent = n; return true;
    case kWordSb: s.space_above = n; return true;
    case kWordSa: s.space_below = n; return true;
    case kWordBrdrw: s.border_width = n; return true;
    case kWordBrdsp: s.padding = n; return true;
    // Looked up at once, so the colour table has to come before the words that use it.
    case kWordCbpat: s.paragraph_back = ColorEntry(r, n); return true;
    case kWordBrdrcf: s.paragraph_border = ColorEntry(r, n); return true;
    case kWordLs: s.list_override = n; return true;
    case kWordIlvl:
        // A level outside 0 to 8 is ignored and the earlier one kept.
        if (n >= 0 && n <= 8)
            s.list_level = n;
        return true;
    case kWordF: {
        // A number the table lacks leaves no font name and charset 0, that is Windows-1252. With
        // duplicate numbers the first entry wins.
        s.font_name = nullptr;
        int32_t charset = 0;
        for (uint32_t i = 0; i < r.fonts.count; i++)
            if (r.fonts.items[i].number == n) {
                s.font_name = r.fonts.items[i].name;
                charset = r.fonts.items[i].charset;
                break;
            }
        s.code_page = EncodingOfCharset(charset);
        break;
    }
    case kWordFs: s.size = n; break;
    case kWordCf: s.fore = ColorEntry(r, n); break;
    case kWordCb: s.back = ColorEntry(r, n); break;
    case kWordB: SetFlag(s, kFlagBold, t); break;
    case kWordI: SetFlag(s, kFlagItalic, t); break;
    case kWordUl: SetFlag(s, kFlagUnderline, t); break;
    case kWordStrike: SetFlag(s, kFlagStrikeout, t); break;
    // Raised and lowered exclude each other: a writer going from one to the other names
    // only the new one.
    case kWordUp:
        SetFlag(s, kFlagRaised, t);
        if (s.flags & kFlagRaised)
            s.flags &= ~kFlagLowered;
        break;
    case kWordDn:
        SetFlag(s, kFlagLowered, t);
        if (s.flags & kFlagLowered)
            s.flags &= ~kFlagRaised;
        break;
    case kWordUlnone: s.flags &= ~kFlagUnderline; break;
    case kWordNosupersub: s.flags &= ~(kFlagRaised | kFlagLowered); break;
    case kWordPlain:
        // No font of its own any more, so the text is in the document's encoding again (a
        // symbol font's "no text" would otherwise drop what follows).
        s.font_name = nullptr;
        s.code_page = kEncodingDocument;
        s.flags = 0;
        s.size = 0;
        break;
    // Belongs to the group, so the closing brace restores the earlier count.
    case kWordUc: s.fallback_count = n; return true;
    case kWordAnsi: r.document_encoding = kEncodingWindows + 1252; return true;
    case kWordMac: r.document_encoding = kEncodingMacRoman; return true;
    case kWordPc: r.document_encoding = kEncodingWindows + 437; return true;
    case kWordPca: r.document_encoding = kEncodingWindows + 850; return true;
    // Wraps into 16 bits, because some writers give large code pages as signed numbers: -535
    // becomes 65001.
    case kWordAnsicpg: r.document_encoding = kEncodingWindows + uint32_t(n < 0 ? n + 65536 : n) % 65536; return true;
    case kWordFonttbl: SwitchDestination(r, kDestinationFontTable); return true;
    case kWordColortbl: SwitchDestination(r, kDestinationColorTable); return true;
    case kWordListtable: SwitchDestination(r, kDestinationListTable); return true;
    case kWordListtext: SwitchDestination(r, kDestinationListText); return true;
    case kWordListoverridetable: SwitchDestination(r, kDestinationListOverrides); return true;
    case kWordFldinst: SwitchDestination(r, kDestinationFieldInstruction); return true;
    case kWordSkipDestination: SwitchDestination(r, kDestinationSkipped); return true;
    // Unknown words, and "\field" and "\fldrslt", change nothing; their groups keep the text
    // destination they inherited.
    default: return true;
    }
    r.format_changed = true;
    return true;
}

// A skipped group can still be claimed. In "{\*\listtable" the star has set the group to skipped,
// and the word after it turns it into a list table here. A starred word not listed stays skipped,
// nested groups included.
bool SkippedWord(Reader &r, const Token &t) {
    switch (t.code) {
    case kWordPn:
        // Old-style numbering often accompanies real list tables as a fallback for older readers,
        // so it is used only when no table has been met.
        if (!r.list_tables_read)
            SwitchDestination(r, kDestinationNumbering);
        break;
    case kWordListtable: SwitchDestination(r, kDestinationListTable); break;
    case kWordListoverridetable: SwitchDestination(r, kDestinationListOverrides); break;
    case kWordFldinst: SwitchDestination(r, kDestinationFieldInstruction); break;
    case kWordFldrslt:
        // A field's result is its text even when starred ("{\*\fldrslt"), as some writers
        // do: without it a link would lose its words. Only where the group around reads text,
        // so a result inside a skipped group stays skipped.
        if (r.groups.count >= 2 && r.groups.items[r.groups.count - 2].destination == kDestinationText)
            SwitchDestination(r, kDestinationText);
        break;
    default: break;
    }
    return true;
}

// Closes the entry being read and stores a zero-terminated copy of its name. If memory runs out
// the font is dropped, and "\f" with its number then finds no entry.
void AddFont(Reader &r) {
    char *name = nullptr;
    if (QKMemoryAllocate(r.font_name.count + 1, name)) {
        if (r.font_name.count != 0)
            memcpy(name, r.font_name.items, r.font_name.count);
        name[r.font_name.count] = 0;
        if (!r.fonts.push(Font{r.font_number, name, r.font_charset}))
            QKMemoryDeallocate(name);
    }
    r.font_open = false;
    r.font_name.count = 0;
}

bool FontTableToken(Reader &r, const Token &t) {
    if (t.kind == kTokenChar) {
        // Characters count only between an "\f" and the semicolon. In "{\f0{\*\fname Arial;}Arial
        // MT;}" the first semicolon stores "Arial", and the rest is ignored.
        if (!r.font_open)
            return true;
        if (t.byte == ';')
            AddFont(r);
        else
            r.font_name.push(char(t.byte));
        return true;
    }
    switch (t.code) {
    case kWordF:
        r.font_open = true;
        r.font_number = t.parameter;
        r.font_charset = 0;
        r.font_name.count = 0;
        break;
    case kWordFcharset: r.font_charset = t.parameter; break;
    // The one starred group read here: clearing the mark keeps the group in the font table, so its
    // text becomes the name.
    case kWordFname: r.font_starred = false; break;
    default:
        // The star only leaves a mark; the word after it decides whether the group is kept or
        // skipped.
        if (t.code == kWordSkipDestination && t.byte == '*' && !r.font_starred) {
            r.font_starred = true;
        } else if (r.font_starred) {
            // A starred group the font table does not know (panose, alternative names).
            r.font_starred = false;
            r.top().destination = kDestinationSkipped;
        }
        break;
    }
    return true;
}

bool ColorTableToken(Reader &r, const Token &t) {
    if (t.kind == kTokenChar) {
        if (t.byte == ';') {
            // Packed with red in the lowest byte. The leading semicolon of "{\colortbl;" has no
            // component before it and adds a "no colour" entry at index 0.
            r.colors.push(r.has_component ? (r.red | r.green << 8 | r.blue << 16) : kNoColor);
            r.red = r.green = r.blue = 0;
            r.has_component = false;
        }
        return true;
    }
    uint32_t component = uint32_t(t.parameter) & 0xff;
    switch (t.code) {
    case kWordRed: r.red = component; r.has_component = true; break;
    case kWordGreen: r.green = component; r.has_component = true; break;
    case kWordBlue: r.blue = component; r.has_component = true; break;
    case kWordSkipDestination: SwitchDestination(r, kDestinationSkipped); break;
    default: break;
    }
    return true;
}

// Collects the style and level of a "\pn" group in the Reader; CloseGroup hands them to the
// surrounding group when this one ends.
bool NumberingToken(Reader &r, const Token &t) {
    if (t.kind != kTokenWord)
        return true;
    switch (t.code) {
    case kWordPnlvl: r.numbering_level = std::clamp(t.parameter, 1, 9); break;
    case kWordPnlvlblt: r.numbering_style = kQKListStyleDisc; r.numbering_level = 1; break;
    case kWordPnlvlbody: r.numbering_style = kQKListStyleDecimal; r.numbering_level = 1; break;
    case kWordPndec: r.numbering_style = kQKListStyleDecimal; break;
    case kWordPnlcltr: r.numbering_style = kQKListStyleLowerLatin; break;
    case kWordPnucltr: r.numbering_style = kQKListStyleUpperLatin; break;
    case kWordPnlcrm: r.numbering_style = kQKListStyleLowerRoman; break;
    case kWordPnucrm: r.numbering_style = kQKListStyleUpperRoman; break;
    case kWordPntxtb: SwitchDestination(r, kDestinationNumberingTextBefore); break;
    case kWordPntxta: SwitchDestination(r, kDestinationSkipped); break;
    default: break;
    }
    return true;
}

// The style slot of the level being read: the counted level (1-9; level 1 before any
// "listlevel") of the last list.
uint8_t *LevelSlot(Reader &r) {
    List *list = r.lists.last();
    if (list == nullptr)
        return nullptr;
    return &list->styles[std::clamp<uint32_t>(r.list_level_count, 1, 9) - 1];
}

uint8_t BulletOf(uint32_t c) {
    return c == 0x25aa ? kQKListStyleSquare : c == 0x25e6 ? kQKListStyleCircle : kQKListStyleDisc;
}

// Builds the lists in reading order: "\list" adds one, "\listlevel" moves to its next level, and
// the level words fill that level's slot. A slot once filled is kept.
bool ListTableToken(Reader &r, const Token &t) {
    if (t.kind != kTokenWord)
        return true;
    switch (t.code) {
    case kWordList: {
        List list = {};
        list.id = -1;
        r.lists.push(list);
        r.list_level_count = 0;
        break;
    }
    case kWordListid:
        // Goes to the last list added, so the id may come before or after the levels.
        if (List *list = r.lists.last())
            list->id = t.parameter;
        break;
    case kWordListlevel: r.list_level_count++; break;
    case kWordLevelnfc: {
        // Indexed by the "\levelnfc" number, 0 to 4. It reverses the table in the writer's
        // WriteLevelGroup, and the two have to be changed together.
        static const uint8_t styles[] = {kQKListStyleDecimal, kQKListStyleUpperRoman, kQKListStyleLowerRoman,
                                         kQKListStyleUpperLatin, kQKListStyleLowerLatin};
        // Other numbers, such as the writer's 23 for bullets, give 0 and leave the slot open for
        // the level text to choose the bullet.
        uint8_t style = t.parameter >= 0 && t.parameter <= 4 ? styles[t.parameter]
                        : t.parameter == 22                  ? uint8_t(kQKListStyleDecimal)
                                                             : 0;
        uint8_t *slot = LevelSlot(r);
        if (slot != nullptr && *slot == 0)
            *slot = style;
        break;
    }
    case kWordLeveltext: SwitchDestination(r, kDestinationLevelText); break;
    default: break;
    }
    return true;
}

// Each "\listoverride" adds an entry, and the "\listid" and "\ls" after it fill that entry in, in
// either order.
bool ListOverrideToken(Reader &r, const Token &t) {
    if (t.kind != kTokenWord)
        return true;
    switch (t.code) {
    case kWordListoverride: r.overrides.push(ListOverride{0, 0}); break;
    case kWordListid:
        if (ListOverride *o = r.overrides.last())
            o->list_id = t.parameter;
        break;
    case kWordLs:
        if (ListOverride *o = r.overrides.last())
            o->number = t.parameter;
        break;
    default: break;
    }
    return true;
}

// The character a token of numbering text, level text, list text or a field instruction
// stands for (0xffffffff: none); \u also starts skipping its fallback characters.
bool CharacterOfToken(Reader &r, const Token &t, uint32_t &r_char) {
    r_char = 0xffffffff;
    if (t.kind == kTokenChar)
        return CharacterOf(r, t.byte, r_char);
    if (t.code == kWordU && t.has_parameter) {
        r_char = uint16_t(t.parameter);
        r.skip_count = uint32_t(std::max(r.top().fallback_count, 0));
    } else if (t.code == kWordUc) {
        r.top().fallback_count = t.parameter;
    } else if (t.code == kWordSkipDestination) {
        r.top().destination = kDestinationSkipped;
    }
    return true;
}

bool CharacterDestinationToken(Reader &r, const Token &t) {
    uint32_t c;
    if (!CharacterOfToken(r, t, c))
        return false;
    if (c == 0xffffffff)
        return true;
    switch (r.top().destination) {
    case kDestinationNumberingTextBefore: r.numbering_style = BulletOf(c); break;
    case kDestinationLevelText:
        if (!r.level_text_seen && c >= 32 && c != ';') {
            r.level_text_seen = true;
            uint8_t *slot = LevelSlot(r);
            if (slot != nullptr && *slot == 0)
                *slot = BulletOf(c);
        }
        break;
    case kDestinationListText:
        // Words such as "\tab" yield no character, so "{\listtext\tab\tab}" stays blank;
        // CloseGroup then marks the paragraph as a list item without a label.
        if (c != ' ')
            r.list_text_blank = false;
        break;
    case kDestinationFieldInstruction: r.instruction.push(char16_t(c)); break;
    default: break;
    }
    return true;
}

// Receives characters and control words; Run deals with braces, the end of input and "\bin"
// itself. The default branch serves the four destinations that look at single characters.
bool HandleToken(Reader &r, const Token &t) {
    switch (r.top().destination) {
    case kDestinationSkipped: return t.kind == kTokenWord ? SkippedWord(r, t) : true;
    case kDestinationText: return t.kind == kTokenChar ? AddByte(r, t.byte) : DocumentWord(r, t);
    case kDestinationFontTable: return FontTableToken(r, t);
    case kDestinationColorTable: return ColorTableToken(r, t);
    case kDestinationNumbering: return NumberingToken(r, t);
    case kDestinationListTable: return ListTableToken(r, t);
    case kDestinationListOverrides: return ListOverrideToken(r, t);
    default: return CharacterDestinationToken(r, t);
    }
}

// ---------------------------------------------------------------------------------------
// Groups and field instructions.

bool IsSpace(char16_t c) {
    return c == ' ' || c == '\t';
}

// HYPERLINK, TSANCHOR, TSMETADATA or TSLINEMETADATA and a quoted argument; anything else is
// ignored.
void InterpretInstruction(Reader &r, GroupState &x_group) {
    const char16_t *c = r.instruction.items;
    uint32_t n = r.instruction.count, i = 0;
    while (i < n && IsSpace(c[i]))
        i++;
    uint32_t word = i;
    while (i < n && !IsSpace(c[i]) && c[i] != '"')
        i++;
    char name[16];
    uint32_t length = i - word;
    // Names of up to 15 characters fit; the longest one known, TSLINEMETADATA, has 14.
    if (length == 0 || length >= sizeof name)
        return;
    for (uint32_t k = 0; k < length; k++) {
        char16_t u = c[word + k];
        // Upper-cased so that the comparison below ignores case; a unit outside ASCII becomes "?"
        // and cannot match.
        name[k] = u >= 'a' && u <= 'z' ? char(u - 32) : u < 128 ? char(u) : '?';
    }
    name[length] = 0;
    while (i < n && IsSpace(c[i]))
        i++;
    if (i == n || c[i] != '"')
        return;
    uint32_t start = ++i;
    while (i < n && c[i] != '"')
        i++;
    // Without a closing quote the whole instruction is ignored.
    if (i == n)
        return;
    const char16_t *argument = c + start;
    uint32_t count = i - start;
    if (strcmp(name, "HYPERLINK") == 0 || strcmp(name, "TSANCHOR") == 0) {
        QKNameRef link = nullptr;
        if (QKNameCreateWithChars(argument, count, link))
            Replace(x_group.link, link);
        // Only HYPERLINK, the one name here with an H in front, also sets the link style; TSANCHOR
        // sets the target alone.
        if (name[0] == 'H')
            x_group.flags |= kFlagLink;
    } else if (strcmp(name, "TSMETADATA") == 0 || strcmp(name, "TSLINEMETADATA") == 0) {
        QKStringRef text = nullptr;
        // The third letter tells TSMETADATA from TSLINEMETADATA. Replace takes over the reference
        // just created.
        if (QKStringCreateWithChars(argument, count, text))
            Replace(name[2] == 'M' ? x_group.metadata : x_group.line_metadata, text);
    }
}

bool OpenGroup(Reader &r) {
    // Room is made first, so that the copy takes its references only when there is a slot to keep
    // them.
    if (!r.groups.reserve(r.groups.count + 1))
        return Fail(r, kQKRTFErrorNoMemory);
    GroupState copy = r.top();
    RetainState(copy);
    r.groups.items[r.groups.count++] = copy;
    return true;
}

// Restores the state before the matching brace and passes on what a finished special group has to
// tell its parent.
bool CloseGroup(Reader &r) {
    // Entry 0 is the state outside every group and must remain for top().
    if (r.groups.count < 2)
        return Fail(r, kQKRTFErrorUnmatchedClose);
    GroupState &popped = r.groups.items[r.groups.count - 1];
    GroupState &restored = r.groups.items[r.groups.count - 2];
    // A waiting paragraph record is built from the top state, so text has to go out while this
    // group's paragraph values are still there. Character format needs no flush: the pending run
    // has its own copy.
    if (!SameParagraphFields(popped, restored) && !Flush(r))
        return false;
    Destination from = popped.destination;
    if (from == kDestinationNumbering) {
        restored.list_style = r.numbering_style;
        // "\pnlvl" counts from 1 and the state from 0; a group that gave no level yields 0.
        restored.list_level = std::max(r.numbering_level - 1, 0);
    } else if (from == kDestinationListText && r.list_text_blank) {
        restored.list_style = kQKListStyleSkip;
    } else if (from == kDestinationFieldInstruction && restored.destination != kDestinationFieldInstruction) {
        InterpretInstruction(r, restored);
    }
    ReleaseState(popped);
    r.groups.count--;
    r.format_changed = true;
    return true;
}

bool Run(Reader &r) {
    Token t;
    for (;;) {
        if (!NextToken(r, t))
            return false;
        if (r.skip_count > 0) {
            // A fallback unit is a whole token: "\'e9" or a control word counts as one.
            if (t.kind == kTokenChar || t.kind == kTokenWord) {
                r.skip_count--;
                // Skipped binary data counts as one token together with its "\bin" word, so its
                // bytes are jumped over here and do not use up the count.
                if (t.kind == kTokenWord && t.code == kWordBin && t.parameter > 0) {
                    if (uint64_t(r.end - r.at) < uint64_t(t.parameter))
                        return Fail(r, kQKRTFErrorEndOfInput);
                    r.at += t.parameter;
                }
                continue;
            }
            // A brace or the end of input stops the skipping and is then handled as usual.
            r.skip_count = 0;
        }
        switch (t.kind) {
        // Groups still open at the end are not an error.
        case kTokenEnd: return Flush(r);
        case kTokenOpen:
            if (!OpenGroup(r))
                return false;
            break;
        case kTokenClose:
            if (!CloseGroup(r))
                return false;
            break;
        default:
            if (t.kind == kTokenWord && t.code == kWordBin) {
                // NextToken now hands out this many raw bytes. They go to the group's destination
                // as characters, so inside a skipped picture they vanish.
                r.bin_count = uint32_t(std::max(t.parameter, 0));
                break;
            }
            if (!HandleToken(r, t))
                return false;
            break;
        }
    }
}

} // namespace

// No "\rtf" header is required: input without one is read as document text.
bool QKRTFRead(const char *text, uint32_t length, QKTextImportCallback sink, void *context, uint32_t *r_error) {
    Reader r;
    r.at = reinterpret_cast<const uint8_t *>(text);
    // A null text is read as empty whatever `length` says.
    r.end = r.at + (text != nullptr ? length : 0);
    r.sink = sink;
    r.context = context;
    bool ok = r.groups.push(InitialState()) && Run(r);
    // A false result without a code means that the first group state could not be stored.
    if (!ok && r.error == kQKRTFErrorNone)
        r.error = kQKRTFErrorNoMemory;
    FreeReader(r);
    if (r_error != nullptr)
        *r_error = r.error;
    return ok;
}

// Accepts data, strings and names. On success the caller gets a ring of at least one paragraph;
// for other types, or when the string conversion or the first paragraph fails, it returns false
// with r_paragraphs null.
bool QKField::importRTF(QKValueRef value, QKParagraph *&r_paragraphs) {
    r_paragraphs = nullptr;
    const char *bytes = nullptr;
    uint32_t count = 0;
    char *chars = nullptr;
    uint32_t type = value != nullptr ? QKValueGetTypeCode(value) : kQKValueTypeCodeNull;
    if (type == kQKValueTypeCodeData) {
        // The data's bytes are read in place, so `chars` stays null here; a string is converted to
        // a block that has to be freed on every path below.
        bytes = reinterpret_cast<const char *>(QKDataGetBytePtr(reinterpret_cast<QKDataRef>(value)));
        count = QKDataGetByteCount(reinterpret_cast<QKDataRef>(value));
    } else if (type == kQKValueTypeCodeString || type == kQKValueTypeCodeName) {
        QKStringRef string = type == kQKValueTypeCodeName ? QKNameGetString(reinterpret_cast<QKNameRef>(value))
                                                          : reinterpret_cast<QKStringRef>(value);
        if (!QKStringConvertToNative(string, chars, count))
            return false;
        bytes = chars;
    } else {
        return false;
    }
    QKParagraph *ring = nullptr;
    // The reading starts from one empty paragraph, so that a text without any paragraph still
    // gives a usable ring.
    if (appendNewParagraph(ring, nullptr) == nullptr) {
        QKMemoryDeallocate(chars);
        return false;
    }
    // The result is not looked at: when the text breaks off with an error, the paragraphs read
    // before it are kept and the import succeeds.
    QKRTFRead(bytes, count, QKTextImportSink, &ring);
    QKMemoryDeallocate(chars);
    // In the ring, the paragraph before the head is the last one.
    ring->prevParagraph()->mergeEqualBlocks();
    // The starting paragraph is dropped when the reading added others; remove() also moves `ring`
    // on, so the old head is kept in `first` to be deleted.
    if (ring->nextParagraph() != ring) {
        QKParagraph *first = ring;
        first->remove(ring);
        delete first;
    }
    r_paragraphs = ring;
    return true;
}
