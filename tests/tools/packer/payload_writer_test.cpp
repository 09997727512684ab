#include "tools/packer/payload_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/foundation.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

class PayloadWriter : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QKFoundationInitialize());
        root = fs::path(QKTestTempDir()) / "payload_writer" / testing::UnitTest::GetInstance()->current_test_info()->name();
        std::error_code ec;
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
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    bool write(uint32_t &entries, std::string &error) {
        FILE *out = std::fopen((root / "payload.zip").string().c_str(), "w+b");
        if (out == nullptr)
            return false;
        auto tree = (root / "tree").u8string();
        bool ok = QKPackWritePayload(std::string(tree.begin(), tree.end()), out, entries, error);
        std::fclose(out);
        return ok;
    }
    fs::path root;
};

TEST_F(PayloadWriter, NativeNamesKeepWindows1252AndRefuseTheRest) {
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
    std::string binary;
    for (int i = 0; i < 200000; i++)
        binary.push_back(char((i * 2654435761u) >> 13));
    file("readme.txt", "hello\n");
    file("bin/data.bin", binary);
    file("bin/empty.dat", "");
    file("docs/deep/er/caf\xc3\xa9.txt", std::string(5000, 'x'));
    fs::create_directories(root / "tree" / "emptyfolder");
    uint32_t entries = 0;
    std::string error;
    ASSERT_TRUE(write(entries, error)) << error;
    // Four files and five folders.
    EXPECT_EQ(entries, 9u);
#ifndef _WIN32
    // Python's zipfile checks every CRC and compares every file with the tree; names without
    // the UTF-8 flag are taken as code page 437 there, so they are turned back into bytes.
    std::string script = "import zipfile,os,sys\n"
                         "root,arc=sys.argv[1],sys.argv[2]\n"
                         "z=zipfile.ZipFile(arc)\n"
                         "assert z.testzip() is None\n"
                         "for i in z.infolist():\n"
                         "  n=i.orig_filename.encode('cp437').decode('cp1252')\n"
                         "  p=os.path.join(root,n)\n"
                         "  if n.endswith('/'): assert os.path.isdir(p),n; continue\n"
                         "  assert open(p,'rb').read()==z.read(i),n\n"
                         "  assert i.compress_type==(0 if i.file_size==0 else 8),n\n"
                         "print(','.join(i.orig_filename.encode('cp437').decode('cp1252') for i in z.infolist()))\n";
    std::ofstream(root / "check.py") << script;
    std::string command = "python3 " + (root / "check.py").string() + " " + (root / "tree").string() + " " +
                          (root / "payload.zip").string() + " > " + (root / "out.txt").string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(root / "out.txt");
    std::string names;
    std::getline(in, names);
    EXPECT_EQ(names, "bin/,bin/data.bin,bin/empty.dat,docs/,docs/deep/,docs/deep/er/,docs/deep/er/caf\xc3\xa9.txt,"
                     "emptyfolder/,readme.txt");
#endif
}

TEST_F(PayloadWriter, AMissingFolderOrAnUnstorableNameFails) {
    uint32_t entries = 0;
    std::string error;
    FILE *out = std::fopen((root / "payload.zip").string().c_str(), "w+b");
    ASSERT_NE(out, nullptr);
    EXPECT_FALSE(QKPackWritePayload((root / "missing").string(), out, entries, error));
    EXPECT_NE(error.find("does not exist"), std::string::npos) << error;
    std::fclose(out);

    file("\xe6\x97\xa5.txt", "x");
    EXPECT_FALSE(write(entries, error));
    EXPECT_NE(error.find("Windows-1252"), std::string::npos) << error;
}

} // namespace
