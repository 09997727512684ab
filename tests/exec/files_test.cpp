// The Files module over real files in a folder of each case: the bytes that writes leave
// on disk, the open-files table after opens and closes, the byte-order mark, secure mode
// refusing every guarded operation, the file system operations and the texts that go to
// "the result". Reads (which answer in "it") are checked by the script cases.
#include "exec/files.h"

#include "engine_world.h"
#include "exec/exec_test_support.h"
#include "exec/secure_mode.h"
#include "platform/services/engine_record.h"
#include "platform/services/open_table.h"
#include "script/execution_context.h"
#include "stacks/stack_file_services.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

// The stack tests' services with folders made and removed for real.
class FolderServices : public StackFileServices {
public:
    // A name that already exists makes create_directory answer false, which is how the second
    // creation in FoldersAreMadeRenamedAndRemoved comes to fail. Parents are not made: "x/y" fails
    // unless "x" is there.
    bool createFolder(QKStringRef native) override {
        std::error_code e;
        return std::filesystem::create_directory(Real(native), e);
    }
    // std::filesystem::remove would delete a plain file too, so the directory test comes first and
    // the path of a file answers false. Removal is not recursive: a folder with anything in it
    // stays, and the answer is false.
    bool deleteFolder(QKStringRef native) override {
        std::error_code e;
        return std::filesystem::is_directory(Real(native), e) && std::filesystem::remove(Real(native), e);
    }
    // Launches are recorded; a started process goes into the table as the platform puts it.
    std::vector<std::string> launches;
    bool launchUrl(QKStringRef url) override {
        launches.push_back("url " + Utf8(url));
        return true;
    }
    bool launchDocument(QKStringRef document) override {
        launches.push_back("document " + Utf8(document));
        return true;
    }
    // Starts nothing: it records the request and then fakes the table entry of a running process.
    // The record holds name, document and mode, as in "process notepad.exe|c:/d.txt|1", with
    // "|elevated" added when asked for. It is written before the table is touched, so a start that
    // fails further down is still recorded.
    bool startProcess(QKStringRef name, QKStringRef document, uint32_t mode, bool elevated) override {
        launches.push_back("process " + Utf8(name) + "|" + Utf8(document) + "|" + std::to_string(mode) +
                           (elevated ? "|elevated" : ""));
        // Reserve hands out a slot and Commit takes it into the table. Leaving between the two, as
        // when the name cannot be made, commits nothing.
        QKOpenEntry *entry = QKOpenTableReserve(QKopenprocesses);
        QKNameRef key = nullptr;
        if (entry == nullptr || !QKNameCreate(name, key))
            return false;
        // The reference made by QKNameCreate passes to the entry, hence no release here.
        entry->name = key;
        entry->mode = mode;
        // A made-up number that the list of process ids must give back as text.
        entry->process_id = 4242;
        QKOpenTableCommit(QKopenprocesses);
        return true;
    }
    // No real process stands behind a recorded entry, so there is no state to refresh; the entry
    // stays in the table until TearDown removes it.
    void checkProcesses() override {}
    // The current folder's entries, in name order, all made at one time (after 2038, so
    // that a 32-bit time would show).
    int64_t created = 4102444800;
    // Set to false by a test to act as a folder that cannot be read.
    bool listable = true;
    // False means that the listing failed: it was switched off, a name could not be made, or the
    // file system gave an error. A callback that asks to stop ends the loop early, which by itself
    // is no failure.
    bool listFolderEntries(QKFolderEntryCallback callback, void *context) override {
        // directory_iterator promises no order, so the entries are collected and sorted before the
        // first callback. The expected texts of the listing tests depend on that.
        std::vector<std::filesystem::directory_entry> entries;
        std::error_code e;
        if (!listable)
            return false;
        for (const auto &entry : std::filesystem::directory_iterator(current, e))
            entries.push_back(entry);
        std::sort(entries.begin(), entries.end());
        for (const auto &entry : entries) {
            QKFolderEntry record = {};
            QKStringRef name = nullptr;
            // In C++20 this is a string of char8_t, which does not convert to std::string, hence
            // the copy through iterators below. Asking for UTF-8 also keeps accented names
            // independent of the system's code page.
            std::u8string utf8 = entry.path().filename().generic_u8string();
            if (!Make(std::string(utf8.begin(), utf8.end()), name))
                return false;
            record.name = name;
            record.is_folder = entry.is_directory(e);
            // The standard leaves file_size of a directory to the implementation, so folders
            // report 0, the size expected for "sub".
            record.size = record.is_folder ? 0 : entry.file_size(e);
            record.creation_time = created;
            record.modification_time = created + 1;
            record.access_time = created + 2;
            auto owner_write = std::filesystem::perms::owner_write;
            // The owner's write bit alone decides between 0777 and 0555, so the group and other
            // bits that a umask takes away do not change the expected text. For ro.txt the test
            // removes this bit and expects 555.
            record.permissions = (entry.status(e).permissions() & owner_write) == owner_write ? 0777 : 0555;
            bool go_on = callback(context, record);
            // The record lends the name to the callback. This reference ends here whether or not
            // the loop goes on, so a callback that wants to keep the name needs a reference of its
            // own.
            QKValueRelease(name);
            if (!go_on)
                break;
        }
        // One error code serves the whole function. When the folder cannot be opened no entries
        // were collected, so no later query has overwritten the code and the answer is false.
        return !e;
    }
};

// Gives each case an empty folder, services that point at it and one execution context. Operations
// get bare names such as "t.txt", which have to resolve to that folder, while put and disk reach
// the same files through standard streams, going round the engine. The forbidden categories and
// the open tables are not part of the fixture and outlive a case, so SetUp and TearDown have to
// put them back.
class Files : public EngineWorld {
protected:
    void SetUp() override {
        EngineWorld::SetUp();
        QKPlatformResetForbiddenCategories();
        // The test's name is part of the path, so cases do not see one another's files. Clearing
        // the folder first removes what an interrupted run left, such as a folder "a" that would
        // make the creation of "a" fail.
        folder = std::filesystem::path(QKTestTempDir()) / "files" /
                 testing::UnitTest::GetInstance()->current_test_info()->name();
        std::error_code e;
        std::filesystem::remove_all(folder, e);
        std::filesystem::create_directories(folder);
        services.current = folder.generic_string();
        QKSystemSetServices(&services);
    }
    void TearDown() override {
        // Each pass closes the first entry and relies on the close to lower the count. Some cases
        // leave files open on purpose; a leftover entry would show up in the next case's
        // openFiles, and Windows may refuse to delete a file that is still open when the folder
        // goes below.
        while (QKopenfiles.count > 0)
            QKOpenFilesClose(QKopenfiles.entries[0].name);
        while (QKopenprocesses.count > 0)
            QKOpenTableRemove(QKopenprocesses, 0);
        // The engine holds the address of a fixture member, so it must be withdrawn before the
        // fixture is destroyed. The tables are emptied earlier, while the services are still
        // installed.
        QKSystemSetServices(nullptr);
        // Cases that call QKSecureModeForbidAll do not undo it. Without this reset, a later test
        // in the same process that uses another fixture could run with everything still forbidden.
        QKPlatformResetForbiddenCategories();
        EngineWorld::TearDown();
        std::error_code e;
        std::filesystem::remove_all(folder, e);
    }
    // The caller owns the name and releases it. The helpers below each make one from the text
    // again, so an operation has to find an entry that an earlier call opened.
    static QKNameRef Name(const char *text) {
        QKNameRef name = nullptr;
        EXPECT_TRUE(QKNameCreateWithNativeChars(text, uint32_t(strlen(text)), name));
        return name;
    }
    static QKStringRef Text(const std::string &utf8) {
        QKStringRef s = nullptr;
        EXPECT_TRUE(StackFileServices::Make(utf8, s));
        return s;
    }
    void open(const char *name, uint32_t mode, uint32_t encoding) {
        QKNameRef n = Name(name);
        QKFilesExecOpenFile(ctx, n, mode, encoding);
        QKValueRelease(n);
    }
    void write(const char *name, const std::string &utf8, uint32_t unit) {
        QKNameRef n = Name(name);
        QKStringRef t = Text(utf8);
        QKFilesExecWriteToFileOrDriver(ctx, n, t, unit);
        QKValueRelease(t);
        QKValueRelease(n);
    }
    void close(const char *name) {
        QKNameRef n = Name(name);
        QKFilesExecCloseFile(ctx, n);
        QKValueRelease(n);
    }
    std::string openFiles() {
        QKStringRef list = nullptr;
        QKFilesEvalOpenFiles(ctx, list);
        std::string out = WorldText(list);
        QKValueRelease(list);
        return out;
    }
    // A listing's text; "null" when it gave none.
    std::string listing(void (*list)(QKExecutionContext &, QKStringRef &)) {
        // Starting at null tells a listing that gave nothing from one that gave empty text. For an
        // unreadable folder QKFilesEvalDirectories gives "", while the properties leave null.
        QKStringRef text = nullptr;
        list(ctx, text);
        std::string out = text != nullptr ? WorldText(text) : "null";
        QKValueRelease(text);
        return out;
    }
    // Without binary mode Windows would turn CR LF into LF and hide what was really written. A
    // missing file reads as "", just like an empty one, so the deletion tests ask
    // std::filesystem::exists instead.
    std::string disk(const char *leaf) {
        std::ifstream in(folder / leaf, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // An existing file is emptied first, which lets one test put several contents under the same
    // name in turn.
    void put(const char *leaf, const std::string &bytes) {
        std::ofstream out(folder / leaf, std::ios::binary);
        out << bytes;
    }
    // Reads from the table entry the encoding that the open settled on; 0 when the name is not
    // open.
    uint32_t encodingOf(const char *name) {
        QKNameRef n = Name(name);
        uint32_t index = 0, code = 0;
        if (QKOpenFilesFind(n, index))
            code = QKopenfiles.entries[index].text_mode;
        QKValueRelease(n);
        return code;
    }

    FolderServices services;
    std::filesystem::path folder;
    // Its status carries over from one operation to the next, so loops that check for an error set
    // it back to normal before each call.
    QKExecutionContext ctx;
};

// ---------------------------------------------------------------------------------------
// Writing.

TEST_F(Files, TextWritesEndLinesWithCarriageReturnAndLineFeedInEveryEncoding) {
    struct Case {
        uint32_t encoding;
        std::string bytes;
    };
    // The input "a", line feed, é becomes four characters on disk, because the line feed turns
    // into CR LF. That makes 4 bytes in native, 5 in UTF-8 where é is C3 A9, 8 in UTF-16 and 16 in
    // UTF-32. The lengths are spelled out because a literal without one would end at its first
    // zero byte.
    const Case cases[] = {
        {kQKFilesEncodingNative, std::string("a\r\n\xE9", 4)},
        {kQKFilesEncodingUTF8, std::string("a\r\n\xC3\xA9", 5)},
        {kQKFilesEncodingUTF16LE, std::string("a\0\r\0\n\0\xE9\0", 8)},
        {kQKFilesEncodingUTF16BE, std::string("\0a\0\r\0\n\0\xE9", 8)},
        {kQKFilesEncodingUTF32BE, std::string("\0\0\0a\0\0\0\r\0\0\0\n\0\0\0\xE9", 16)},
        {kQKFilesEncodingUTF32LE, std::string("a\0\0\0\r\0\0\0\n\0\0\0\xE9\0\0\0", 16)},
    };
    for (const Case &c : cases) {
        open("t.txt", kQKOpenModeWrite, c.encoding);
        write("t.txt", "a\n\xC3\xA9", kQKFilesUnitChar);
        EXPECT_EQ("", result());
        close("t.txt");
        EXPECT_EQ(c.bytes, disk("t.txt")) << c.encoding;
    }
}

TEST_F(Files, BinaryNumbersAreWrittenMostSignificantByteFirst) {
    struct Case {
        const char *text;
        uint32_t unit;
        std::string bytes;
    };
    // Items are split at commas and each is written at the width of the unit: 258 is 0x0102 and
    // gives 01 02, while 300 is 0x012C and leaves just its low byte, 2C, in an int1. 1e300 is held
    // to the largest 64-bit integer, whose low two bytes are FF FF, and -1e300 to the smallest, 80
    // followed by seven zero bytes. Empty text has no items and writes nothing.
    const Case cases[] = {
        {"1,-2", kQKFilesUnitInt2, std::string("\x00\x01\xFF\xFE", 4)},
        {"258", kQKFilesUnitUint2, std::string("\x01\x02", 2)},
        {"-1", kQKFilesUnitInt4, std::string("\xFF\xFF\xFF\xFF", 4)},
        {"300", kQKFilesUnitInt1, std::string("\x2C", 1)},
        // The whole 64-bit value, not its low 32 bits.
        {"1099511627776,-1099511627776", kQKFilesUnitInt8,
         std::string("\0\0\x01\0\0\0\0\0\xFF\xFF\xFF\0\0\0\0\0", 16)},
        {"5", kQKFilesUnitInt8, std::string("\0\0\0\0\0\0\0\x05", 8)},
        {"-1", kQKFilesUnitInt8, std::string(8, '\xFF')},
        {"4294967296", kQKFilesUnitUint8, std::string("\0\0\0\x01\0\0\0\0", 8)},
        {"", kQKFilesUnitInt4, std::string()},
        // Too large for any integer: held to the 64-bit range, not undefined.
        {"1e300", kQKFilesUnitInt2, std::string("\xFF\xFF", 2)},
        {"-1e300", kQKFilesUnitInt8, std::string("\x80\0\0\0\0\0\0\0", 8)},
    };
    for (const Case &c : cases) {
        // Opening for write has to drop the old contents: the first case leaves 4 bytes in b.bin
        // and the second expects exactly 2.
        open("b.bin", kQKOpenModeWrite, kQKFilesEncodingBinary);
        write("b.bin", c.text, c.unit);
        close("b.bin");
        EXPECT_EQ(c.bytes, disk("b.bin")) << c.text << " " << c.unit;
    }
}

TEST_F(Files, AnItemThatIsNoNumberIsErrorTwoTwentyTwo) {
    open("b.bin", kQKOpenModeWrite, kQKFilesEncodingBinary);
    // The first item is a number and the second is not, so the failure comes in the middle of the
    // list. The checks cover the three places where it is reported: the result, the error number
    // and the context's status.
    write("b.bin", "1,x", kQKFilesUnitInt2);
    EXPECT_EQ("error writing file", result());
    EXPECT_EQ(222u, QKTestLastExecutionError());
    EXPECT_EQ(kQKExecutionStatusError, ctx.status);
}

TEST_F(Files, WritesNeedAStreamOpenForWriting) {
    put("r.txt", "x");
    open("r.txt", kQKOpenModeRead, kQKFilesEncodingNative);
    // A file open for reading and a name that was not opened get the same answer. The check of the
    // disk at the end shows that the refused write left the bytes alone.
    write("r.txt", "y", kQKFilesUnitChar);
    EXPECT_EQ("file is not open for write", result());
    write("never", "y", kQKFilesUnitChar);
    EXPECT_EQ("file is not open for write", result());
    EXPECT_EQ("x", disk("r.txt"));
}

TEST_F(Files, AppendAndPositionedWrites) {
    put("p.txt", "abcdef");
    // Update mode keeps the old bytes, which the positioned writes need.
    open("p.txt", kQKOpenModeUpdate, kQKFilesEncodingNative);
    QKNameRef n = Name("p.txt");
    QKStringRef x = Text("X");
    // Position 1 skips one byte, so "abcdef" becomes "aXcdef". Position -1 counts back from the
    // end and replaces the f, giving "aXcdeX". The write at the end then adds one more, giving
    // "aXcdeXX".
    QKFilesExecWriteToFileOrDriverAt(ctx, n, x, kQKFilesUnitChar, 1);
    QKFilesExecWriteToFileOrDriverAt(ctx, n, x, kQKFilesUnitChar, -1);
    QKFilesExecWriteToFileOrDriverAtEnd(ctx, n, x, kQKFilesUnitChar);
    QKValueRelease(x);
    QKValueRelease(n);
    close("p.txt");
    EXPECT_EQ("aXcdeXX", disk("p.txt"));
}

// ---------------------------------------------------------------------------------------
// Opening and closing.

TEST_F(Files, TheByteOrderMarkChoosesTheEncodingOfATextOpen) {
    struct Case {
        std::string bytes;
        uint32_t encoding;
    };
    // The UTF-32 little-endian mark FF FE 00 00 begins with the UTF-16 one, FF FE, so a detector
    // has to try the longer mark first. Text without a mark falls back to native.
    const Case cases[] = {
        {"\xEF\xBB\xBFx", kQKFilesEncodingUTF8},          {"\xFF\xFEx\0", kQKFilesEncodingUTF16LE},
        {"\xFE\xFF\0x", kQKFilesEncodingUTF16BE},         {std::string("\xFF\xFE\0\0", 4), kQKFilesEncodingUTF32LE},
        {std::string("\0\0\xFE\xFF", 4), kQKFilesEncodingUTF32BE}, {"plain", kQKFilesEncodingNative},
    };
    for (const Case &c : cases) {
        put("m.txt", c.bytes);
        // Detect is just a request: the table entry must end up holding the encoding that was
        // found.
        open("m.txt", kQKOpenModeRead, kQKFilesEncodingDetect);
        EXPECT_EQ(c.encoding, encodingOf("m.txt")) << c.bytes;
        close("m.txt");
    }
    // A missing file has no mark: native, and a write open creates it.
    open("new.txt", kQKOpenModeWrite, kQKFilesEncodingDetect);
    EXPECT_EQ(kQKFilesEncodingNative, encodingOf("new.txt"));
}

TEST_F(Files, OpeningAgainReopensAtTheEndOfTheList) {
    put("a", "1");
    put("b", "2");
    open("a", kQKOpenModeRead, kQKFilesEncodingNative);
    open("b", kQKOpenModeRead, kQKFilesEncodingNative);
    // The second open of "a" has to drop the old entry and add a new one behind "b". Had the old
    // entry stayed, the list would name "a" twice; had it been reused in place, the order would be
    // a, b.
    open("a", kQKOpenModeRead, kQKFilesEncodingBinary);
    EXPECT_EQ("b\na", openFiles());
    EXPECT_EQ(kQKFilesEncodingBinary, encodingOf("a"));
}

TEST_F(Files, FailedOpensAndClosesSayWhy) {
    open("missing", kQKOpenModeRead, kQKFilesEncodingNative);
    EXPECT_EQ("can't open that file", result());
    open("x", kQKOpenModeNeither, kQKFilesEncodingNative);
    EXPECT_EQ("can't open that file", result());
    EXPECT_EQ("", openFiles());
    close("missing");
    EXPECT_EQ("file is not open", result());
    QKNameRef n = Name("missing");
    // Seeking in a file that is not open is reported by error number, 523, where closing one puts
    // a text into the result.
    QKFilesExecSeekAbsoluteInFile(ctx, 0, n);
    QKValueRelease(n);
    EXPECT_EQ(523u, QKTestLastExecutionError());
}

// ---------------------------------------------------------------------------------------
// Secure mode.

TEST_F(Files, SecureModeRefusesEveryGuardedOperation) {
    QKSecureModeForbidAll();
    // put writes through a standard stream, so the ban does not reach it. The file has to exist,
    // or the open below could fail for that reason instead.
    put("s.txt", "x");
    open("s.txt", kQKOpenModeRead, kQKFilesEncodingNative);
    EXPECT_EQ(679u, QKTestLastExecutionError());
    EXPECT_EQ("", openFiles());

    struct Case {
        const char *what;
        uint32_t error;
        // Lambdas without captures convert to this plain function pointer, so whatever they use
        // has to arrive as an argument. Operations on a path and operations on a name share the
        // one signature.
        void (*run)(QKExecutionContext &, QKStringRef, QKNameRef);
    };
    // The number tells which ban was hit: 679 for files and folders, 681 for processes and
    // launches, 682 for the registry and 541 for the shell.
    const Case cases[] = {
        {"rename", 679, [](QKExecutionContext &c, QKStringRef p, QKNameRef) { QKFilesExecRename(c, p, p); }},
        {"delete", 679, [](QKExecutionContext &c, QKStringRef p, QKNameRef) { QKFilesExecDeleteFile(c, p); }},
        {"folder", 679, [](QKExecutionContext &c, QKStringRef p, QKNameRef) { QKFilesExecCreateFolder(c, p); }},
        {"there is", 679,
         [](QKExecutionContext &c, QKStringRef p, QKNameRef) {
             // Begins as true, so the check proves that the refused call wrote false and did not
             // merely leave the variable alone.
             bool b = true;
             QKFilesEvalThereIsAFile(c, p, b);
             EXPECT_FALSE(b);
         }},
        {"process", 681,
         [](QKExecutionContext &c, QKStringRef, QKNameRef n) { QKFilesExecOpenProcess(c, n, kQKOpenModeRead, 0); }},
        {"launch", 681, [](QKExecutionContext &c, QKStringRef p, QKNameRef) { QKFilesExecLaunchUrl(c, p); }},
        {"shell", 541,
         [](QKExecutionContext &c, QKStringRef p, QKNameRef) {
             QKStringRef out = nullptr;
             QKFilesEvalShell(c, p, out);
             QKValueRelease(out);
         }},
        {"registry", 682,
         [](QKExecutionContext &c, QKStringRef p, QKNameRef) {
             QKValueRef value = nullptr;
             QKFilesEvalQueryRegistry(c, p, value);
             QKValueRelease(value);
         }},
        {"registry write", 682,
         [](QKExecutionContext &c, QKStringRef p, QKNameRef) {
             bool done = true;
             QKFilesEvalSetRegistry(c, p, p, done);
             EXPECT_FALSE(done);
         }},
    };
    QKStringRef path = Text("s.txt");
    QKNameRef name = Name("s.txt");
    for (const Case &c : cases) {
        // Number and status would otherwise carry over, and an operation that was not refused
        // would pass on the error of the one before it.
        QKTestClearExecutionErrors();
        ctx.status = kQKExecutionStatusNormal;
        c.run(ctx, path, name);
        EXPECT_EQ(c.error, QKTestLastExecutionError()) << c.what;
        EXPECT_EQ(kQKExecutionStatusError, ctx.status) << c.what;
    }
    QKValueRelease(path);
    QKValueRelease(name);
    // The refused rename and delete must not have touched the file either.
    EXPECT_EQ("x", disk("s.txt"));
}

// ---------------------------------------------------------------------------------------
// The file system.

TEST_F(Files, FoldersAreMadeRenamedAndRemoved) {
    QKStringRef a = Text("a"), b = Text("b");
    QKFilesExecCreateFolder(ctx, a);
    EXPECT_EQ("", result());
    EXPECT_TRUE(std::filesystem::is_directory(folder / "a"));
    QKFilesExecCreateFolder(ctx, a);
    EXPECT_EQ("can't create that directory", result());
    QKFilesExecRename(ctx, a, b);
    EXPECT_EQ("", result());
    bool there = false;
    QKFilesEvalThereIsAFolder(ctx, b, there);
    EXPECT_TRUE(there);
    // Fails because "a" became "b" in the first rename and is no longer there.
    QKFilesExecRename(ctx, a, b);
    EXPECT_EQ("can't rename file", result());
    // The delete operation takes folders as well as files. This one is empty, which deleteFolder
    // needs.
    QKFilesExecDeleteFile(ctx, b);
    EXPECT_EQ("", result());
    EXPECT_FALSE(std::filesystem::exists(folder / "b"));
    QKFilesExecDeleteFile(ctx, b);
    EXPECT_EQ("can't delete that file", result());
    QKValueRelease(a);
    QKValueRelease(b);
}

TEST_F(Files, ListingsNameTheFilesOrTheFoldersOfTheCurrentFolder) {
    // Made in reverse order, so the expected text shows the sorting.
    put("b.txt", "");
    put("a.txt", "");
    std::filesystem::create_directory(folder / "sub");
    EXPECT_EQ("a.txt\nb.txt", listing(QKFilesEvalFiles));
    // The ".." does not come from the services, since directory_iterator skips it; the operation
    // adds it in front of the folders.
    EXPECT_EQ("..\nsub", listing(QKFilesEvalDirectories));
    QKSecureModeForbidAll();
    EXPECT_EQ("null", listing(QKFilesEvalFiles));
    EXPECT_EQ(679u, QKTestLastExecutionError());
}

TEST_F(Files, DetailedListingsGiveEncodedNamesSizesTimesAndPermissions) {
    put("a b.txt", "abc");
    // The name is an e followed by the combining accent U+0301. Composed, the two become U+00E9,
    // whose UTF-8 bytes C3 A9 appear in the listing as %C3%A9.
    std::ofstream(folder / std::filesystem::path(u8"e\u0301.txt"), std::ios::binary) << "12345"; // listed in NFC
    put("ro.txt", "");
    std::filesystem::permissions(folder / "ro.txt", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    std::filesystem::create_directory(folder / "sub");
    // A line holds the encoded name, the size, an empty field, the times of creation, modification
    // and access, three empty fields and the permissions, and ends in a comma. In names a space
    // turns into "+", as in "a+b.txt".
    EXPECT_EQ("a+b.txt,3,,4102444800,4102444801,4102444802,,,,777,\n"
              "%C3%A9.txt,5,,4102444800,4102444801,4102444802,,,,777,\n"
              "ro.txt,0,,4102444800,4102444801,4102444802,,,,555,",
              listing(QKFilesGetDetailedFiles));
    // The ".." entry has no fields after it, even in the detailed form.
    EXPECT_EQ("..\nsub,0,,4102444800,4102444801,4102444802,,,,777,", listing(QKFilesGetDetailedFolders));
    EXPECT_EQ("..\nsub", listing(QKFilesGetFolders));
    EXPECT_EQ(kQKExecutionStatusNormal, ctx.status);
}

TEST_F(Files, AFolderThatCannotBeListedFailsThePropertyAndEmptiesTheFunction) {
    services.listable = false;
    EXPECT_EQ("", listing(QKFilesEvalDirectories));
    EXPECT_EQ(kQKExecutionStatusNormal, ctx.status);
    // All four properties have one signature, so a single loop covers them. Unlike the function
    // above, each must leave null and set the error status.
    for (auto property : {QKFilesGetFiles, QKFilesGetFolders, QKFilesGetDetailedFiles, QKFilesGetDetailedFolders}) {
        ctx.status = kQKExecutionStatusNormal;
        EXPECT_EQ("null", listing(property));
        EXPECT_EQ(kQKExecutionStatusError, ctx.status);
    }
    // Refused by secure mode, the property is refused by the disk check itself.
    services.listable = true;
    ctx.status = kQKExecutionStatusNormal;
    QKSecureModeForbidAll();
    EXPECT_EQ("null", listing(QKFilesGetDetailedFiles));
    EXPECT_EQ(679u, QKTestLastExecutionError());
}

TEST_F(Files, DeletingAnOpenFileClosesItFirst) {
    put("o.txt", "x");
    open("o.txt", kQKOpenModeRead, kQKFilesEncodingNative);
    QKStringRef path = Text("o.txt");
    // The file is still open when the delete is asked for. The operation has to take it out of the
    // table before removing it, since Windows may refuse to delete an open file and a stale entry
    // would remain in openFiles.
    QKFilesExecDeleteFile(ctx, path);
    QKValueRelease(path);
    EXPECT_EQ("", result());
    EXPECT_EQ("", openFiles());
    EXPECT_FALSE(std::filesystem::exists(folder / "o.txt"));
}

TEST_F(Files, LaunchesReachTheSystemAndAnApplicationStaysAProcess) {
    QKStringRef url = Text("http://x/a b"), doc = Text("c:/d.txt");
    QKNameRef app = Name("notepad.exe");
    QKFilesExecLaunchUrl(ctx, url);
    QKFilesExecLaunchDocument(ctx, doc);
    QKFilesExecLaunchApp(ctx, app, doc);
    // The first launch put notepad.exe into the process table, so this one is refused before it
    // reaches the services: the expected launches hold one process line, not two.
    QKFilesExecLaunchApp(ctx, app, nullptr);
    EXPECT_EQ("process is already open", result());
    const std::vector<std::string> expected = {"url http://x/a%20b", "document c:/d.txt",
                                               "process notepad.exe|c:/d.txt|1"};
    EXPECT_EQ(expected, services.launches);
    QKStringRef ids = nullptr;
    QKFilesEvalOpenProcessesIds(ctx, ids);
    EXPECT_EQ("4242", WorldText(ids));
    QKValueRelease(ids);
    QKValueRelease(url);
    QKValueRelease(doc);
    QKValueRelease(app);
}

// ---------------------------------------------------------------------------------------
// Pure rules.

TEST_F(Files, LaunchedUrlsArePercentEncodedOverTheirNativeCharacters) {
    struct Case {
        const char *url, *sent;
    };
    // é is sent as its single native byte, %E9, and not as the UTF-8 pair. Characters with a
    // meaning in a URL, such as ? = & #, pass unchanged, while quotes and angle brackets are
    // encoded. A file URL keeps even its space, and its scheme is recognised in capitals.
    const Case cases[] = {
        {"http://x/a b\xC3\xA9?q=1&r=(2)#f", "http://x/a%20b%E9?q=1&r=(2)#f"},
        {"FILE:c:/a b", "FILE:c:/a b"},
        {"http://x/\"<>", "http://x/%22%3C%3E"},
    };
    for (const Case &c : cases) {
        QKStringRef url = Text(c.url), sent = nullptr;
        ASSERT_TRUE(QKFilesEncodeLaunchUrl(url, sent));
        EXPECT_EQ(c.sent, WorldText(sent)) << c.url;
        QKValueRelease(url);
        QKValueRelease(sent);
    }
}

TEST_F(Files, SignalNumbersAndRegistryTypeNames) {
    // A leading minus is optional, so "-9" and "9" give the same number. Empty text gives 15, as
    // does the null passed after the loop.
    const std::pair<const char *, int32_t> signals[] = {{"-9", 9}, {"9", 9}, {"XFSZ", 1}, {"hup", 15}, {"", 15}};
    for (const auto &s : signals) {
        QKStringRef text = Text(s.first);
        EXPECT_EQ(s.second, QKFilesSignalNumber(ctx, text)) << s.first;
        QKValueRelease(text);
    }
    EXPECT_EQ(15, QKFilesSignalNumber(ctx, nullptr));
    // Names match without regard to case. An unknown name such as "nope" falls back to 1, the
    // number of "sz", and so does null; "none" is a known name and gives 0.
    const std::pair<const char *, uint32_t> types[] = {{"DWORD", 4}, {"dwordbigendian", 5}, {"qword", 11},
                                                       {"sz", 1},    {"multisz", 7},        {"none", 0},
                                                       {"nope", 1},  {"binary", 3},         {"expandsz", 2}};
    for (const auto &t : types) {
        QKStringRef text = Text(t.first);
        EXPECT_EQ(t.second, QKFilesRegistryTypeFromName(text)) << t.first;
        QKValueRelease(text);
    }
    EXPECT_EQ(1u, QKFilesRegistryTypeFromName(nullptr));
}

TEST_F(Files, WithoutARegistryServiceTheRegistryIsNotSupported) {
    QKStringRef key = Text("HKEY_CURRENT_USER\\Software\\x");
    QKValueRef value = nullptr;
    QKFilesEvalQueryRegistry(ctx, key, value);
    EXPECT_EQ("not supported", result());
    EXPECT_EQ("", WorldText(value));
    // Begins as true so that the failed deletion has to write false.
    bool done = true;
    QKFilesEvalDeleteRegistry(ctx, key, done);
    EXPECT_FALSE(done);
    EXPECT_EQ("not supported", result());
    QKValueRelease(value);
    QKValueRelease(key);
}

TEST_F(Files, SettingsKeepTheirDefaultsUntilSet) {
    QKStringRef value = nullptr;
    QKFilesGetFileType(ctx, value);
    EXPECT_EQ("ttxtTEXT", WorldText(value));
    // Each getter hands over a reference, so the variable is released before the next one fills
    // it.
    QKValueRelease(value);
    QKFilesGetSerialControlString(ctx, value);
    EXPECT_EQ("baud=9600 parity=N data=8 stop=1", WorldText(value));
    QKValueRelease(value);
    QKStringRef shell = Text("sh.exe");
    QKFilesSetShellCommand(ctx, shell);
    QKValueRelease(shell);
    QKFilesGetShellCommand(ctx, value);
    EXPECT_EQ("sh.exe", WorldText(value));
    QKValueRelease(value);
    // Takes "sh.exe" out again, so that the setting does not reach the tests that run later.
    QKFilesSetShellCommand(ctx, nullptr);
    uint32_t mask = 0;
    // An octal number, 63 in decimal, that has to come back unchanged.
    QKFilesSetUMask(ctx, 077);
    QKFilesGetUMask(ctx, mask);
    EXPECT_EQ(077u, mask);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Failures of the stream itself.

namespace {

// A file of a given size whose reads and writes fail, as a disk that has gone away does.
class FailingHandle : public QKMemoryFileHandle {
public:
    // The base class gets the real bytes, so the handle can still report their size although none
    // of them can be read.
    explicit FailingHandle(const std::string &bytes) : QKMemoryFileHandle(bytes.data(), uint32_t(bytes.size())) {}
    // No bytes together with false is what separates a failed read from the end of the file; a
    // reader that looks at the count alone would take it for the end.
    bool read(void *, uint32_t, uint32_t &r_count) override {
        r_count = 0;
        return false;
    }
    bool write(const void *, uint32_t) override { return false; }
};

} // namespace

TEST_F(Files, ReadsAndWritesThatFailSayErrorNeverEof) {
    // The size has to promise data that was not delivered; with an empty file, reaching the end
    // would be a correct answer.
    const std::string bytes(5000, 'x');
    struct Case {
        const char *what;
        uint32_t encoding;
        bool until_end;  // "until eof", else "for 10 bytes"
    };
    const Case cases[] = {
        {"binary until eof", kQKFilesEncodingBinary, true},
        {"text until eof", kQKFilesEncodingNative, true},
        {"binary for a count", kQKFilesEncodingBinary, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The entry is built by hand because opening by name would give a normal handle. After
        // Commit the operations find it under its name like any opened file.
        QKOpenEntry *entry = QKOpenTableReserve(QKopenfiles);
        ASSERT_NE(entry, nullptr);
        *entry = {};
        // This reference belongs to the entry; the name made further down is a separate one for
        // the calls and is released by the test.
        entry->name = Name("broken");
        entry->mode = kQKOpenModeUpdate;
        entry->text_mode = c.encoding;
        // One object serves both directions and is handed to the entry, as the test does not
        // delete it. Closing therefore has to treat the two pointers as a single handle.
        entry->read_handle = entry->write_handle = new FailingHandle(bytes);
        QKOpenTableCommit(QKopenfiles);

        QKNameRef n = Name("broken");
        QKFilesTimeout none = {0, 0};
        if (c.until_end) {
            // The one-character text 04 is how "until eof" is passed to the read operation.
            QKStringRef eot = Text("\x04");
            QKFilesExecReadFromFileOrDriverUntil(ctx, false, n, eot, none);
            QKValueRelease(eot);
        } else {
            QKFilesExecReadFromFileOrDriverFor(ctx, false, n, 10, kQKFilesUnitByte, none);
        }
        EXPECT_EQ("error reading file", result());
        QKStringRef text = Text("abc");
        QKFilesExecWriteToFileOrDriver(ctx, n, text, kQKFilesUnitChar);
        EXPECT_EQ("error writing file", result());
        QKValueRelease(text);
        QKValueRelease(n);
        // Closing must succeed after the failures. It also frees the name "broken" for the next
        // case.
        close("broken");
        EXPECT_EQ("", result());
    }
}
