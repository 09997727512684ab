// The Strings module against real peers: format against coreutils printf, the byte wildcard
// matcher against Python's fnmatch.fnmatchcase, the sorter against Python's stable sorted.
// The tables are made at build time by strings_peer_cases.py, which runs the peers; both
// targets read the same tables.
#include "exec/exec_test_support.h"
#include "exec/sorting.h"
#include "exec/strings.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Every case has exactly one argument, passed as a string even for numeric conversions, so the
// engine has to convert it itself.
struct QKPeerFormatCase {
    const char *format, *argument, *expected;
};
struct QKPeerWildcardCase {
    const char *pattern, *text;
    bool matches;
};
// Type and direction go to the sorter as they are, so the table must use the engine's own numbers
// for them.
struct QKPeerSortCase {
    uint32_t type, direction;
    const char *items, *expected; // joined by line feeds
};
#include "strings_peer_cases.inc"

class StringsPeerTest : public ExecTest {
protected:
    // No case resets the context, so one check of its status after a loop covers the whole table.
    QKExecutionContext ctx;
};

TEST_F(StringsPeerTest, FormatPrintsWhatPrintfPrints) {
    // A loop over an empty or cut-off table would pass without checking anything.
    ASSERT_GT(std::size(kQKPeerFormatCases), 1000u);
    for (const QKPeerFormatCase &c : kQKPeerFormatCases) {
        Held<QKString> format(Str(c.format)), argument(Str(c.argument)), out;
        QKValueRef arguments[1] = {argument.get()};
        QKStringsEvalFormat(ctx, format.get(), arguments, 1, out.out());
        // Stops at the first missing result, since the next line reads it.
        ASSERT_NE(out.get(), nullptr) << c.format << " " << c.argument;
        EXPECT_EQ(Native(out.get()), c.expected) << c.format << " " << c.argument;
    }
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
}

TEST_F(StringsPeerTest, ByteWildcardsAgreeWithFnmatchcase) {
    ASSERT_GT(std::size(kQKPeerWildcardCases), 1000u);
    size_t matches = 0;
    for (const QKPeerWildcardCase &c : kQKPeerWildcardCases) {
        // A bool adds as 0 or 1, so this counts the expected matches for the check after the loop.
        matches += c.matches;
        EXPECT_EQ(QKStringsMatchNativeWildcard(c.pattern, uint32_t(std::strlen(c.pattern)), c.text,
                                               uint32_t(std::strlen(c.text)), false),
                  c.matches)
            << "pattern " << c.pattern << " text " << c.text;
    }
    EXPECT_GT(matches, 50u); // the table is not all misses
}

// Splits at each line feed and keeps empty lines: "a\n" gives "a" and "", and an empty text gives
// one empty line. A list without items therefore cannot be written in the table.
std::vector<std::string> SplitLines(const char *joined) {
    std::vector<std::string> lines;
    std::string text(joined);
    for (size_t start = 0;;) {
        size_t end = text.find('\n', start);
        // The last piece has no line feed after it, so it takes the rest of the text and the
        // function returns.
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return lines;
        start = end + 1;
    }
}

TEST_F(StringsPeerTest, SortsAsPythonsStableSortedDoes) {
    for (const QKPeerSortCase &c : kQKPeerSortCases) {
        std::vector<QKValueRef> items;
        for (const std::string &line : SplitLines(c.items))
            items.push_back(Str(line.c_str()));
        QKValueRef *sorted = nullptr;
        uint32_t count = 0;
        // The null key makes each item its own key.
        ASSERT_TRUE(QKStringsSortList(ctx, c.direction, c.type, items.data(), uint32_t(items.size()), nullptr, sorted,
                                      count));
        std::string joined;
        for (uint32_t i = 0; i < count; i++)
            joined += (i == 0 ? "" : "\n") + Native(static_cast<QKStringRef>(sorted[i]));
        // The sorted array refers to the strings in items, so it is read first and freed alone,
        // and each string is released once below.
        QKMemoryDeallocate(sorted);
        for (QKValueRef v : items)
            QKValueRelease(v);
        EXPECT_EQ(joined, c.expected) << "type " << c.type << " direction " << c.direction;
    }
}

} // namespace
