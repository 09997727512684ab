/*
 * Compiles patterns through the regex cache, runs them on UTF-16 subjects and checks the match
 * pairs stored in the compiled record, where -1 marks a group that took no part. It also covers
 * the order in which the cache drops records, the error texts and the execution flags. A second
 * group of tests uses pcregrep as a reference, first through a results file and then, where the
 * tool is installed, by running it. The fixture empties the cache around each test and owns the
 * strings made through S.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/foundation.h"
#include "test_support.h"
#include "util/regex.h"

namespace {

void EnsureLibrary() {
    if (kQKEmptyString == nullptr) {
        ASSERT_TRUE(QKFoundationInitialize());
    }
}

// The caller gets a reference and must release it; tests mostly go through S, which leaves that to
// the fixture.
QKStringRef Str(const std::string &s) {
    QKStringRef r = nullptr;
    EXPECT_TRUE(QKStringCreateWithNativeChars(s.data(), uint32_t(s.size()), r));
    return r;
}

std::string Text(QKStringRef s) {
    const char *c = QKStringGetCString(s);
    // A null C string becomes an empty one, since std::string must not be built from null.
    return c != nullptr ? c : "";
}

std::string LastError() {
    QKStringRef e;
    EXPECT_TRUE(QKRegexLastError(e));
    std::string t = Text(e);
    // The error text arrives with a reference of its own, given up once the characters are copied.
    QKValueRelease(e);
    return t;
}

class RegexTest : public testing::Test {
protected:
    void SetUp() override {
        EnsureLibrary();
        // The cache is shared by the process, and tests that look at slot numbers need it to start
        // empty.
        QKRegexCacheClear();
    }
    void TearDown() override {
        // The cache is emptied before the strings go, so no cached record outlives the string its
        // pattern was compiled from.
        QKRegexCacheClear();
        for (QKStringRef s : strings)
            QKValueRelease(s);
    }
    // The string lives until TearDown, so calls can use the result inline without releasing it.
    QKStringRef S(const std::string &s) {
        strings.push_back(Str(s));
        return strings.back();
    }
    QKRegex *Compile(const std::string &pattern, bool case_sensitive = true) {
        return QKRegexCompileCached(S(pattern), case_sensitive);
    }
    bool Match(QKRegex *r, const std::string &subject, uint32_t start = 0) {
        QKStringRef s = S(subject);
        // The length runs from start to the end of the subject. start must not exceed the
        // subject's length, or the unsigned subtraction would wrap.
        return QKRegexExecute(r, s, start, QKStringGetLength(s) - start);
    }
    std::vector<QKStringRef> strings;
};

TEST_F(RegexTest, OptionalGroupThatDoesNotTakePartIsUnset) {
    QKRegex *r = Compile("(a)(b)?");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->captureCount, 2);
    ASSERT_TRUE(Match(r, "ac"));
    EXPECT_EQ(r->matches[0].start, 0);
    EXPECT_EQ(r->matches[0].end, 1);
    EXPECT_EQ(r->matches[1].start, 0);
    EXPECT_EQ(r->matches[1].end, 1);
    // (b)? matched nothing before the "c", so its pair is -1, -1 and not an empty range. Pairs
    // beyond the last group are set to -1 as well, up to index 49.
    EXPECT_EQ(r->matches[2].start, -1);
    EXPECT_EQ(r->matches[2].end, -1);
    EXPECT_EQ(r->matches[49].start, -1);
    EXPECT_EQ(r->errorOffset, -1);
}

TEST_F(RegexTest, OffsetsCountFromTheStartOffsetInCodeUnits) {
    QKRegex *r = Compile("b+");
    ASSERT_NE(r, nullptr);
    // Two Hebrew letters come first, each one code unit but two bytes in UTF-8, so an offset
    // counted in bytes would show. From unit 2 the subject reads "abb", and "b+" covers 1 to 3 of
    // that.
    const char16_t units[] = {0x05D0, 0x05D1, u'a', u'b', u'b'};
    QKStringRef subject;
    ASSERT_TRUE(QKStringCreateWithChars(units, 5, subject));
    strings.push_back(subject);
    ASSERT_TRUE(QKRegexExecute(r, subject, 2, 3));
    EXPECT_EQ(r->matches[0].start, 1);
    EXPECT_EQ(r->matches[0].end, 3);
    // The length bounds the subject: "ab" only.
    ASSERT_TRUE(QKRegexExecute(r, subject, 2, 2));
    EXPECT_EQ(r->matches[0].end, 2);
    // The first three units are the two letters and "a", so no "b" is in reach.
    EXPECT_FALSE(QKRegexExecute(r, subject, 0, 3));
}

TEST_F(RegexTest, CacheReturnsTheSameRecordPerPatternAndCaseSetting) {
    QKRegex *a = Compile("abc", true);
    QKRegex *b = Compile("abc", true);
    QKRegex *c = Compile("abc", false);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(c->caseless, 1);
    // The newest record sits in slot 0. The caseless one came last and pushed the first to slot 1,
    // while the repeated compile took no slot.
    EXPECT_EQ(QKRegexCacheGetSlot(0), c);
    EXPECT_EQ(QKRegexCacheGetSlot(1), a);
}

// "\d" and "\D" are equal caselessly; a caseless lookup would hand back the wrong one.
TEST_F(RegexTest, CachedPatternsCompareExactly) {
    QKRegex *digit = Compile("\\d", false);
    QKRegex *other = Compile("\\D", false);
    ASSERT_NE(digit, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(digit, other);
    EXPECT_FALSE(Match(other, "5"));
    EXPECT_TRUE(Match(other, "x"));
    EXPECT_TRUE(Match(Compile("\\d", false), "5"));
}

TEST_F(RegexTest, TwentyFirstPatternEvictsTheOldestEvenIfUsed) {
    QKRegex *first = Compile("p0");
    ASSERT_NE(first, nullptr);
    // Nineteen more patterns fill the twenty slots. p0 is asked for in each round and still sinks
    // to slot 19, as the order follows when a record was made and not when it was last used.
    for (int i = 1; i < 20; i++) {
        ASSERT_NE(Compile("p" + std::to_string(i)), nullptr);
        // A hit leaves the order alone.
        EXPECT_EQ(Compile("p0"), first);
    }
    EXPECT_EQ(QKRegexCacheGetSlot(19), first);
    ASSERT_NE(Compile("p20"), nullptr);
    for (uint32_t i = 0; i < kQKRegexCacheSize; i++) {
        QKRegex *r = QKRegexCacheGetSlot(i);
        ASSERT_NE(r, nullptr);
        EXPECT_FALSE(QKStringIsEqualToCString(r->pattern, "p0", kQKStringOptionExact));
    }
    // p0 is compiled anew and enters at slot 0. The pointer in first must not be used after the
    // eviction.
    QKRegex *again = Compile("p0");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(QKRegexCacheGetSlot(0), again);
}

TEST_F(RegexTest, BadPatternsReportTheirTextAndLeaveTheCacheAlone) {
    ASSERT_NE(Compile("kept"), nullptr);
    struct Case {
        const char *pattern;
        const char *text;
    } cases[] = {
        {"abc\\", "bad escape sequence"},
        {"(abc", "unbalanced ()"},
        {"abc)", "unbalanced ()"},
        {"[abc", "unbalanced []"},
        {"*a", "? * + invalid"},
        {"a{3,1}", "invalid repeat counts in {}"},
        {"[z-a]", "bad range inside []"},
        {"(?<n>a)\\k<m>", "bad back reference"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(Compile(c.pattern), nullptr);
        EXPECT_EQ(LastError(), c.text);
        // A pattern that fails to compile must neither take a slot nor push the good one along.
        EXPECT_NE(QKRegexCacheGetSlot(0), nullptr);
        EXPECT_TRUE(QKStringIsEqualToCString(QKRegexCacheGetSlot(0)->pattern, "kept", kQKStringOptionExact));
        EXPECT_EQ(QKRegexCacheGetSlot(1), nullptr);
    }
    // A failed match does not touch the last error.
    EXPECT_FALSE(Match(QKRegexCacheGetSlot(0), "nothing"));
    EXPECT_EQ(LastError(), "bad back reference");
}

TEST_F(RegexTest, ErrorTexts) {
    QKStringRef t;
    // The returned 14 is the 13 characters of the text plus its terminating NUL. Without a record
    // no offset is added.
    EXPECT_EQ(QKRegexErrorText(11, nullptr, t), 14u);
    EXPECT_EQ(Text(t), "unbalanced ()");
    QKValueRelease(t);
    QKRegexErrorText(18, nullptr, t);
    EXPECT_EQ(Text(t), "unknown error code");
    QKValueRelease(t);
    QKRegex r = {};
    // With a record whose offset is set, the text gains the offset, padded on the right with
    // spaces to six characters.
    r.errorOffset = 3;
    QKRegexErrorText(9, &r, t);
    EXPECT_EQ(Text(t), "bad escape sequence at offset 3     ");
    QKValueRelease(t);
}

TEST_F(RegexTest, MoreGroupsThanPairsStillMatch) {
    std::string pattern, subject;
    for (int i = 0; i < 60; i++)
        pattern += "(a)", subject += "a";
    QKRegex *r = Compile(pattern);
    ASSERT_NE(r, nullptr);
    // The record reports all 60 groups, though pairs are kept for fewer. Group n covers n - 1 to
    // n, so the pair at index 49 is 48 to 49.
    EXPECT_EQ(r->captureCount, 60);
    ASSERT_TRUE(Match(r, subject));
    EXPECT_EQ(r->matches[0].end, 60);
    EXPECT_EQ(r->matches[49].start, 48);
    EXPECT_EQ(r->matches[49].end, 49);
}

TEST_F(RegexTest, GeneralExecutionFlags) {
    QKRegex *r = Compile("^a$");
    ASSERT_NE(r, nullptr);
    QKRegexPair pairs[3];
    // 0 means a match, 17 no match and 16 a null record. The pattern has no groups, so the spare
    // pairs are filled with -1.
    EXPECT_EQ(QKRegexExecuteN(r, u"a", 1, 3, pairs, 0), 0u);
    EXPECT_EQ(pairs[0].end, 1);
    EXPECT_EQ(pairs[1].start, -1);
    EXPECT_EQ(QKRegexExecuteN(r, u"a", 1, 3, pairs, kQKRegexFlagNotBeginningOfLine), 17u);
    EXPECT_EQ(QKRegexExecuteN(r, u"a", 1, 3, pairs, kQKRegexFlagNotEndOfLine), 17u);
    EXPECT_EQ(QKRegexExecuteN(nullptr, u"a", 1, 3, pairs, 0), 16u);

    QKRegex multi = {};
    // This record is compiled in place, outside the cache, so the test has to free it.
    ASSERT_EQ(QKRegexCompile(&multi, S("^b"), kQKRegexOptionMultiline | kQKRegexOptionCaseless), 0u);
    // Both options are needed: multiline lets ^ match after the newline at index 2, and caseless
    // lets "b" match "B".
    EXPECT_EQ(QKRegexExecuteN(&multi, u"a\nB", 3, 3, pairs, 0), 0u);
    EXPECT_EQ(pairs[0].start, 2);
    QKRegexFreeCompiled(&multi);
    EXPECT_EQ(multi.compiled, nullptr);
}

// --- pcregrep as a peer ---------------------------------------------------------------

struct PeerCase {
    // whole is "start,length" or the word "nomatch", groups is the joined list, and flags is "i"
    // for a caseless pattern.
    std::string pattern, subject, flags, whole, groups;
};

// What pcregrep -o1 -o2 -o3 -o4 prints: the groups that matched something, joined by '|'.
void CheckAgainstPeer(RegexTest &t, const PeerCase &c, QKRegex *r, bool matched, const std::string &subject) {
    if (c.whole == "nomatch") {
        EXPECT_FALSE(matched);
        return;
    }
    ASSERT_TRUE(matched);
    std::ostringstream whole;
    // pcregrep reports an offset and a length while the pair holds two ends, so 2 to 5 is written
    // "2,3".
    whole << r->matches[0].start << "," << (r->matches[0].end - r->matches[0].start);
    EXPECT_EQ(whole.str(), c.whole);
    std::string groups;
    for (int g = 1; g <= 4; g++) {
        QKRegexPair p = r->matches[g];
        // Unset and empty groups are both skipped, as neither adds to the printed list:
        // (b|ab)(c*)d on "bd" gives just "b".
        if (p.start < 0 || p.end <= p.start)
            continue;
        if (!groups.empty())
            groups += "|";
        // Pair offsets count code units and substr counts bytes; the two agree for ASCII subjects.
        groups += subject.substr(size_t(p.start), size_t(p.end - p.start));
    }
    EXPECT_EQ(groups, c.groups);
}

std::vector<std::string> SplitTabs(const std::string &line) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t'))
        fields.push_back(field);
    // getline gives no last field when the line ends in a tab: "a\tb\t" yields two. The missing
    // empty one is added, so a case without groups still has five fields.
    if (!line.empty() && line.back() == '\t')
        fields.push_back("");
    return fields;
}

TEST_F(RegexTest, MatchesCommittedPcregrepResults) {
    std::ifstream in(QKTestDataPath("util/regex/pcregrep_cases.txt"));
    ASSERT_TRUE(in.good());
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        std::vector<std::string> f = SplitTabs(line);
        ASSERT_EQ(f.size(), 5u) << line;
        PeerCase c{f[0], f[1], f[2], f[3], f[4]};
        SCOPED_TRACE(c.pattern + " on " + c.subject);
        QKRegex *r = Compile(c.pattern, c.flags != "i");
        ASSERT_NE(r, nullptr);
        CheckAgainstPeer(*this, c, r, Match(r, c.subject), c.subject);
        count++;
    }
    // A file that is empty or cut short would otherwise pass without testing anything.
    EXPECT_GT(count, 10);
}

#ifndef _WIN32
// r_status is what pclose returns, a wait status and not a plain exit code, so callers only
// compare it with 0. It is -1 if the command could not be started.
std::string Shell(const std::string &command, int &r_status) {
    std::string out;
    FILE *p = popen(command.c_str(), "r");
    if (p == nullptr) {
        r_status = -1;
        return out;
    }
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
        out.append(buffer, n);
    r_status = pclose(p);
    return out;
}

// A quote inside the text closes the string, adds an escaped quote and opens it again: it's
// becomes 'it'\''s'.
std::string Quote(const std::string &s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Fresh subjects each run, checked against pcregrep itself.
TEST_F(RegexTest, MatchesPcregrepOnFreshSubjects) {
    int status;
    Shell("command -v pcregrep >/dev/null 2>&1", status);
    if (status != 0)
        GTEST_SKIP() << "pcregrep is not installed";
    const char *patterns[] = {"(\\d+)-(\\d+)", "([a-c]+)(x)?y", "(b|ab)(c*)d", "([[:upper:]])([a-z]*)"};
    // The trace shows the seed, so a failing run can be repeated by putting that number here.
    unsigned seed = std::random_device{}();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pick(0, 9);
    // Ten characters match the range 0 to 9 of pick, which therefore never reaches the terminating
    // NUL.
    const char alphabet[] = "abcxyd12-A";
    for (const char *pattern : patterns) {
        for (int round = 0; round < 6; round++) {
            std::string subject;
            for (int i = 0; i < 12; i++)
                subject += alphabet[pick(random)];
            SCOPED_TRACE(std::string(pattern) + " on " + subject);
            std::string input = "printf '%s\\n' " + Quote(subject) + " | pcregrep ";
            std::string whole = Shell(input + "--file-offsets -e " + Quote(pattern), status);
            // The case starts as "nomatch" and stays so when pcregrep ends with a non-zero status.
            PeerCase c{pattern, subject, "-", "nomatch", ""};
            if (status == 0) {
                // pcregrep prints a line for each match in the subject, while QKRegexExecute gives
                // the first, so only the first line counts.
                c.whole = whole.substr(0, whole.find('\n'));
                std::string groups = Shell(input + "--om-separator='|' -o1 -o2 -o3 -o4 -e " + Quote(pattern), status);
                c.groups = groups.substr(0, groups.find('\n'));
            }
            QKRegex *r = Compile(pattern);
            ASSERT_NE(r, nullptr);
            CheckAgainstPeer(*this, c, r, Match(r, subject), subject);
        }
    }
}

// pcregrep rejects the same patterns, at the same offsets.
TEST_F(RegexTest, CompileErrorsAgreeWithPcregrep) {
    int status;
    Shell("command -v pcregrep >/dev/null 2>&1", status);
    if (status != 0)
        GTEST_SKIP() << "pcregrep is not installed";
    for (const char *pattern : {"abc\\", "(ab", "ab)", "[x", "x{5,2}", "a**"}) {
        SCOPED_TRACE(pattern);
        std::string message = Shell("echo x | pcregrep -e " + Quote(pattern) + " 2>&1", status);
        EXPECT_NE(status, 0);
        size_t at = message.find("at offset ");
        ASSERT_NE(at, std::string::npos) << message;
        // 10 is the length of "at offset ", and atoi stops at the first character after the
        // number.
        int offset = std::atoi(message.c_str() + at + 10);
        QKRegex probe = {};
        EXPECT_NE(QKRegexCompile(&probe, S(pattern), 0), 0u);
        EXPECT_EQ(probe.errorOffset, offset);
        // The record is freed even though the compile failed.
        QKRegexFreeCompiled(&probe);
    }
}
#endif

} // namespace
