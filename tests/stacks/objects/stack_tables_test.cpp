// The stack's tables: mnemonics by lower-cased key, menu buttons, the "stackFiles" text and
// its lookup, and link attributes.
#include "objects/object_test_support.h"
#include "stacks/stack.h"

namespace {

class StackTables : public ObjectWorld {};

// 'F' and 'f' share one key, so the table holds a, then b under it, and the search stops at a.
// When a goes, b moves into its place and is the one found.
TEST_F(StackTables, MnemonicsMatchTheLowerCasedKeyAndKeepTheirOrder) {
    QKStack s;
    TestObject a(kQKObjectTypeButton, "button", "a"), b(kQKObjectTypeButton, "button", "b");
    ASSERT_TRUE(s.addMnemonic(&a, 'F'));
    ASSERT_TRUE(s.addMnemonic(&b, 'f'));
    EXPECT_EQ(s.findMnemonic('f'), &a) << "the first entry of the key";
    EXPECT_EQ(s.findMnemonic('F'), &a);
    EXPECT_EQ(s.findMnemonic('g'), nullptr);
    s.removeMnemonic(&a);
    EXPECT_EQ(s.getMnemonicCount(), 1);
    EXPECT_EQ(s.findMnemonic('f'), &b) << "the later entry moved down";
    s.removeMnemonic(&a);
    EXPECT_EQ(s.getMnemonicCount(), 1) << "an absent control changes nothing";
}

// Neither button has a name, so they can be told apart by pointer alone. The second removal of a
// finds nothing and must not take b instead.
TEST_F(StackTables, MenuButtonsAreRemovedByIdentity) {
    QKStack s;
    TestObject a(kQKObjectTypeButton, "button"), b(kQKObjectTypeButton, "button");
    ASSERT_TRUE(s.addMenuButton(&a));
    ASSERT_TRUE(s.addMenuButton(&b));
    s.removeMenuButton(&a);
    EXPECT_EQ(s.getMenuButtonCount(), 1);
    s.removeMenuButton(&a);
    EXPECT_EQ(s.getMenuButtonCount(), 1);
    s.removeMenuButton(&b);
    EXPECT_EQ(s.getMenuButtonCount(), 0);
}

// A line is split at its first comma: "C,c,d.qk" is the name C with the path "c,d.qk". The path is
// required and the name is not, so "B," is dropped and ",nameless.qk" stays.
TEST_F(StackTables, StackFilesTextMakesEntriesOnlyForLinesWithAPath) {
    struct {
        const char *text;
        uint16_t entries;
        const char *written;
    } cases[] = {
        {"Lib,libs/lib.qk\nno comma here", 1, "Lib,libs/lib.qk"},
        {"A,a.qk\nB,\nC,c,d.qk", 2, "A,a.qk\nC,c,d.qk"}, // an empty path; a path with a comma
        {"", 0, ""},
        {",nameless.qk", 1, ",nameless.qk"},
    };
    for (auto &c : cases) {
        QKStack s;
        QKStringRef text = Str(c.text), written = nullptr;
        ASSERT_TRUE(s.setStackFiles(text)) << c.text;
        EXPECT_EQ(s.getStackFileCount(), c.entries) << c.text;
        // The flag follows the table: set while there is an entry, clear when the text gives none.
        EXPECT_EQ(s.getFlag(kQKStackFlagStackFiles), c.entries != 0) << c.text;
        ASSERT_TRUE(s.getStackFiles(written));
        EXPECT_EQ(Text(written), c.written);
        QKValueRelease(text);
        QKValueRelease(written);
    }
}

// Names match without regard to case, so "lib" finds "LIB". A path that starts with a slash or a
// drive is taken as it is. Others get the folder of the stack's file in front, or stay relative
// when there is no such folder.
TEST_F(StackTables, ARelativeStackFileResolvesFromTheStacksFolder) {
    struct {
        const char *stack_file; // null: none
        const char *name;
        const char *found;
    } cases[] = {
        {"C:/apps/main.qk", "lib", "C:/apps/libs/lib.qk"},
        {"C:/apps/main.qk", "abs", "/srv/abs.qk"},
        {"C:/apps/main.qk", "drive", "D:/drive.qk"},
        {"main.qk", "lib", "libs/lib.qk"}, // a file name without a folder
        {nullptr, "lib", "libs/lib.qk"},
        {"C:/apps/main.qk", "missing", ""},
    };
    for (auto &c : cases) {
        QKStack s;
        QKStringRef text = Str("LIB,libs/lib.qk\nabs,/srv/abs.qk\ndrive,D:/drive.qk"), path = nullptr;
        ASSERT_TRUE(s.setStackFiles(text));
        if (c.stack_file != nullptr) {
            QKStringRef file = Str(c.stack_file);
            s.setFileName(file);
            QKValueRelease(file);
        }
        QKNameRef name = Name(c.name);
        // A name without an entry is not a failure: the call succeeds with an empty path, so
        // callers have to test the path.
        ASSERT_TRUE(s.findStackFile(name, path));
        EXPECT_EQ(Text(path), c.found) << c.name << " from " << (c.stack_file ? c.stack_file : "(none)");
        QKValueRelease(name);
        QKValueRelease(path);
        QKValueRelease(text);
    }
}

TEST_F(StackTables, LinkAttributesAreCopiedAndCleared) {
    QKStack s;
    QKStackLinkAttributes link = {};
    link.visited_color_name = Str("purple");
    link.underline_links = 1;
    ASSERT_TRUE(s.setLinkAttributes(&link));
    // The caller's reference goes before the stack's record is read, so the test fails if the
    // stack merely borrowed the string.
    QKValueRelease(link.visited_color_name);
    ASSERT_NE(s.getLinkAttributes(), nullptr);
    EXPECT_EQ(Text(s.getLinkAttributes()->visited_color_name), "purple") << "kept its own reference";
    EXPECT_EQ(s.getLinkAttributes()->underline_links, 1);
    // Null removes the record as a whole, and the getter then gives null, not a record with empty
    // fields.
    ASSERT_TRUE(s.setLinkAttributes(nullptr));
    EXPECT_EQ(s.getLinkAttributes(), nullptr);
}

} // namespace
