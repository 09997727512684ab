// The script tokenizer: a scanner over the UTF-16 text of one script (an object's script,
// the text of "do" or "value", a chunk or property expression parsed at run time). It hands
// out one token at a time (words, numbers, quoted literals, runs of operator characters,
// single punctuation characters), reports ends of lines and the end of the script, keeps
// the line and column of its position, skips blanks, comments and line continuations, can
// back up over the token just read, and carries the parse position: the object whose script
// is parsed, the handler list being compiled and the handler being parsed.
#pragma once

#include "foundation/data.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "script/constants.h"
#include "script/keywords.h"

#include <cstdint>

class QKObject;
class QKHandlerList;
class QKHandler;
class QKExecutionContext;
class QKExpression;
struct QKExpressionState;

// Results of the scanning and lookup operations.
enum : int {
    kQKParseError = 0,
    kQKParseToken = 1,
    kQKParseFound = 1,
    kQKParseEndOfLine = 2,
    kQKParseEndOfScript = 3,
    kQKParseNotFound = 4,
};

// Character classes. Code points 0-255 have a table entry; above that a short sorted table
// of pairs names the few classed characters; everything else is "other".
enum QKCharClass : uint8_t {
    kQKCharClassOther = 0,
    kQKCharClassEndOfText = 2,
    kQKCharClassLineEnd = 3,
    kQKCharClassBlank = 4,
    kQKCharClassHash = 5,
    kQKCharClassOperator = 6,
    kQKCharClassMinus = 7,
    kQKCharClassNumeric = 8,
    kQKCharClassOpenParenthesis = 9,
    kQKCharClassCloseParenthesis = 10,
    kQKCharClassOpenBracket = 11,
    kQKCharClassCloseBracket = 12,
    kQKCharClassComma = 13,
    kQKCharClassSemicolon = 14,
    kQKCharClassLetter = 15,
    kQKCharClassContinuation = 16,
    kQKCharClassQuote = 17,
    kQKCharClassQuestion = 19,
};

// Token kinds: the class of the token's first character, except that a letter, a question
// mark, or an "other" character with the ID_Start property starts a word, and a quoted
// literal has the kind of the quote.
enum : int32_t {
    kQKTokenKindOther = 0,
    kQKTokenKindOperator = 6,
    kQKTokenKindMinus = 7,
    kQKTokenKindNumber = 8,
    kQKTokenKindOpenParenthesis = 9,
    kQKTokenKindCloseParenthesis = 10,
    kQKTokenKindOpenBracket = 11,
    kQKTokenKindCloseBracket = 12,
    kQKTokenKindComma = 13,
    kQKTokenKindWord = 15,
    kQKTokenKindLiteral = 17,
};

// Parse errors the tokenizer reports itself.
constexpr uint16_t kQKParseErrorUnclosedComment = 267;
constexpr uint16_t kQKParseErrorUnclosedLiteral = 268;

// The code point at an index of UTF-16 units: a high surrogate followed, within the count,
// by a low surrogate is one code point and advances the index by 2; every other unit, a
// lone surrogate included, is returned as it is and advances by 1.
uint32_t QKUtf16DecodeCodePoint(const char16_t *units, uint32_t count, uint32_t &x_index);

// The last token scanned: where its scan began and ended, and what it found.
struct QKScannedToken {
    uint32_t start = 0xFFFFFFFFu; // none
    uint32_t end = 0;
    uint32_t chars = 0;
    uint32_t length = 0;
    int32_t kind = 0;
    bool escapes = false;
};

struct QKNameCacheSlot;
struct QKKeywordWord;

class QKScriptTokenizer {
public:
    QKScriptTokenizer();
    ~QKScriptTokenizer();
    QKScriptTokenizer(const QKScriptTokenizer &) = delete;
    QKScriptTokenizer &operator=(const QKScriptTokenizer &) = delete;

    // Set-up: each makes a UTF-16 copy of the text with a terminating NUL, puts the cursor
    // on its first code point and leaves the token empty; false when memory runs out.
    // An object's script: line 1, column 1.
    bool initForScript(QKObject *object, QKHandlerList *handler_list, QKStringRef script);
    // Text with no parse position: line 0, column 0.
    bool initFromScript(QKStringRef script);
    // Text compiled while a handler runs ("do", "value", chunks and properties given as
    // text): the context's object, handler list and handler; line 0, column 0.
    bool initFromPosition(const QKExecutionContext &context, QKStringRef text);
    // The parse position of a context over an empty text, to build nodes outside a compile.
    bool initForContext(const QKExecutionContext &context);

    // A second tokenizer over the same text, at the same position and token; its token name
    // is made afresh when asked for.
    void copy(const QKScriptTokenizer &other);
    // Returns to a position saved with copy over the same text.
    void restore(const QKScriptTokenizer &saved);
    // Releases the token name and the text; the tokenizer is empty afterwards.
    void destroy();

    // 1 token, 2 end of line, 3 end of script, 0 error (the error is in the parse list).
    int next(int32_t &r_kind) {
        // A token read again from where the last scan began (the parser backs up over many)
        // gives that scan's outcome, which depends on the text from there and the escape
        // mode only; nothing is skipped in front of it, and the column moves on as the
        // cursor does, since a token holds no line end.
        if (m_cursor == m_reread.start && m_escapes == m_reread.escapes && m_token_name == nullptr) {
            takeRereadToken(r_kind);
            return kQKParseToken;
        }
        return nextScanning(r_kind);
    }
    // next, skipping every end of line with skipLine; answers the first other result.
    int nextSkippingEndOfLines(int32_t &r_kind);
    // Consumes the rest of the line (to a line end, or to a semicolon outside quotes);
    // 1, or 3 at the end of the text.
    int skipLine();
    // Back to the start of the current token (when the cursor already stands there, to the
    // start of the previous token); the token is forgotten and will be scanned anew.
    void backup() {
        if (m_cursor > m_token_start) {
            m_cursor = m_token_start;
            m_line = m_token_start_line;
            m_column = m_token_start_column;
        } else {
            // Already at the token's start: back to the previous one, which becomes the
            // token start so that the cursor never stands before it.
            m_cursor = m_previous_token_start;
            m_line = m_previous_token_start_line;
            m_column = m_previous_token_start_column;
            m_token_start = m_previous_token_start;
            m_token_start_line = m_previous_token_start_line;
            m_token_start_column = m_previous_token_start_column;
        }
        loadInline();
        m_token_length = 0;
        if (m_token_name != nullptr) {
            QKValueRelease(m_token_name);
            m_token_name = nullptr;
        }
    }
    // The kind of the next token, left unread as a read and a backup leave it; 0 (other) at
    // the end of the line or of the script, which leaves the tokenizer as it was.
    int32_t peekKind();

    // The token as a name, made on first request and cached until the next token; borrowed,
    // null only when memory runs out. The text is that name's string (borrowed as well).
    QKNameRef getTokenName() { return m_token_name != nullptr ? m_token_name : makeTokenName(); }
    QKStringRef getTokenText();
    // Whether the token equals a (native, ASCII) word, caselessly.
    bool tokenIs(const char *word) const;
    // The name "it" (borrowed), made on first request; null only when memory runs out.
    QKNameRef getItName() {
        if (m_it_name == nullptr)
            m_it_name = QKNameMakeConstant("it");
        return m_it_name;
    }

    // Keyword lookups (keywords.cpp): 1 found, 4 not found. A quoted literal or an empty
    // token is never found.
    int lookup(uint32_t table, const QKKeywordEntry *&r_entry) const {
        const char *native;
        if (!getTokenNative(native) || table >= kQKKeywordTableCount || ((m_native_tables >> table) & 1) == 0)
            return kQKParseNotFound;
        r_entry = &kQKKeywordTables[table][m_native_entries[QKKeywordBitCount(m_native_tables &
                                                                             ((uint64_t(1) << table) - 1))]];
        return kQKParseFound;
    }
    // The token as the native bytes that tables are searched with (QKKeywordTokenToNative);
    // false for a quoted literal, an empty token or one longer than any keyword.
    bool getTokenNative(const char *&r_bytes) const {
        if (m_token_kind == kQKTokenKindLiteral || m_token_length == 0)
            return false;
        if (m_native_offset != m_token_chars || m_native_length != m_token_length)
            convertTokenNative();
        r_bytes = m_native;
        return m_native_valid;
    }
    // The hash of those bytes with ASCII letters folded (FNV-1a), valid once getTokenNative
    // has answered true for the token.
    uint32_t getTokenFoldedHash() const { return m_native_hash; }
    // Reads the next token and keeps it when it is a word or operator token of the table
    // with the type and, unless which is 0, that which (1); else backs up over it (4). A
    // failed read answers what next answered.
    int skipToken(uint32_t table, QKTokenType type, uint16_t which);
    // The built-in constant that the token names, found with its keyword lookup (keywords.cpp).
    bool findBuiltinConstant(const QKBuiltinConstant *&r_constant) const {
        const char *native;
        if (!getTokenNative(native) || m_native_constant == nullptr)
            return false;
        r_constant = m_native_constant;
        return true;
    }
    // Built-in constants (constants.cpp). Whether the token names one; gives its text (one
    // reference).
    bool lookupConstantName(QKStringRef &r_text) const;
    // 1 with a new constant node for the token (the caller owns it): inside a handler its
    // constants, then its script's (a plain literal of the value), then the built-in table
    // (a constant literal); 4 when the token is no constant, 0 when memory runs out.
    int parseConstant(QKExpression *&r_node);

    // The expression parser (expression_parser.cpp). 1 with the tree, or 0 with the parse
    // error in the list and nothing handed out. Factor only stops after one complete
    // factor outside parentheses; without commas concatenating a comma ends the expression
    // and is left for the caller.
    int parseExpression(bool factor_only, bool commas_concatenate, QKExpression *&r_root);
    // Links a factor as the right operand of the current node, or makes it root and current.
    void insertFactor(QKExpression *node, QKExpression *&x_current, QKExpression *&x_root);
    // Places a binary operator by climbing from the current node; null (the operator deleted,
    // parse error 115) when nothing stands to its left.
    QKExpression *insertOperator(QKExpression *node, QKExpression *&x_current, QKExpression *&x_root);
    // A variable node for a known name: the handler's lookup, else the script's. True with a
    // new node.
    bool findVar(QKNameRef name, QKExpression *&r_node);
    // findVar, else declares the name (a handler local while a handler is parsed, else a
    // script local) with the initial value.
    bool findOrNewVar(QKNameRef name, QKValueRef initial_value, QKExpression *&r_node);
    // As findOrNewVar without an initial value: the variable starts unset.
    bool findOrNewImplicitVar(QKNameRef name, QKExpression *&r_node);

    // Nesting of the parses that recurse (expressions inside the operands of nodes, nested
    // structures): each level enters before it parses its parts and leaves afterwards. A
    // level past the limit fails to enter; its parser reports the failure.
    bool enterNesting();
    void leaveNesting() { m_nesting--; }
    uint32_t getNesting() const { return m_nesting; }
    // While set, a backslash inside a quoted literal takes the next character into the
    // literal (so a backslash-quote does not end it); the text keeps the backslash.
    bool setEscapes(bool on) {
        bool was = m_escapes;
        m_escapes = on;
        return was;
    }

    // Position helpers.
    static uint8_t charClass(uint32_t codepoint);
    void advance(uint32_t count);
    uint32_t peekNext() const;
    uint32_t peekAt(uint32_t count) const;
    // Moves the cursor to a unit offset (clamped to the text); line and column stay.
    void seek(uint32_t position);

    // The column that node positions and parse errors carry: the current column less the
    // distance from the start of the token before the current one to the cursor, at least 1.
    uint16_t getPositionColumn() const {
        int64_t column = int64_t(m_column) - int64_t(m_cursor) + int64_t(m_previous_token_start);
        return column < 1 ? 1 : uint16_t(column);
    }

    uint16_t getLine() const { return m_line; }
    uint16_t getColumn() const { return m_column; }
    // "do" counts its lines on from the calling statement.
    void setLine(uint16_t line) { m_line = line; }
    int32_t getTokenKind() const { return m_token_kind; }
    const char16_t *getTokenChars() const { return m_chars + m_token_chars; }
    uint32_t getTokenLength() const { return m_token_length; }
    // Offset of the token's first unit in the text (behind the quote for a literal).
    uint32_t getTokenOffset() const { return m_token_chars; }
    uint32_t getCursor() const { return m_cursor; }
    uint32_t getTokenStart() const { return m_token_start; }
    uint32_t getPreviousTokenStart() const { return m_previous_token_start; }
    uint32_t getTextLength() const { return m_text_length; }
    uint32_t getCurrentCodepoint() const { return m_codepoint; }

    QKObject *getObject() const { return m_object; }
    QKHandlerList *getHandlerList() const { return m_handler_list; }
    QKHandler *getHandler() const { return m_handler; }
    void setHandler(QKHandler *handler) { m_handler = handler; }

private:
    bool setText(QKStringRef text);
    bool initWithPosition(QKObject *object, QKHandlerList *handler_list, QKHandler *handler, QKStringRef text);
    void load();
    __attribute__((noinline)) void loadOutOfLine();
    // load, with a unit that is no high surrogate taken inline.
    void loadInline() {
        uint32_t unit = m_cursor < m_text_length ? m_chars[m_cursor] : 0xD800u;
        if (unit - 0xD800u >= 0x400u) {
            m_codepoint = unit;
            m_width = 1;
        } else {
            loadOutOfLine();
        }
    }
    QKNameRef makeTokenName();
    int nextScanning(int32_t &r_kind);
    void consume();
    void forgetToken();
    void skipToLineEnd();
    __attribute__((noinline)) int32_t peekKindByReading();
    void skipAsciiRun(uint32_t class_mask);
    void skipAsciiRunFrom(uint32_t from, uint32_t class_mask);
    // A token starts at the cursor: the old start becomes the previous one.
    void moveTokenStart() {
        if (m_cursor > m_token_start) {
            m_previous_token_start = m_token_start;
            m_previous_token_start_line = m_token_start_line;
            m_previous_token_start_column = m_token_start_column;
            m_token_start = m_cursor;
            m_token_start_line = m_line;
            m_token_start_column = m_column;
        }
    }
    bool rereadToken(int32_t &r_kind);
    // The kept scan's token taken again: the token start and the cursor move on over it.
    void takeRereadToken(int32_t &r_kind) {
        moveTokenStart();
        moveCursorTo(m_reread.end);
        m_token_kind = r_kind = m_reread.kind;
        m_token_chars = m_reread.chars;
        m_token_length = m_reread.length;
    }
    // The cursor moved on to a unit of the same line: one column a unit.
    void moveCursorTo(uint32_t at) {
        m_column = uint16_t(m_column + (at - m_cursor));
        m_cursor = at;
        loadInline();
    }
    void keepToken(uint32_t start);
    int skipBlanks();

    void freeNameCache();
    __attribute__((noinline)) void convertTokenNative() const;
    __attribute__((noinline)) void convertTokenNativeBeyondAscii() const;
    void setTokenWord() const;
    int32_t startToken();
    int parseOperand(QKExpressionState &x_state, int32_t kind);
    int parseWord(QKExpressionState &x_state, const QKKeywordEntry *entry);
    int parseUnknownWord(QKExpressionState &x_state);

    QKObject *m_object;
    QKHandlerList *m_handler_list;
    QKHandler *m_handler;
    // Positions are unit offsets into the text.
    uint32_t m_cursor;
    uint32_t m_token_start;
    uint32_t m_previous_token_start;
    uint32_t m_text_end;
    uint32_t m_token_chars;
    uint32_t m_token_length; // 0: no token
    QKNameRef m_token_name; // null while not asked for
    uint16_t m_line;
    uint16_t m_column;
    int32_t m_token_kind;
    uint32_t m_text_length;
    QKDataRef m_text; // UTF-16 units and a terminating NUL unit; shared by copies
    const char16_t *m_chars;
    uint32_t m_codepoint;
    uint8_t m_width;
    // Line and column of the two token starts, so that backing up restores them exactly
    // even across line ends.
    uint16_t m_token_start_line;
    uint16_t m_token_start_column;
    uint16_t m_previous_token_start_line;
    uint16_t m_previous_token_start_column;
    // Parse-session state, not part of a position: copies and restores leave it alone.
    uint32_t m_nesting = 0;
    bool m_escapes = false;
    // Names of recent words (tokenizer.cpp), made on first use; owned.
    QKNameCacheSlot *m_name_cache = nullptr;
    uint32_t m_name_cache_mask = 0; // its slots less one
    bool m_name_cache_for_script = false; // sized by the text (set by initForScript)
    // The current token's native bytes, once converted (keywords.cpp): valid while the
    // token's offset and length are these.
    mutable uint32_t m_native_offset = 0xFFFFFFFFu;
    mutable uint32_t m_native_length = 0;
    mutable bool m_native_valid = false;
    mutable char m_native[kQKKeywordMaxLength];
    mutable uint8_t m_native_folded[kQKKeywordMaxLength];
    mutable uint32_t m_native_hash = 0;
    // The word of the keyword tables that the token is, or null when no table holds it; the
    // tables that hold it (bit t: table t), its entries' indexes in those tables in table
    // order, and the built-in constant of its name (or null).
    mutable const QKKeywordWord *m_native_word = nullptr;
    mutable uint64_t m_native_tables = 0;
    mutable const uint16_t *m_native_entries = nullptr;
    mutable const QKBuiltinConstant *m_native_constant = nullptr;
    // The name "it", made once per tokenizer (a constant name: not owned).
    QKNameRef m_it_name = nullptr;
    // The last token scanned, for reading it again after a backup; it belongs to the text.
    QKScannedToken m_reread;
    // The greatest evaluation depth of the expressions completed inside the one being
    // parsed (expression_parser.cpp).
    uint32_t m_expression_weight = 0;
};
