// The container sort and the find text's splitter over arbitrary texts. Every element of
// the text survives the sort (the same multiset of lines or items, the same length), a
// text that ended with its line delimiter still does, sorting the sorted text again changes
// nothing (the sort is stable; for one-unit delimiters), and the splitter's words hold no white space and are the
// text's own runs in order.
//
// Input: a flags byte (bit 0 items, else lines; bit 1 descending; bits 2-4 the form, 7 to
// 11 by the value mod 5; bit 5 a delimiter of its own; bit 6 UTF-16 text; bit 7 case
// sensitive), a find mode byte (1 to 5 by its value mod 5), then with bit 5 a length byte
// (0-3) and that many UTF-16 units, then the text.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "exec/interface_find.h"
#include "exec/sorting.h"
#include "foundation/foundation.h"
#include "foundation/unicode/unicode.h"
#include "fuzz_check.h"
#include "script/error_list.h"
#include "script/execution_context.h"
#include "stacks/stack.h"
#include "util/random_sort.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    if (!QKFoundationInitialize() || !QKScriptErrorListsCreate())
        abort();
    QKUtilityInitialize();
    return 0;
}

namespace {

std::u16string Units(QKStringRef s) {
    std::u16string out;
    for (uint32_t i = 0; i < QKStringGetLength(s); i++)
        out.push_back(QKStringGetCharAtIndex(s, i));
    return out;
}

std::vector<std::u16string> Split(const std::u16string &text, const std::u16string &delimiter) {
    std::vector<std::u16string> out;
    size_t from = 0;
    for (size_t at; (at = text.find(delimiter, from)) != std::u16string::npos; from = at + delimiter.size())
        out.push_back(text.substr(from, at - from));
    out.push_back(text.substr(from));
    return out;
}

QKStringRef Make(const std::u16string &units) {
    QKStringRef s = nullptr;
    CHECK(QKStringCreateWithChars(units.data(), uint32_t(units.size()), s));
    return s;
}

// Sorts a copy of the text; the outcome's units, or false when the sort failed.
bool Sort(QKExecutionContext &ctx, const std::u16string &text, uint32_t type, uint32_t direction, uint32_t form,
          std::u16string &r_sorted) {
    QKStringRef s = Make(text);
    ctx.status = kQKExecutionStatusNormal;
    QKInterfaceExecSortContainer(ctx, s, type, direction, form, nullptr);
    bool ok = !QKExecutionStatusIsFailure(ctx.status);
    r_sorted = Units(s);
    QKValueRelease(s);
    QKexecutionerrors->clear();
    return ok;
}

void CheckSort(QKExecutionContext &ctx, const std::u16string &text, bool items, uint32_t direction, uint32_t form) {
    uint32_t type = items ? 62 : 59;
    std::u16string delimiter = Units(items ? ctx.itemDelimiter : ctx.lineDelimiter);
    std::u16string sorted;
    if (!Sort(ctx, text, type, direction, form, sorted)) {
        CHECK(!text.empty() && delimiter.empty());
        return;
    }
    CHECK(sorted.size() == text.size());
    // Pieces cut by a longer delimiter may join into new occurrences of it; only the length
    // holds for those.
    if (text.empty() || delimiter.size() != 1)
        return;
    std::vector<std::u16string> before = Split(text, delimiter), after = Split(sorted, delimiter);
    CHECK(before.size() == after.size());
    if (!items && before.size() > 1 && before.back().empty())
        CHECK(after.back().empty());
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    CHECK(before == after);
    std::u16string again;
    CHECK(Sort(ctx, sorted, type, direction, form, again));
    CHECK(again == sorted);
}

void CheckSplit(const std::u16string &text, uint32_t mode) {
    QKStringRef s = Make(text);
    QKStringRef *strings = nullptr;
    uint32_t count = 0;
    CHECK(QKStack::splitFindText(s, mode, strings, count));
    CHECK(count >= 1);
    std::u16string joined, runs;
    bool words = mode == 1 || mode == 3 || mode == 4;
    for (char16_t c : text)
        if (!QKUnicodeIsWhitespace(c))
            runs.push_back(c);
    for (uint32_t i = 0; i < count; i++) {
        std::u16string word = Units(strings[i]);
        if (count > 1 || !runs.empty()) {
            if (words)
                for (char16_t c : word)
                    CHECK(!QKUnicodeIsWhitespace(c));
        }
        joined += word;
        QKValueRelease(strings[i]);
    }
    QKMemoryDeallocate(strings);
    if (!words || runs.empty())
        CHECK(count == 1 && joined == text);
    else
        CHECK(joined == runs);
    QKValueRelease(s);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size) {
    if (size < 2)
        return 0;
    uint8_t flags = bytes[0];
    uint32_t mode = 1 + bytes[1] % 5;
    size_t at = 2;
    QKExecutionContext ctx;
    ctx.caseSensitive = (flags & 0x80) != 0;
    if ((flags & 0x20) != 0 && at < size) {
        uint32_t n = bytes[at++] % 4;
        std::u16string units;
        for (uint32_t i = 0; i < n && at + 1 < size; i++, at += 2)
            units.push_back(char16_t(bytes[at] | (bytes[at + 1] << 8)));
        QKStringRef delimiter = Make(units);
        QKStringRef &slot = (flags & 1) != 0 ? ctx.itemDelimiter : ctx.lineDelimiter;
        QKValueRelease(slot);
        slot = delimiter;
    }
    std::u16string text;
    if ((flags & 0x40) != 0)
        for (; at + 1 < size; at += 2)
            text.push_back(char16_t(bytes[at] | (bytes[at + 1] << 8)));
    else
        for (; at < size; at++)
            text.push_back(char16_t(bytes[at]));
    uint32_t direction = (flags & 2) != 0 ? kQKSortDescending : kQKSortAscending;
    uint32_t form = kQKSortText + ((flags >> 2) & 7) % 5;
    CheckSort(ctx, text, (flags & 1) != 0, direction, form);
    CheckSplit(text, mode);
    return 0;
}
