// Compiles arbitrary UTF-16 text (the input's bytes after the first taken as little-endian
// units) into a handler list, twice, and checks that every entry of the parse error list is
// well formed and that a compiled list answers its lookups. The first byte's bits choose
// explicit variables (bit 0) and preserved variables (bit 1).

#include "foundation/foundation.h"
#include "runtime/globals.h"
#include "script/error_list.h"
#include "script/handler_list.h"
#include "script/tokenizer.h"
#include "script/variable.h"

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

// Each line "number,number,number" or "number,number,number,hint", numbers of 16 bits.
static void CheckErrorList() {
    QKStringRef text = nullptr;
    CHECK(QKparseerrors->copyText(text));
    uint32_t length = QKStringGetLength(text);
    uint32_t lines = 0;
    for (uint32_t at = 0; at < length;) {
        lines++;
        for (int field = 0; field < 3; field++) {
            uint32_t value = 0, digits = 0;
            while (at < length && QKStringGetCharAtIndex(text, at) >= '0' && QKStringGetCharAtIndex(text, at) <= '9') {
                value = value * 10 + uint32_t(QKStringGetCharAtIndex(text, at++) - '0');
                CHECK(++digits <= 5);
            }
            CHECK(digits > 0 && value <= 0xFFFF);
            if (field < 2) {
                CHECK(at < length && QKStringGetCharAtIndex(text, at) == ',');
                at++;
            }
        }
        // A hint runs to the line feed and holds none itself.
        if (at < length && QKStringGetCharAtIndex(text, at) == ',')
            while (at < length && QKStringGetCharAtIndex(text, at) != '\n')
                at++;
        if (at < length) {
            CHECK(QKStringGetCharAtIndex(text, at) == '\n');
            at++;
            CHECK(at < length);
        }
    }
    CHECK(lines == QKparseerrors->getCount());
    QKValueRelease(text);
}

static void CheckLookups(const QKHandlerList &list) {
    for (uint8_t kind = 1; kind <= kQKHandlerKindCount; kind++)
        for (uint32_t i = 0; i < list.getHandlerCount(kind); i++) {
            QKHandler *handler = list.getHandler(kind, i), *found = nullptr;
            CHECK(list.findHandler(kind, handler->getName(), found) == 1 && found == handler);
        }
}

// The look-ahead after every token leaves the tokenizer as a read and a backup do (or as it
// was, at the end of a line), and answers the same kind.
static void CheckPeeks(QKStringRef text) {
    QKScriptTokenizer walker;
    CHECK(walker.initForScript(nullptr, nullptr, text));
    QKerrorsuppression++;
    for (uint32_t steps = 0; steps < 4 * walker.getTextLength() + 8; steps++) {
        QKScriptTokenizer peeked, read;
        peeked.copy(walker);
        read.copy(walker);
        int32_t kind = peeked.peekKind(), read_kind = 0;
        uint32_t cursor = read.getCursor();
        uint16_t line = read.getLine(), column = read.getColumn();
        if (read.next(read_kind) == kQKParseToken) {
            read.backup();
        } else {
            read.restore(walker);
            read_kind = 0;
            CHECK(read.getCursor() == cursor && read.getLine() == line && read.getColumn() == column);
        }
        CHECK(kind == read_kind);
        CHECK(peeked.getCursor() == read.getCursor() && peeked.getTokenStart() == read.getTokenStart());
        CHECK(peeked.getPreviousTokenStart() == read.getPreviousTokenStart());
        CHECK(peeked.getLine() == read.getLine() && peeked.getColumn() == read.getColumn());
        CHECK(peeked.getPositionColumn() == read.getPositionColumn());
        int32_t next_kind;
        int result = walker.next(next_kind);
        if (result == kQKParseEndOfScript)
            break;
        if (result != kQKParseToken && walker.skipLine() == kQKParseEndOfScript)
            break;
    }
    QKerrorsuppression--;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    QKexplicitvariables = (data[0] & 1) != 0;
    QKpreservevariables = (data[0] & 2) != 0;
    std::vector<char16_t> units((size - 1) / 2);
    for (size_t i = 0; i < units.size(); i++)
        units[i] = char16_t(data[1 + 2 * i] | (data[2 + 2 * i] << 8));
    QKStringRef text;
    if (!QKStringCreateWithChars(units.data(), uint32_t(units.size()), text))
        return 0;

    QKHandlerList *list = new QKHandlerList;
    CHECK(list != nullptr);
    for (int round = 0; round < 2; round++) {
        QKparseerrors->clear();
        bool compiled = list->parse(nullptr, text) == 1;
        CheckErrorList();
        if (compiled)
            CheckLookups(*list);
    }
    delete list;
    CheckPeeks(text);
    QKValueRelease(text);
    QKparseerrors->clear();
    QKVariableDestroyGlobals();
    return 0;
}
