// The script tokenizer: token forms, line ends and comments, positions, skipLine, backup,
// copy and restore, and the scanning errors.

#include "script/tokenizer.h"

#include "script/error_list.h"
#include "script/execution_context.h"
#include "script_test_support.h"

#include <vector>

namespace {

// Short names for the results of next() that keep the step tables below readable. The tables
// compare a kind and a text only where the result is kToken.
constexpr int kToken = kQKParseToken;
constexpr int kLine = kQKParseEndOfLine;
constexpr int kEnd = kQKParseEndOfScript;
constexpr int kError = kQKParseError;

struct Step {
    int result;
    int32_t kind; // for tokens
    std::u16string text; // for tokens
    friend bool operator==(const Step &a, const Step &b) {
        // Kind and text count only for tokens, so EOL, EOS and ERR match whatever those two fields
        // hold.
        return a.result == b.result && (a.result != kToken || (a.kind == b.kind && a.text == b.text));
    }
};

// Lets the test library print a mismatch of two step lists in readable form. It stands in the
// namespace of Step because it is found there through its argument's type.
std::ostream &operator<<(std::ostream &os, const Step &s) {
    os << "{" << s.result;
    if (s.result == kToken) {
        os << ", kind " << s.kind << ", \"";
        // Works unit by unit, so a letter beyond ASCII prints as one question mark and a surrogate
        // pair as two.
        for (char16_t c : s.text)
            os << (c < 128 ? char(c) : '?');
        os << "\"";
    }
    return os << "}";
}

Step T(int32_t kind, const std::u16string &text) { return {kToken, kind, text}; }
const Step EOL{kLine, 0, u""};
const Step EOS{kEnd, 0, u""};
const Step ERR{kError, 0, u""};

// Scans a script to its end: ends of line are skipped with skipLine; an error stops.
std::vector<Step> Scan(const std::u16string &source) {
    // The script is held to the end of the function, while the tokenizer reads from it; each
    // token's text is copied into its step, as the next call replaces the current token.
    Held<QKString> script(MakeString(source));
    QKScriptTokenizer tokenizer;
    EXPECT_TRUE(tokenizer.initForScript(nullptr, nullptr, script.get()));
    std::vector<Step> steps;
    // The bound turns a tokenizer that stops moving forward into a failed comparison instead of an
    // endless loop. A source for this function must therefore need fewer than 200 calls of next().
    for (int guard = 0; guard < 200; guard++) {
        // Preset to a value that is no expected kind, so that a next() that left it unset would
        // show in the comparison with getTokenKind().
        int32_t kind = -1;
        int result = tokenizer.next(kind);
        if (result == kToken) {
            std::u16string text(tokenizer.getTokenChars(), tokenizer.getTokenLength());
            EXPECT_EQ(kind, tokenizer.getTokenKind());
            steps.push_back(T(kind, text));
            continue;
        }
        steps.push_back({result, 0, u""});
        if (result != kLine)
            break;
        // next() reports a line end without passing it, so skipLine() has to step over it before
        // the scan can go on. For "put 1 -- c\n" next() gives EOL, skipLine() finds nothing behind
        // the line end, and EOS is added here; without the "\n" next() itself gives EOS and the
        // loop ends above.
        if (tokenizer.skipLine() == kEnd) {
            steps.push_back(EOS);
            break;
        }
    }
    return steps;
}

// One-letter kinds for the tables; the kinds used less often are written out there.
constexpr int32_t W = kQKTokenKindWord;
constexpr int32_t N = kQKTokenKindNumber;
constexpr int32_t Q = kQKTokenKindLiteral;
constexpr int32_t O = kQKTokenKindOperator;

struct FormCase {
    const char *name;
    std::u16string source;
    std::vector<Step> steps;
};

TEST(Tokenizer, TokenForms) {
    const FormCase cases[] = {
        {"minus comment", u"put 1 -- c\n", {T(W, u"put"), T(N, u"1"), EOL, EOS}},
        {"hash comment", u"put 1 # c\n", {T(W, u"put"), T(N, u"1"), EOL, EOS}},
        {"slash comment", u"put 1 // c\r\n", {T(W, u"put"), T(N, u"1"), EOL, EOS}},
        {"comment ending the text", u"put 1 -- c", {T(W, u"put"), T(N, u"1"), EOS}},
        {"comment then next line", u"put 1 -- c\nx", {T(W, u"put"), T(N, u"1"), EOL, T(W, u"x"), EOS}},
        {"minus before a word", u"-x", {T(kQKTokenKindMinus, u"-"), T(W, u"x"), EOS}},
        {"minus minus apart", u"- -1", {T(kQKTokenKindMinus, u"-"), T(kQKTokenKindMinus, u"-"), T(N, u"1"), EOS}},
        {"operator runs", u"a<=b <> c&&d*e", {T(W, u"a"), T(O, u"<="), T(W, u"b"), T(O, u"<>"), T(W, u"c"),
                                              T(O, u"&&"), T(W, u"d"), T(O, u"*"), T(W, u"e"), EOS}},
        {"slash alone", u"a / b", {T(W, u"a"), T(O, u"/"), T(W, u"b"), EOS}},
        {"numbers", u"12 1.5 1e+5 1E-3 0x1F 12ab 1.2.3 .5",
         {T(N, u"12"), T(N, u"1.5"), T(N, u"1e+5"), T(N, u"1E-3"), T(N, u"0x1F"), T(N, u"12ab"),
          T(N, u"1.2.3"), T(N, u".5"), EOS}},
        {"number then word", u"12g", {T(N, u"12"), T(W, u"g"), EOS}},
        {"words with dots and question marks", u"a.b c?d ? x1",
         {T(W, u"a.b"), T(W, u"c?d"), T(W, u"?"), T(W, u"x1"), EOS}},
        {"letters of the native set", u"$a 'b @c _d `e caf\u00e9",
         {T(W, u"$a"), T(W, u"'b"), T(W, u"@c"), T(W, u"_d"), T(W, u"`e"), T(W, u"caf\u00e9"), EOS}},
        {"dollar hash", u"$#abc $x", {T(W, u"$#"), T(W, u"abc"), T(W, u"$x"), EOS}},
        {"punctuation", u"f(a,b)[1]{x}",
         {T(W, u"f"), T(kQKTokenKindOpenParenthesis, u"("), T(W, u"a"), T(kQKTokenKindComma, u","), T(W, u"b"),
          T(kQKTokenKindCloseParenthesis, u")"), T(kQKTokenKindOpenBracket, u"["), T(N, u"1"),
          T(kQKTokenKindCloseBracket, u"]"), T(kQKTokenKindOpenBracket, u"{"), T(W, u"x"),
          T(kQKTokenKindCloseBracket, u"}"), EOS}},
        {"quoted literals", u"put \"a -- b; c\" \"\"", {T(W, u"put"), T(Q, u"a -- b; c"), T(Q, u""), EOS}},
        {"literal then word", u"\"a\"b", {T(Q, u"a"), T(W, u"b"), EOS}},
        {"block comment", u"a /* x\ny */ b", {T(W, u"a"), T(W, u"b"), EOS}},
        {"short block comment", u"/*/word", {T(W, u"word"), EOS}},
        {"semicolon", u"a; b", {T(W, u"a"), EOL, T(W, u"b"), EOS}},
        {"continuation", u"put \\ junk\n  x", {T(W, u"put"), T(W, u"x"), EOS}},
        {"other continuations", u"a \u00ac\nb \u00a8 z\r\nc", {T(W, u"a"), T(W, u"b"), T(W, u"c"), EOS}},
        {"continuation at the end", u"a \\ junk", {T(W, u"a"), EOS}},
        {"blanks", u"\ta\u00a0b", {T(W, u"a"), T(W, u"b"), EOS}},
        {"other character", u"a\u00d7b", {T(W, u"a"), T(kQKTokenKindOther, u"\u00d7"), T(W, u"b"), EOS}},
        {"identifier start beyond 255", u"\u4e2d\u6587 x", {T(W, u"\u4e2d\u6587"), T(W, u"x"), EOS}},
        {"classed pair letters", u"\u2018ab\u2019", {T(W, u"\u2018ab\u2019"), EOS}},
        {"classed pair operators", u"a\u2260b \u2264=", {T(W, u"a"), T(O, u"\u2260"), T(W, u"b"), T(O, u"\u2264="), EOS}},
        {"runs of ASCII and classed operators", u"a<\u2265=b*\u2260 c&\u00e9",
         {T(W, u"a"), T(O, u"<\u2265="), T(W, u"b"), T(O, u"*\u2260"), T(W, u"c"), T(O, u"&"), T(W, u"\u00e9"), EOS}},
        {"surrogate pair in a word", u"a\U0001D400b c", {T(W, u"a\U0001D400b"), T(W, u"c"), EOS}},
        {"lone surrogate", u"\xD800x", {T(kQKTokenKindOther, u"\xD800"), T(W, u"x"), EOS}},
        {"empty", u"", {EOS}},
        {"embedded NUL ends the script", std::u16string(u"a\0b", 3), {T(W, u"a"), EOS}},
        {"unclosed block comment", u"a /* never", {T(W, u"a"), ERR}},
        {"unclosed literal", u"put \"abc", {T(W, u"put"), ERR}},
        {"literal across a line end", u"put \"ab\ncd\"", {T(W, u"put"), ERR}},
    };
    for (const FormCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The error rows write to this global list, so each row starts with an empty one.
        QKparseerrors->clear();
        EXPECT_EQ(Scan(c.source), c.steps);
    }
    // Leaves nothing from the last error row to the tests that run after this one.
    QKparseerrors->clear();
}

// Line and column after each step (they describe the cursor), and the token's offset.
struct PositionStep {
    int result;
    uint16_t line;
    // Counts UTF-16 units from 1 and names the place behind the token: "put" covers columns 1 to
    // 3, so the step expects 4.
    uint16_t column;
    uint32_t offset; // tokens only
};

struct PositionCase {
    const char *name;
    std::u16string source;
    std::vector<PositionStep> steps;
};

TEST(Tokenizer, LinesAndColumns) {
    const PositionCase cases[] = {
        {"one line", u"put 12 into x", {{kToken, 1, 4, 0}, {kToken, 1, 7, 4}, {kToken, 1, 12, 7}, {kToken, 1, 14, 12}}},
        {"line ends", u"a\r\nb\rc\nd",
         {{kToken, 1, 2, 0}, {kLine, 1, 2, 0}, {kToken, 2, 2, 3}, {kLine, 2, 2, 0}, {kToken, 3, 2, 5},
          {kLine, 3, 2, 0}, {kToken, 4, 2, 7}}},
        {"blank lines", u"a\n\n\r\n\rb",
         {{kToken, 1, 2, 0}, {kLine, 1, 2, 0}, {kLine, 2, 1, 0}, {kLine, 3, 1, 0}, {kLine, 4, 1, 0}, {kToken, 5, 2, 6}}},
        {"continuation", u"put \\ any text\r\n    x", {{kToken, 1, 4, 0}, {kToken, 2, 6, 20}}},
        {"block comment over lines", u"a /* 1\r\n2\r3\n */ b", {{kToken, 1, 2, 0}, {kToken, 4, 6, 16}}},
        {"literal", u"x \"ab\" y", {{kToken, 1, 2, 0}, {kToken, 1, 7, 3}, {kToken, 1, 9, 7}}},
        {"surrogate pair counts two columns", u"a\U0001D400 b", {{kToken, 1, 4, 0}, {kToken, 1, 6, 4}}},
        {"semicolon stays on the line", u"a;b", {{kToken, 1, 2, 0}, {kLine, 1, 2, 0}, {kToken, 1, 4, 2}}},
        {"one blank, a tab, two blanks", u"a b\tc  d",
         {{kToken, 1, 2, 0}, {kToken, 1, 4, 2}, {kToken, 1, 6, 4}, {kToken, 1, 9, 7}}},
        {"blanks before slashes, a minus and a comment", u"a /x/ - b -- c",
         {{kToken, 1, 2, 0}, {kToken, 1, 4, 2}, {kToken, 1, 5, 3}, {kToken, 1, 6, 4}, {kToken, 1, 8, 6},
          {kToken, 1, 10, 8}}},
        {"a blank before a letter beyond ASCII and before the end", u"a \u00e9t ",
         {{kToken, 1, 2, 0}, {kToken, 1, 5, 2}}},
        {"comments over letters beyond ASCII and a pair, to LF and to CR LF",
         u"a -- \u00e9\U0001D400 x\nb # c\r\nd",
         {{kToken, 1, 2, 0}, {kLine, 1, 11, 0}, {kToken, 2, 2, 11}, {kLine, 2, 6, 0}, {kToken, 3, 2, 18}}},
    };
    for (const PositionCase &c : cases) {
        SCOPED_TRACE(c.name);
        Held<QKString> script(MakeString(c.source));
        QKScriptTokenizer tokenizer;
        ASSERT_TRUE(tokenizer.initForScript(nullptr, nullptr, script.get()));
        for (const PositionStep &expected : c.steps) {
            int32_t kind;
            int result = tokenizer.next(kind);
            // Stops at the first wrong result, as every later step would be compared with the
            // wrong token.
            ASSERT_EQ(result, expected.result);
            EXPECT_EQ(tokenizer.getLine(), expected.line);
            EXPECT_EQ(tokenizer.getColumn(), expected.column);
            if (result == kToken) {
                EXPECT_EQ(tokenizer.getTokenOffset(), expected.offset);
            } else {
                // Besides stepping over the line end, this requires that text follows: a
                // skipLine() that reached the end of the script would return kEnd.
                ASSERT_EQ(tokenizer.skipLine(), kToken);
            }
        }
        int32_t kind;
        // Nothing may be left behind the listed steps. This is what checks the comment "-- c" and
        // the trailing blank that close two of the rows.
        EXPECT_EQ(tokenizer.next(kind), kEnd);
    }
}

TEST(Tokenizer, TextWithoutScriptStartsAtLineZero) {
    Held<QKString> text(MakeString(u"a\nb"));
    QKScriptTokenizer tokenizer;
    ASSERT_TRUE(tokenizer.initFromScript(text.get()));
    int32_t kind;
    ASSERT_EQ(tokenizer.next(kind), kToken);
    EXPECT_EQ(tokenizer.getLine(), 0);
    EXPECT_EQ(tokenizer.getColumn(), 1);
    // Passes the "\n" by itself, with no skipLine() in between, and still counts the line.
    ASSERT_EQ(tokenizer.nextSkippingEndOfLines(kind), kToken);
    EXPECT_EQ(tokenizer.getLine(), 1);
    EXPECT_EQ(std::u16string(tokenizer.getTokenChars(), tokenizer.getTokenLength()), u"b");
}

TEST(Tokenizer, EndOfScriptRepeats) {
    Held<QKString> text(MakeString(u"x"));
    QKScriptTokenizer tokenizer;
    ASSERT_TRUE(tokenizer.initFromScript(text.get()));
    int32_t kind;
    ASSERT_EQ(tokenizer.next(kind), kToken);
    // Reaching the end is a stable state: however often next() is called, the token stays empty
    // and its offset stays at the text's length, here 1.
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(tokenizer.next(kind), kEnd);
        EXPECT_EQ(tokenizer.getTokenLength(), 0u);
        EXPECT_EQ(tokenizer.getTokenOffset(), 1u);
    }
    // The other two ways forward report the end as well, so a loop over any of them terminates.
    EXPECT_EQ(tokenizer.skipLine(), kEnd);
    EXPECT_EQ(tokenizer.nextSkippingEndOfLines(kind), kEnd);
}

TEST(Tokenizer, SkipLineHonoursQuotesAndSemicolons) {
    Held<QKString> text(MakeString(u"put \"a;b\"; c\nd"));
    QKScriptTokenizer tokenizer;
    ASSERT_TRUE(tokenizer.initForScript(nullptr, nullptr, text.get()));
    int32_t kind;
    ASSERT_EQ(tokenizer.next(kind), kToken);
    // The semicolon between quotes does not end the line; the one behind them does.
    ASSERT_EQ(tokenizer.skipLine(), kToken);
    // The semicolon ended a statement, not a line, so the count stays at 1; only the "\n" behind c
    // raises it to 2.
    EXPECT_EQ(tokenizer.getLine(), 1);
    ASSERT_EQ(tokenizer.next(kind), kToken);
    EXPECT_TRUE(tokenizer.tokenIs("c"));
    ASSERT_EQ(tokenizer.skipLine(), kToken);
    EXPECT_EQ(tokenizer.getLine(), 2);
    EXPECT_EQ(tokenizer.getColumn(), 1);
    ASSERT_EQ(tokenizer.next(kind), kToken);
    // tokenIs() ignores case: the script has a small d here.
    EXPECT_TRUE(tokenizer.tokenIs("D"));
}

TEST(Tokenizer, NextSkippingEndOfLines) {
    Held<QKString> text(MakeString(u"\n-- only a comment\n;;\n  word"));
    QKScriptTokenizer tokenizer;
    ASSERT_TRUE(tokenizer.initForScript(nullptr, nullptr, text.get()));
    int32_t kind;
    ASSERT_EQ(tokenizer.nextSkippingEndOfLines(kind), kToken);
    EXPECT_EQ(kind, W);
    EXPECT_TRUE(tokenizer.tokenIs("word"));
    EXPECT_EQ(tokenizer.getLine(), 4);
    EXPECT_EQ(tokenizer.nextSkippingEndOfLines(kind), kEnd);
}

TEST(Tokenizer, BackupRescansTheToken) {
    Held<QKString> text(MakeString(u"put  x\n\"lit\""));
    QKScriptTokenizer tokenizer;
    ASSERT_TRUE(tokenizer.initForScript(nullptr, nullptr, text.get()));
    int32_t kind;
    ASSERT_EQ(tokenizer.next(kind), kToken); // put
    ASSERT_EQ(tokenizer.next(kind), kToken); // x
    // Asks for the name so that the backup below meets a token that already has one.
    ASSERT_NE(tokenizer.getTokenName(), nullptr);
    tokenizer.backup();
    // After a backup there is no current token until next() is called again.
    EXPECT_EQ(tokenizer.getTokenLength(), 0u);
    // The cursor returns to the first unit of the token and not to the blanks before it: in "put
    // x" the x is unit 5 and therefore column 6.
    EXPECT_EQ(tokenizer.getColumn(), 6);
    EXPECT_EQ(tokenizer.getCursor(), 5u);
    ASSERT_EQ(tokenizer.next(kind), kToken);
    EXPECT_TRUE(tokenizer.tokenIs("x"));
    // Backing up twice reaches the token before.
    tokenizer.backup();
    // The tokenizer has to remember the start of the token before the last one too. The second
    // call leads from x at unit 5 to "put" at unit 0.
    tokenizer.backup();
    EXPECT_EQ(tokenizer.getCursor(), 0u);
    EXPECT_EQ(tokenizer.getColumn(), 1);
    ASSERT_EQ(tokenizer.next(kind), kToken);
    EXPECT_TRUE(tokenizer.tokenIs("put"));
    ASSERT_EQ(tokenizer.next(kind), kToken);
    EXPECT_TRUE(tokenizer.tokenIs("x"));
    ASSERT_EQ(tokenizer.next(kind), kLine);
    ASSERT_EQ(tokenizer.skipLine(), kToken);
    ASSERT_EQ(tokenizer.next(kind), kToken);
    EXPECT_EQ(kind, Q);
    // Back over a literal: its quotes are scanned again.
    tokenizer.backup();
    EXPECT_EQ(tokenizer.getLine(), 2);
    EXPECT_EQ(tokenizer.getColumn(), 1);
    ASSERT_EQ(tokenizer.next(kind), kToken);
    EXPECT_EQ(kind, Q);
    EXPECT_EQ(std::u16string(tokenizer.getTokenChars(), tokenizer.getTokenLength()), u"lit");
}

// A token read again after a backup is the token a fresh scan gives: with the escape mode
// changed in between, after a seek that left the column elsewhere, and in a copy.
TEST(Tokenizer, ReadingATokenAgainScansAsAFreshRead) {
    // The units are: quote 0, a 1, backslash 2, quote 3, b 4, quote 5, blank 6, w 7, the surrogate
    // pair 8 and 9, r 10, d 11. The offsets and columns below follow from these.
    Held<QKString> text(MakeString(u"\"a\\\"b\" w\U0001D400rd"));
    QKScriptTokenizer tokenizer;
    ASSERT_TRUE(tokenizer.initForScript(nullptr, nullptr, text.get()));
    int32_t kind;
    ASSERT_EQ(tokenizer.next(kind), kToken);
    // With escapes off a backslash is an ordinary character, so the literal closes at the quote in
    // unit 3 and its text is the a and the backslash.
    EXPECT_EQ(std::u16string(tokenizer.getTokenChars(), tokenizer.getTokenLength()), u"a\\");
    tokenizer.backup();
    // Changes the mode between two reads of one token, so a result kept from the first read must
    // not be handed out again. setEscapes() returns the former mode, which is put back after the
    // check.
    bool was = tokenizer.setEscapes(true);
    ASSERT_EQ(tokenizer.next(kind), kToken);
    // With escapes on, the quote behind the backslash belongs to the literal, which now closes at
    // unit 5. The backslash stays in the text; it is not resolved here.
    EXPECT_EQ(std::u16string(tokenizer.getTokenChars(), tokenizer.getTokenLength()), u"a\\\"b");
    tokenizer.setEscapes(was);
    ASSERT_EQ(tokenizer.next(kind), kToken); // the word after, with a code point of two units
    // The text has 12 units and the pair counts as two, so the cursor behind the word is at column
    // 13.
    EXPECT_EQ(tokenizer.getColumn(), 13);
    tokenizer.backup();
    ASSERT_EQ(tokenizer.next(kind), kToken);
    EXPECT_EQ(std::u16string(tokenizer.getTokenChars(), tokenizer.getTokenLength()), u"w\U0001D400rd");
    EXPECT_EQ(tokenizer.getCursor(), 12u);
    EXPECT_EQ(tokenizer.getColumn(), 13);
    // A seek keeps line and column: the token read there ends as many columns on, also when
    // it is the token just read.
    tokenizer.seek(7);
    ASSERT_EQ(tokenizer.next(kind), kToken);
    EXPECT_EQ(tokenizer.getTokenLength(), 5u);
    // The column was 13 before the seek and the seek left it there; the five units of the word
    // make it 18.
    EXPECT_EQ(tokenizer.getColumn(), 18);
    // Lands inside the word. Scanning starts at the r as if a token began there, and its two units
    // move the column from 18 to 20.
    tokenizer.seek(10);
    ASSERT_EQ(tokenizer.next(kind), kToken);
    EXPECT_EQ(std::u16string(tokenizer.getTokenChars(), tokenizer.getTokenLength()), u"rd");
    EXPECT_EQ(tokenizer.getColumn(), 20);
    tokenizer.backup();
    QKScriptTokenizer copy;
    // The copy is made after the backup, so it has to be able to read "rd" again by itself,
    // without the original's help.
    copy.copy(tokenizer);
    ASSERT_EQ(copy.next(kind), kToken);
    EXPECT_EQ(kind, kQKTokenKindWord);
    EXPECT_EQ(copy.getCursor(), 12u);
    EXPECT_EQ(copy.getTokenLength(), 2u);
}

TEST(Tokenizer, BackupAcrossALineEndRestoresTheLine) {
    // The continuation puts a line end between the two tokens.
    Held<QKString> text(MakeString(u"alpha \\\n beta"));
    QKScriptTokenizer tokenizer;
    ASSERT_TRUE(tokenizer.initForScript(nullptr, nullptr, text.get()));
    int32_t kind;
    ASSERT_EQ(tokenizer.next(kind), kToken);
    ASSERT_EQ(tokenizer.next(kind), kToken);
    EXPECT_TRUE(tokenizer.tokenIs("beta"));
    EXPECT_EQ(tokenizer.getLine(), 2);
    tokenizer.backup();
    // beta starts in column 2 of the second line, behind one blank, and backing up over it alone
    // stays on that line.
    EXPECT_EQ(tokenizer.getLine(), 2);
    EXPECT_EQ(tokenizer.getColumn(), 2);
    tokenizer.backup();
    EXPECT_EQ(tokenizer.getLine(), 1);
    EXPECT_EQ(tokenizer.getColumn(), 1);
    ASSERT_EQ(tokenizer.next(kind), kToken);
    EXPECT_TRUE(tokenizer.tokenIs("alpha"));
    ASSERT_EQ(tokenizer.next(kind), kToken);
    EXPECT_TRUE(tokenizer.tokenIs("beta"));
    EXPECT_EQ(tokenizer.getLine(), 2);
    EXPECT_EQ(tokenizer.getColumn(), 6);
}

TEST(Tokenizer, CopyAndRestoreReturnToASavedPosition) {
    Held<QKString> text(MakeString(u"\"if\" then else"));
    QKScriptTokenizer tokenizer;
    ASSERT_TRUE(tokenizer.initForScript(nullptr, nullptr, text.get()));
    int32_t kind;
    ASSERT_EQ(tokenizer.next(kind), kToken);
    QKScriptTokenizer saved;
    // Taken while the literal is the current token, so the copy has to carry the token as well as
    // the position.
    saved.copy(tokenizer);
    EXPECT_EQ(saved.getTokenKind(), Q);
    EXPECT_EQ(saved.getCursor(), tokenizer.getCursor());
    EXPECT_EQ(saved.getColumn(), tokenizer.getColumn());
    ASSERT_EQ(tokenizer.next(kind), kToken);
    ASSERT_EQ(tokenizer.next(kind), kToken);
    EXPECT_TRUE(tokenizer.tokenIs("else"));
    tokenizer.restore(saved);
    // The quoted word is still a literal, so no keyword matches it.
    EXPECT_EQ(tokenizer.getTokenKind(), Q);
    const QKKeywordEntry *entry;
    // The lookup goes by the restored kind. A restore that brought back only the text would let
    // the quoted "if" pass for the keyword.
    EXPECT_EQ(tokenizer.lookup(kQKKeywordTableStatements, entry), kQKParseNotFound);
    EXPECT_EQ(Units(tokenizer.getTokenText()), u"if");
    // A restore stands behind the saved token, unlike a backup, which stands before it: the next
    // read gives "then", not the literal again.
    ASSERT_EQ(tokenizer.next(kind), kToken);
    EXPECT_TRUE(tokenizer.tokenIs("then"));
    // The copy outlives the original's text: it holds its own reference.
    tokenizer.destroy();
    ASSERT_EQ(saved.next(kind), kToken);
    EXPECT_TRUE(saved.tokenIs("then"));
}

TEST(Tokenizer, TokenNameIsCachedUntilTheNextToken) {
    Held<QKString> text(MakeString(u"Alpha beta"));
    QKScriptTokenizer tokenizer;
    ASSERT_TRUE(tokenizer.initForScript(nullptr, nullptr, text.get()));
    int32_t kind;
    ASSERT_EQ(tokenizer.next(kind), kToken);
    // The name is borrowed from the tokenizer: it is not released here, and a test that needs one
    // beyond the next token retains it first.
    QKNameRef first = tokenizer.getTokenName();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(tokenizer.getTokenName(), first);
    EXPECT_EQ(Native(QKNameGetString(first)), "Alpha");
    // Token text and token name share one string, so asking for the text makes no second copy.
    EXPECT_EQ(tokenizer.getTokenText(), QKNameGetString(first));
    EXPECT_TRUE(tokenizer.tokenIs("alpha"));
    EXPECT_TRUE(tokenizer.tokenIs("ALPHA"));
    // The comparison takes in the whole token: neither a shorter word that starts it nor a longer
    // one that it starts is a match.
    EXPECT_FALSE(tokenizer.tokenIs("alp"));
    EXPECT_FALSE(tokenizer.tokenIs("alphas"));
    ASSERT_EQ(tokenizer.next(kind), kToken);
    EXPECT_EQ(Native(tokenizer.getTokenText()), "beta");
}

// A word met again takes its name from the cache, compared with the text the slot keeps:
// the name's string may change its storage meanwhile (made Unicode in place), and a word
// longer than the kept text is compared with the string itself.
TEST(Tokenizer, CachedNamesSurviveTheirStringChangingStorage) {
    const std::u16string long_word = u"aVeryLongVariableNameOfThirtyUnits";
    Held<QKString> text(MakeString(u"tWord " + long_word + u" tWord TWORD " + long_word + u" tword"));
    QKScriptTokenizer tokenizer;
    ASSERT_TRUE(tokenizer.initForScript(nullptr, nullptr, text.get()));
    int32_t kind;
    ASSERT_EQ(tokenizer.next(kind), kToken);
    // Retained because the pointer is compared several tokens later. Holding the name also keeps
    // its address from being given to another name meanwhile, which would make that comparison
    // pass by chance.
    Held<QKName> word(QKValueRetain(tokenizer.getTokenName()));
    ASSERT_NE(word.get(), nullptr);
    ASSERT_EQ(tokenizer.next(kind), kToken);
    Held<QKName> long_name(QKValueRetain(tokenizer.getTokenName()));
    ASSERT_NE(long_name.get(), nullptr);
    // The names' strings turn Unicode: their native bytes are freed.
    ASSERT_NE(QKStringGetCharPtr(QKNameGetString(word.get())), nullptr);
    ASSERT_NE(QKStringGetCharPtr(QKNameGetString(long_name.get())), nullptr);

    ASSERT_EQ(tokenizer.next(kind), kToken); // tWord
    // Pointer equality shows that the same name came back, although its string has changed its
    // storage since the first read.
    EXPECT_EQ(tokenizer.getTokenName(), word.get());
    ASSERT_EQ(tokenizer.next(kind), kToken); // TWORD: its own name of the same group
    // Names that differ only in case are separate records, so a cache that matched without regard
    // to case would give back the wrong spelling here.
    EXPECT_NE(tokenizer.getTokenName(), word.get());
    EXPECT_TRUE(QKNameIsEqualTo(tokenizer.getTokenName(), word.get()));
    EXPECT_EQ(Native(tokenizer.getTokenText()), "TWORD");
    ASSERT_EQ(tokenizer.next(kind), kToken); // the long word
    EXPECT_EQ(tokenizer.getTokenName(), long_name.get());
    ASSERT_EQ(tokenizer.next(kind), kToken); // tword
    EXPECT_EQ(Native(tokenizer.getTokenText()), "tword");
    EXPECT_TRUE(QKNameIsEqualTo(tokenizer.getTokenName(), word.get()));
}

TEST(Tokenizer, UnclosedBlockCommentReports267AtTheSlash) {
    struct Case {
        std::u16string source;
        // Code, line and column as the error list writes them, or null where no error is expected.
        // In the second row the list gives column 1 while the cursor stops at column 3, which is
        // why the cursor's own position is checked apart from the entry.
        const char *entry;
        uint16_t line;
        uint16_t column;
    } cases[] = {
        {u"/* never closed", "267,1,1", 1, 1},
        {u"put 1\n  /* never\n closed", "267,2,1", 2, 3},
        {u"a */", nullptr, 0, 0}, // a stray closer is operator characters, no error
    };
    for (const Case &c : cases) {
        QKparseerrors->clear();
        Held<QKString> text(MakeString(c.source));
        QKScriptTokenizer tokenizer;
        ASSERT_TRUE(tokenizer.initForScript(nullptr, nullptr, text.get()));
        int32_t kind;
        int result;
        // The body is empty because only the last result matters: kEnd or kError ends the loop,
        // and the tokens before it are passed over.
        while ((result = tokenizer.nextSkippingEndOfLines(kind)) == kToken) {
        }
        QKStringRef t;
        ASSERT_TRUE(QKparseerrors->copyText(t));
        if (c.entry == nullptr) {
            EXPECT_EQ(result, kEnd);
            EXPECT_EQ(Native(t), "");
        } else {
            EXPECT_EQ(result, kError);
            EXPECT_EQ(Native(t), c.entry);
            EXPECT_EQ(tokenizer.getLine(), c.line);
            EXPECT_EQ(tokenizer.getColumn(), c.column);
            // The scan for the closer reaches the end of the text, but after the error the cursor
            // is back on the slash that opened the comment.
            EXPECT_EQ(tokenizer.getCurrentCodepoint(), uint32_t('/'));
        }
        // copyText() hands out a string that the caller has to release, and this is done once per
        // row.
        QKValueRelease(t);
    }
    QKparseerrors->clear();
}

TEST(Tokenizer, UnclosedLiteralReports268) {
    QKparseerrors->clear();
    Held<QKString> text(MakeString(u"put \"abc\ndef\""));
    QKScriptTokenizer tokenizer;
    ASSERT_TRUE(tokenizer.initForScript(nullptr, nullptr, text.get()));
    int32_t kind;
    ASSERT_EQ(tokenizer.next(kind), kToken);
    ASSERT_EQ(tokenizer.next(kind), kError);
    // The kind is set even though the result is an error, so a caller can tell that a literal
    // failed.
    EXPECT_EQ(kind, Q);
    QKStringRef t;
    ASSERT_TRUE(QKparseerrors->copyText(t));
    // This entry has a fourth field, the text read between the opening quote and the line end.
    EXPECT_EQ(Native(t), "268,1,1,abc");
    QKValueRelease(t);
    // The cursor stays at the line end, where scanning can go on.
    EXPECT_EQ(tokenizer.getCurrentCodepoint(), uint32_t('\n'));
    QKparseerrors->clear();
}

TEST(Tokenizer, PeekAdvanceAndSeek) {
    Held<QKString> text(MakeString(u"a\U0001D400bc"));
    QKScriptTokenizer tokenizer;
    ASSERT_TRUE(tokenizer.initFromScript(text.get()));
    EXPECT_EQ(tokenizer.getCurrentCodepoint(), uint32_t('a'));
    EXPECT_EQ(tokenizer.peekNext(), 0x1D400u);
    // peekAt() counts code points from the cursor, not units: 0 is a, 1 the pair, 2 is b. Counted
    // in units, 2 would be the second half of the pair.
    EXPECT_EQ(tokenizer.peekAt(2), uint32_t('b'));
    // Four code points stand in the text, so position 4 is the end, which reads as 0, as does
    // anything beyond it.
    EXPECT_EQ(tokenizer.peekAt(4), 0u);
    EXPECT_EQ(tokenizer.peekAt(40), 0u);
    tokenizer.advance(2);
    // advance() also takes code points: a and the pair are two of them but three units.
    EXPECT_EQ(tokenizer.getCursor(), 3u);
    EXPECT_EQ(tokenizer.getColumn(), 3);
    // More steps than the text has left stop at its end, unit 5.
    tokenizer.advance(10);
    EXPECT_EQ(tokenizer.getCursor(), 5u);
    EXPECT_EQ(tokenizer.getCurrentCodepoint(), 0u);
    // seek() takes an offset in units, unlike advance(): 1 is the first half of the pair, and the
    // whole code point is read from there.
    tokenizer.seek(1);
    EXPECT_EQ(tokenizer.getCurrentCodepoint(), 0x1D400u);
    // An offset beyond the text is cut back to its length.
    tokenizer.seek(99);
    EXPECT_EQ(tokenizer.getCursor(), 5u);
}

TEST(Tokenizer, DecodeCodePoint) {
    const char16_t units[] = {0xD835, 0xDC00, 0xD800, 0x0041, 0xDC00, 0xD800};
    uint32_t index = 0;
    // The high half gives 0xD835 - 0xD800 = 0x35, times 0x400 is 0xD400; the low half adds 0 and
    // the base 0x10000, which makes 0x1D400. The index moves by two for a pair and by one for a
    // lone unit.
    EXPECT_EQ(QKUtf16DecodeCodePoint(units, 6, index), 0x1D400u);
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(QKUtf16DecodeCodePoint(units, 6, index), 0xD800u); // high followed by a letter
    EXPECT_EQ(index, 3u);
    EXPECT_EQ(QKUtf16DecodeCodePoint(units, 6, index), 0x41u);
    EXPECT_EQ(QKUtf16DecodeCodePoint(units, 6, index), 0xDC00u); // lone low
    EXPECT_EQ(QKUtf16DecodeCodePoint(units, 6, index), 0xD800u); // high at the end
    EXPECT_EQ(index, 6u);
    // A pair cut by the count is two lone units.
    index = 0;
    // The second unit lies beyond the count and must not be read, even though it would complete
    // the pair.
    EXPECT_EQ(QKUtf16DecodeCodePoint(units, 1, index), 0xD835u);
}

TEST(Tokenizer, CharacterClasses) {
    // Many rows stand at the border of a range, so that a shift by one shows: 0x2265 is in class 6
    // and 0x2266 in 0, 0xFB02 in 15 and 0xFB03 in 0. Class 0 alone does not settle how a character
    // is scanned: 0xD7 and 0x1D400 both have it, yet TokenForms reads the first as a token of kind
    // Other and the second as part of a word.
    struct Case {
        uint32_t codepoint;
        uint8_t char_class;
    } cases[] = {
        {0x00, 2},  {0x0A, 3},  {0x0D, 3},  {0x09, 4},    {0x20, 4},    {0xA0, 4},    {'#', 5},
        {'|', 6},   {'~', 6},   {'-', 7},   {'.', 8},     {'9', 8},     {'(', 9},     {')', 10},
        {'{', 11},  {']', 12},  {',', 13},  {';', 14},    {0x01, 15},   {0x1F, 15},   {0x7F, 15},
        {'`', 15},  {0xFF, 15}, {0x5C, 16}, {0xA8, 16},   {0xAC, 16},   {'"', 17},    {'?', 19},
        {0x80, 0},  {0x9F, 0},  {0xAD, 0},  {0xD7, 0},    {0xFE, 0},    {0x131, 15},  {0x2D8, 15},
        {0x2DD, 15}, {0x2DE, 0}, {0x20AC, 15}, {0x2260, 6}, {0x2265, 6}, {0x2266, 0}, {0xFB02, 15},
        {0xFB03, 0}, {0x1D400, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.codepoint);
        EXPECT_EQ(QKScriptTokenizer::charClass(c.codepoint), c.char_class);
    }
}

TEST(Tokenizer, ContextPositionKeepsTheParsePosition) {
    // Made-up addresses that are only compared. Nothing lies behind them, so initialising, copying
    // and scanning must pass these pointers on without reading through them.
    QKObject *object = reinterpret_cast<QKObject *>(0x10);
    QKHandlerList *list = reinterpret_cast<QKHandlerList *>(0x20);
    QKHandler *handler = reinterpret_cast<QKHandler *>(0x30);
    Held<QKString> text(MakeString(u"x"));
    QKExecutionContext context(object, list, handler);
    QKScriptTokenizer tokenizer;
    ASSERT_TRUE(tokenizer.initFromPosition(context, text.get()));
    EXPECT_EQ(tokenizer.getObject(), object);
    EXPECT_EQ(tokenizer.getHandlerList(), list);
    EXPECT_EQ(tokenizer.getHandler(), handler);
    // Set up from a context, the count starts at 0, as with initFromScript().
    EXPECT_EQ(tokenizer.getLine(), 0);
    QKScriptTokenizer copy;
    copy.copy(tokenizer);
    EXPECT_EQ(copy.getHandler(), handler);
    QKScriptTokenizer empty;
    // No text is given here, so the first read is already the end, but the positions from the
    // context are still there to ask for.
    ASSERT_TRUE(empty.initForContext(context));
    int32_t kind;
    EXPECT_EQ(empty.next(kind), kEnd);
    EXPECT_EQ(empty.getObject(), object);
}

// Words and literals at and around the name cache's limits, in two cases and beyond ASCII,
// each read twice, with and without a keyword lookup first (which hashes the token for the
// cache): every name is the uniqued name of the token's exact text.
TEST(Tokenizer, CachedNamesAreTheNamesOfTheExactText) {
    std::u16string long63(63, u'w'), long64(64, u'w'), long65(65, u'w');
    // The capital makes this word differ from the others in its first letter too, not just in its
    // length.
    long64[0] = u'W';
    const std::u16string words[] = {u"put",  u"PUT",  u"Put",  u"tVar", u"TVAR", u"caf\u00e9", u"CAF\u00c9",
                                    long63, long64, long65, u"\"" + long63 + u"\"", u"\"" + long64 + u"\"",
                                    u"\"" + long65 + u"\"", u"\"a literal of some forty units, and more\""};
    // The second pass does a keyword lookup before it asks for the name. Both ways must lead to
    // the same name.
    for (bool looked_up : {false, true}) {
        std::u16string source;
        // The whole list is repeated rather than each word doubled, so the second reading of a
        // word comes after all the others have been through the cache.
        for (int round = 0; round < 2; round++)
            for (const std::u16string &word : words)
                source += word + u" ";
        Held<QKString> text(MakeString(source));
        QKScriptTokenizer tokenizer;
        ASSERT_TRUE(tokenizer.initForScript(nullptr, nullptr, text.get()));
        for (int round = 0; round < 2; round++) {
            for (const std::u16string &word : words) {
                SCOPED_TRACE(testing::Message() << "round " << round << " looked up " << looked_up << " length "
                                                << word.size());
                int32_t kind;
                ASSERT_EQ(tokenizer.next(kind), kToken);
                if (looked_up) {
                    const QKKeywordEntry *entry;
                    // The result does not matter, since most of the words are no keywords; the
                    // call is made for its effect on the token.
                    tokenizer.lookup(kQKKeywordTableFactors, entry);
                }
                // The expected text comes from the list and not from the tokenizer. For a literal
                // the two quotes are cut off: 65 letters in quotes are 67 units, of which 65 are
                // kept.
                std::u16string own = word;
                if (kind == kQKTokenKindLiteral)
                    own = word.substr(1, word.size() - 2);
                Held<QKName> made;
                ASSERT_TRUE(QKNameCreateWithChars(own.data(), uint32_t(own.size()), made.out()));
                // The expected name is made without the tokenizer. As names are uniqued, equal
                // text in equal case gives the same pointer, and a wrong cache hit gives another
                // one.
                EXPECT_EQ(tokenizer.getTokenName(), made.get());
            }
        }
    }
}

// A token read again after a backup ends where its first read ended, before a pair of
// surrogates or at the end of the text, and also when a restored position holds a name;
// what follows reads as it did the first time.
TEST(Tokenizer, ReadAgainBeforeAPairAndAtTheEnd) {
    // The units are: parenthesis 0, the pair 1 and 2, x 3, parenthesis 4, which makes a length of
    // 5.
    Held<QKString> text(MakeString(u"(\U0001D400x)"));
    QKScriptTokenizer tokenizer;
    ASSERT_TRUE(tokenizer.initForScript(nullptr, nullptr, text.get()));
    int32_t kind;
    // Round 0 reads the token and backs up, round 1 reads it again and stays behind it. Both must
    // end at the same place, and the loops below do the same for the other two tokens.
    for (int round = 0; round < 2; round++) {
        ASSERT_EQ(tokenizer.next(kind), kToken);
        EXPECT_EQ(kind, kQKTokenKindOpenParenthesis);
        EXPECT_EQ(tokenizer.getCursor(), 1u);
        EXPECT_EQ(tokenizer.getColumn(), 2);
        // The code point at the cursor must be the whole pair after both reads; the second read
        // must not leave only its first half there.
        EXPECT_EQ(tokenizer.getCurrentCodepoint(), 0x1D400u);
        if (round == 0)
            tokenizer.backup();
    }
    for (int round = 0; round < 2; round++) {
        ASSERT_EQ(tokenizer.next(kind), kToken);
        EXPECT_EQ(kind, kQKTokenKindWord);
        EXPECT_EQ(std::u16string(tokenizer.getTokenChars(), tokenizer.getTokenLength()), u"\U0001D400x");
        EXPECT_EQ(tokenizer.getCursor(), 4u);
        EXPECT_EQ(tokenizer.getColumn(), 5);
        EXPECT_EQ(tokenizer.getCurrentCodepoint(), uint32_t(')'));
        if (round == 0)
            tokenizer.backup();
    }
    // Makes the word's name before the copy, so that the saved position holds one when it is
    // restored.
    ASSERT_NE(tokenizer.getTokenName(), nullptr);
    QKScriptTokenizer saved;
    saved.copy(tokenizer);
    ASSERT_EQ(tokenizer.next(kind), kToken);
    tokenizer.restore(saved);
    ASSERT_NE(tokenizer.getTokenName(), nullptr);
    for (int round = 0; round < 2; round++) {
        ASSERT_EQ(tokenizer.next(kind), kToken);
        EXPECT_EQ(kind, kQKTokenKindCloseParenthesis);
        // The restored word had a name. If that name outlived the move to the next token, the text
        // here would be the word's instead of the parenthesis.
        EXPECT_EQ(Native(tokenizer.getTokenText()), ")");
        EXPECT_EQ(tokenizer.getCursor(), 5u);
        EXPECT_EQ(tokenizer.getColumn(), 6);
        // Behind the last unit the current code point is 0, on the second read as on the first.
        EXPECT_EQ(tokenizer.getCurrentCodepoint(), 0u);
        if (round == 0)
            tokenizer.backup();
    }
    EXPECT_EQ(tokenizer.next(kind), kEnd);
}

} // namespace

// The token name is the uniqued name of the token's text: the same word gives the same
// record wherever it stands, other casings share its caseless key, and a quoted literal's
// name leaves the quotes out.
TEST(Tokenizer, TokenNameIsTheUniquedNameOfTheText) {
    Held<QKString> text(MakeString(u"Alpha ALPHA \"Alpha\" \"\" Alpha"));
    QKScriptTokenizer tokenizer;
    ASSERT_TRUE(tokenizer.initForScript(nullptr, nullptr, text.get()));
    int32_t kind;
    ASSERT_EQ(tokenizer.next(kind), kToken);
    // Kept with a reference of its own because it is compared again after the tokenizer has gone
    // on to other tokens.
    Held<QKName> first(QKValueRetain(tokenizer.getTokenName()));
    ASSERT_NE(first.get(), nullptr);
    Held<QKName> made;
    ASSERT_TRUE(QKNameCreateWithNativeChars("Alpha", 5, made.out()));
    // A name made directly from the same five letters is the same record, so names of equal
    // spelling can be compared by pointer.
    EXPECT_EQ(first.get(), made.get());

    ASSERT_EQ(tokenizer.next(kind), kToken); // ALPHA
    QKNameRef upper = tokenizer.getTokenName();
    ASSERT_NE(upper, nullptr);
    EXPECT_NE(upper, first.get());
    EXPECT_TRUE(QKNameIsEqualTo(upper, first.get()));
    EXPECT_EQ(Native(tokenizer.getTokenText()), "ALPHA");

    ASSERT_EQ(tokenizer.next(kind), kToken); // "Alpha"
    EXPECT_EQ(kind, kQKTokenKindLiteral);
    // The quotes change the kind but not the name: the literal shares the record of the bare word.
    EXPECT_EQ(tokenizer.getTokenName(), first.get());

    ASSERT_EQ(tokenizer.next(kind), kToken); // ""
    ASSERT_NE(tokenizer.getTokenName(), nullptr);
    // An empty literal has a name that is empty, not a null one, so callers can tell it from a
    // failure to make the name.
    EXPECT_TRUE(QKNameIsEmpty(tokenizer.getTokenName()));
    EXPECT_TRUE(QKStringIsEmpty(tokenizer.getTokenText()));

    // A saved position keeps its own reference to the name across the original moving on.
    ASSERT_EQ(tokenizer.next(kind), kToken); // Alpha
    EXPECT_EQ(tokenizer.getTokenName(), first.get());
    QKScriptTokenizer saved;
    // Restoring into a tokenizer that was never initialised works like a copy.
    saved.restore(tokenizer);
    EXPECT_EQ(tokenizer.next(kind), kEnd);
    EXPECT_EQ(saved.getTokenName(), first.get());
}
