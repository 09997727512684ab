// The image representations' host as the Graphics module installs it: a referenced image that
// is no readable file is read as a URL through the default stack's "getURL", once, and a
// "file:" URL as the bytes of its file; secure mode
// keeps files closed; without a default stack nothing is fetched.
#include "exec/graphics.h"

#include "engine_world.h"
#include "exec/secure_mode.h"
#include "images/image_rep.h"
#include "platform/services/file_streams.h"
#include "stacks/stack_file_services.h"

#include <fstream>

namespace {

class ImageRepHost : public EngineWorld {
protected:
    void SetUp() override {
        EngineWorld::SetUp();
        folder = std::filesystem::path(QKTestTempDir()) / "image_rep_host" /
                 testing::UnitTest::GetInstance()->current_test_info()->name();
        std::error_code e;
        std::filesystem::remove_all(folder, e);
        std::filesystem::create_directories(folder);
        services.current = folder.generic_string();
        QKSystemSetServices(&services);
        QKnoui = true;
        QKPlatformResetForbiddenCategories();
        QKImageRepCacheInitialize();
        QKGraphicsInstallImageRepHost();
        QKdefaultstack = mainStack("Net", "on getURL puts fetched image\n");
    }
    void TearDown() override {
        QKImageRepSetHost(nullptr);
        QKdefaultstack = nullptr;
        QKPlatformResetForbiddenCategories();
        QKSystemSetServices(nullptr);
        EngineWorld::TearDown();
        std::error_code e;
        std::filesystem::remove_all(folder, e);
    }
    // What a referenced representation of the path reads, each of two times.
    std::string read(const std::string &path) {
        QKStringRef text = nullptr;
        StackFileServices::Make(path, text);
        QKImageRep *rep = nullptr;
        std::string out;
        if (QKImageRepCreateReferenced(text, text, rep)) {
            for (int i = 0; i < 2; i++) {
                QKFileHandle *stream = nullptr;
                if (!static_cast<QKReferencedImageRep *>(rep)->openStream(stream)) {
                    out += "[none]";
                    continue;
                }
                char buffer[64];
                uint32_t count = 0;
                QKSystemRead(buffer, sizeof buffer, stream, count);
                out += "[" + std::string(buffer, count) + "]";
                QKSystemCloseFile(stream);
            }
            rep->release();
        }
        QKValueRelease(text);
        return out;
    }
    uint32_t fetches() const {
        uint32_t n = 0;
        for (const std::string &call : calls())
            n += call.rfind("getURL", 0) == 0;
        return n;
    }

    StackFileServices services;
    std::filesystem::path folder;
};

TEST_F(ImageRepHost, AFileIsReadAndAnythingElseIsFetchedOnce) {
    std::ofstream(folder / "a.png", std::ios::binary) << "on disk";
    EXPECT_EQ("[on disk][on disk]", read((folder / "a.png").generic_string()));
    EXPECT_EQ(0u, fetches());
    EXPECT_EQ("[fetched image][fetched image]", read("http://example.com/a.png"));
    EXPECT_EQ(1u, fetches());
    EXPECT_EQ("getURL http://example.com/a.png", calls().back());
    // A "file:" URL of the engine's own is read as the file it names, byte for byte (read as
    // text, its CR LF would become LF).
    std::ofstream(folder / "b.png", std::ios::binary) << "\x89PNG\r\n\x1a\n";
    EXPECT_EQ("[\x89PNG\r\n\x1a\n][\x89PNG\r\n\x1a\n]", read("FILE:" + (folder / "b.png").generic_string()));
    EXPECT_EQ(1u, fetches());
}

TEST_F(ImageRepHost, SecureModeKeepsTheFileClosed) {
    std::ofstream(folder / "a.png", std::ios::binary) << "on disk";
    QKSecureModeForbidAll();
    // The path is no URL ("invalid URL"), so nothing at all is read.
    EXPECT_EQ("[none][none]", read((folder / "a.png").generic_string()));
}

TEST_F(ImageRepHost, WithoutADefaultStackNothingIsFetched) {
    QKdefaultstack = nullptr;
    EXPECT_EQ("[none][none]", read("http://example.com/a.png"));
    EXPECT_EQ(0u, fetches());
}

} // namespace
