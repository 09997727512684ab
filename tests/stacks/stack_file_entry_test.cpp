// Stack files through the dispatcher, over real files in a folder of the test's own (under
// Wine on win32): header checks, binary round trips at each version the engine writes,
// script-only stacks with each byte-order mark, the name clash, the search by name, the
// savers' refusals and texts, permissions from the mask, and saves that fail at any write
// leaving the old file as it was.
#include "stacks/dispatcher.h"

#include "engine_world.h"
#include "stacks/group.h"
#include "stacks/logical_font_table.h"
#include "stacks/stack_file_services.h"
#include "formats/stream_primitives.h"
#include "stacks/stream_test_support.h"
#include "test_support.h"

#include <fstream>
#include <iterator>

namespace {

// Binary mode keeps CR LF pairs as they are on win32, so the bytes compare exactly. A file that
// cannot be opened reads as an empty string.
std::string ReadAll(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces whatever the file held. The stream closes on return, so the bytes are on disk before
// the engine opens the file.
void WriteAll(const std::filesystem::path &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string Text(QKValueRef value) {
    return WorldText(value);
}

// Each test gets an engine world, an empty folder named after itself and file services whose
// current folder is that one. Strings made by the helpers are kept in held until the fixture is
// destroyed, which comes after TearDown, so tests pass them around without releasing them.
class StackFiles : public EngineWorld {
protected:
    void SetUp() override {
        EngineWorld::SetUp();
        QKLogicalFontTableInit();
        QKStreamSwapBytes = true;
        folder = std::filesystem::path(QKTestTempDir()) / "stackfiles" /
                 testing::UnitTest::GetInstance()->current_test_info()->name();
        // A run that was cut short may have left files here. They are removed because several
        // tests compare the complete folder listing.
        std::error_code e;
        std::filesystem::remove_all(folder, e);
        std::filesystem::create_directories(folder);
        // The generic form has forward slashes on win32 too, and path() and the expected texts
        // append to it with a slash.
        services.current = folder.generic_string();
        QKSystemSetServices(&services);
    }
    // The services are a member of the fixture, so the global pointer to them is cleared before
    // they go away.
    void TearDown() override {
        QKSystemSetServices(nullptr);
        QKLogicalFontTableFinalize();
        QKStreamTranslateChars = false;
        EngineWorld::TearDown();
        // Most tests have no locked.qk, so the error is ignored. Where it exists it is read-only,
        // which can stop its removal on win32, hence the permissions are widened first.
        std::error_code e;
        std::filesystem::permissions(folder / "locked.qk", std::filesystem::perms::owner_all, e);
        std::filesystem::remove_all(folder, e);
    }

    // An engine path in the test's folder (one reference).
    QKStringRef path(const std::string &leaf) {
        QKStringRef p = nullptr;
        EXPECT_TRUE(StackFileServices::Make(services.current + "/" + leaf, p));
        held.emplace_back(p);
        return p;
    }
    // Held like the result of path(), so a global such as QKenginepath may point at it for the
    // length of a test, but has to be cleared before the test ends.
    QKStringRef str(const std::string &text) {
        QKStringRef s = nullptr;
        EXPECT_TRUE(StackFileServices::Make(text, s));
        held.emplace_back(s);
        return s;
    }
    // A main stack with a title, a script, a card showing a group holding a group, and a
    // substack, not yet in any list.
    QKStack *makeStack(const char *name) {
        // The caller owns the result until it is appended to the dispatcher. The order inside
        // matters: ids come from the stack's own newId(), so the stack exists first, and the group
        // is complete with its child before it is attached.
        QKStack *stack = new QKStack;
        stack->assignNameFromCString(name);
        QKStringRef title = nullptr, script = nullptr, sub_script = nullptr;
        // The title has one letter outside ASCII, written as two UTF-8 bytes, so the round trips
        // also cover the conversion of text at each file version.
        StackFileServices::Make("T\xC3\xADtulo", title);
        stack->setTitle(title);
        QKValueRelease(title);
        StackFileServices::Make("on openStack\nput 1 into x\nend openStack", script);
        stack->setScriptValue(script);
        QKValueRelease(script);
        QKCard *card = new QKCard;
        card->assignNameFromCString("first");
        card->setId(stack->newId());
        stack->addCard(card);
        QKGroup *outer = new QKGroup, *inner = new QKGroup;
        outer->assignNameFromCString("outer");
        inner->assignNameFromCString("inner");
        outer->setId(stack->newId());
        inner->setId(stack->newId());
        // The nesting is linked by hand in both directions: the outer group points at its child
        // and the child at its parent.
        outer->setChildren(inner);
        inner->setParent(outer);
        // Two separate links: the stack takes the group as one of its controls, and the card then
        // shows it. The round trip finds it again from the card, through getObjects() and
        // getObject().
        stack->appendControl(outer);
        card->addControl(outer);
        QKStack *sub = new QKStack;
        sub->assignNameFromCString("Sub");
        StackFileServices::Make("on mouseUp\nbeep\nend mouseUp", sub_script);
        sub->setScriptValue(sub_script);
        QKValueRelease(sub_script);
        stack->addSubstack(sub);
        return stack;
    }
    // The first main stack, which the installer never saves.
    void installer() {
        // Appended ahead of any stack a test wants to save, since the dispatcher refuses to save
        // whichever main stack comes first.
        QKStack *first = new QKStack;
        first->assignNameFromCString("Installer");
        QKdispatcher->appendStack(first);
    }
    // Opens the file by its native path but hands the dispatcher the engine path, which is the one
    // compared with the files of open stacks. The handle is closed here whatever the status.
    uint32_t read(QKStringRef file, QKStack *&r_stack) {
        QKFileHandle *handle = services.openFile(native(file), kQKFileModeRead);
        EXPECT_NE(nullptr, handle);
        // 99 is neither of the statuses the tests expect, 0 and 2, so a file that did not open
        // cannot pass as an expected refusal.
        if (handle == nullptr)
            return 99;
        uint32_t status = QKdispatcher->readFile(file, kQKEmptyString, handle, r_stack);
        handle->close();
        return status;
    }
    QKStringRef native(QKStringRef engine) {
        QKStringRef n = nullptr;
        services.pathToNative(engine, n);
        held.emplace_back(n);
        return n;
    }
    std::vector<std::string> folderListing() {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        // A directory iterator gives names in no fixed order, so they are sorted before being
        // compared with a literal list.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Owns one reference. The move constructor empties its source, so a vector that grows does not
    // release a string twice, and declaring it also removes the implicit copy, which would share
    // one reference between two owners.
    struct Held {
        explicit Held(QKValueRef v) : value(v) {}
        Held(Held &&other) noexcept : value(other.value) { other.value = nullptr; }
        ~Held() { QKValueRelease(value); }
        QKValueRef value;
    };
    std::vector<Held> held;
    StackFileServices services;
    std::filesystem::path folder;
};

// ---------------------------------------------------------------------------------------
// Headers.

std::string TextHeader(const std::string &text) {
    // Pads with zero bytes to 255, so a short text is judged by its content and not refused for
    // its length.
    std::string h = text;
    h.resize(255, '\0');
    return h;
}

// The version stands in the text as 2.4, which the header check turns into 2400. Files written at
// 2400 and at 2699 both begin with these bytes, so the header alone does not tell them apart.
const char kLegacy[] = "#!/bin/sh\n# Quenlark 2.4 stack\n# The following is not ASCII text,\n"
                       "# so now would be a good time to q out of more\f\nexec qk $0 \"$@\"\n";

// The four characters after SFLN are digits with decimal weights, where Z counts 35 and a counts
// 36. So 70Z0 is 7000 + 35 * 10 = 7350, 700a is 7000 + 36 = 7036, and a000 is 36 * 1000 = 36000.
// In a text header the mark has to follow a bare line feed: at the very start, or after CR LF, it
// is reported as damage by a text-mode transfer.
TEST_F(StackFiles, HeaderCheck) {
    struct Case {
        const char *what;
        std::string bytes;
        uint32_t status, version;
        const char *message;
    } cases[] = {
        {"7000", "SFLN7000", 0, 7000, ""},
        {"5500", "SFLN5500", 0, 5500, ""},
        {"letters", "SFLN700a", 0, 7036, ""},
        {"upper letters", "SFLN70Z0", 0, 7350, ""},
        {"a000", "SFLNa000", 0, 36000, ""},
        {"not a version character", "SFLN70!0", 2, 0, ""},
        {"too short", "SFLN70", 2, 0, ""},
        {"text header", TextHeader(kLegacy), 0, 2400, ""},
        {"text header after CR", TextHeader("#!/bin/sh\r\n# Quenlark 2.4 stack\r\n"), 2, 0,
         "stack was corrupted by a non-binary file transfer"},
        {"mark at the start", TextHeader("# Quenlark 2.4 stack\n"), 2, 0,
         "stack was corrupted by a non-binary file transfer"},
        {"no digits", TextHeader("x\n# Quenlark x.4\n"), 2, 0, ""},
        {"digits cut by the end", TextHeader("x\n# Quenlark 2"), 2, 0, ""},
        {"no mark", TextHeader("just some text\nmore"), 2, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The result is global, and a case that expects no message would otherwise see the one
        // from the case before.
        QKPlatformResultClear();
        Reader file(c.bytes);
        uint32_t version = 0;
        EXPECT_EQ(c.status, QKdispatcher->checkStackFileHeader(file.get(), version));
        // The version is compared only on success; a refused header promises nothing about it.
        if (c.status == 0) {
            EXPECT_EQ(c.version, version);
        }
        EXPECT_EQ(c.message, result());
    }
}

// Three kinds of refusal are told apart. A valid header above 7000 is a newer version, so 7001 is
// already refused. A valid header with a bad body is a corrupted stack. Bytes without a valid
// header are tried as text, and end as not a stack.
TEST_F(StackFiles, ReadRefusals) {
    struct Case {
        const char *what;
        std::string bytes;
        const char *message;
    } cases[] = {
        {"newer", "SFLN7001" + Bytes("00 02 00 00 03"), "stack was produced by a newer version"},
        {"newer in letters", "SFLN700a" + Bytes("00 02 00 00"), "stack was produced by a newer version"},
        {"a letter first, 36000", "SFLNa000" + Bytes("00 02 00 00 03"), "stack was produced by a newer version"},
        {"no version, so text", "SFLN7!00" + Bytes("00 02 00 00 03"), "file is not a stack"},
        {"no preamble", "SFLN7000" + Bytes("00"), "stack is corrupted, check for ~ backup file"},
        {"preamble longer than the file", "SFLN7000" + Bytes("00 02 7F FF 41"), "stack is corrupted, check for ~ backup file"},
        {"no stack tag", "SFLN7000" + Bytes("00 02 00 00 04"), "stack is corrupted, check for ~ backup file"},
        {"cut record", "SFLN7000" + Bytes("00 02 00 00 03 00 00 03 E9 00"), "stack is corrupted, check for ~ backup file"},
        {"text, no stack", "hello there\n", "file is not a stack"},
    };
    // A main stack is open, so a text file is not taken for a plain script.
    QKStack *open = makeStack("Open");
    QKdispatcher->appendStack(open);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WriteAll(folder / "in.qk", c.bytes);
        QKStack *stack = reinterpret_cast<QKStack *>(1);
        EXPECT_EQ(2u, read(path("in.qk"), stack));
        EXPECT_EQ(c.message, result());
        EXPECT_EQ(open, QKdispatcher->getStacks());
        // The main stacks form a ring, so a lone stack is its own next.
        EXPECT_EQ(open, static_cast<QKStack *>(open->next())) << "nothing was added";
    }
}

// ---------------------------------------------------------------------------------------
// Binary round trips.

TEST_F(StackFiles, RoundTripsAtEveryVersion) {
    // Saves a stack, destroys it, reads it back and saves it again at each version. 2700 is the
    // lowest version here with the SFLN header; 2699 and 2400 get the text header instead.
    struct Case {
        uint32_t version;
        std::string header;
    } cases[] = {
        {7000, "SFLN7000"}, {5500, "SFLN5500"}, {2700, "SFLN2700"}, {2699, TextHeader(kLegacy)}, {2400, TextHeader(kLegacy)},
    };
    // Takes the first place among the main stacks, so that saving the stacks below is not refused.
    installer();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        QKstackfileversion = c.version;
        QKStack *stack = makeStack("Home");
        QKdispatcher->appendStack(stack);
        QKStringRef file = path("home.qk");
        ASSERT_EQ(0u, QKdispatcher->saveStack(stack, file));
        // Compares references, not text: the stack holds the very string it was saved under.
        EXPECT_EQ(file, stack->getFileName()) << "the stack takes the path";
        std::string first = ReadAll(folder / "home.qk");
        ASSERT_GE(first.size(), c.header.size());
        EXPECT_EQ(c.header, first.substr(0, c.header.size()));
        EXPECT_EQ((std::vector<std::string>{"home.qk"}), folderListing()) << "no backup or partial file left";
        // The stack has to be gone before the read. While a stack named Home is open, reading the
        // file would return that one instead of loading the bytes.
        QKdispatcher->destroyStack(stack, true);

        QKStack *back = nullptr;
        ASSERT_EQ(0u, read(file, back));
        ASSERT_NE(nullptr, back);
        EXPECT_EQ("Home", Text(back->getName()));
        EXPECT_EQ("on openStack\nput 1 into x\nend openStack", Text(back->getScript()));
        EXPECT_EQ("T\xC3\xADtulo", Text(back->getTitle()));
        ASSERT_NE(nullptr, back->getCurrentCard());
        EXPECT_EQ("first", Text(back->getCurrentCard()->getName()));
        ASSERT_NE(nullptr, back->getCurrentCard()->getObjects());
        QKControl *outer = back->getCurrentCard()->getObjects()->getObject();
        ASSERT_NE(nullptr, outer);
        EXPECT_EQ("outer", Text(outer->getName()));
        ASSERT_NE(nullptr, static_cast<QKGroup *>(outer)->getChildren());
        EXPECT_EQ("inner", Text(static_cast<QKGroup *>(outer)->getChildren()->getName()));
        ASSERT_NE(nullptr, back->getSubstacks());
        EXPECT_EQ("Sub", Text(back->getSubstacks()->getName()));
        EXPECT_EQ("on mouseUp\nbeep\nend mouseUp", Text(back->getSubstacks()->getScript()));
        // The substack's parent is not checked by the names above, and a reader that filled in the
        // list but not the back link would fail here.
        EXPECT_EQ(back, back->getSubstacks()->getParent());
        EXPECT_TRUE(QKdispatcher->isMainStack(back));

        // Saved again, the same bytes.
        ASSERT_EQ(0u, QKdispatcher->saveStack(back, file));
        // Covers what the checks above do not name: anything lost or changed in reading shows as a
        // difference in the second file. Hex makes such a difference readable.
        EXPECT_EQ(Hex(first), Hex(ReadAll(folder / "home.qk")));
        QKdispatcher->destroyStack(back, true);
    }
}

// Two stacks, Installer and Other, are open when the stream is read, so becoming the head means
// going in front of existing stacks and not merely being the only one.
TEST_F(StackFiles, ReadFromAStreamBecomesTheFirstMainStack) {
    installer();
    QKStack *stack = makeStack("Project");
    QKdispatcher->appendStack(stack);
    ASSERT_EQ(0u, QKdispatcher->saveStack(stack, path("installer.qk")));
    std::string bytes = ReadAll(folder / "installer.qk");
    QKStack *other = makeStack("Other");
    QKdispatcher->appendStack(other);
    // Destroyed so that the name Project is free when its bytes are read from the stream.
    QKdispatcher->destroyStack(stack, true);

    QKStringRef engine = str("C:/Program Files/setup.exe");
    // A stream has no path of its own, so the stack takes the engine's path as its file name; the
    // check below compares the references.
    QKenginepath = engine;
    Reader file(bytes);
    QKStack *read_stack = nullptr;
    ASSERT_EQ(0u, QKdispatcher->readStackFromStream(file.get(), read_stack));
    EXPECT_EQ(read_stack, QKdispatcher->getStacks()) << "the head of the main stacks";
    EXPECT_EQ(engine, read_stack->getFileName());
    EXPECT_EQ(QKdispatcher, read_stack->getParent());

    // One missing byte at the end is enough for a refusal. The result stays null and the head of
    // the main stacks is unchanged.
    Reader damaged(bytes.substr(0, bytes.size() - 1));
    QKStack *none = nullptr;
    EXPECT_EQ(2u, QKdispatcher->readStackFromStream(damaged.get(), none));
    EXPECT_EQ(nullptr, none);
    EXPECT_EQ(read_stack, QKdispatcher->getStacks());
    // The string belongs to held and is released with the fixture, so the global must not keep
    // pointing at it.
    QKenginepath = nullptr;
}

// ---------------------------------------------------------------------------------------
// Saving: refusals, permissions, failures.

TEST_F(StackFiles, SaveRefusals) {
    // Each refusal is tried on both savers, because they share the first two messages but word the
    // permission error differently. Order counts for the names: Data has no file name yet, so
    // saving without a path has nothing to fall back on.
    QKStack *first = makeStack("Installer");
    QKStack *stack = makeStack("Data");
    QKdispatcher->appendStack(first);
    QKdispatcher->appendStack(stack);

    EXPECT_EQ(2u, QKdispatcher->saveStackFile(first, path("x.qk")));
    EXPECT_EQ("can't save into installer", result());
    EXPECT_EQ(2u, QKdispatcher->saveScriptOnlyStack(first, path("x.qk")));
    EXPECT_EQ("can't save into installer", result());

    EXPECT_EQ(2u, QKdispatcher->saveStackFile(stack, kQKEmptyString));
    EXPECT_EQ("stack does not have a filename", result());
    EXPECT_EQ(2u, QKdispatcher->saveScriptOnlyStack(stack, nullptr));
    EXPECT_EQ("stack does not have a filename", result());

    // A folder in the place of the file is reported as a permission error too.
    std::filesystem::create_directory(folder / "sub");
    EXPECT_EQ(2u, QKdispatcher->saveStackFile(stack, path("sub")));
    EXPECT_EQ("can't open stack file, no permission", result());
    EXPECT_EQ(2u, QKdispatcher->saveScriptOnlyStack(stack, path("sub")));
    EXPECT_EQ("can't open stack script file, no permission", result());

    WriteAll(folder / "locked.qk", "old");
    std::filesystem::permissions(folder / "locked.qk", std::filesystem::perms::owner_read);
    EXPECT_EQ(2u, QKdispatcher->saveStackFile(stack, path("locked.qk")));
    EXPECT_EQ("can't open stack file, no permission", result());
    EXPECT_EQ(2u, QKdispatcher->saveScriptOnlyStack(stack, path("locked.qk")));
    EXPECT_EQ("can't open stack script file, no permission", result());
    EXPECT_EQ("old", ReadAll(folder / "locked.qk"));
    // A refused save leaves no backup or partial file beside the original.
    EXPECT_EQ((std::vector<std::string>{"locked.qk", "sub"}), folderListing());
}

// Read and write are granted where the mask allows them, and execute only together with read. Mask
// 022 leaves 0644, which becomes 0755. Mask 0444 leaves 0222, and with no read bit it gains no
// execute bit, so it is 0222 and not 0333.
TEST_F(StackFiles, PermissionsFollowTheMask) {
    struct Case {
        uint32_t mask, permissions;
    } cases[] = {{022, 0755}, {077, 0700}, {002, 0775}, {0444, 0222}, {0, 0777}, {0777, 0}};
    QKStack *stack = makeStack("Data");
    QKdispatcher->appendStack(makeStack("Installer"));
    QKdispatcher->appendStack(stack);
    for (const Case &c : cases) {
        services.mask = c.mask;
        // Emptied so that each case sees its own calls; the comparison also requires exactly one
        // permission call per save.
        services.permissions_set.clear();
        ASSERT_EQ(0u, QKdispatcher->saveStackFile(stack, path("perm.qk")));
        EXPECT_EQ(std::vector<uint32_t>{c.permissions}, services.permissions_set) << std::oct << c.mask;
        EXPECT_EQ(c.mask, services.mask) << "the mask is put back";
        std::error_code e;
        // Some cases leave a file its owner may not read or write, such as 0222 or 0. Full owner
        // rights are put back so that the next save to the same path is not refused.
        std::filesystem::permissions(folder / "perm.qk", std::filesystem::perms::owner_all, e);
    }
}

// Whichever write fails, the old file stays as it was and nothing else is left.
TEST_F(StackFiles, AFailedSaveKeepsTheOldFile) {
    QKStack *stack = makeStack("Data");
    QKdispatcher->appendStack(makeStack("Installer"));
    QKdispatcher->appendStack(stack);
    WriteAll(folder / "data.qk", "the old stack");
    for (bool script_only : {false, true}) {
        uint32_t n = 1;
        // Fails write 1, then write 2, and so on, until a save finishes with fewer than n writes
        // and so never meets the failing one. A save that makes three writes fails at n = 1, 2 and
        // 3 and succeeds at n = 4, which ends the loop. The number of writes need not be known
        // here.
        for (;; n++) {
            services.fail_write_at = n;
            services.writes_seen = 0;
            uint32_t status = script_only ? QKdispatcher->saveScriptOnlyStack(stack, path("data.qk"))
                                          : QKdispatcher->saveStackFile(stack, path("data.qk"));
            if (services.writes_seen < n) {
                EXPECT_EQ(0u, status);
                break;
            }
            EXPECT_EQ(2u, status) << n;
            EXPECT_EQ(script_only ? "error writing stack script file" : "Error writing stack (disk full?)", result());
            EXPECT_EQ("the old stack", ReadAll(folder / "data.qk")) << n;
            EXPECT_EQ((std::vector<std::string>{"data.qk"}), folderListing()) << n;
        }
        // A saver whose writes did not pass through the services would succeed at n = 1 and leave
        // no failure tested.
        EXPECT_GT(n, 1u);
        services.fail_write_at = 0;
        // The last save of the pass succeeded and replaced the file, so the old content is
        // restored for the other saver.
        WriteAll(folder / "data.qk", "the old stack");
    }
}

// ---------------------------------------------------------------------------------------
// Script-only stacks.

TEST_F(StackFiles, ScriptOnlyStacksByTheirByteOrderMarks) {
    std::string body = "script \"Tools\"\non mouseUp\n  beep\nend mouseUp\n";
    // Widens ASCII to two bytes per character behind the matching mark: the letter s becomes 00 73
    // in big-endian order and 73 00 in little-endian. It would be wrong for characters beyond
    // ASCII.
    auto utf16 = [](const std::string &ascii, bool big) {
        std::string out = big ? std::string("\xFE\xFF") : std::string("\xFF\xFE");
        for (char c : ascii) {
            out.push_back(big ? '\0' : c);
            out.push_back(big ? c : '\0');
        }
        return out;
    };
    // The header line names the stack and is dropped from the script. Line ends become LF, and a
    // last line without one stays without. In the case with no mark, the byte E9 is read in the
    // native encoding and appears as C3 A9 in UTF-8. A block comment may stand before the header,
    // even across lines.
    struct Case {
        const char *what;
        std::string bytes;
        std::string script;
    } cases[] = {
        {"native", "script \"Tools\"\r\non mouseUp\r\n  beep \xE9\r\nend mouseUp",
         "on mouseUp\n  beep \xC3\xA9\nend mouseUp"},
        {"UTF-8", "\xEF\xBB\xBF" + body, "on mouseUp\n  beep\nend mouseUp\n"},
        {"UTF-16 little-endian", utf16(body, false), "on mouseUp\n  beep\nend mouseUp\n"},
        {"UTF-16 big-endian", utf16(body, true), "on mouseUp\n  beep\nend mouseUp\n"},
        {"header only", "script \"Tools\"", ""},
        {"a comment of two lines first", "/* one\ntwo */ script \"Tools\"\nline three\n", "line three\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WriteAll(folder / "tools.qks", c.bytes);
        QKStack *stack = nullptr;
        ASSERT_EQ(0u, read(path("tools.qks"), stack));
        ASSERT_NE(nullptr, stack);
        EXPECT_EQ("Tools", Text(stack->getName()));
        EXPECT_EQ(c.script, Text(stack->getScript()));
        EXPECT_TRUE(stack->isScriptOnly());
        EXPECT_FALSE(stack->getFlag(kQKObjectFlagVisible)) << "hidden";
        EXPECT_NE(nullptr, stack->getCurrentCard()) << "it has a first card";
        // The cases share the name Tools, so a stack left open would clash with the next one read.
        QKdispatcher->destroyStack(stack, true);
    }
}

TEST_F(StackFiles, NotScriptOnlyStacks) {
    // With a main stack open, text that fails the header test is refused instead of being run as a
    // plain script.
    QKdispatcher->appendStack(makeStack("Open"));
    // The header has to be the first thing in the file apart from a block comment, have its name
    // in quotes and end its line there. An empty line or a line comment in front is already enough
    // for a refusal.
    const char *texts[] = {"script \"Tools\" more\non x\n", "\nscript \"Tools\"\n", "-- note\nscript \"Tools\"\n",
                           "script Tools\n", "put \"Tools\"\n"};
    for (const char *t : texts) {
        WriteAll(folder / "t.txt", t);
        QKStack *stack = nullptr;
        EXPECT_EQ(2u, read(path("t.txt"), stack)) << t;
        EXPECT_EQ("file is not a stack", result()) << t;
    }
}

// The file read has no byte-order mark, yet the saved one begins with the UTF-8 mark and a rebuilt
// header line. CR LF and a lone CR in the script are both written as LF.
TEST_F(StackFiles, SavingScriptOnlyStacks) {
    WriteAll(folder / "tools.qks", "script \"Tools\"\non mouseUp\nend mouseUp");
    QKdispatcher->appendStack(makeStack("Installer"));
    QKStack *stack = nullptr;
    ASSERT_EQ(0u, read(path("tools.qks"), stack));
    QKStringRef script = str("on a\r\nend a\rdone");
    stack->setScriptValue(script);
    ASSERT_EQ(0u, QKdispatcher->saveStack(stack, kQKEmptyString)) << "to its own file";
    EXPECT_EQ("\xEF\xBB\xBFscript \"Tools\"\non a\nend a\ndone", ReadAll(folder / "tools.qks"));
    EXPECT_EQ((std::vector<std::string>{"tools.qks"}), folderListing());
}

// ---------------------------------------------------------------------------------------
// The name clash and finding stacks.

TEST_F(StackFiles, ANameAlreadyOpenAsksReloadStack) {
    installer();
    QKStack *home = makeStack("Home");
    QKdispatcher->appendStack(home);
    ASSERT_EQ(0u, QKdispatcher->saveStack(home, path("a.qk")));
    // The copy holds a stack with the same name, Home, under another path, which is what makes a
    // clash and not a second reading of one file.
    std::filesystem::copy_file(folder / "a.qk", folder / "b.qk");
    QKStack *listener = makeStack("Listener");
    QKStringRef script = str("on reloadStack");
    listener->setScriptValue(script);
    QKdispatcher->appendStack(listener);
    QKCard *card = new QKCard;
    listener->addCard(card);
    QKdefaultstack = listener;

    QKStack *stack = nullptr;
    // The path matches the file of the open stack, so that stack is returned and no message is
    // sent.
    ASSERT_EQ(0u, read(path("a.qk"), stack)) << "the same file";
    EXPECT_EQ(home, stack);
    EXPECT_TRUE(calls().empty());
    ASSERT_EQ(0u, read(path("b.qk"), stack));
    EXPECT_EQ(home, stack);
    ASSERT_EQ(1u, calls().size());
    // The message carries the name of the stack and the path of the file being opened, not the
    // path of the stack already open.
    EXPECT_EQ("reloadStack Home " + services.current + "/b.qk", calls()[0]);

    // A handler that closes the open stack: success, and no stack.
    QKStringRef closing = str("on reloadStack closes");
    listener->setScriptValue(closing);
    // The script was replaced after the first message, so it is parsed again before the next one
    // is sent.
    listener->parseScript(false, true);
    ASSERT_EQ(0u, read(path("b.qk"), stack));
    // Status 0 does not promise a stack: a caller of readFile has to test the pointer as well.
    EXPECT_EQ(nullptr, stack);
    EXPECT_FALSE(QKdispatcher->isMainStack(home));
}

// The file name is the stack's name in lower case, with the space and the question mark turned
// into underscores and .sfl added: My Stack? is found in my_stack_.sfl. The stack is destroyed
// after saving, so the first search has to load it from disk.
TEST_F(StackFiles, FindingStacksByName) {
    QKStack *saved = makeStack("My Stack?");
    installer();
    QKdispatcher->appendStack(saved);
    ASSERT_EQ(0u, QKdispatcher->saveStack(saved, path("my_stack_.sfl")));
    QKdispatcher->destroyStack(saved, true);

    QKStack *found = QKdispatcher->findStackByName(str("My Stack?"));
    ASSERT_NE(nullptr, found);
    EXPECT_EQ("My Stack?", Text(found->getName()));
    // A different case gives the same pointer, so the open stack was found and the file was not
    // loaded a second time.
    EXPECT_EQ(found, QKdispatcher->findStackByName(str("my stack?"))) << "open now, by name";
    EXPECT_EQ(found->getSubstacks(), QKdispatcher->findStackByName(str("Sub")));
    EXPECT_EQ(nullptr, QKdispatcher->findStackByName(str("")));

    // Along "QKPATH", in a folder of its own.
    std::filesystem::create_directory(folder / "lib");
    // Moved out of the current folder and renamed, so that the search along QKPATH is the only way
    // left to reach it.
    std::filesystem::rename(folder / "my_stack_.sfl", folder / "lib" / "tools.qk");
    // Folders are separated by semicolons, and one that does not exist is passed over.
    services.environment["QKPATH"] = "/nowhere;" + services.current + "/lib";
    QKdispatcher->destroyStack(found, true);
    QKStack *stack = nullptr;
    ASSERT_EQ(0u, QKdispatcher->openStackFile(str("tools.qk"), stack));
    ASSERT_NE(nullptr, stack);
    EXPECT_EQ(services.current + "/lib/tools.qk", Text(stack->getFileName()));
    EXPECT_EQ(2u, QKdispatcher->openStackFile(str("missing.qk"), stack));
}

// The file is copied into two folders under names that exist nowhere else, so each name can be
// found by one route only and a success shows which route served it.
TEST_F(StackFiles, AnElevatedProcessFindsNoStackInTheCurrentFolderOrAlongPath) {
    QKStack *saved = makeStack("Tools");
    installer();
    QKdispatcher->appendStack(saved);
    ASSERT_EQ(0u, QKdispatcher->saveStack(saved, path("tools.qk")));
    QKdispatcher->destroyStack(saved, true);
    std::filesystem::create_directories(folder / "lib");
    std::filesystem::create_directories(folder / "own");
    std::filesystem::copy_file(folder / "tools.qk", folder / "lib" / "lib.qk");
    std::filesystem::copy_file(folder / "tools.qk", folder / "own" / "own.qk");
    services.environment["PATH"] = services.current + "/lib";
    services.environment["QKPATH"] = services.current + "/own";
    // Elevation shuts off the current folder and PATH, while QKPATH and a name given with its full
    // path still work. The first two routes are tried both ways, which shows that the refusal
    // comes from the elevation and not from a missing file.
    struct Case {
        const char *name;
        bool by_path;  // the name given with the test folder in front
        bool elevated;
        bool found;
    } cases[] = {
        {"tools.qk", false, false, true}, {"tools.qk", false, true, false},  // the current folder
        {"lib.qk", false, false, true},   {"lib.qk", false, true, false},    // along PATH
        {"own.qk", false, true, true},                                         // along QKPATH
        {"tools.qk", true, true, true},                                        // named by its path
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.elevated ? " elevated" : "") + (c.by_path ? " by path" : ""));
        services.elevated = c.elevated;
        QKStack *stack = nullptr;
        uint32_t status = QKdispatcher->openStackFile(c.by_path ? path(c.name) : str(c.name), stack);
        EXPECT_EQ(c.found ? 0u : 2u, status);
        EXPECT_EQ(c.found, stack != nullptr);
        // The three files hold the same stack, named Tools, so it is closed before the next case
        // can clash with it.
        if (stack != nullptr)
            QKdispatcher->destroyStack(stack, true);
    }
}

// ---------------------------------------------------------------------------------------
// The plain script the engine may be started on.

TEST_F(StackFiles, APlainScriptRunsWithoutAUserInterface) {
    // No stack is open here, which is what lets plain text be taken as a script instead of being
    // refused. The stack made for it becomes both the home and the default stack, and its script
    // gains the final newline that the file lacks.
    WriteAll(folder / "run.txt", "on startUp\n  go\nend startUp");
    QKStack *stack = nullptr;
    ASSERT_EQ(0u, read(path("run.txt"), stack));
    ASSERT_NE(nullptr, stack);
    EXPECT_EQ("sflScript", Text(stack->getName()));
    EXPECT_EQ(stack, QKhomestack);
    EXPECT_EQ(stack, QKdefaultstack);
    EXPECT_TRUE(QKnoui);
    EXPECT_EQ("on startUp\n  go\nend startUp\n", Text(stack->getScript()));
    // Empties the main stacks again; the failing scripts below rely on that to be taken as plain
    // scripts.
    QKdispatcher->destroyStack(stack, true);

    QKcommandname = str("engine");
    struct Case {
        const char *script;
        const char *error;
    } cases[] = {{"put 1\n", "engine: Script has no handlers\n"},
                 {"on x\nparse error\n", "engine: Script parsing error at line 3, column 7\n"}};
    for (const Case &c : cases) {
        WriteAll(folder / "run.txt", c.script);
        // The error stream keeps growing over the cases, so the size before the read marks where
        // this case's message begins.
        uint32_t before = uint32_t(error_stream->getSize());
        EXPECT_EQ(2u, read(path("run.txt"), stack));
        std::string written(static_cast<const char *>(error_stream->getNative()) + before,
                            size_t(error_stream->getSize() - before));
        EXPECT_EQ(c.error, written);
        EXPECT_EQ(nullptr, QKdispatcher->getStacks()) << "nothing left behind";
    }
    // The name is owned by held, so the global is cleared before the fixture releases it.
    QKcommandname = nullptr;
}

} // namespace
