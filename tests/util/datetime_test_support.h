// The date tests' shared fixture: the value library and the date tables, a system clock of
// fixed zone and fixed "now", and the helpers that make and read values and records.
#pragma once

#include <gtest/gtest.h>
#include <unicode/udat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/foundation.h"
#include "test_support.h"
#include "util/datetime.h"


// A null kQKEmptyString is the sign that the foundation has not been started, so repeated calls
// start it once. The date tables are asked for on each call, after the foundation, because
// TearDownTestSuite finalizes them between suites.
inline void EnsureLibrary() {
    if (kQKEmptyString == nullptr) {
        ASSERT_TRUE(QKFoundationInitialize());
    }
    ASSERT_TRUE(QKDateTimeInitialize());
}

// A clock of fixed zone (no daylight saving) and fixed "now", so that local conversions
// and completed dates do not depend on the machine.
inline int32_t g_bias = 60;
inline const QKDateTimeRecord kNow = {2021, 6, 15, 10, 20, 30, 60};

// Adds the minutes without a range check and leaves the carry to QKDateTimeNormalize. With
// kSample, 14:07 less 60 gives minute -53, which has to come out as 13:07.
inline void Shift(QKDateTimeRecord &r, int32_t minutes) {
    r.minute += minutes;
    QKDateTimeNormalize(r);
}
// The bias is overwritten after the copy, so a test that changes g_bias gets a "now" in its own
// zone, still reading 10:20:30.
inline void TestNow(QKDateTimeRecord &r) {
    r = kNow;
    r.bias = g_bias;
}
// Universal time is local time minus the bias. The bias field becomes 0 to mark the record as
// universal; TestUniversalToLocal undoes both steps.
inline bool TestLocalToUniversal(QKDateTimeRecord &r) {
    Shift(r, -g_bias);
    r.bias = 0;
    return true;
}
inline bool TestUniversalToLocal(QKDateTimeRecord &r) {
    Shift(r, g_bias);
    r.bias = g_bias;
    return true;
}
inline const QKDateTimeSystemProvider kTestProvider = {
    .getLocalDateTime = TestNow,
    .localToUniversal = TestLocalToUniversal,
    .universalToLocal = TestUniversalToLocal,
    .universalToSeconds = QKDateTimeGetDefaultSystemProvider().universalToSeconds,
    .secondsToUniversal = QKDateTimeGetDefaultSystemProvider().secondsToUniversal,
    .getLocaleFormats = QKDateTimeGetDefaultSystemProvider().getLocaleFormats,
};

// The converted buffer belongs to the caller, so it is copied by length and then deallocated.
inline std::string Text(QKStringRef s) {
    char *c = nullptr;
    uint32_t n = 0;
    EXPECT_TRUE(QKStringConvertToUTF8(s, c, n));
    std::string t(c, n);
    QKMemoryDeallocate(c);
    return t;
}

inline std::string Fields(const QKDateTimeRecord &r) {
    char b[96];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:%02d %+d", int(r.year), int(r.month), int(r.day), int(r.hour),
                  int(r.minute), int(r.second), int(r.bias));
    return b;
}

class DateTimeTest : public testing::Test {
protected:
    // The bias is reset for each test, so a zone set by one test does not reach the next.
    void SetUp() override {
        EnsureLibrary();
        g_bias = 60;
        QKDateTimeSetSystemProvider(&kTestProvider);
    }
    void TearDown() override {
        QKDateTimeSetSystemProvider(nullptr);
        for (QKValueRef v : owned)
            QKValueRelease(v);
    }
    static void TearDownTestSuite() { QKDateTimeFinalize(); }

    // The fixture keeps the reference and TearDown releases it, so a test must not release what S
    // or N returns.
    QKStringRef S(const std::string &s) {
        QKStringRef r;
        EXPECT_TRUE(QKStringCreateWithCString(s.c_str(), r));
        owned.push_back(r);
        return r;
    }
    QKValueRef N(double d) {
        QKNumberRef n;
        EXPECT_TRUE(QKNumberCreateWithReal(d, n));
        owned.push_back(n);
        return n;
    }
    std::string Format(const QKDateTimeRecord &r, const std::string &t, const QKDateTimeNames *names = nullptr) {
        return Format(r, S(t), names);
    }
    // Null names select the English table. The formatted string is not put in owned; it is
    // released here once its text is copied.
    std::string Format(const QKDateTimeRecord &r, QKStringRef t, const QKDateTimeNames *names = nullptr) {
        QKStringRef out;
        EXPECT_TRUE(QKDateTimeFormat(r, names != nullptr ? *names : *QKdatetimeenglish, t, out));
        std::string s = Text(out);
        QKValueRelease(out);
        return s;
    }
    std::vector<QKValueRef> owned;
};

inline const QKDateTimeRecord kSample = {2015, 3, 5, 14, 7, 9, 60};
