// The built-in constant table and the constant lookups of the tokenizer.

#include "script/constants.h"

#include "script/handler_list.h"
#include "script/keywords.h"
#include "script/literals.h"
#include "script/tokenizer.h"

#include <cstring>
#include <iterator>

// Sorted by name in ascending order of unsigned bytes.
extern const QKBuiltinConstant kQKBuiltinConstants[] = {
    {.name = "arrow", .text = "29", .text_length = 2, .number = 29},
    {.name = "backslash", .text = "\\", .text_length = 1, .number = kQKConstantNoNumber},
    {.name = "busy", .text = "6", .text_length = 1, .number = 6},
    {.name = "clock", .text = "14", .text_length = 2, .number = 14},
    {.name = "colon", .text = ":", .text_length = 1, .number = kQKConstantNoNumber},
    {.name = "comma", .text = ",", .text_length = 1, .number = kQKConstantNoNumber},
    {.name = "cr", .text = "\n", .text_length = 1, .number = kQKConstantNoNumber},
    {.name = "crlf", .text = "\r\n", .text_length = 2, .number = kQKConstantNoNumber},
    {.name = "cross", .text = "7", .text_length = 1, .number = 7},
    {.name = "done", .text = "done", .text_length = 4, .number = kQKConstantNoNumber},
    {.name = "down", .text = "down", .text_length = 4, .number = kQKConstantNoNumber},
    {.name = "eight", .text = "8", .text_length = 1, .number = 8},
    {.name = "empty", .text = "empty", .text_length = 5, .number = kQKConstantNoNumber},
    {.name = "end", .text = "\x04", .text_length = 1, .number = kQKConstantNoNumber},
    {.name = "endoffile", .text = "\x04", .text_length = 1, .number = kQKConstantNoNumber},
    {.name = "eof", .text = "\x04", .text_length = 1, .number = kQKConstantNoNumber},
    {.name = "false", .text = "false", .text_length = 5, .number = kQKConstantNoNumber},
    {.name = "five", .text = "5", .text_length = 1, .number = 5},
    {.name = "formfeed", .text = "\f", .text_length = 1, .number = kQKConstantNoNumber},
    {.name = "four", .text = "4", .text_length = 1, .number = 4},
    {.name = "hand", .text = "28", .text_length = 2, .number = 28},
    {.name = "help", .text = "15", .text_length = 2, .number = 15},
    {.name = "ibeam", .text = "9", .text_length = 1, .number = 9},
    {.name = "left", .text = "left", .text_length = 4, .number = kQKConstantNoNumber},
    {.name = "lf", .text = "\n", .text_length = 1, .number = kQKConstantNoNumber},
    {.name = "linefeed", .text = "\n", .text_length = 1, .number = kQKConstantNoNumber},
    {.name = "nine", .text = "9", .text_length = 1, .number = 9},
    {.name = "none", .text = "0", .text_length = 1, .number = 0},
    {.name = "null", .text = "\0", .text_length = 1, .number = kQKConstantNoNumber},
    {.name = "one", .text = "1", .text_length = 1, .number = 1},
    {.name = "pi", .text = "3.14159265358979323846", .text_length = 22, .number = 3.141592653589793},
    {.name = "plus", .text = "13", .text_length = 2, .number = 13},
    {.name = "quote", .text = "\"", .text_length = 1, .number = kQKConstantNoNumber},
    {.name = "return", .text = "\n", .text_length = 1, .number = kQKConstantNoNumber},
    {.name = "right", .text = "right", .text_length = 5, .number = kQKConstantNoNumber},
    {.name = "scrollbarfactor", .text = "65535", .text_length = 5, .number = 65535},
    {.name = "seven", .text = "7", .text_length = 1, .number = 7},
    {.name = "six", .text = "6", .text_length = 1, .number = 6},
    {.name = "slash", .text = "/", .text_length = 1, .number = kQKConstantNoNumber},
    {.name = "space", .text = " ", .text_length = 1, .number = kQKConstantNoNumber},
    {.name = "tab", .text = "\t", .text_length = 1, .number = kQKConstantNoNumber},
    {.name = "ten", .text = "10", .text_length = 2, .number = 10},
    {.name = "three", .text = "3", .text_length = 1, .number = 3},
    {.name = "true", .text = "true", .text_length = 4, .number = kQKConstantNoNumber},
    {.name = "two", .text = "2", .text_length = 1, .number = 2},
    {.name = "up", .text = "up", .text_length = 2, .number = kQKConstantNoNumber},
    {.name = "watch", .text = "14", .text_length = 2, .number = 14},
    {.name = "zero", .text = "0", .text_length = 1, .number = 0},
};

// Taken from the array itself, so a new entry needs no change here; the entry must still go in at
// its sorted place, because the first-letter index and the binary search both rely on the order.
extern const uint16_t kQKBuiltinConstantCount = uint16_t(std::size(kQKBuiltinConstants));

// The constants by the first letter of their names (lower case, sorted): those beginning
// with one byte run from start[byte] to start[byte + 1].
static const uint16_t *QKBuiltinConstantIndex() {
    // 257 elements, one more than there are byte values, so that start[first + 1] can be read even
    // when first is 255.
    static uint16_t start[257];
    static const bool made = [] {
        uint32_t entry = 0;
        for (uint32_t byte = 0; byte <= 256; byte++) {
            // entry only moves forward, so one pass over the sorted names fills the whole index.
            // start[byte] ends up as the number of names whose first byte is lower than byte. For
            // 'c' that is 3 (arrow, backslash, busy) and for 'd' it is 9, so the names with 'c'
            // are entries 3 to 8. A letter that begins no name, such as 'x', gets two equal bounds
            // (47 and 47), an empty range.
            while (entry < kQKBuiltinConstantCount && uint8_t(kQKBuiltinConstants[entry].name[0]) < byte)
                entry++;
            start[byte] = uint16_t(entry);
        }
        return true;
    }();
    (void)made;
    return start;
}

// Narrows the table to the names sharing the first letter, then searches that range by halves. It
// reads name[0] without looking at length, so the caller must pass at least one byte. It runs
// while the slot table is being filled; later lookups go through the slots.
static const QKBuiltinConstant *QKBuiltinConstantSearch(const char *name, uint32_t length) {
    uint8_t first = uint8_t(name[0]);
    // The index is built from lower-case names, so an upper-case first letter is folded before it
    // is used as a subscript; otherwise "Pi" would look in the empty range of 'P'.
    if (first >= 'A' && first <= 'Z')
        first = uint8_t(first + ('a' - 'A'));
    const uint16_t *index = QKBuiltinConstantIndex();
    // The range starts inside the full table, so the record found can be turned back into its
    // table position by subtracting the table's start.
    return QKSortedTableFind(kQKBuiltinConstants + index[first], uint32_t(index[first + 1] - index[first]),
                             [&](const QKBuiltinConstant &c) { return QKKeywordCompare(name, length, c.name); });
}

// A 32-bit FNV-1a hash over the name with ASCII capitals folded, so "CRLF" and "crlf" begin at the
// same slot. Filling and lookup must use the same hash, or stored names would not be found.
static inline uint32_t QKBuiltinConstantHash(const char *name, uint32_t length) {
    uint32_t hash = 2166136261u;
    for (uint32_t i = 0; i < length; i++) {
        uint8_t byte = uint8_t(name[i]);
        if (byte >= 'A' && byte <= 'Z')
            byte = uint8_t(byte + ('a' - 'A'));
        // The product wraps modulo 2 to the 32nd, which is well defined for unsigned integers and
        // part of the hash.
        hash = (hash ^ byte) * 16777619u;
    }
    return hash;
}

// The names hashed caselessly: a slot holds the constant that the binary search answers for
// that name (plus one; 0 is empty), so that a lookup hashes the token once.
constexpr uint32_t kQKBuiltinConstantSlots = 256;
// Both probing loops stop only at a match or an empty slot, so the table must never fill up. With
// 48 names at least 208 of the 256 slots stay empty. The bound also caps the names at 128, so a
// position plus one always fits the uint8_t of a slot.
static_assert(kQKBuiltinConstantSlots >= 2 * std::size(kQKBuiltinConstants), "the slots stay sparse");

// Built once, on the first call, by the initializer of the local static; the array starts as all
// zeros, which means that each slot is empty.
static const uint8_t *QKBuiltinConstantSlotTable() {
    static uint8_t slots[kQKBuiltinConstantSlots];
    static const bool made = [] {
        for (uint32_t i = 0; i < kQKBuiltinConstantCount; i++) {
            const char *name = kQKBuiltinConstants[i].name;
            uint32_t length = uint32_t(std::strlen(name));
            // Stores the record the search answers rather than entry i, so if two entries ever had
            // the same name, both would lead to one record.
            const QKBuiltinConstant *found = length != 0 ? QKBuiltinConstantSearch(name, length) : nullptr;
            if (found == nullptr)
                continue;
            // Linear probing: a taken slot sends the name on to the next one, and slot 255 is
            // followed by slot 0.
            for (uint32_t slot = QKBuiltinConstantHash(name, length) % kQKBuiltinConstantSlots;;
                 slot = (slot + 1) % kQKBuiltinConstantSlots) {
                if (slots[slot] == 0) {
                    // The added one keeps the first record apart from an empty slot: "arrow" at
                    // position 0 is stored as 1, "zero" at position 47 as 48.
                    slots[slot] = uint8_t(found - kQKBuiltinConstants + 1);
                    break;
                }
                // The name is in the table already, so it is not given a second slot.
                if (QKKeywordCompare(name, length, kQKBuiltinConstants[slots[slot] - 1].name) == 0)
                    break;
            }
        }
        return true;
    }();
    (void)made;
    return slots;
}

// The search with the name's caseless hash (QKBuiltinConstantHash) made already.
static bool QKBuiltinConstantFindHashed(const char *name, uint32_t length, uint32_t hash,
                                        const QKBuiltinConstant *&r_constant) {
    if (length == 0)
        return false;
    const uint8_t *slots = QKBuiltinConstantSlotTable();
    for (uint32_t slot = hash % kQKBuiltinConstantSlots;;
         slot = (slot + 1) % kQKBuiltinConstantSlots) {
        // An empty slot proves the name absent: nothing is ever removed, so filling would have put
        // the name here or in a slot already passed.
        if (slots[slot] == 0)
            return false;
        const QKBuiltinConstant *constant = &kQKBuiltinConstants[slots[slot] - 1];
        // Different names can share a slot or be pushed along by a neighbour, so the name itself
        // decides, not the hash.
        if (QKKeywordCompare(name, length, constant->name) == 0) {
            r_constant = constant;
            return true;
        }
    }
}

bool QKBuiltinConstantFind(const char *name, uint32_t length, const QKBuiltinConstant *&r_constant) {
    return QKBuiltinConstantFindHashed(name, length, QKBuiltinConstantHash(name, length), r_constant);
}

// The length comes from the record, not from a search for a terminator: the text of "null" is a
// single NUL, which strlen would count as 0 bytes.
bool QKBuiltinConstantCopyText(const QKBuiltinConstant *constant, QKStringRef &r_text) {
    return QKStringCreateWithNativeChars(constant->text, constant->text_length, r_text);
}

// Finds the current token in the built-in table; a quoted literal is never a constant.
static bool QKTokenizerFindBuiltinConstant(const QKScriptTokenizer &tokenizer, const QKBuiltinConstant *&r_constant) {
    // The keyword tables' index of words holds the constants' names too.
    return tokenizer.findBuiltinConstant(r_constant);
}

// Asks only the built-in table, not the constants of the handler or script, and answers the text
// even when the constant has a number: "eight" gives "8". False means that no constant was found
// or that its string could not be made.
bool QKScriptTokenizer::lookupConstantName(QKStringRef &r_text) const {
    const QKBuiltinConstant *constant;
    if (!QKTokenizerFindBuiltinConstant(*this, constant))
        return false;
    return QKBuiltinConstantCopyText(constant, r_text);
}

// Works on the current token and gives one of three answers: found with a node, not found, or
// error.
int QKScriptTokenizer::parseConstant(QKExpression *&r_node) {
    if (m_token_kind == kQKTokenKindLiteral)
        return kQKParseNotFound;

    // The handler's own constants, then its script's, before the built-in table.
    if (m_handler != nullptr || m_handler_list != nullptr) {
        QKNameRef name = getTokenName();
        if (name == nullptr)
            return kQKParseError;
        // The handler list is asked directly only when there is no handler. The two calls answer
        // differently, a bool and a parse code, hence the comparison on the second.
        bool found = m_handler != nullptr ? m_handler->findConstant(name, r_node)
                                          : m_handler_list->findConstant(name, r_node) == kQKParseFound;
        // A match here returns before the built-in table is read, so a script's own constant named
        // "pi" hides the built-in one.
        if (found) {
            r_node->recordPosition(*this);
            return kQKParseFound;
        }
    }

    const QKBuiltinConstant *constant;
    if (!QKTokenizerFindBuiltinConstant(*this, constant))
        return kQKParseNotFound;

    // "null" and "empty" carry no number; "empty" answers the empty text, not its name.
    QKStringRef text;
    // An exact comparison is enough, because this is the lower-case name from the table, not the
    // token as the script spells it.
    if (std::strcmp(constant->name, "empty") == 0) {
        // Retained so that both branches leave one reference in text, which the single release
        // below gives back.
        text = QKValueRetain(kQKEmptyString);
    } else if (!QKBuiltinConstantCopyText(constant, text)) {
        return kQKParseError;
    }

    // The literal gets both forms: for "ten" the text "10" and the number 10, for "comma" the text
    // "," and kQKConstantNoNumber.
    QKExpression *node = new QKConstantLiteral(text, constant->number);
    QKValueRelease(text);
    if (node == nullptr)
        return kQKParseError;
    node->recordPosition(*this);
    r_node = node;
    return kQKParseFound;
}
