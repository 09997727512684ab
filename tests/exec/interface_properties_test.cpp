// The Interface module's engine-wide properties that reach the display: what a display
// double is asked when the status icon, its menu and tool tip, the icon, the icon menu and
// the backdrop are set (and not asked when nothing changed), the polygon sides within the
// display's limit, and the state that engine open gives afresh after close.
#include "exec/interface_properties.h"

#include "engine_world.h"
#include "exec/global_property_accessors.h"
#include "images/image.h"
#include "images/image_builtin_icons.h"
#include "runtime/globals.h"
#include "script/global_properties.h"
#include "script/property_test_support.h"

#include <string>
#include <vector>

namespace {

// Turns each overridden request into one line of text in the order received, so a test can check
// which calls were made, their arguments and their sequence with a single vector comparison.
// getMaxPoints is the exception: it answers from a field and leaves no entry.
class RecordingDisplay : public QKDisplay {
public:
    std::vector<std::string> calls;
    // Tests set this directly. The polygon test shows that 1 does not act as a cap: with it, 20
    // sides read back as 20.
    uint16_t max_points = 1;

    void setIcon(uint32_t id) override { calls.push_back("icon " + std::to_string(id)); }
    void setIconMenu(QKStringRef menu) override { calls.push_back("iconMenu " + WorldText(menu)); }
    void setStatusIcon(uint32_t id, QKStringRef menu, QKStringRef tooltip) override {
        calls.push_back("statusIcon " + std::to_string(id) + " [" + WorldText(menu) + "] [" + WorldText(tooltip) +
                        "]");
    }
    void showBackdrop(uint32_t request) override { calls.push_back("show " + std::to_string(request)); }
    void hideBackdrop(uint32_t request) override { calls.push_back("hide " + std::to_string(request)); }
    // Colour channels are shifted down by 8 bits so that expectations can use 0 to 255: a full red
    // of 65535 is logged as 255. Of the pattern only its presence is logged, and the bitmap
    // argument is ignored.
    void configureBackdrop(const QKColor &color, void *pattern, QKImageBitmap *) override {
        calls.push_back("configure " + std::to_string(color.red >> 8) + "," + std::to_string(color.green >> 8) + "," +
                        std::to_string(color.blue >> 8) + (pattern != nullptr ? " pattern" : ""));
    }
    uint16_t getMaxPoints() override { return max_points; }
    void reloadSystemColors() override { calls.push_back("reload colours"); }
};

class InterfaceProperties : public EngineWorld {
protected:
    // The recorder goes in before the icons are opened, so the open already runs against it.
    // Opening must log nothing, since the first taken() of a test expects only the calls its own
    // set made.
    void SetUp() override {
        EngineWorld::SetUp();
        saved = QKdisplay;
        QKdisplay = &display;
        QKInterfaceEngineOpenIcons();
    }
    // Runs in reverse order of SetUp: the icons close while the recorder is still installed, then
    // the global pointer is put back, because the recorder is a member and dies with the fixture.
    void TearDown() override {
        QKInterfaceEngineCloseIcons();
        QKdisplay = saved;
        EngineWorld::TearDown();
    }
    // EXPECT_NE records a failure but does not return, so the null check is still needed; the
    // placeholder text keeps the caller's comparison going without a dereference.
    std::string get(uint32_t id) {
        const QKPropertyInfo *info = QKGlobalPropertyFind(id, false, false);
        EXPECT_NE(info, nullptr) << id;
        return info != nullptr ? FetchText(ctx, *info) : "<none>";
    }
    // False means either an unknown property or a value that was refused. The first also fails the
    // test through EXPECT_NE, so an EXPECT_FALSE on this result cannot pass by a missing entry.
    bool set(uint32_t id, const char *text) {
        const QKPropertyInfo *info = QKGlobalPropertyFind(id, false, false);
        EXPECT_NE(info, nullptr) << id;
        return info != nullptr && StoreText(ctx, *info, text);
    }
    // The display's calls since the last asking.
    std::vector<std::string> taken() {
        std::vector<std::string> out;
        // Swapping empties the log, so each check starts from nothing and leftovers from an
        // earlier step cannot satisfy it.
        out.swap(display.calls);
        return out;
    }

    RecordingDisplay display;
    QKDisplay *saved = nullptr;
    QKExecutionContext ctx;
};

using Calls = std::vector<std::string>;

TEST_F(InterfaceProperties, TheStatusIconIsShownWithItsMenuAndTipOnlyWhenSomethingChanged) {
    // A menu set while the icon id is still 0 is sent too, and each request carries all three
    // values, not just the changed one.
    ASSERT_TRUE(set(kQKPropertyStatusiconmenu, "Open"));
    EXPECT_EQ(taken(), (Calls{"statusIcon 0 [Open] []"}));
    ASSERT_TRUE(set(kQKPropertyStatusicon, "5"));
    ASSERT_TRUE(set(kQKPropertyStatusicontooltip, "Installer"));
    EXPECT_EQ(taken(), (Calls{"statusIcon 5 [Open] []", "statusIcon 5 [Open] [Installer]"}));
    ASSERT_TRUE(set(kQKPropertyStatusicon, "5"));
    EXPECT_EQ(taken(), Calls{}) << "the same id again shows nothing";
    // Going back to id 0 keeps the menu and tool tip, which are sent again with it.
    ASSERT_TRUE(set(kQKPropertyStatusicon, "0"));
    EXPECT_EQ(taken(), (Calls{"statusIcon 0 [Open] [Installer]"}));
    ASSERT_TRUE(set(kQKPropertyIcon, "7"));
    ASSERT_TRUE(set(kQKPropertyIconmenu, "Quit"));
    EXPECT_EQ(taken(), (Calls{"icon 7", "iconMenu Quit"}));
    EXPECT_EQ(get(kQKPropertyStatusicon) + " " + get(kQKPropertyIcon) + " " + get(kQKPropertyIconmenu), "0 7 Quit");
}

TEST_F(InterfaceProperties, TheBackdropIsConfiguredAndShownOrHidden) {
    ASSERT_TRUE(set(kQKPropertyBackdrop, "red"));
    EXPECT_EQ(taken(), (Calls{"configure 255,0,0", "show 0"}));
    ASSERT_TRUE(set(kQKPropertyBackdrop, "RED"));
    EXPECT_EQ(taken(), Calls{}) << "equal named colours are the same backdrop";
    // No image names a pattern yet: the pattern backdrop shows the default colour alone.
    ASSERT_TRUE(set(kQKPropertyBackdrop, "1234"));
    EXPECT_EQ(taken(), (Calls{"configure 0,0,0", "show 0"}));
    ASSERT_TRUE(set(kQKPropertyBackdrop, "none"));
    // Here the hide comes before the configure, while showing a colour configures first and then
    // shows.
    EXPECT_EQ(taken(), (Calls{"hide 0", "configure 0,0,0"}));
    // A refused value must leave both the display and the stored backdrop untouched.
    EXPECT_FALSE(set(kQKPropertyBackdrop, "no such colour"));
    EXPECT_EQ(taken(), Calls{});
    EXPECT_EQ(get(kQKPropertyBackdrop), "none");
}

TEST_F(InterfaceProperties, PolygonSidesStayWithinTheDisplaysLimitButNeverBelowThree) {
    const struct {
        uint16_t limit;
        const char *set;
        const char *read;
    } cases[] = {
        {8, "20", "8"}, {8, "5", "5"}, {8, "2", "3"}, {1, "20", "20"}, {1, "0", "3"}, {3500, "3500", "3500"},
    };
    for (const auto &c : cases) {
        display.max_points = c.limit;
        // Out-of-range values are accepted and adjusted, not refused: with a limit of 8, 20
        // becomes 8 and 2 becomes 3.
        ASSERT_TRUE(set(kQKPropertyPolysides, c.set));
        EXPECT_EQ(get(kQKPropertyPolysides), c.read) << c.limit << " " << c.set;
    }
}

TEST_F(InterfaceProperties, OpenStartsTheIconsAndBackdropAfreshAfterClose) {
    ASSERT_TRUE(set(kQKPropertyBackdrop, "10,20,30"));
    ASSERT_TRUE(set(kQKPropertyIcon, "7"));
    ASSERT_TRUE(set(kQKPropertyStatusicon, "9"));
    ASSERT_TRUE(set(kQKPropertyStatusiconmenu, "Open"));
    ASSERT_TRUE(set(kQKPropertyStatusicontooltip, "Tip"));
    ASSERT_TRUE(set(kQKPropertyIconmenu, "Quit"));
    QKInterfaceEngineCloseIcons();
    QKInterfaceEngineOpenIcons();
    EXPECT_EQ(get(kQKPropertyBackdrop), "none");
    EXPECT_EQ(get(kQKPropertyIcon) + " " + get(kQKPropertyStatusicon), "0 0");
    EXPECT_EQ(get(kQKPropertyStatusiconmenu) + get(kQKPropertyStatusicontooltip) + get(kQKPropertyIconmenu), "");
}

} // namespace

namespace {

// "Macintosh" reads the system colours again and makes the four built-in icons, once; the
// engine's close deletes them.
TEST_F(InterfaceProperties, TheMacintoshLookReloadsTheColoursAndMakesTheIconsOnce) {
    // The look is a global that outlives the fixture, so it is saved here and restored at the end.
    uint16_t saved_look = QKlookandfeel;
    QKInterfaceSetLookAndFeel(ctx, 5);
    // Discards whatever the first switch logged; only the change to 4 is under test.
    taken();
    EXPECT_EQ(QKImageGetBuiltinIcon(0), nullptr);
    QKInterfaceSetLookAndFeel(ctx, 4);
    EXPECT_EQ(taken(), std::vector<std::string>{"reload colours"});
    QKImage *first = QKImageGetBuiltinIcon(kQKBuiltinIconRadioOn);
    ASSERT_NE(first, nullptr);
    // Leaving the look and returning reloads the colours again but must hand back the same icon
    // pointer. The single entry expected below covers both calls, so the switch to 2 reloads
    // nothing.
    QKInterfaceSetLookAndFeel(ctx, 2);
    QKInterfaceSetLookAndFeel(ctx, 4);
    EXPECT_EQ(QKImageGetBuiltinIcon(kQKBuiltinIconRadioOn), first);
    EXPECT_EQ(taken(), std::vector<std::string>{"reload colours"});
    QKInterfaceEngineCloseIcons();
    EXPECT_EQ(QKImageGetBuiltinIcon(kQKBuiltinIconRadioOn), nullptr);
    // Opened again so that the close in TearDown has a matching open.
    QKInterfaceEngineOpenIcons();
    QKlookandfeel = saved_look;
}

} // namespace
