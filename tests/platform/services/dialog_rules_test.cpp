// The common dialogs' text rules: filters from texts and from types, the pairs and the
// chosen type's name read back from them, where a dialog opens (over a real folder tree),
// the classic dialog's result paths, and the custom colours.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

#include "platform/services/dialog_rules.h"

namespace {

using Text = std::u16string;
using Pairs = std::vector<std::pair<Text, Text>>;

// A readable form of a filter: NULs as "|".
std::string Show(const Text &text) {
    // Expected and actual filters both go through here before they are compared, so a failure
    // prints whole instead of ending at the first NUL. Characters from 128 up all become "?", so
    // two filters that differ only there would compare equal.
    std::string shown;
    for (char16_t c : text)
        shown += c == 0 ? '|' : c < 128 ? char(c) : '?';
    return shown;
}

// Commas and line breaks both end a field, and every field is closed by a NUL. A text with neither
// serves as name and pattern at once, and an empty text gives the all-files pair. The lengths are
// spelled out because a plain literal would stop at its first NUL: "Images" and "*.png;*.gif" with
// their two NULs make 6 + 1 + 11 + 1 = 19.
TEST(DialogRules, FilterFromText) {
    struct Case {
        Text text;
        Text filter;
    } cases[] = {
        {u"", Text(u"All Files (*.*)\0*.*\0", 20)},
        {u"Images,*.png;*.gif", Text(u"Images\0*.png;*.gif\0", 19)},
        {u"*.txt", Text(u"*.txt\0*.txt\0", 12)},
        {u"Text,*.txt\nAll,*.*", Text(u"Text\0*.txt\0All\0*.*\0", 19)},
        {u"a\nb", Text(u"a\0b\0", 4)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Show(QKDialogFilterFromText(c.text)), Show(c.filter)) << Show(c.text);
}

// A type is a name, a bar and extensions parted by commas. Each extension gains "*." and they are
// joined by semicolons, so "Text|txt,md" becomes "*.txt;*.md". No bar, or nothing after it, means
// "*.*"; a second bar ends the extensions; empty types are skipped, and a list with nothing else
// in it falls back to all files.
TEST(DialogRules, FilterFromTypes) {
    struct Case {
        std::vector<Text> types;
        Text filter;
    } cases[] = {
        {{u"Text|txt,md"}, Text(u"Text\0*.txt;*.md\0", 16)},
        {{u"Text|txt", u"Any"}, Text(u"Text\0*.txt\0Any\0*.*\0", 19)},
        {{u"", u"Doc|"}, Text(u"Doc\0*.*\0", 8)},
        {{u"A|x|y"}, Text(u"A\0*.x\0", 6)},
        {{}, Text(u"All Files\0*.*\0", 14)},
        {{u"", u""}, Text(u"All Files\0*.*\0", 14)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Show(QKDialogFilterFromTypes(c.types)), Show(c.filter)) << c.types.size() << " types";
}

// "Text,*.txt,Odd" has three fields, so the last has no partner and is left out. Two line breaks
// in a row make an empty field, which ends the reading: the "All" pair behind it is not reported.
TEST(DialogRules, PairsStopAtAnEmptyFieldAndDropAnOddOne) {
    struct Case {
        Text filter;
        Pairs pairs;
    } cases[] = {
        {QKDialogFilterFromText(u"Images,*.png;*.gif"), {{u"Images", u"*.png;*.gif"}}},
        {QKDialogFilterFromText(u"Text,*.txt,Odd"), {{u"Text", u"*.txt"}}},
        {QKDialogFilterFromText(u"Text,*.txt\n\nAll,*.*"), {{u"Text", u"*.txt"}}},
        {QKDialogFilterFromTypes({u"Text|txt,md", u"Any"}), {{u"Text", u"*.txt;*.md"}, {u"Any", u"*.*"}}},
        {Text(), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QKDialogFilterPairs(c.filter), c.pairs) << Show(c.filter);
}

TEST(DialogRules, TypeNameIsBoundedByTheFilter) {
    Text filter = QKDialogFilterFromTypes({u"Text|txt", u"Any"});
    // Indexes count from 1, and 0 means no type chosen. The huge values guard the step from type
    // to field: with two fields per type, 0x80000000 doubled in 32 bits wraps to 0 and would land
    // back inside the filter.
    struct Case {
        uint32_t index;
        Text name;
    } cases[] = {
        {0, u""}, {1, u"Text"}, {2, u"Any"}, {3, u""}, {0x80000000u, u""}, {0xFFFFFFFFu, u""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QKDialogTypeName(filter, c.index), c.name) << c.index;
    EXPECT_EQ(QKDialogTypeName(Text(), 1), u"");
}

// A folder tree of the test's: ROOT/T/sub.
std::filesystem::path s_root;

// Only folders count as existing here. The error_code overload makes a missing path answer false
// instead of throwing.
bool Exists(const Text &engine_path) {
    std::error_code error;
    return std::filesystem::is_directory(std::filesystem::path(engine_path), error);
}

Text EngineForm(const std::filesystem::path &path) {
    Text text = path.generic_u16string();
    return text;
}

TEST(DialogRules, InitialPlaceOverAFolderTree) {
    const char *tmp = std::getenv("QK_TEST_TMP");
    s_root = std::filesystem::path(tmp != nullptr ? tmp : std::filesystem::temp_directory_path().string()) /
             "dialog-rules-tree";
    // A tree left by an interrupted run has to go first: create_directories returns false when it
    // creates nothing, and the assertion below would then fail.
    std::filesystem::remove_all(s_root);
    ASSERT_TRUE(std::filesystem::create_directories(s_root / "T" / "sub"));
    const Text root = EngineForm(s_root);
    const Text sub = root + u"/T/sub";
    // file.txt is not created on disk, so the rows that name it succeed through its parent folder
    // alone.
    Text backslashed = sub + u"/file.txt";
    for (char16_t &c : backslashed)
        if (c == u'/')
            c = u'\\';
    // An existing folder is taken whole in either mode. Otherwise the last part is split off:
    // saving keeps it as the file name even when the folder is missing, opening drops it. The
    // folder comes back with forward slashes and with "." and ".." resolved, or empty if it does
    // not exist.
    struct Case {
        Text initial;
        bool save;
        Text folder, file;
    } cases[] = {
        {sub, false, sub, u""},
        {sub, true, sub, u""},
        {sub + u"/file.txt", false, sub, u""},
        {backslashed, false, sub, u""},
        {root + u"/T/sub/../sub/./file.txt", false, sub, u""},
        {root + u"/T/missing/file.txt", false, u"", u""},
        {sub + u"/new.txt", true, sub, u"new.txt"},
        {root + u"/T/missing/new.txt", true, u"", u"new.txt"},
        {u"new.txt", true, u"", u"new.txt"},
        {u"new.txt", false, u"", u""},
        {u"", true, u"", u""},
    };
    for (const Case &c : cases) {
        // The rule asks about folders through the callback, which is what ties the result to the
        // tree built above.
        QKDialogInitialPlace place = QKDialogInitialPlaceFor(c.initial, c.save, Exists);
        EXPECT_EQ(Show(place.folder), Show(c.folder)) << Show(c.initial) << (c.save ? " save" : " open");
        EXPECT_EQ(Show(place.file), Show(c.file)) << Show(c.initial) << (c.save ? " save" : " open");
    }
    std::filesystem::remove_all(s_root);
}

// A name is joined to the folder with one slash, and none is added after "C:/". A specification
// that starts with a drive or "//" stands alone. With multiple selection each quoted piece is one
// path, and an unclosed quote runs to the end.
TEST(DialogRules, ClassicResultPaths) {
    struct Case {
        Text folder, specification;
        bool multiple;
        std::vector<Text> paths;
    } cases[] = {
        {u"C:/a", u"x.txt", false, {u"C:/a/x.txt"}},
        {u"C:/", u"x.txt", false, {u"C:/x.txt"}},
        {u"C:/a", u"D:/b/x.txt", false, {u"D:/b/x.txt"}},
        {u"C:/a", u"//server/share/x", false, {u"//server/share/x"}},
        {u"", u"x.txt", false, {u"x.txt"}},
        {u"C:/d", u"\"a.txt\" \"b c.txt\"", true, {u"C:/d/a.txt", u"C:/d/b c.txt"}},
        {u"C:/d", u"\"a.txt\" \"b", true, {u"C:/d/a.txt", u"C:/d/b"}},
        {u"C:/d", u"a.txt", true, {u"C:/d/a.txt"}},
        // Without multiple selection the specification is one name.
        {u"C:/d", u"\"a\" \"b\"", false, {u"C:/d/\"a\" \"b\""}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QKDialogClassicPaths(c.folder, c.specification, c.multiple), c.paths)
            << Show(c.folder) << " + " << Show(c.specification);
    // The line break goes between paths, not after the last one.
    EXPECT_EQ(QKDialogJoinLines({u"C:/d/a.txt", u"C:/d/b.txt"}), u"C:/d/a.txt\nC:/d/b.txt");
    EXPECT_EQ(QKDialogJoinLines({}), u"");
}

// Each 16-bit component keeps its high byte, with red lowest: 0x1234, 0x5678, 0x9ABC are stored as
// 0x9A5612. Reading repeats the byte, so 0x12 returns as 0x1212. A zero entry reads as unset,
// which is why black loses its flags, while any other entry reads back with flags 7, even slot 15,
// which was set with 1.
TEST(DialogRules, CustomColorsKeepTheHighBytes) {
    QKColor set[kQKDialogCustomColorSlots] = {};
    set[0] = {0, 0xFFFF, 0, 0, 7};
    set[1] = {0, 0x1234, 0x5678, 0x9ABC, 7};
    set[2] = {0, 0x1234, 0x5678, 0x9ABC, 0}; // unset: flags 0
    set[3] = {0, 0, 0, 0, 7};                // black is the zero entry
    set[15] = {0, 0x00FF, 0xFF00, 0x0100, 1};
    QKDialogSetCustomColors(set);
    // This pointer is fetched once and used again after the second set, so the table has to stay
    // in the same storage.
    const uint32_t *refs = QKDialogCustomColorRefs();
    EXPECT_EQ(refs[0], 0x0000FFu);
    EXPECT_EQ(refs[1], 0x9A5612u);
    EXPECT_EQ(refs[2], 0u);
    EXPECT_EQ(refs[3], 0u);
    EXPECT_EQ(refs[15], 0x01FF00u);
    QKColor read[kQKDialogCustomColorSlots];
    QKDialogGetCustomColors(read);
    struct Case {
        uint32_t slot;
        uint16_t red, green, blue;
        uint8_t flags;
    } cases[] = {
        {0, 0xFFFF, 0, 0, 7}, {1, 0x1212, 0x5656, 0x9A9A, 7}, {2, 0, 0, 0, 0},
        {3, 0, 0, 0, 0},      {4, 0, 0, 0, 0},                {15, 0, 0xFFFF, 0x0101, 7},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(read[c.slot].red, c.red) << c.slot;
        EXPECT_EQ(read[c.slot].green, c.green) << c.slot;
        EXPECT_EQ(read[c.slot].blue, c.blue) << c.slot;
        EXPECT_EQ(read[c.slot].flags, c.flags) << c.slot;
    }
    // Setting what was read keeps every slot.
    QKDialogSetCustomColors(read);
    EXPECT_EQ(refs[1], 0x9A5612u);
    EXPECT_EQ(refs[15], 0x01FF00u);
}

} // namespace
