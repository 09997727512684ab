// The script tokenizer.
//
// The scanner works in place on its own UTF-16 copy of the text (terminated by a NUL unit,
// which is class "end of text" like any NUL). The cursor always stands on the start of a
// code point, whose value and width in units are kept loaded. Line and column describe the
// cursor: each unit consumed adds one column; a line end (LF, CR, or CR LF taken as one)
// adds one line and sets the column to 1. Scanning never consumes a line end or a
// semicolon: next answers "end of line" in front of it and skipLine steps over it.

#include "script/tokenizer.h"

#include "script/error_list.h"
#include "script/execution_context.h"

#include <unicode/uchar.h>

#include <cstring>
#include <iterator>

// Classes of code points 0-255.
static constexpr uint8_t kQKCharClasses[256] = {
     2, 15, 15, 15, 15, 15, 15, 15, 15,  4,  3, 15, 15,  3, 15, 15, // 0x00
    15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, // 0x10
     4,  6, 17,  5, 15,  6,  6, 15,  9, 10,  6,  6, 13,  7,  8,  6, // 0x20
     8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  6, 14,  6,  6,  6, 19, // 0x30
    15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, // 0x40
    15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 11, 16, 12,  6, 15, // 0x50
    15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, // 0x60
    15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 11,  6, 12,  6, 15, // 0x70
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0, // 0x80
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0, // 0x90
     4, 15, 15, 15,  0, 15,  0, 15, 16, 15, 15, 15, 16,  0, 15, 15, // 0xA0
    15, 15,  0,  0, 15, 15, 15, 15, 15,  0, 15, 15,  0,  0,  0, 15, // 0xB0
    15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, // 0xC0
     0, 15, 15, 15, 15, 15, 15,  0, 15, 15, 15, 15, 15,  0,  0, 15, // 0xD0
    15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, // 0xE0
     0, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15,  0,  0, 15, // 0xF0
};

// Classed code points above 255, sorted by code point.
struct QKCharClassPair {
    uint16_t codepoint;
    uint8_t char_class;
};
static const QKCharClassPair kQKCharClassPairs[] = {
    {.codepoint = 0x0131, .char_class = kQKCharClassLetter},
    {.codepoint = 0x0152, .char_class = kQKCharClassLetter},
    {.codepoint = 0x0153, .char_class = kQKCharClassLetter},
    {.codepoint = 0x0178, .char_class = kQKCharClassLetter},
    {.codepoint = 0x0192, .char_class = kQKCharClassLetter},
    {.codepoint = 0x02C6, .char_class = kQKCharClassLetter},
    {.codepoint = 0x02C7, .char_class = kQKCharClassLetter},
    {.codepoint = 0x02D8, .char_class = kQKCharClassLetter},
    {.codepoint = 0x02D9, .char_class = kQKCharClassLetter},
    {.codepoint = 0x02DA, .char_class = kQKCharClassLetter},
    {.codepoint = 0x02DB, .char_class = kQKCharClassLetter},
    {.codepoint = 0x02DC, .char_class = kQKCharClassLetter},
    {.codepoint = 0x02DD, .char_class = kQKCharClassLetter},
    {.codepoint = 0x03A9, .char_class = kQKCharClassLetter},
    {.codepoint = 0x03C0, .char_class = kQKCharClassLetter},
    {.codepoint = 0x2013, .char_class = kQKCharClassLetter},
    {.codepoint = 0x2014, .char_class = kQKCharClassLetter},
    {.codepoint = 0x2018, .char_class = kQKCharClassLetter},
    {.codepoint = 0x2019, .char_class = kQKCharClassLetter},
    {.codepoint = 0x201A, .char_class = kQKCharClassLetter},
    {.codepoint = 0x201C, .char_class = kQKCharClassLetter},
    {.codepoint = 0x201D, .char_class = kQKCharClassLetter},
    {.codepoint = 0x201E, .char_class = kQKCharClassLetter},
    {.codepoint = 0x2020, .char_class = kQKCharClassLetter},
    {.codepoint = 0x2021, .char_class = kQKCharClassLetter},
    {.codepoint = 0x2022, .char_class = kQKCharClassLetter},
    {.codepoint = 0x2026, .char_class = kQKCharClassLetter},
    {.codepoint = 0x2030, .char_class = kQKCharClassLetter},
    {.codepoint = 0x2039, .char_class = kQKCharClassLetter},
    {.codepoint = 0x203A, .char_class = kQKCharClassLetter},
    {.codepoint = 0x2044, .char_class = kQKCharClassLetter},
    {.codepoint = 0x20AC, .char_class = kQKCharClassLetter},
    {.codepoint = 0x2122, .char_class = kQKCharClassLetter},
    {.codepoint = 0x2202, .char_class = kQKCharClassLetter},
    {.codepoint = 0x2206, .char_class = kQKCharClassLetter},
    {.codepoint = 0x220F, .char_class = kQKCharClassLetter},
    {.codepoint = 0x2211, .char_class = kQKCharClassLetter},
    {.codepoint = 0x221A, .char_class = kQKCharClassLetter},
    {.codepoint = 0x221E, .char_class = kQKCharClassLetter},
    {.codepoint = 0x222B, .char_class = kQKCharClassLetter},
    {.codepoint = 0x2248, .char_class = kQKCharClassLetter},
    {.codepoint = 0x2260, .char_class = kQKCharClassOperator},
    {.codepoint = 0x2264, .char_class = kQKCharClassOperator},
    {.codepoint = 0x2265, .char_class = kQKCharClassOperator},
    {.codepoint = 0x25CA, .char_class = kQKCharClassLetter},
    {.codepoint = 0xF8FF, .char_class = kQKCharClassLetter},
    {.codepoint = 0xFB01, .char_class = kQKCharClassLetter},
    {.codepoint = 0xFB02, .char_class = kQKCharClassLetter},
};
static_assert(sizeof(kQKCharClassPairs) / sizeof(kQKCharClassPairs[0]) == 48);

uint32_t QKUtf16DecodeCodePoint(const char16_t *units, uint32_t count, uint32_t &x_index) {
    uint32_t unit = units[x_index];
    if (unit >= 0xD800 && unit <= 0xDBFF && x_index + 1 < count) {
        uint32_t low = units[x_index + 1];
        if (low >= 0xDC00 && low <= 0xDFFF) {
            x_index += 2;
            return ((unit - 0xD800) << 10) + (low - 0xDC00) + 0x10000;
        }
    }
    x_index += 1;
    return unit;
}

uint8_t QKScriptTokenizer::charClass(uint32_t codepoint) {
    if (codepoint < 256) {
        uint8_t c = kQKCharClasses[codepoint];
        if (c != kQKCharClassOther)
            return c;
    }
    auto order = [codepoint](const QKCharClassPair &p) {
        return codepoint < p.codepoint ? -1 : int(codepoint > p.codepoint);
    };
    const QKCharClassPair *found = QKSortedTableFind(kQKCharClassPairs, uint32_t(std::size(kQKCharClassPairs)), order);
    return found != nullptr ? found->char_class : uint8_t(kQKCharClassOther);
}

// The class of a code point, the table's answer inline for most.
static inline uint8_t QKClassOf(uint32_t codepoint) {
    if (codepoint < 256 && kQKCharClasses[codepoint] != kQKCharClassOther)
        return kQKCharClasses[codepoint];
    return QKScriptTokenizer::charClass(codepoint);
}

static inline bool QKCodepointStartsWord(uint32_t codepoint, uint8_t char_class) {
    return char_class == kQKCharClassLetter || char_class == kQKCharClassQuestion ||
           (char_class == kQKCharClassOther && u_hasBinaryProperty(UChar32(codepoint), UCHAR_ID_START));
}

static inline bool QKCodepointContinuesWord(uint32_t codepoint, uint8_t char_class) {
    return char_class == kQKCharClassNumeric || char_class == kQKCharClassLetter ||
           char_class == kQKCharClassQuestion ||
           (char_class == kQKCharClassOther && u_hasBinaryProperty(UChar32(codepoint), UCHAR_ID_CONTINUE));
}

// ---------------------------------------------------------------------------------------
// Set-up and lifetime.

// The text of an empty tokenizer: one NUL unit, so that every read is in bounds.
static const char16_t kQKEmptyTokenizerText[1] = {0};

QKScriptTokenizer::QKScriptTokenizer()
    : m_object(nullptr), m_handler_list(nullptr), m_handler(nullptr), m_cursor(0), m_token_start(0),
      m_previous_token_start(0), m_text_end(0), m_token_chars(0), m_token_length(0), m_token_name(nullptr),
      m_line(0), m_column(0), m_token_kind(0), m_text_length(0), m_text(nullptr), m_chars(kQKEmptyTokenizerText),
      m_codepoint(0), m_width(1), m_token_start_line(0), m_token_start_column(0), m_previous_token_start_line(0),
      m_previous_token_start_column(0) {}

QKScriptTokenizer::~QKScriptTokenizer() {
    destroy();
    freeNameCache();
}

void QKScriptTokenizer::destroy() {
    m_native_offset = 0xFFFFFFFFu;
    QKValueRelease(m_token_name);
    m_token_name = nullptr;
    QKValueRelease(m_text);
    m_text = nullptr;
    m_chars = kQKEmptyTokenizerText;
    m_reread = QKScannedToken();
    m_text_length = m_text_end = 0;
    m_cursor = m_token_start = m_previous_token_start = m_token_chars = 0;
    m_token_length = 0;
    m_codepoint = 0;
    m_width = 1;
}

bool QKScriptTokenizer::setText(QKStringRef text) {
    uint32_t length = text != nullptr ? QKStringGetLength(text) : 0;
    if (length >= 0x7FFFFFFEu)
        return QKErrorThrow(kQKErrorOutOfMemory);
    char16_t *units;
    if (!QKMemoryAllocate((size_t(length) + 1) * sizeof(char16_t), units))
        return false;
    if (length != 0)
        QKStringGetChars(text, 0, length, units);
    units[length] = 0;
    QKDataRef data;
    if (!QKDataCreateWithBytesAndRelease(units, (length + 1) * uint32_t(sizeof(char16_t)), data)) {
        QKMemoryDeallocate(units);
        return false;
    }
    destroy();
    m_text = data;
    m_chars = reinterpret_cast<const char16_t *>(QKDataGetBytePtr(data));
    m_text_length = m_text_end = length;
    m_reread = QKScannedToken();
    m_cursor = m_token_start = m_previous_token_start = m_token_chars = 0;
    m_token_length = 0;
    m_token_kind = 0;
    load();
    return true;
}

bool QKScriptTokenizer::initForScript(QKObject *object, QKHandlerList *handler_list, QKStringRef script) {
    if (!setText(script))
        return false;
    m_name_cache_for_script = true;
    m_object = object;
    m_handler_list = handler_list;
    m_handler = nullptr;
    m_line = m_column = 1;
    m_token_start_line = m_previous_token_start_line = 1;
    m_token_start_column = m_previous_token_start_column = 1;
    return true;
}

bool QKScriptTokenizer::initWithPosition(QKObject *object, QKHandlerList *handler_list, QKHandler *handler,
                                         QKStringRef text) {
    if (!setText(text))
        return false;
    m_object = object;
    m_handler_list = handler_list;
    m_handler = handler;
    m_line = m_column = 0;
    m_token_start_line = m_previous_token_start_line = 0;
    m_token_start_column = m_previous_token_start_column = 0;
    return true;
}

bool QKScriptTokenizer::initFromScript(QKStringRef script) {
    return initWithPosition(nullptr, nullptr, nullptr, script);
}

bool QKScriptTokenizer::initFromPosition(const QKExecutionContext &context, QKStringRef text) {
    return initWithPosition(context.object, context.handlerList, context.handler, text);
}

bool QKScriptTokenizer::initForContext(const QKExecutionContext &context) {
    return initFromPosition(context, kQKEmptyString);
}

void QKScriptTokenizer::copy(const QKScriptTokenizer &other) {
    if (&other == this)
        return;
    // The token's keyword lookup holds for the same text, whichever tokenizer made it.
    uint32_t native_offset = m_native_offset;
    bool same_text = m_text != nullptr && m_text == other.m_text;
    destroy();
    if (same_text)
        m_native_offset = native_offset;
    m_text = other.m_text != nullptr ? QKValueRetain(other.m_text) : nullptr;
    m_chars = other.m_chars;
    m_text_length = other.m_text_length;
    m_text_end = other.m_text_end;
    m_object = other.m_object;
    m_handler_list = other.m_handler_list;
    m_handler = other.m_handler;
    m_cursor = other.m_cursor;
    m_token_start = other.m_token_start;
    m_previous_token_start = other.m_previous_token_start;
    m_token_chars = other.m_token_chars;
    m_token_length = other.m_token_length;
    m_line = other.m_line;
    m_column = other.m_column;
    // The kind goes with the token: a quoted literal must stay one across a save and
    // restore, or it could be mistaken for a keyword.
    m_token_kind = other.m_token_kind;
    m_codepoint = other.m_codepoint;
    m_width = other.m_width;
    m_token_start_line = other.m_token_start_line;
    m_token_start_column = other.m_token_start_column;
    m_previous_token_start_line = other.m_previous_token_start_line;
    m_previous_token_start_column = other.m_previous_token_start_column;
    m_reread = other.m_reread;
}

void QKScriptTokenizer::restore(const QKScriptTokenizer &saved) {
    if (&saved == this)
        return;
    QKNameRef name = saved.m_token_name != nullptr ? QKValueRetain(saved.m_token_name) : nullptr;
    copy(saved);
    m_token_name = name;
}

// ---------------------------------------------------------------------------------------
// Moving the cursor.

// Loads the code point at the cursor; 0 at the end of the text.
inline void QKScriptTokenizer::load() {
    if (m_cursor >= m_text_length) {
        m_codepoint = 0;
        m_width = 1;
        return;
    }
    uint32_t index = m_cursor;
    m_codepoint = QKUtf16DecodeCodePoint(m_chars, m_text_length, index);
    m_width = uint8_t(index - m_cursor);
}

void QKScriptTokenizer::loadOutOfLine() {
    load();
}

// Consumes the current code point (CR LF as one line end); nothing at the end of the text.
inline void QKScriptTokenizer::consume() {
    if (m_cursor >= m_text_length)
        return;
    if (m_codepoint == '\n' || m_codepoint == '\r') {
        m_cursor += (m_codepoint == '\r' && m_chars[m_cursor + 1] == '\n') ? 2 : 1;
        m_line += 1;
        m_column = 1;
    } else {
        m_cursor += m_width;
        m_column = uint16_t(m_column + m_width);
    }
    load();
}

// Class masks of the runs that skipAsciiRun takes in one step.
constexpr uint32_t QKClassBit(uint8_t char_class) {
    return uint32_t(1) << char_class;
}
constexpr uint32_t kQKRunAll = 0xFFFFFFFFu & ~QKClassBit(kQKCharClassEndOfText) & ~QKClassBit(kQKCharClassLineEnd);
constexpr uint32_t kQKRunWord =
    QKClassBit(kQKCharClassLetter) | QKClassBit(kQKCharClassNumeric) | QKClassBit(kQKCharClassQuestion);
constexpr uint32_t kQKRunLiteral = kQKRunAll & ~QKClassBit(kQKCharClassQuote);

// Moves the cursor over the ASCII units from it whose classes are in the mask as consume
// would, one unit and one column each; the mask never holds a line end's class, so the
// line stays. Nor does it hold the end of text's: the NUL unit after the text ends the run,
// so the loop needs no test of the text's length.
inline void QKScriptTokenizer::skipAsciiRun(uint32_t class_mask) {
    class_mask &= ~QKClassBit(kQKCharClassEndOfText);
    uint32_t at = m_cursor;
    for (;;) {
        char16_t unit = m_chars[at];
        if (unit >= 0x80 || ((class_mask >> kQKCharClasses[unit]) & 1) == 0)
            break;
        at++;
    }
    if (at == m_cursor)
        return;
    moveCursorTo(at);
}

// As skipAsciiRun from a unit behind the cursor: the units from the cursor up to it are ASCII
// and no line end, and are consumed too.
inline void QKScriptTokenizer::skipAsciiRunFrom(uint32_t from, uint32_t class_mask) {
    class_mask &= ~QKClassBit(kQKCharClassEndOfText);
    uint32_t at = from;
    for (;;) {
        char16_t unit = m_chars[at];
        if (unit >= 0x80 || ((class_mask >> kQKCharClasses[unit]) & 1) == 0)
            break;
        at++;
    }
    moveCursorTo(at);
}

void QKScriptTokenizer::advance(uint32_t count) {
    while (count-- != 0 && m_cursor < m_text_length)
        consume();
}

uint32_t QKScriptTokenizer::peekAt(uint32_t count) const {
    uint32_t index = m_cursor;
    for (uint32_t i = 0; i < count; i++) {
        if (index >= m_text_length)
            return 0;
        QKUtf16DecodeCodePoint(m_chars, m_text_length, index);
    }
    if (index >= m_text_length)
        return 0;
    return QKUtf16DecodeCodePoint(m_chars, m_text_length, index);
}

uint32_t QKScriptTokenizer::peekNext() const { return peekAt(1); }

void QKScriptTokenizer::seek(uint32_t position) {
    m_cursor = position < m_text_length ? position : m_text_length;
    // Keep the token starts at or before the cursor, so that backup never moves forward.
    if (m_token_start > m_cursor)
        m_token_start = m_cursor;
    if (m_previous_token_start > m_token_start)
        m_previous_token_start = m_token_start;
    load();
}

void QKScriptTokenizer::forgetToken() {
    m_token_length = 0;
    QKValueRelease(m_token_name);
    m_token_name = nullptr;
}

// Only a NUL (the end of the text, or one inside it) and the line ends LF and CR stop the
// walk, and every unit it passes adds one column, a pair's two units as consume counts them.
void QKScriptTokenizer::skipToLineEnd() {
    constexpr uint32_t stops = (1u << 0) | (1u << '\n') | (1u << '\r');
    uint32_t at = m_cursor;
    for (;;) {
        char16_t unit = m_chars[at];
        if (unit <= '\r' && ((stops >> unit) & 1) != 0)
            break;
        at++;
    }
    if (at == m_cursor)
        return;
    moveCursorTo(at);
}

// ---------------------------------------------------------------------------------------
// Scanning.

// Skips blanks, comments and continuations in front of a token: 1 a token starts at the
// cursor, 2 end of line, 3 end of script, 0 an unclosed block comment.
int QKScriptTokenizer::skipBlanks() {
    for (;;) {
        switch (QKClassOf(m_codepoint)) {
        case kQKCharClassEndOfText:
            return kQKParseEndOfScript;
        case kQKCharClassLineEnd:
        case kQKCharClassSemicolon:
            return kQKParseEndOfLine;
        case kQKCharClassBlank: {
            uint32_t cursor = m_cursor;
            skipAsciiRun(QKClassBit(kQKCharClassBlank));
            if (m_cursor == cursor)
                consume(); // a blank beyond ASCII
            break;
        }
        case kQKCharClassHash:
            skipToLineEnd();
            return QKClassOf(m_codepoint) == kQKCharClassEndOfText ? kQKParseEndOfScript : kQKParseEndOfLine;
        case kQKCharClassOperator: {
            if (m_codepoint != '/')
                return kQKParseToken;
            uint32_t following = peekNext();
            if (following == '/') {
                skipToLineEnd();
                return QKClassOf(m_codepoint) == kQKCharClassEndOfText ? kQKParseEndOfScript : kQKParseEndOfLine;
            }
            if (following != '*')
                return kQKParseToken;
            // A block comment: it closes at the first "*/" after the opening "/", so "/*/"
            // is already complete. Unclosed, the position goes back to its "/".
            uint32_t cursor = m_cursor;
            uint16_t line = m_line, column = m_column;
            for (;;) {
                consume();
                if (QKClassOf(m_codepoint) == kQKCharClassEndOfText) {
                    m_cursor = cursor;
                    m_line = line;
                    m_column = column;
                    load();
                    return kQKParseError;
                }
                if (m_codepoint == '*' && peekNext() == '/')
                    break;
            }
            consume();
            consume();
            break;
        }
        case kQKCharClassMinus:
            if (QKClassOf(peekNext()) != kQKCharClassMinus)
                return kQKParseToken;
            skipToLineEnd();
            return QKClassOf(m_codepoint) == kQKCharClassEndOfText ? kQKParseEndOfScript : kQKParseEndOfLine;
        case kQKCharClassContinuation:
            // The rest of the line is ignored and scanning goes on with the next one.
            skipToLineEnd();
            if (QKClassOf(m_codepoint) == kQKCharClassEndOfText)
                return kQKParseEndOfScript;
            consume();
            break;
        default:
            return kQKParseToken;
        }
    }
}

// A token starts at the cursor: the token starts move on (the old one becomes the previous
// one); answers the token's kind by its first character.
inline int32_t QKScriptTokenizer::startToken() {
    moveTokenStart();
    uint8_t first_class = QKClassOf(m_codepoint);
    if (first_class == kQKCharClassQuote)
        return kQKTokenKindLiteral;
    return QKCodepointStartsWord(m_codepoint, first_class) ? int32_t(kQKTokenKindWord) : int32_t(first_class);
}

// A token read again from where the last one read began (the parser backs up over many):
// the scan's outcome depends on the text from there and the escape mode only, and the
// column moves on as the cursor does, since a token holds no line end.
inline bool QKScriptTokenizer::rereadToken(int32_t &r_kind) {
    if (m_cursor != m_reread.start || m_escapes != m_reread.escapes)
        return false;
    takeRereadToken(r_kind);
    return true;
}

inline void QKScriptTokenizer::keepToken(uint32_t start) {
    m_reread = QKScannedToken{start, m_cursor, m_token_chars, m_token_length, m_token_kind, m_escapes};
}

// ASCII characters that start a token whatever follows them: skipping finds nothing to skip
// in front of them ("/" and "-" may open a comment, and are left to skipBlanks).
struct QKPlainTokenStarts {
    bool starts[128];
    constexpr QKPlainTokenStarts() : starts() {
        for (uint32_t unit = 0; unit < 128; unit++) {
            uint8_t c = kQKCharClasses[unit];
            starts[unit] = (c == kQKCharClassOperator && unit != '/') || c == kQKCharClassNumeric ||
                           c == kQKCharClassOpenParenthesis || c == kQKCharClassCloseParenthesis ||
                           c == kQKCharClassOpenBracket || c == kQKCharClassCloseBracket ||
                           c == kQKCharClassComma || c == kQKCharClassLetter || c == kQKCharClassQuote ||
                           c == kQKCharClassQuestion;
        }
    }
};
static constexpr QKPlainTokenStarts kQKPlainTokenStarts;

int QKScriptTokenizer::nextScanning(int32_t &r_kind) {
    forgetToken();
    // Most tokens start at the cursor or behind one ASCII blank: those need no skipping.
    int result = kQKParseToken;
    uint32_t codepoint = m_codepoint;
    if (codepoint < 0x80 && kQKPlainTokenStarts.starts[codepoint]) {
        // the token starts here
    } else if ((codepoint == ' ' || codepoint == '\t') && m_chars[m_cursor + 1] < 0x80 &&
               kQKPlainTokenStarts.starts[m_chars[m_cursor + 1]]) {
        // The unit after the blank is within the text (the NUL after it starts no token).
        m_cursor += 1;
        m_column = uint16_t(m_column + 1);
        m_codepoint = m_chars[m_cursor];
        m_width = 1;
    } else {
        result = skipBlanks();
    }
    if (result != kQKParseToken) {
        // No token: its characters point at the cursor, its kind is the class found there.
        m_token_chars = m_cursor;
        m_token_kind = r_kind = QKClassOf(m_codepoint);
        if (result == kQKParseError && QKparseerrors != nullptr)
            QKparseerrors->addAtToken(kQKParseErrorUnclosedComment, *this);
        return result;
    }
    if (rereadToken(r_kind))
        return kQKParseToken;

    int32_t kind = startToken();

    const uint32_t token_start = m_cursor;
    uint32_t start = m_cursor;
    switch (kind) {
    case kQKTokenKindOperator:
        if (m_codepoint < 0x80) {
            // As for words: the first character and the ASCII run after it in one step.
            skipAsciiRunFrom(m_cursor + 1, QKClassBit(kQKCharClassOperator));
            if (m_codepoint < 0x80)
                break;
        }
        skipAsciiRun(QKClassBit(kQKCharClassOperator));
        while (QKClassOf(m_codepoint) == kQKCharClassOperator)
            consume();
        break;
    case kQKTokenKindNumber:
        // Digits, points, hexadecimal letters, "x" and exponents: whether the text is a
        // number is for the parser to decide.
        for (;;) {
            skipAsciiRun(QKClassBit(kQKCharClassNumeric));
            uint32_t c = m_codepoint;
            if (QKClassOf(c) == kQKCharClassNumeric) {
                consume();
                continue;
            }
            if (c > 127)
                break;
            if (c >= 'A' && c <= 'Z')
                c += 'a' - 'A';
            if (c == 'e') {
                consume();
                if (m_codepoint == '+' || m_codepoint == '-')
                    consume();
            } else if (c == 'x' || (c >= 'a' && c <= 'f')) {
                consume();
            } else {
                break;
            }
        }
        break;
    case kQKTokenKindWord:
        if (m_codepoint == '$' && peekNext() == '#') {
            consume();
            consume();
            break;
        }
        if (m_codepoint < 0x80) {
            // The first character and the ASCII run after it in one step; an ASCII unit
            // that stops the run continues no word.
            skipAsciiRunFrom(m_cursor + 1, kQKRunWord);
            if (m_codepoint < 0x80)
                break;
        } else {
            consume();
        }
        for (;;) {
            skipAsciiRun(kQKRunWord);
            uint8_t c = QKClassOf(m_codepoint);
            if (!QKCodepointContinuesWord(m_codepoint, c))
                break;
            consume();
        }
        break;
    case kQKTokenKindLiteral: {
        // The literal runs to the next quote on the same line (in the escape mode, one that
        // no backslash precedes).
        consume();
        start = m_cursor;
        const uint32_t run = m_escapes ? kQKRunLiteral & ~QKClassBit(kQKCharClassContinuation) : kQKRunLiteral;
        for (;;) {
            skipAsciiRun(run);
            uint8_t c = QKClassOf(m_codepoint);
            if (c == kQKCharClassQuote)
                break;
            if (m_escapes && m_codepoint == '\\') {
                consume();
                c = QKClassOf(m_codepoint);
                if (c == kQKCharClassEndOfText || c == kQKCharClassLineEnd)
                    continue;
            }
            if (c == kQKCharClassEndOfText || c == kQKCharClassLineEnd) {
                m_token_kind = kind;
                m_token_chars = start;
                m_token_length = m_cursor - start;
                r_kind = kind;
                if (QKparseerrors != nullptr)
                    QKparseerrors->addAtToken(kQKParseErrorUnclosedLiteral, *this);
                return kQKParseError;
            }
            consume();
        }
        m_token_kind = kind;
        m_token_chars = start;
        m_token_length = m_cursor - start;
        consume();
        keepToken(token_start);
        r_kind = kind;
        return kQKParseToken;
    }
    default:
        // One code point; an ASCII one is no line end (those end no token).
        if (m_codepoint < 0x80) {
            m_cursor += 1;
            m_column = uint16_t(m_column + 1);
            loadInline();
        } else {
            consume();
        }
        break;
    }
    m_token_kind = kind;
    m_token_chars = start;
    m_token_length = m_cursor - start;
    keepToken(token_start);
    r_kind = kind;
    return kQKParseToken;
}

// The kind of the next token, which stays unread: the tokenizer is left as a read and a
// backup leave it, or as it was at the end of the line or of the script (then the kind is
// kQKTokenKindOther). A comment, a continuation or a quote after the blanks takes a real
// read, with its scanning errors held back for when the token is read for good; anything
// else is decided from the character after the blanks.
// peekKind's real read, held back from the common path (its saved position is a whole
// tokenizer on the stack).
int32_t QKScriptTokenizer::peekKindByReading() {
    QKScriptTokenizer saved;
    saved.copy(*this);
    int32_t kind = kQKTokenKindOther;
    QKerrorsuppression++;
    int peeked = next(kind);
    QKerrorsuppression--;
    if (peeked == kQKParseToken) {
        backup();
        return kind;
    }
    restore(saved);
    return kQKTokenKindOther;
}

int32_t QKScriptTokenizer::peekKind() {
    uint32_t at = m_cursor;
    while (at < m_text_length && QKClassOf(m_chars[at]) == kQKCharClassBlank)
        at++;
    uint32_t unit = at < m_text_length ? m_chars[at] : 0;
    uint32_t following = at + 1 < m_text_length ? m_chars[at + 1] : 0;
    uint8_t char_class = QKClassOf(unit);
    // A quote takes a real read too: an unclosed literal is no token.
    bool comment = char_class == kQKCharClassHash || char_class == kQKCharClassContinuation ||
                   char_class == kQKCharClassQuote ||
                   (unit == '/' && (following == '/' || following == '*')) ||
                   (char_class == kQKCharClassMinus && QKClassOf(following) == kQKCharClassMinus);
    if (comment)
        return peekKindByReading();
    if (char_class == kQKCharClassEndOfText || char_class == kQKCharClassLineEnd ||
        char_class == kQKCharClassSemicolon)
        return kQKTokenKindOther;
    // As next and backup would: the blanks consumed, the token start moved on to the token.
    forgetToken();
    moveCursorTo(at);
    int32_t kind = startToken();
    m_token_kind = kind;
    m_token_chars = m_cursor;
    return kind;
}

int QKScriptTokenizer::nextSkippingEndOfLines(int32_t &r_kind) {
    for (;;) {
        int result = next(r_kind);
        if (result != kQKParseEndOfLine)
            return result;
        skipLine();
    }
}

int QKScriptTokenizer::skipLine() {
    bool in_quotes = false;
    for (;;) {
        skipAsciiRun(kQKRunLiteral & ~QKClassBit(kQKCharClassSemicolon));
        uint8_t c = QKClassOf(m_codepoint);
        if (c == kQKCharClassEndOfText)
            return kQKParseEndOfScript;
        if (c == kQKCharClassLineEnd) {
            consume();
            m_token_start = m_cursor;
            m_token_start_line = m_line;
            m_token_start_column = m_column;
            return kQKParseToken;
        }
        if (c == kQKCharClassQuote) {
            in_quotes = !in_quotes;
        } else if (c == kQKCharClassSemicolon && !in_quotes) {
            consume();
            return kQKParseToken;
        }
        consume();
    }
}

// ---------------------------------------------------------------------------------------
// Token text.

// The cache of recent words' names: slots chosen by a hash of the units, ASCII words of
// up to kQKNameCacheLength units only (script words, and the short literals a script repeats),
// each slot one reference or null. A long script has
// more distinct words (its handlers' names, their locals) than a short one: compiling an
// object's script, the cache has a slot for about every 128 units of the text, from 256 to
// 4,096 slots; any other tokenizer has 256.
constexpr uint32_t kQKNameCacheSmallest = 256;
constexpr uint32_t kQKNameCacheLargest = 4096;
constexpr uint32_t kQKNameCacheLength = 64;

static uint32_t QKNameCacheSizeFor(uint32_t text_length) {
    uint32_t size = kQKNameCacheSmallest;
    while (size < kQKNameCacheLargest && size < text_length / 128)
        size *= 2;
    return size;
}

// The slot hash of a word: FNV-1a over its units with ASCII letters lower-cased, which is
// the hash the keyword lookup makes of an ASCII token, so that a word looked up already
// needs no second pass; false for an empty or long word or one beyond ASCII, which is never
// cached.
static bool QKNameCacheHashOf(const char16_t *units, uint32_t count, uint32_t &r_hash) {
    if (count == 0 || count > kQKNameCacheLength)
        return false;
    uint32_t hash = 2166136261u;
    for (uint32_t i = 0; i < count; i++) {
        uint32_t unit = units[i];
        if (unit >= 0x80)
            return false;
        if (unit >= 'A' && unit <= 'Z')
            unit += 'a' - 'A';
        hash = (hash ^ unit) * 16777619u;
    }
    r_hash = hash;
    return true;
}

static bool QKUnitsAreAscii(const char16_t *units, uint32_t count) {
    for (uint32_t i = 0; i < count; i++)
        if (units[i] >= 0x80)
            return false;
    return true;
}

// A slot's name and, when its text is native and short, a copy of that text (ASCII: the
// units' own values); a copy, since the name's string may change its storage meanwhile.
constexpr uint32_t kQKNameCacheKept = 23;
struct QKNameCacheSlot {
    QKNameRef name;
    uint8_t length; // of the kept text; 0: not kept, compare with the name's string
    char bytes[kQKNameCacheKept];
};

// A name's UTF-16 text against the units (rare: cached names are ASCII words).
__attribute__((noinline)) static bool QKNameHasUnitsBeyondNative(QKStringRef text, const char16_t *units,
                                                                 uint32_t count) {
    char16_t held[kQKNameCacheLength];
    return QKStringGetChars(text, 0, count, held) == count && std::memcmp(held, units, count * sizeof(char16_t)) == 0;
}

static bool QKNameHasUnits(const QKNameCacheSlot &cached, const char16_t *units, uint32_t count) {
    if (cached.length != 0) {
        if (cached.length != count)
            return false;
        for (uint32_t i = 0; i < count; i++)
            if (char16_t(uint8_t(cached.bytes[i])) != units[i])
                return false;
        return true;
    }
    QKStringRef text = QKNameGetString(cached.name);
    if (QKStringGetLength(text) != count)
        return false;
    if (QKStringIsNative(text)) {
        // ASCII units are their native bytes.
        uint32_t length = 0;
        const char *bytes = QKStringGetNativeCharsAndLength(text, length);
        for (uint32_t i = 0; i < count; i++)
            if (char16_t(uint8_t(bytes[i])) != units[i])
                return false;
        return true;
    }
    return QKNameHasUnitsBeyondNative(text, units, count);
}

void QKScriptTokenizer::freeNameCache() {
    if (m_name_cache == nullptr)
        return;
    for (uint32_t i = 0; i <= m_name_cache_mask; i++)
        QKValueRelease(m_name_cache[i].name);
    QKMemoryDeleteArray(m_name_cache);
    m_name_cache = nullptr;
}

QKNameRef QKScriptTokenizer::makeTokenName() {
    // A word met again (most are) takes its name from the cache: no string is made.
    const char16_t *units = m_chars + m_token_chars;
    uint32_t hash = 0;
    bool cacheable, ascii_known;
    if (m_token_kind != kQKTokenKindLiteral && m_token_length != 0 && m_native_valid &&
        m_native_offset == m_token_chars && m_native_length == m_token_length) {
        // The keyword lookup's hash of the token. Only ASCII words are ever cached, so a
        // word beyond ASCII finds no slot that matches it unit for unit.
        hash = m_native_hash;
        cacheable = m_token_length <= kQKNameCacheLength;
        ascii_known = false;
    } else {
        cacheable = QKNameCacheHashOf(units, m_token_length, hash);
        ascii_known = true;
    }
    if (cacheable && m_name_cache != nullptr) {
        const QKNameCacheSlot &cached = m_name_cache[hash & m_name_cache_mask];
        if (cached.name != nullptr && QKNameHasUnits(cached, units, m_token_length)) {
            m_token_name = QKValueRetain(cached.name);
            return m_token_name;
        }
    }
    QKNameRef name;
    if (!QKNameCreateWithChars(units, m_token_length, name))
        return nullptr;
    m_token_name = name;
    if (cacheable && !ascii_known)
        cacheable = QKUnitsAreAscii(units, m_token_length);
    if (cacheable && m_name_cache == nullptr) {
        // Only the compile of an object's script sizes it by the text: a copy made to save a
        // position, or run-time text, keeps the smallest.
        uint32_t size = m_name_cache_for_script ? QKNameCacheSizeFor(m_text_length) : kQKNameCacheSmallest;
        if (QKMemoryNewArray(size, sizeof(QKNameCacheSlot), m_name_cache))
            m_name_cache_mask = size - 1;
    }
    if (cacheable && m_name_cache != nullptr) {
        QKNameCacheSlot &cached = m_name_cache[hash & m_name_cache_mask];
        QKValueRelease(cached.name);
        cached.name = QKValueRetain(name);
        QKStringRef text = QKNameGetString(name);
        cached.length = 0;
        uint32_t length = 0;
        const char *bytes = QKStringIsNative(text) ? QKStringGetNativeCharsAndLength(text, length) : nullptr;
        if (bytes != nullptr && length != 0 && length <= kQKNameCacheKept) {
            std::memcpy(cached.bytes, bytes, length);
            cached.length = uint8_t(length);
        }
    }
    return m_token_name;
}

QKStringRef QKScriptTokenizer::getTokenText() {
    QKNameRef name = getTokenName();
    return name != nullptr ? QKNameGetString(name) : nullptr;
}

bool QKScriptTokenizer::tokenIs(const char *word) const {
    const char16_t *units = m_chars + m_token_chars;
    uint32_t i = 0;
    for (; i < m_token_length; i++) {
        if (word[i] == '\0')
            return false;
        char byte = QKUnicodeCharToNativeLossy(units[i]);
        if (QKNativeCharFold(byte) != QKNativeCharFold(word[i]))
            return false;
    }
    return word[i] == '\0';
}
