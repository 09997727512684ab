// Folder listings over the services' enumeration; the format is stated in the header.

#include "platform/services/folder_listing.h"

#include "platform/services/system_services.h"
#include "util/filters.h"

#include <cinttypes>
#include <cstdio>

namespace {

struct Listing {
    bool files;
    bool detailed;
    bool failed; // memory ran out: the listing is incomplete
    QKStringRef lines;
};

bool StartLine(Listing &listing) {
    return QKStringIsEmpty(listing.lines) || QKStringAppendChar(listing.lines, u'\n');
}

bool AppendEncodedName(QKStringRef lines, QKStringRef name) {
    QKStringRef normal = nullptr, encoded = nullptr;
    bool ok = QKStringNormalizedToNFC(name, normal) && QKFiltersUrlEncode(normal, true, encoded) &&
              QKStringAppend(lines, encoded);
    QKValueRelease(normal);
    QKValueRelease(encoded);
    return ok;
}

// Times are written in full so that dates after 2038 stay right.
bool AppendDetails(QKStringRef lines, const QKFolderEntry &entry) {
    char fields[160];
    int n = snprintf(fields, sizeof(fields), ",%" PRIu64 ",,%" PRId64 ",%" PRId64 ",%" PRId64 ",,,,%03" PRIo32 ",",
                     entry.size, entry.creation_time, entry.modification_time, entry.access_time,
                     entry.permissions & 0777);
    return n > 0 && size_t(n) < sizeof(fields) && QKStringAppendNativeChars(lines, fields, uint32_t(n));
}

bool AddEntry(void *context, const QKFolderEntry &entry) {
    Listing &listing = *static_cast<Listing *>(context);
    if (entry.is_folder == listing.files || QKStringIsEqualToCString(entry.name, "..", kQKStringOptionExact))
        return true;
    bool ok = StartLine(listing) &&
              (listing.detailed ? AppendEncodedName(listing.lines, entry.name) && AppendDetails(listing.lines, entry)
                                : QKStringAppend(listing.lines, entry.name));
    listing.failed = !ok;
    return ok;
}

} // namespace

bool QKSystemListFolderEntries(bool files, bool detailed, QKStringRef &r_list) {
    r_list = nullptr;
    QKSystemServices *services = QKSystemGetServices();
    Listing listing{files, detailed, false, nullptr};
    if (services == nullptr || !QKStringCreateMutableUnicode(0, listing.lines))
        return false;
    bool ok = (files || QKStringAppendNativeChars(listing.lines, "..", 2)) &&
              services->listFolderEntries(AddEntry, &listing) && !listing.failed &&
              QKStringCopyAndRelease(listing.lines, r_list);
    if (!ok)
        QKValueRelease(listing.lines);
    return ok;
}
