/*
 * Packs small folder trees into a zip payload and checks the result three ways: with the engine's
 * archive reader, with a scan of the raw directory records and, off Windows, with Python's
 * zipfile. The fixture gives each test its own folder; a test fills it through file, packs it
 * through write and looks at payload.zip afterwards. The rules for single names are tested on
 * their own, as plain functions on strings. Failures are recognised by phrases in the error text,
 * so rewording a message in the packer can break a test here.
 */
#include "tools/packer/payload_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/foundation.h"
#include "formats/payload_archive.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

class PayloadWriter : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QKFoundationInitialize());
        // The folder carries the running test's name, so tests of this fixture do not see each
        // other's trees.
        root = fs::path(QKTestTempDir()) / "payload_writer" / testing::UnitTest::GetInstance()->current_test_info()->name();
        std::error_code ec;
        // Clears what an interrupted run may have left. The error_code form reports a failure
        // through ec instead of throwing.
        fs::remove_all(root, ec);
        fs::create_directories(root / "tree");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
        QKFoundationFinalize();
    }
    void file(const std::string &relative_utf8, const std::string &bytes) {
        fs::path path = root / "tree" / fs::u8path(relative_utf8);
        // Makes every missing parent, the tree folder included, so a test may remove the whole
        // tree and simply call file again.
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    bool write(uint32_t &entries, std::string &error, const QKPackPayloadOptions &options = {}) {
        // Mode w+b empties an earlier archive, so a test can call write more than once. If the
        // open fails, error is left as it was.
        FILE *out = std::fopen((root / "payload.zip").string().c_str(), "w+b");
        if (out == nullptr)
            return false;
        bool ok = QKPackWritePayload(tree(), out, options, entries, error);
        // Closing flushes the archive, which the tests then reopen by its path.
        std::fclose(out);
        return ok;
    }
    std::string tree() const {
        // u8string gives a std::string in C++17 and a std::u8string in C++20; copying by iterators
        // compiles with both.
        auto u8 = (root / "tree").u8string();
        return std::string(u8.begin(), u8.end());
    }
    // The entry names of the archive written last, read back by the local headers' order.
    std::vector<std::string> names() {
        std::ifstream in(root / "payload.zip", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> out;
        // PK 01 02 opens a record of the zip's central directory: 46 fixed bytes, then the name.
        // The bound keeps the reads of the fixed part inside the buffer.
        for (size_t at = bytes.find("PK\x01\x02"); at != std::string::npos && at + 46 <= bytes.size();
             at = bytes.find("PK\x01\x02", at + 46)) {
            // The name's length is a little-endian 16-bit value at offset 28: bytes 0D 00 give 13,
            // as for uninstall.exe. The casts to uint8_t keep a byte of 0x80 or more from being
            // sign-extended.
            size_t length = uint8_t(bytes[at + 28]) | size_t(uint8_t(bytes[at + 29])) << 8;
            out.push_back(bytes.substr(at + 46, length));
        }
        return out;
    }
    fs::path root;
};

TEST_F(PayloadWriter, NativeNamesKeepWindows1252AndRefuseTheRest) {
    // A character passes when Windows-1252 has a byte for it, so C3 A9 becomes E9. The fourth name
    // is valid UTF-8 but has no such byte, and FF can never occur in UTF-8. What native holds
    // after a refusal is not checked.
    struct Case {
        const char *utf8;
        bool ok;
        const char *native;
    } cases[] = {{"plain/name.txt", true, "plain/name.txt"},
                 {"caf\xc3\xa9.txt", true, "caf\xe9.txt"},
                 {"\xe2\x82\xac", true, "\x80"}, // the euro sign has a byte of its own
                 {"\xe6\x97\xa5.txt", false, ""},
                 {"bad\xff", false, ""}};
    for (const Case &c : cases) {
        std::string native;
        EXPECT_EQ(QKPackNativeName(c.utf8, native), c.ok) << c.utf8;
        if (c.ok) {
            EXPECT_EQ(native, c.native) << c.utf8;
        }
    }
}

TEST_F(PayloadWriter, AFolderBecomesAnArchiveThatAnotherReaderReadsBack) {
    // The product wraps modulo 2^32, which is well defined for unsigned, and the shift picks bits
    // 13 to 20. This gives varied bytes that are the same on every run, in contrast to the 5000
    // equal ones below.
    std::string binary;
    for (int i = 0; i < 200000; i++)
        binary.push_back(char((i * 2654435761u) >> 13));
    file("readme.txt", "hello\n");
    file("bin/data.bin", binary);
    file("bin/empty.dat", "");
    file("docs/deep/er/caf\xc3\xa9.txt", std::string(5000, 'x'));
    // No file implies this folder, so it survives only if folders get entries of their own.
    fs::create_directories(root / "tree" / "emptyfolder");
    uint32_t entries = 0;
    std::string error;
    ASSERT_TRUE(write(entries, error)) << error;
    // Four files and five folders.
    EXPECT_EQ(entries, 9u);
    {
        // The engine's reader finds the name beyond ASCII by its characters.
        std::ifstream in(root / "payload.zip", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        QKPayloadArchive *archive = nullptr;
        ASSERT_TRUE(QKPayloadArchiveOpen(bytes.data(), bytes.size(), archive));
        QKStringRef name = nullptr;
        // The name is passed in native bytes with its length: 13 for docs/deep/er/ and 8 for the
        // file, where the accented letter is one byte.
        ASSERT_TRUE(QKStringCreateWithNativeChars("docs/deep/er/caf\xe9.txt", 21, name));
        void *data = nullptr;
        uint32_t size = 0;
        EXPECT_TRUE(QKPayloadArchiveReadEntry(archive, name, data, size));
        EXPECT_EQ(std::string(static_cast<char *>(data), size), std::string(5000, 'x'));
        // The reader hands the entry over in a buffer that the caller releases with free.
        std::free(data);
        QKValueRelease(name);
        QKPayloadArchiveFree(archive);
    }
#ifndef _WIN32
    // Python's zipfile checks every CRC and compares every file with the tree; it reads a
    // name as UTF-8 when the record's flag says so (set exactly for a name beyond ASCII), and
    // as code page 437 otherwise.
    std::string script = "import zipfile,os,sys\n"
                         "root,arc=sys.argv[1],sys.argv[2]\n"
                         "z=zipfile.ZipFile(arc)\n"
                         "assert z.testzip() is None\n"
                         "for i in z.infolist():\n"
                         "  n=i.filename\n"
                         "  assert bool(i.flag_bits&0x800)==(not n.isascii()),n\n"
                         "  p=os.path.join(root,n)\n"
                         "  if n.endswith('/'): assert os.path.isdir(p),n; continue\n"
                         "  assert open(p,'rb').read()==z.read(i),n\n"
                         "  assert i.compress_type==(0 if i.file_size==0 else 8),n\n"
                         "print(','.join(i.filename for i in z.infolist()))\n";
    // The script also pins the compression: an empty file is stored (method 0), any other file is
    // deflated (method 8).
    std::ofstream(root / "check.py") << script;
    std::string command = "python3 " + (root / "check.py").string() + " " + (root / "tree").string() + " " +
                          (root / "payload.zip").string() + " > " + (root / "out.txt").string();
    // A failed assert ends Python with a non-zero status, so this one check covers every assertion
    // in the script.
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(root / "out.txt");
    std::string names;
    std::getline(in, names);
    // The order is checked too: a folder's entry comes before its contents, and files and folders
    // of one level are sorted together.
    EXPECT_EQ(names, "bin/,bin/data.bin,bin/empty.dat,docs/,docs/deep/,docs/deep/er/,docs/deep/er/caf\xc3\xa9.txt,"
                     "emptyfolder/,readme.txt");
#endif
}

TEST_F(PayloadWriter, AMissingFolderOrAnUnstorableNameFails) {
    uint32_t entries = 0;
    std::string error;
    FILE *out = std::fopen((root / "payload.zip").string().c_str(), "w+b");
    ASSERT_NE(out, nullptr);
    // The output file is open and valid here, so the missing source folder alone causes the
    // failure.
    EXPECT_FALSE(QKPackWritePayload((root / "missing").string(), out, {}, entries, error));
    EXPECT_NE(error.find("does not exist"), std::string::npos) << error;
    std::fclose(out);

    // One name without a Windows-1252 form fails the whole archive; the file is not silently left
    // out.
    file("\xe6\x97\xa5.txt", "x");
    EXPECT_FALSE(write(entries, error));
    EXPECT_NE(error.find("Windows-1252"), std::string::npos) << error;
}

TEST(PayloadNames, NamesThatCouldEscapeOrThatWindowsCannotHoldAreRefused) {
    struct Case {
        // Names are Windows-1252 bytes, not UTF-8. One letter before a colon at the start reads as
        // a drive (a:b), while in ab:c the colon is just a forbidden character. A device name
        // counts with any extension and in any case, but com and lpt need exactly one digit, so
        // com10 passes. That literal with a superscript is split in two because the hex escape
        // would otherwise swallow the 0.
        const char *name;
        // Part of the expected reason. It also fixes which rule wins: com³ with a trailing space
        // is refused for the space, but with .txt after the space it is refused as a device.
        const char *why; // empty: accepted
    } cases[] = {
        {"readme.txt", ""},
        {"docs/deep/", ""},
        {"a b/c.d", ""},
        {"console.txt", ""},
        {"com10", ""},
        {"conin", ""},
        {"com\xb9" "0", ""},
        {"com\xb4", ""}, // an acute accent, no superscript
        {"/etc/passwd", "absolute"},
        {"C:/x", "drive"},
        {"C:x", "drive"},
        {"../x", "\"..\""},
        {"sub/../../x", "\"..\""},
        {"a//b", "empty"},
        {"./a", "\".\""},
        {"a\\b", "backslash"},
        {"tab\there", "control character"},
        {"del\x7f", "control character"},
        {"a:b", "drive"},
        {"ab:c", "character :"},
        {"what?", "character ?"},
        {"trailing.", "dot or a space"},
        {"folder /x", "dot or a space"},
        {"con", "device"},
        {"sub/NUL.txt", "device"},
        {"Com3", "device"},
        {"lpt9.log", "device"},
        {"aux.d/", "device"},
        {"lpt0.txt", "device"},
        {"COM0", "device"},
        {"com\xb9", "device"}, // Windows-1252 superscripts one, two and three
        {"sub/LPT\xb2.log", "device"},
        {"com\xb3 ", "dot or a space"},
        {"com\xb3 .txt", "device"},
        {"CONIN$", "device"},
        {"conout$.txt", "device"},
    };
    for (const Case &c : cases) {
        std::string why;
        bool ok = QKPackCheckEntryName(c.name, why);
        EXPECT_EQ(ok, *c.why == '\0') << c.name << ": " << why;
        if (!ok) {
            // A name refused for the wrong reason fails as well.
            EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
        }
    }
}

TEST(PayloadNames, ADeviceIsNamedInUpperCaseUtf8) {
    struct Case {
        // The input is Windows-1252 and the result UTF-8, so B9 comes back as C2 B9. The extension
        // and the spaces before it are dropped first, which makes "conOut$ .x" CONOUT$. An empty
        // result means no device: conout lacks its dollar sign, com10 has two digits and comx has
        // none.
        const char *step, *device;
    } cases[] = {{"aux.exe", "AUX"},        {"Lpt0", "LPT0"},       {"com\xb9.exe", "COM\xc2\xb9"},
                 {"lpt\xb3", "LPT\xc2\xb3"}, {"conOut$ .x", "CONOUT$"}, {"conout", ""},
                 {"com10", ""},             {"comx", ""}};
    for (const Case &c : cases)
        EXPECT_EQ(QKPackDeviceName(c.step), c.device) << c.step;
}

TEST(PayloadNames, CaseIsFoldedAsWindowsFoldsIt) {
    EXPECT_EQ(QKPackFoldName("ReadMe.TXT"), "readme.txt");
    // Windows-1252: E acute, S caron, OE, Y diaeresis; the multiplication sign has no case.
    EXPECT_EQ(QKPackFoldName("\xc9\x8a\x8c\x9f\xd7"), "\xe9\x9a\x9c\xff\xd7");
}

TEST_F(PayloadWriter, AnEmptyFolderGivesAnArchiveOfNoEntriesThatOpens) {
    // Starts at 1 so that the 0 below shows that the packer set the count.
    uint32_t entries = 1;
    std::string error;
    ASSERT_TRUE(write(entries, error)) << error;
    // The packed folder itself gets no entry.
    EXPECT_EQ(entries, 0u);
    std::ifstream in(root / "payload.zip", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    QKPayloadArchive *archive = nullptr;
    ASSERT_TRUE(QKPayloadArchiveOpen(bytes.data(), bytes.size(), archive)) << QKPayloadLastError();
    EXPECT_EQ(archive->entry_count, 0u);
    QKPayloadArchiveFree(archive);
#ifndef _WIN32
    std::string command = "python3 -c \"import zipfile,sys; assert zipfile.ZipFile(sys.argv[1]).namelist()==[]\" " +
                          (root / "payload.zip").string();
    EXPECT_EQ(std::system(command.c_str()), 0);
#endif
}

TEST_F(PayloadWriter, AnEntryInMemoryIsPackedBesideTheFolders) {
    file("readme.txt", "x");
    QKPackPayloadOptions options;
    // Three mebibytes that exist only in memory; no file of this name is ever written to the tree.
    options.extra.push_back({"uninstall.exe", std::string(3 << 20, 'u'), {}});
    uint32_t entries = 0;
    std::string error;
    ASSERT_TRUE(write(entries, error, options)) << error;
    // Entries from memory are counted together with those of the folder.
    EXPECT_EQ(entries, 2u);
    EXPECT_EQ(names(), (std::vector<std::string>{"readme.txt", "uninstall.exe"}));
    std::ifstream in(root / "payload.zip", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    QKPayloadArchive *archive = nullptr;
    ASSERT_TRUE(QKPayloadArchiveOpen(bytes.data(), bytes.size(), archive));
    void *data = nullptr;
    uint32_t size = 0;
    QKStringRef name = nullptr;
    ASSERT_TRUE(QKStringCreateWithCString("uninstall.exe", name));
    EXPECT_TRUE(QKPayloadArchiveReadEntry(archive, name, data, size));
    EXPECT_EQ(std::string(static_cast<char *>(data), size), options.extra[0].bytes);
    std::free(data);
    QKValueRelease(name);
    QKPayloadArchiveFree(archive);
}

// The installer keeps its list under that name at the top of the target: an entry there of
// that name (in any case, a file, a folder or the uninstaller's) is refused with its name.
TEST_F(PayloadWriter, AnEntryNamedAsTheInstallListIsRefused) {
    // Each row sets exactly one of the three names, and the trace and the error check below rely
    // on that. The rule covers the top level and the whole name, so the copy in sub and the one
    // ending in .bak pass.
    struct Case {
        const char *file;   // made in the folder, or null
        const char *folder; // made in the folder, or null
        const char *extra;  // the name of an entry in memory, or null
        bool refused;
    } cases[] = {
        {"install-list.txt", nullptr, nullptr, true},
        {"Install-List.TXT", nullptr, nullptr, true},
        {nullptr, "install-list.txt", nullptr, true},
        {nullptr, nullptr, "install-list.txt", true},
        {"sub/install-list.txt", nullptr, nullptr, false},
        {"install-list.txt.bak", nullptr, nullptr, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file != nullptr ? c.file : c.folder != nullptr ? c.folder : c.extra);
        std::error_code ec;
        // All rows share one fixture, so a refused name left in the tree would make the later rows
        // fail.
        fs::remove_all(root / "tree", ec);
        fs::create_directories(root / "tree");
        // An ordinary file is present in every row, so the accepted rows have something to pack
        // besides the name under test.
        file("readme.txt", "x");
        if (c.file != nullptr)
            file(c.file, "a list of another's");
        if (c.folder != nullptr)
            fs::create_directories(root / "tree" / c.folder);
        QKPackPayloadOptions options;
        if (c.extra != nullptr)
            options.extra.push_back({c.extra, "the uninstaller", {}});
        uint32_t entries = 0;
        std::string error;
        EXPECT_EQ(write(entries, error, options), !c.refused) << error;
        if (c.refused) {
            EXPECT_NE(error.find("install list (install-list.txt)"), std::string::npos) << error;
            const char *name = c.file != nullptr ? c.file : c.folder != nullptr ? c.folder : c.extra;
            // The error must also quote the name as it was given, such as Install-List.TXT, beside
            // the fixed spelling in the phrase above.
            EXPECT_NE(error.find(name), std::string::npos) << error;
        }
    }
}

TEST_F(PayloadWriter, AnEntryInMemoryMayNotShadowAFileOfTheFolder) {
    file("Uninstall.EXE", "mine");
    QKPackPayloadOptions options;
    // Both names fold to uninstall.exe, so the entry in memory collides with the file just as two
    // files of the folder would.
    options.extra.push_back({"uninstall.exe", "the packer's", {}});
    uint32_t entries = 0;
    std::string error;
    EXPECT_FALSE(write(entries, error, options));
    EXPECT_NE(error.find("differ only in case"), std::string::npos) << error;
    // The message shows the spelling found in the folder, which tells the user which file to
    // rename.
    EXPECT_NE(error.find("Uninstall.EXE"), std::string::npos) << error;
}

TEST_F(PayloadWriter, TheOutputAndItsScratchFilesInsideTheFolderAreNotPacked) {
    file("keep.txt", "kept");
    file("out/installer.exe", "an earlier installer");
    file("out/installer.exe.payload.part", "");
    QKPackPayloadOptions options;
    auto u8 = (root / "tree" / "out" / "installer.exe").u8string();
    std::string output(u8.begin(), u8.end());
    // The paths to skip are full UTF-8 paths, not relative to the tree. The last one does not
    // exist on disk, which is no error.
    options.skip_utf8 = {output, output + ".payload.part", output + ".part"};
    uint32_t entries = 0;
    std::string error;
    ASSERT_TRUE(write(entries, error, options)) << error;
    // Only the files are skipped. Their folder is still packed, though nothing is left in it.
    EXPECT_EQ(names(), (std::vector<std::string>{"keep.txt", "out/"}));
}

#ifndef _WIN32
// The host file system holds what Windows cannot, so a folder made here shows each refusal.
TEST_F(PayloadWriter, AFileWindowsCannotHoldIsRefusedByItsName) {
    // One name for each rule: a device, a colon, a trailing dot, a backslash and a control
    // character. On these hosts a backslash is an ordinary character, so back\slash is one file
    // name.
    for (const char *name : {"sub/con.txt", "sub/a:b", "sub/dot.", "sub/back\\slash", "sub/bell\x07"}) {
        std::error_code ec;
        fs::remove_all(root / "tree", ec);
        // Recreates the tree folder removed above.
        file("fine.txt", "x");
        file(name, "x");
        uint32_t entries = 0;
        std::string error;
        EXPECT_FALSE(write(entries, error)) << name;
        EXPECT_NE(error.find("Windows cannot install"), std::string::npos) << error;
        EXPECT_NE(error.find(fs::path(name).filename().string()), std::string::npos) << error;
    }
}

TEST_F(PayloadWriter, NamesThatDifferOnlyInCaseAreRefused) {
    // The files differ in name; it is their folders that collide, because Windows would take Docs
    // and docs for one folder.
    file("Docs/a.txt", "one");
    file("docs/b.txt", "two");
    uint32_t entries = 0;
    std::string error;
    EXPECT_FALSE(write(entries, error));
    EXPECT_NE(error.find("differ only in case"), std::string::npos) << error;
    // Both spellings must be named, since either folder could be the one to rename.
    EXPECT_NE(error.find("Docs"), std::string::npos) << error;
    EXPECT_NE(error.find("docs"), std::string::npos) << error;
}

TEST_F(PayloadWriter, ADanglingLinkIsReportedAndALinkedFileIsPacked) {
    file("real.txt", "real");
    // The link is packed under its own name, beside its target.
    fs::create_symlink(root / "tree" / "real.txt", root / "tree" / "linked.txt");
    uint32_t entries = 0;
    std::string error;
    ASSERT_TRUE(write(entries, error)) << error;
    EXPECT_EQ(names(), (std::vector<std::string>{"linked.txt", "real.txt"}));

    // A link can be made to a target that does not exist. The two good entries are still there, so
    // the failure below shows that one dangling link stops the whole archive.
    fs::create_symlink(root / "tree" / "gone.txt", root / "tree" / "dangling.txt");
    EXPECT_FALSE(write(entries, error));
    EXPECT_NE(error.find("points nowhere"), std::string::npos) << error;
    EXPECT_NE(error.find("dangling.txt"), std::string::npos) << error;
}
#endif

} // namespace
