// Font files: registered through the display, newest first, found caselessly; a file in use
// with the other flag is removed first; every change realises the cached fonts again.
#include "text_test_support.h"

#include "text/fonts/font.h"
#include "text/fonts/font_files.h"

namespace {

// Each test drives the font file list through Add and Remove, then reads back both sides of the
// result: List gives the registered paths and Calls gives what the display was asked to do. Paths
// and calls come out as joined text, so one comparison checks content, order and count.
// Registrations are not tied to the fixture object, so TearDown has to empty the list between
// tests.
class FontFiles : public TextWorld {
protected:
    void TearDown() override {
        uint32_t count = 0;
        QKStringRef *paths = nullptr;
        // This runs before TextWorld::TearDown because a removal still goes through the display.
        // The list hands over a reference to each path and the array itself, so both are given
        // back here.
        if (QKFontFileList(count, paths))
            for (uint32_t i = 0; i < count; i++) {
                QKFontFileRemove(paths[i]);
                QKValueRelease(paths[i]);
            }
        QKMemoryDeleteArray(paths);
        TextWorld::TearDown();
    }
    bool Add(const char *path, bool globally) {
        QKStringRef p = Str(path);
        bool ok = QKFontFileAdd(p, globally);
        QKValueRelease(p);
        return ok;
    }
    bool Remove(const char *path) {
        QKStringRef p = Str(path);
        bool ok = QKFontFileRemove(p);
        QKValueRelease(p);
        return ok;
    }
    std::string List() {
        uint32_t count = 0;
        QKStringRef *paths = nullptr;
        EXPECT_TRUE(QKFontFileList(count, paths));
        std::string out;
        for (uint32_t i = 0; i < count; i++) {
            out += (i ? "|" : "") + Text(paths[i]);
            QKValueRelease(paths[i]);
        }
        QKMemoryDeleteArray(paths);
        return out;
    }
    std::string Calls() {
        std::string out;
        for (const std::string &c : display->calls)
            out += (out.empty() ? "" : "; ") + c;
        // Clearing the log means the next Calls shows only what happened since this one.
        display->calls.clear();
        return out;
    }
};

TEST_F(FontFiles, AddedFilesAreListedNewestFirstAndRemovedOnce) {
    ASSERT_TRUE(Add("c:/f/a.ttf", false));
    ASSERT_TRUE(Add("c:/f/b.ttf", true));
    EXPECT_EQ(Calls(), "load c:/f/a.ttf privately; load c:/f/b.ttf globally");
    EXPECT_EQ(List(), "c:/f/b.ttf|c:/f/a.ttf");
    EXPECT_TRUE(Add("C:/F/A.TTF", false)) << "in use with that flag already";
    EXPECT_EQ(Calls(), "");
    EXPECT_TRUE(Remove("C:/F/a.ttf"));
    // The unload names the path as first registered, c:/f/a.ttf, not the spelling passed to
    // Remove.
    EXPECT_EQ(Calls(), "unload c:/f/a.ttf privately 1");
    EXPECT_EQ(List(), "c:/f/b.ttf");
    EXPECT_TRUE(Remove("c:/f/a.ttf")) << "not in use: nothing to do";
    EXPECT_EQ(Calls(), "");
}

TEST_F(FontFiles, TheOtherFlagRemovesTheFileFirst) {
    ASSERT_TRUE(Add("a.ttf", false));
    ASSERT_TRUE(Add("a.ttf", true));
    EXPECT_EQ(Calls(), "load a.ttf privately; unload a.ttf privately 1; load a.ttf globally");
    bool globally = false;
    QKStringRef path = Str("a.ttf");
    EXPECT_TRUE(QKFontFileFind(path, globally));
    EXPECT_TRUE(globally);
    QKValueRelease(path);
    EXPECT_EQ(List(), "a.ttf");
    // The removal fails: the file stays as it was.
    display->fail_unload = true;
    // Changing the flag needs an unload first. That unload fails, so the global registration stays
    // and no private one is made.
    EXPECT_FALSE(Add("a.ttf", false));
    EXPECT_EQ(List(), "a.ttf");
    EXPECT_FALSE(Remove("a.ttf"));
    EXPECT_EQ(List(), "a.ttf");
    // TearDown removes the file through this same display, so unloading must work again by then.
    display->fail_unload = false;
}

TEST_F(FontFiles, AFailedRegistrationLeavesTheListAsItWas) {
    display->fail_load = true;
    EXPECT_FALSE(Add("a.ttf", false));
    EXPECT_EQ(List(), "");
    display->fail_load = false;
    QKStringRef path = Str("a.ttf");
    // The path is made before the failure is armed, so its own allocation does not use it up.
    QKMemoryArmFailure(1, false);
    EXPECT_FALSE(QKFontFileAdd(path, false)) << "no record";
    QKMemoryArmFailure(0, false);
    QKValueRelease(path);
    EXPECT_EQ(Calls(), "load a.ttf privately");
    ASSERT_TRUE(Add("a.ttf", false));
    uint32_t count = 7;
    QKStringRef *paths = nullptr;
    QKMemoryArmFailure(1, false);
    EXPECT_FALSE(QKFontFileList(count, paths));
    QKMemoryArmFailure(0, false);
    EXPECT_EQ(paths, nullptr);
}

TEST_F(FontFiles, EveryChangeRealisesTheCachedFontsAgain) {
    QKGfxTestTextProvider text;
    FakePlatformFonts fonts;
    QKNameRef name = Name("Face");
    QKFont *font = nullptr;
    ASSERT_TRUE(QKFontCreate(name, 0, 12, font));
    EXPECT_EQ(QKFontGetHandle(font), nullptr) << "not there before the file";
    // The file brings the face.
    fonts.add("Face", QKGfxTestFace::proportional(12));
    ASSERT_TRUE(Add("face.ttf", false));
    ASSERT_NE(QKFontGetHandle(font), nullptr);
    EXPECT_EQ(font->getAscent(), 10);
    // The face goes before the file does, so the realisation that follows the removal finds
    // nothing.
    fonts.faces.clear();
    ASSERT_TRUE(Remove("face.ttf"));
    EXPECT_EQ(QKFontGetHandle(font), nullptr) << "gone with the file";
    // Three realisations match the three states looked at: before the file, with it, and after its
    // removal.
    EXPECT_EQ(fonts.realized.size(), 3u);
    QKFont::release(font);
    QKValueRelease(name);
}

} // namespace
