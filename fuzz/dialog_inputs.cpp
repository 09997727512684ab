// The common dialogs' text rules over outside texts: a filter text, a type list, an initial
// path, and what a dialog hands back (its specification, its folder and its type index),
// as one input of fields divided by 0xFFFF units. Each rule must answer within its input,
// and the answers must agree with one another: the filter ends with its terminator, every
// pair the dialogs would show names the type the index gives back, a save dialog's file
// name holds no "/", one path a selection without multiple selection, and the custom
// colours read back as they were set.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/foundation.h"
#include "platform/services/dialog_rules.h"

#define CHECK(c)                                                                                   \
    do {                                                                                           \
        if (!(c))                                                                                  \
            __builtin_trap();                                                                      \
    } while (0)

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    if (!QKFoundationInitialize())
        abort();
    return 0;
}

namespace {

// Deterministic stand-in for the file system: a folder exists when its length is odd.
bool OddFolders(const std::u16string &path) { return path.size() % 2 == 1; }

void CheckFilter(const std::u16string &filter) {
    CHECK(!filter.empty() && filter.back() == u'\0');
    auto pairs = QKDialogFilterPairs(filter);
    for (size_t i = 0; i < pairs.size(); i++) {
        CHECK(!pairs[i].first.empty() && !pairs[i].second.empty());
        CHECK(QKDialogTypeName(filter, uint32_t(i + 1)) == pairs[i].first);
    }
    CHECK(QKDialogTypeName(filter, 0).empty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size) {
    std::vector<std::u16string> fields(1);
    for (size_t i = 0; i + 1 < size; i += 2) {
        char16_t unit = char16_t(bytes[i] | bytes[i + 1] << 8);
        if (unit == 0xFFFF)
            fields.emplace_back();
        else
            fields.back() += unit;
    }
    fields.resize(6);
    const std::u16string &text = fields[0], &type_lines = fields[1], &initial = fields[2];
    const std::u16string &specification = fields[3], &folder = fields[4], &rest = fields[5];

    std::u16string filter = QKDialogFilterFromText(text);
    CheckFilter(filter);
    std::vector<std::u16string> types;
    size_t start = 0;
    while (start <= type_lines.size()) {
        size_t end = type_lines.find(u'\n', start);
        if (end == std::u16string::npos)
            end = type_lines.size();
        types.push_back(type_lines.substr(start, end - start));
        start = end + 1;
    }
    std::u16string typed = QKDialogFilterFromTypes(types);
    CheckFilter(typed);
    uint32_t index = rest.size() >= 2 ? uint32_t(rest[0]) << 16 | rest[1] : rest.empty() ? 0 : rest[0];
    QKDialogTypeName(filter, index);
    QKDialogTypeName(typed, index);

    for (bool save : {false, true}) {
        QKDialogInitialPlace place = QKDialogInitialPlaceFor(initial, save, OddFolders);
        CHECK(place.folder.empty() || OddFolders(place.folder));
        CHECK(save ? place.file.find(u'/') == std::u16string::npos : place.file.empty());
    }

    CHECK(QKDialogClassicPaths(folder, specification, false).size() == 1);
    std::vector<std::u16string> paths = QKDialogClassicPaths(folder, specification, true);
    CHECK(!paths.empty());
    std::u16string joined = QKDialogJoinLines(paths);
    size_t lines = 1;
    for (char16_t c : joined)
        lines += c == u'\n';
    size_t breaks = 0;
    for (const std::u16string &path : paths)
        for (char16_t c : path)
            breaks += c == u'\n';
    CHECK(lines == paths.size() + breaks);

    QKColor colors[kQKDialogCustomColorSlots];
    std::memset(colors, 0, sizeof colors);
    for (size_t i = 0; i < kQKDialogCustomColorSlots && 4 * i + 3 < rest.size(); i++) {
        colors[i].red = rest[4 * i];
        colors[i].green = rest[4 * i + 1];
        colors[i].blue = rest[4 * i + 2];
        colors[i].flags = uint8_t(rest[4 * i + 3]);
    }
    QKDialogSetCustomColors(colors);
    uint32_t first[kQKDialogCustomColorSlots];
    std::memcpy(first, QKDialogCustomColorRefs(), sizeof first);
    QKColor read[kQKDialogCustomColorSlots];
    QKDialogGetCustomColors(read);
    QKDialogSetCustomColors(read);
    CHECK(std::memcmp(first, QKDialogCustomColorRefs(), sizeof first) == 0);
    return 0;
}
