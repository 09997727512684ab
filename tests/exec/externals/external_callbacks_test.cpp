// Callbacks that reach the card and the display through the test plug-ins: the old
// generation's field and image entries in both encodings, its run-loop actions and wait,
// its rectangle conversions and its library entries; the new generation's object update.
#include "externals_test_support.h"

#include <cstdio>
#include <filesystem>

#include "runtime/display_test_support.h"
#include "runtime/globals.h"
#include "runtime/screen_lock.h"
#include "images/image.h"
#include "stacks/card.h"
#include "text/field/field.h"
#include "stacks/stack_window_recorder.h"

namespace {

std::string Text(const QKRectangle &r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

// "café" as the script and the plug-ins' UTF-8 records see it.
const std::string kCafe = "caf\xC3\xA9";

// A stack with field "F" holding "café" and image "I" on its card, open as with its window.
// "test which, e, a, b, c" calls entry e through the native record (which "N") or the UTF-8
// one and answers "ret:value|" followed by the field's text afterwards.
const char *kCardScript = "on setup\n"
                          "  put \"caf\" & numToCodepoint(233) into field \"F\"\n"
                          "  set the rect of field \"F\" to 10,10,110,40\n"
                          "  set the rect of image \"I\" to 200,100,260,140\n"
                          "  return the short id of field \"F\" & \",\" & the short id of image \"I\"\n"
                          "end setup\n"
                          "on test which, e, a, b, c\n"
                          "  if which is \"N\" then put oCallN(e, a, b, c) into r\n"
                          "  else put oCall(e, a, b, c) into r\n"
                          "  return r & \"|\" & field \"F\"\n"
                          "end test\n"
                          "on upd c, l, t, r, b\n"
                          "  if l is empty then return xUpdate(c)\n"
                          "  return xUpdate(c, l, t, r, b)\n"
                          "end upd\n";

class ExternalCallbacksTest : public ExternalsTest {
protected:
    QKStack *cardStack() {
        QKStack *s = stack("S", kCardScript, PluginPath("qkx_old") + "\n" + PluginPath("qkx_new"));
        EXPECT_NE(s->getExternalHandlers(), nullptr);
        // A view larger than the controls, so that no redraw is cut off.
        s->QKObject::setRect({0, 0, 640, 480});
        s->configureView(false);
        EXPECT_TRUE(s->realizeWindow());
        s->open();
        QKCard *card = s->getCurrentCard();
        card->setSize(400, 300);
        card->open();
        QKdefaultstack = s;
        QKField *field = new QKField;
        field->assignNameFromCString("F");
        QKImage *image = new QKImage;
        image->assignNameFromCString("I");
        for (QKControl *control : {static_cast<QKControl *>(field), static_cast<QKControl *>(image)}) {
            control->setId(s->newId());
            s->appendControl(control);
            card->addControl(control);
        }
        std::string ids = send(s, "setup");
        EXPECT_EQ(QKTestExecutionErrors(), "");
        size_t comma = ids.find(',');
        field_id = ids.substr(0, comma);
        image_id = comma != std::string::npos ? ids.substr(comma + 1) : "";
        return s;
    }
    // The stack's pending redraw, emptied first by drawing the window.
    void clearDirty(QKStack *s) {
        s->updateWindow();
        QKRedrawClearPending();
    }
    std::string dirty(QKStack *s) { return Text(s->getDirtyRect()); }

    stack_window_test::StackWindowRecorder windows;
    std::string field_id, image_id;
};

struct FieldCase {
    std::string call;     // test's arguments
    std::string expected; // "ret:value|field text"
};

TEST_F(ExternalCallbacksTest, FieldEntriesReadAndWriteTheCardsFieldsInTheirEncodings) {
    QKStack *s = cardStack();
    ASSERT_FALSE(field_id.empty());
    // Every getter answers "café": through the native record the native entries' bytes read
    // back as native text, through the UTF-8 record the UTF-8 entries' as UTF-8; an entry
    // writing the other encoding would show "cafÃ©" or a broken character.
    const FieldCase cases[] = {
        {"\"N\",8,\"F\"", "0:" + kCafe + "|" + kCafe},
        {"\"N\",9,\"F\"", "0:" + kCafe + "|" + kCafe},
        {"\"N\",8,1", "0:" + kCafe + "|" + kCafe},
        {"\"N\",8,\"F\",\"true\"", "0:" + kCafe + "|" + kCafe},
        // "false" looks among the background's fields, which hold none.
        {"\"N\",8,\"F\",\"false\"", "1:|" + kCafe},
        {"\"N\",8,\"nosuch\"", "1:|" + kCafe},
        {"\"N\",10," + field_id, "0:" + kCafe + "|" + kCafe},
        {"\"N\",10,\"F\"", "1:|" + kCafe},
        {"\"U\",32,\"F\"", "0:" + kCafe + "|" + kCafe},
        {"\"U\",33,\"F\",\"true\"", "0:" + kCafe + "|" + kCafe},
        {"\"U\",34," + field_id, "0:" + kCafe + "|" + kCafe},
        {"\"U\",32,\"nosuch\"", "1:|" + kCafe},
        // The setters read the new text as UTF-8 in both encodings of the name.
        {"\"U\",11,\"F\",\"\",\"na\xC3\xAFve\"", "0:|na\xC3\xAFve"},
        {"\"U\",12,\"F\",\"\",\"two\"", "0:|two"},
        {"\"U\",13," + field_id + ",\"\",\"thr\xC3\xA9" "e\"", "0:|thr\xC3\xA9" "e"},
        {"\"U\",11,\"nosuch\",\"\",\"lost\"", "1:|thr\xC3\xA9" "e"},
        {"\"U\",35,\"F\",\"true\",\"five\"", "0:|five"},
        {"\"U\",36,\"F\",\"\",\"six\"", "0:|six"},
        {"\"U\",37," + field_id + ",\"\",\"s\xC3\xA9ven\"", "0:|s\xC3\xA9ven"},
        {"\"U\",35,\"F\",\"false\",\"lost\"", "1:|s\xC3\xA9ven"},
    };
    for (const FieldCase &c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(send(s, "test " + c.call), c.expected);
    }
    EXPECT_EQ(QKTestExecutionErrors(), "");
}

struct ImageCase {
    std::string call;
    std::string expected; // "ret:|..." and whether the image's area was dirtied
    bool redraws;
};

TEST_F(ExternalCallbacksTest, ImageEntriesRedrawTheImageTheyName) {
    QKStack *s = cardStack();
    ASSERT_FALSE(image_id.empty());
    const std::string image_area = "200,100,60,40";
    const ImageCase cases[] = {
        {"\"N\",14,\"I\"", "0:|" + kCafe, true},
        {"\"N\",15,1", "0:|" + kCafe, true},
        {"\"N\",16," + image_id, "0:|" + kCafe, true},
        // A chunk that names the image, and one naming a field, which is refused.
        {"\"N\",16,\"image \" & quote & \"I\" & quote", "0:|" + kCafe, true},
        {"\"N\",16,\"field \" & quote & \"F\" & quote", "1:|" + kCafe, false},
        {"\"N\",14,\"F\"", "1:|" + kCafe, false},
        {"\"N\",14,\"I\",\"false\"", "1:|" + kCafe, false},
        {"\"U\",38,\"I\",\"true\"", "0:|" + kCafe, true},
        {"\"U\",39,\"I\"", "0:|" + kCafe, true},
        {"\"U\",40," + image_id, "0:|" + kCafe, true},
        {"\"U\",40,\"image 1\"", "0:|" + kCafe, true},
        {"\"U\",40,\"image \" & quote & \"nosuch\" & quote", "1:|" + kCafe, false},
        {"\"U\",38,\"nosuch\"", "1:|" + kCafe, false},
    };
    for (const ImageCase &c : cases) {
        SCOPED_TRACE(c.call);
        clearDirty(s);
        ASSERT_EQ(dirty(s), "0,0,0,0");
        EXPECT_EQ(send(s, "test " + c.call), c.expected);
        EXPECT_EQ(dirty(s), c.redraws ? image_area : "0,0,0,0");
    }
    EXPECT_EQ(QKTestExecutionErrors(), "");
}

TEST_F(ExternalCallbacksTest, TheNewGenerationUpdatesAnImageWholeOrInPart) {
    QKStack *s = cardStack();
    struct UpdateCase {
        std::string call;
        std::string code;
        std::string area;
    } cases[] = {
        {"\"image \" & quote & \"I\" & quote", "0", "200,100,60,40"},
        // Left, top, right and bottom from the image's top-left corner.
        {"\"image \" & quote & \"I\" & quote, 5, 6, 25, 16", "0", "205,106,20,10"},
        {"\"image 1\", 0, 0, 60, 40", "0", "200,100,60,40"},
        {"\"field \" & quote & \"F\" & quote", "0", "10,10,100,30"},
        // A card is no control: nothing is redrawn, and no error.
        {"\"this card\"", "0", "0,0,0,0"},
    };
    for (const UpdateCase &c : cases) {
        SCOPED_TRACE(c.call);
        clearDirty(s);
        ASSERT_EQ(dirty(s), "0,0,0,0");
        EXPECT_EQ(send(s, "upd " + c.call), c.code);
        EXPECT_EQ(dirty(s), c.area);
    }
    EXPECT_EQ(QKTestExecutionErrors(), "");
}

// ---------------------------------------------------------------------------------------
// Run-loop actions and the wait.

TEST_F(ExternalCallbacksTest, ARunloopActionRunsOnEachWaitUntilRemoved) {
    QKStack *s = stack("S", "on test op\n  return oRunloop(op)\nend test\n", PluginPath("qkx_old"));
    std::string before = send(s, "test \"wait\"");
    int runs = std::atoi(before.substr(before.find(':') + 1).c_str());
    EXPECT_EQ(send(s, "test \"add\""), "0:" + std::to_string(runs));
    // The wait gives the display a pass at least, and the action runs on it.
    std::string waited = send(s, "test \"wait\"");
    int after_add = std::atoi(waited.substr(waited.find(':') + 1).c_str());
    EXPECT_EQ(waited.substr(0, 2), "0:");
    EXPECT_GT(after_add, runs) << waited;
    EXPECT_EQ(send(s, "test \"remove\""), "0:" + std::to_string(after_add));
    EXPECT_EQ(send(s, "test \"wait\""), "0:" + std::to_string(after_add));
    // Removing it again, or a handle never registered, does nothing.
    EXPECT_EQ(send(s, "test \"remove\""), "0:" + std::to_string(after_add));
}

TEST_F(ExternalCallbacksTest, TheWaitEndsAtTheFirstEventOrAfterAMinute) {
    QKStack *s = stack("S", "on test op\n  return oRunloop(op)\nend test\n", PluginPath("qkx_old"));
    double start = FakeDisplayPlatform::now;
    send(s, "test \"wait\"");
    EXPECT_DOUBLE_EQ(FakeDisplayPlatform::now - start, 60.0);
    // Woken after 2 seconds: it returns then.
    FakeDisplayPlatform::wake_after = 2.0;
    start = FakeDisplayPlatform::now;
    send(s, "test \"wait\"");
    EXPECT_DOUBLE_EQ(FakeDisplayPlatform::now - start, 2.0);
}

// ---------------------------------------------------------------------------------------
// Rectangles between the card and the screen.

TEST_F(ExternalCallbacksTest, RectanglesConvertBetweenTheCardAndTheScreen) {
    QKStack *s = stack("S",
                       "on test pEntry, pWindow, pX, pY, pWidth, pHeight\n"
                       "  return oRect(pEntry, pWindow, pX, pY, pWidth, pHeight)\n"
                       "end test\n",
                       PluginPath("qkx_old"));
    s->setRect({40, 30, 300, 200});
    ASSERT_TRUE(s->realizeWindow());
    QKRectangle window = {};
    s->getWindowRect(window);
    char handle[32];
    std::snprintf(handle, sizeof handle, "%llu", (unsigned long long)reinterpret_cast<uintptr_t>(s->getWindow()));
    std::string w = handle;
    std::string to_screen = std::to_string(10 + window.x) + "," + std::to_string(20 + window.y) + ",30,40";
    EXPECT_EQ(send(s, "test 26," + w + ",10,20,30,40"), "0:" + to_screen) << QKTestExecutionErrors();
    EXPECT_EQ(send(s, "test 27," + w + "," + to_screen), "0:10,20,30,40");
    // Coordinates beyond 16 bits come back as the engine's rectangles hold them.
    EXPECT_EQ(send(s, "test 27," + w + "," + std::to_string(window.x - 5) + "," + std::to_string(window.y) +
                          ",70000,1"),
              "0:-5,0,4464,1");
    // A window that belongs to no stack: ret 1 and the rectangle as it was.
    EXPECT_EQ(send(s, "test 26,12345,10,20,30,40"), "1:10,20,30,40");
    EXPECT_EQ(send(s, "test 27,0,10,20,30,40"), "1:10,20,30,40");
}

// ---------------------------------------------------------------------------------------
// Libraries.

TEST_F(ExternalCallbacksTest, LibrariesLoadResolveAndUnload) {
    QKStack *s = stack("S", "on test p, n\n  return oLibrary(p, n)\nend test\n", PluginPath("qkx_old"));
    // The plug-in's own library by its absolute path: its own function comes back.
    EXPECT_EQ(send(s, "test \"" + PluginPath("qkx_old") + "\",\"qkx_old_shutdowns\""), "0:0:2:0");
    EXPECT_EQ(send(s, "test \"" + PluginPath("qkx_new") + "\",\"QKExternalDescribe\""), "0:0:1:0");
    EXPECT_EQ(send(s, "test \"" + PluginPath("qkx_new") + "\",\"noSuchSymbol\""), "0:1:0:0");
    EXPECT_EQ(send(s, "test \"/nowhere/qkx_none" QK_PLUGIN_SUFFIX "\",\"x\""), "1:-1:0:-1");
}

TEST_F(ExternalCallbacksTest, ALibraryByRelativePathLoadsBesideTheEngineOnly) {
    namespace fs = std::filesystem;
    QKStack *s = stack("S", "on test p, n\n  return oLibrary(p, n)\nend test\n", PluginPath("qkx_old"));
    fs::path tmp = fs::path(std::getenv("QK_TEST_TMP") != nullptr ? std::getenv("QK_TEST_TMP") : "/tmp") /
                   "callbacks_cwd";
    fs::remove_all(tmp);
    fs::create_directories(tmp / "planted");
    fs::copy_file(PluginPath("qkx_second"), tmp / "planted" / ("qkx_planted51" QK_PLUGIN_SUFFIX));
    fs::path old = fs::current_path();
    fs::current_path(tmp);
    services.requests.clear();
    // Present in the current folder only: not loaded, and never asked for as given.
    EXPECT_EQ(send(s, "test \"planted/qkx_planted51" QK_PLUGIN_SUFFIX "\",\"QKExternalDescribe\""), "1:-1:0:-1");
    for (const std::string &request : services.requests)
        EXPECT_NE(request, "planted/qkx_planted51" QK_PLUGIN_SUFFIX);
    ASSERT_FALSE(services.requests.empty());
    EXPECT_EQ(services.requests.back(), std::string(QK_TEST_PLUGIN_DIR) + "/planted/qkx_planted51" QK_PLUGIN_SUFFIX);
    fs::current_path(old);
    // Beside the engine the same relative name loads.
    fs::create_directories(fs::path(QK_TEST_PLUGIN_DIR) / "beside51");
    fs::path beside = fs::path(QK_TEST_PLUGIN_DIR) / "beside51" / ("qkx_beside51" QK_PLUGIN_SUFFIX);
    if (!fs::exists(beside))
        fs::copy_file(PluginPath("qkx_second"), beside);
    EXPECT_EQ(send(s, "test \"beside51/qkx_beside51" QK_PLUGIN_SUFFIX "\",\"QKExternalDescribe\""), "0:0:1:0");
    fs::remove_all(tmp);
}

} // namespace
