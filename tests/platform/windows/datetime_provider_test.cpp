#include <gtest/gtest.h>

#include "foundation/foundation.h"
#include "platform/windows/datetime.h"
#include "platform/windows/system_wrappers.h"
#include "util/datetime.h"

// Once the system services exist, the date functions read the Windows clock and the user
// locale's names rather than the C run time's fallback.
TEST(DateTimeProvider, SystemServicesInstallTheWindowsProvider) {
    ASSERT_TRUE(QKSystemCreateServices());
    const QKDateTimeSystemProvider &p = QKDateTimeGetSystemProvider();
    EXPECT_NE(&p, &QKDateTimeGetDefaultSystemProvider());

    // Seconds before 1970 go through the platform's calendar arithmetic.
    QKDateTimeRecord r{};
    ASSERT_TRUE(p.secondsToUniversal(-1.0, r));
    EXPECT_EQ(1969, r.year);
    EXPECT_EQ(12, r.month);
    EXPECT_EQ(31, r.day);
    EXPECT_EQ(23, r.hour);
    EXPECT_EQ(59, r.minute);
    EXPECT_EQ(59, r.second);
    double seconds = 0;
    ASSERT_TRUE(p.universalToSeconds(r, seconds));
    EXPECT_EQ(-1.0, seconds);

    // The names table is the platform's own: the same strings, entry for entry.
    const QKDateTimeFormats *formats = QKSystemGetLocaleDateTimeFormats();
    ASSERT_NE(formats, nullptr);
    const QKDateTimeNames &names = QKDateTimeGetSystemNames();
    for (uint32_t i = 0; i < kQKDateTimeNameCount; i++) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(QKStringIsEqualTo(names.strings[i], formats->entries[i], kQKStringOptionExact));
    }

    // The local clock answers a plausible moment with the bias the conversion agrees with.
    QKDateTimeRecord now{};
    p.getLocalDateTime(now);
    EXPECT_GE(now.year, 2024);
    QKDateTimeRecord universal = now;
    ASSERT_TRUE(p.localToUniversal(universal));
    EXPECT_EQ(0, universal.bias);
}
