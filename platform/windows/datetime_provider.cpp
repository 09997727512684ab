// Hands the Windows clock, the system's local/universal conversions and the user locale's
// names and patterns to the portable date functions of the utility library.
#include "platform/windows/datetime_provider.h"

#include <type_traits>

#include "platform/windows/datetime.h"
#include "util/datetime.h"

// The two records describe one thing from two sides of the layering; keep them in step.
static_assert(sizeof(QKDateTime) == sizeof(QKDateTimeRecord) &&
              std::is_standard_layout_v<QKDateTime> && std::is_standard_layout_v<QKDateTimeRecord>);
static_assert(kQKDateTimeFormatsCount == kQKDateTimeNameCount);

static QKDateTime ToSystem(const QKDateTimeRecord &r) {
    return QKDateTime{r.year, r.month, r.day, r.hour, r.minute, r.second, r.bias};
}
static QKDateTimeRecord FromSystem(const QKDateTime &d) {
    return QKDateTimeRecord{d.year, d.month, d.day, d.hour, d.minute, d.second, d.bias};
}

static void GetLocal(QKDateTimeRecord &r_now) {
    QKDateTime now;
    QKSystemGetLocalDateTime(now);
    r_now = FromSystem(now);
}

static bool LocalToUniversal(QKDateTimeRecord &x_record) {
    QKDateTime d = ToSystem(x_record);
    if (!QKSystemLocalDateTimeToUniversal(d))
        return false;
    x_record = FromSystem(d);
    return true;
}

static bool UniversalToLocal(QKDateTimeRecord &x_record) {
    QKDateTime d = ToSystem(x_record);
    if (!QKSystemUniversalDateTimeToLocal(d))
        return false;
    x_record = FromSystem(d);
    return true;
}

static bool UniversalToSeconds(const QKDateTimeRecord &record, double &r_seconds) {
    return QKSystemUniversalDateTimeToSeconds(ToSystem(record), r_seconds);
}

static bool SecondsToUniversal(double seconds, QKDateTimeRecord &r_record) {
    QKDateTime d;
    if (!QKSystemSecondsToUniversalDateTime(seconds, d))
        return false;
    r_record = FromSystem(d);
    return true;
}

static const QKDateTimeNames *GetLocaleFormats() {
    // The platform keeps its strings for the whole run; the table here borrows them.
    const QKDateTimeFormats *formats = QKSystemGetLocaleDateTimeFormats();
    if (formats == nullptr)
        return nullptr;
    static QKDateTimeNames s_names;
    for (uint32_t i = 0; i < kQKDateTimeNameCount; i++)
        s_names.strings[i] = formats->entries[i];
    return &s_names;
}

static const QKDateTimeSystemProvider kQKWindowsDateTimeProvider = {
    .getLocalDateTime = GetLocal,
    .localToUniversal = LocalToUniversal,
    .universalToLocal = UniversalToLocal,
    .universalToSeconds = UniversalToSeconds,
    .secondsToUniversal = SecondsToUniversal,
    .getLocaleFormats = GetLocaleFormats,
};

void QKWindowsInstallDateTimeProvider() { QKDateTimeSetSystemProvider(&kQKWindowsDateTimeProvider); }
