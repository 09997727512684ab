// Tokenizes arbitrary UTF-16 text (the input's bytes taken as little-endian units) to its
// end, backing up over every token (once and twice), saving and restoring positions,
// looking tokens up, skipping expected tokens, seeking to positions the input picks and
// scanning again past ends of lines, and checks that the scanner always makes progress
// and never leaves the text.

#include "foundation/foundation.h"
#include "script/error_list.h"
#include "script/keywords.h"
#include "script/syntax_node.h"
#include "script/tokenizer.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#define CHECK(condition)                                                                          \
    do {                                                                                          \
        if (!(condition)) {                                                                       \
            std::fprintf(stderr, "check failed: %s (line %d)\n", #condition, __LINE__);           \
            std::abort();                                                                         \
        }                                                                                         \
    } while (0)

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    if (!QKFoundationInitialize() || !QKScriptErrorListsCreate())
        std::abort();
    return 0;
}

static void CheckToken(const QKScriptTokenizer &t) {
    uint32_t length = t.getTextLength();
    CHECK(t.getCursor() <= length);
    CHECK(t.getTokenOffset() <= length);
    CHECK(t.getTokenOffset() + t.getTokenLength() <= length);
    CHECK(t.getTokenStart() <= t.getCursor());
    CHECK(t.getPreviousTokenStart() <= t.getTokenStart());
    CHECK(t.getPositionColumn() >= 1);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<char16_t> units(size / 2);
    for (size_t i = 0; i < units.size(); i++)
        units[i] = char16_t(data[2 * i] | (data[2 * i + 1] << 8));
    QKStringRef text;
    if (!QKStringCreateWithChars(units.data(), uint32_t(units.size()), text))
        return 0;

    QKScriptTokenizer tokenizer;
    if (!tokenizer.initForScript(nullptr, nullptr, text)) {
        QKValueRelease(text);
        return 0;
    }
    QKValueRelease(text);
    const uint32_t length = tokenizer.getTextLength();

    // Every step consumes at least one unit, or ends the scan.
    uint32_t steps = 0;
    for (;;) {
        CHECK(++steps <= 2 * length + 4);
        uint32_t before = tokenizer.getCursor();
        int32_t kind;
        int result = tokenizer.next(kind);
        CheckToken(tokenizer);
        if (result == kQKParseEndOfScript) {
            int32_t again;
            CHECK(tokenizer.next(again) == kQKParseEndOfScript);
            break;
        }
        if (result == kQKParseToken) {
            CHECK(tokenizer.getCursor() > before);
            CHECK(kind == tokenizer.getTokenKind());
            CHECK(tokenizer.getTokenLength() != 0 || kind == kQKTokenKindLiteral);
            uint32_t offset = tokenizer.getTokenOffset(), token_length = tokenizer.getTokenLength();
            uint32_t after = tokenizer.getCursor();
            uint16_t line = tokenizer.getLine(), column = tokenizer.getColumn();

            // The token reads the same again after a backup and after a restore.
            QKScriptTokenizer saved;
            saved.copy(tokenizer);
            tokenizer.backup();
            CheckToken(tokenizer);
            int32_t again;
            CHECK(tokenizer.next(again) == kQKParseToken);
            CHECK(again == kind && tokenizer.getTokenOffset() == offset);
            CHECK(tokenizer.getTokenLength() == token_length && tokenizer.getCursor() == after);
            CHECK(tokenizer.getLine() == line && tokenizer.getColumn() == column);
            tokenizer.restore(saved);
            CHECK(tokenizer.getCursor() == after && tokenizer.getTokenKind() == kind);

            const QKKeywordEntry *entry;
            uint32_t table = (offset + token_length) % kQKKeywordTableCount;
            int found = tokenizer.lookup(table, entry);
            CHECK(found == kQKParseFound || found == kQKParseNotFound);
            if (found == kQKParseFound)
                CHECK(tokenizer.tokenIs(entry->word) || kind == kQKTokenKindOperator);
            QKExpression *constant = nullptr;
            if (tokenizer.parseConstant(constant) == kQKParseFound)
                delete constant;
            QKStringRef constant_text;
            if (tokenizer.lookupConstantName(constant_text))
                QKValueRelease(constant_text);
            QKStringRef name = tokenizer.getTokenText();
            CHECK(name == nullptr || QKStringGetLength(name) == token_length);

            // Two backups go back to the token before, never past the text's start.
            tokenizer.backup();
            tokenizer.backup();
            CheckToken(tokenizer);
            CHECK(tokenizer.getCursor() <= offset);
            tokenizer.restore(saved);

            // skipToken keeps a matching next token, or leaves the cursor at its start.
            if (found == kQKParseFound) {
                int skipped = tokenizer.skipToken(table, entry->type, 0);
                CheckToken(tokenizer);
                if (skipped == kQKParseNotFound)
                    CHECK(tokenizer.getCursor() >= after);
                tokenizer.restore(saved);
            }
            continue;
        }
        // An end of line or an error: go on behind the line end or semicolon. After an
        // error the cursor stands on the failure and skipLine walks on from there.
        if (tokenizer.skipLine() == kQKParseEndOfScript)
            break;
        CHECK(tokenizer.getCursor() > before || result == kQKParseError);
    }

    // From positions the input picks, inside a token or a surrogate pair as it may be,
    // scanning goes on within the text.
    for (size_t i = 0; i + 1 < size && i < 8; i += 2) {
        uint32_t position = (data[i] | uint32_t(data[i + 1]) << 8) % (length + 1);
        tokenizer.seek(position);
        CHECK(tokenizer.getCursor() <= length);
        tokenizer.advance(data[i] % 4);
        CHECK(tokenizer.getCursor() <= length);
        int32_t kind;
        if (tokenizer.next(kind) == kQKParseToken)
            CheckToken(tokenizer);
    }

    // Skipping ends of lines, every step still consumes a unit or ends the scan.
    QKScriptTokenizer again;
    QKStringRef copy;
    if (QKStringCreateWithChars(units.data(), uint32_t(units.size()), copy)) {
        if (again.initForScript(nullptr, nullptr, copy)) {
            for (uint32_t step = 0;; step++) {
                CHECK(step <= 2 * length + 4);
                int32_t kind;
                uint32_t before = again.getCursor();
                int result = again.nextSkippingEndOfLines(kind);
                if (result != kQKParseToken)
                    break;
                CHECK(again.getCursor() > before);
                CheckToken(again);
            }
        }
        QKValueRelease(copy);
    }
    QKparseerrors->clear();
    return 0;
}
