// The button over a stack built in the test, with handlers that log the messages it sends
// and a clock of the test's own for the keyboard flash: defaults, the hilite per card
// (shared, per card, mixed), radio families of a layer and parent, check boxes released in
// and out, push buttons dragged in and out, Space, Return and Alt, the flash, activation
// of a radio button, find and count by kind, the per-card data operations and focus.
#include "objects/object_test_support.h"

#include "controls/button.h"
#include "objects/object_events.h"
#include "runtime/event_queue.h"
#include "stacks/card.h"
#include "stacks/group.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The flash's wait: the seconds asked and the hilite shown meanwhile.
struct FlashLog {
    std::vector<double> seconds;
    std::vector<bool> hilited_while_waiting;
    // Set by a test that wants the button's look sampled during the wait; while null, only the
    // seconds are recorded.
    QKButton *watched = nullptr;
    double clock = 0;
} g_flash;

// Stands in for the flash's wait through the QKButtonFlashWait pointer. It returns at once, so
// tests do not sleep, and since it runs in the middle of the flash it can record how the button is
// shown at that moment.
void TestFlashWait(double seconds) {
    g_flash.seconds.push_back(seconds);
    g_flash.clock += seconds;
    if (g_flash.watched != nullptr)
        g_flash.hilited_while_waiting.push_back(g_flash.watched->getStateBits(kQKButtonStateHilited));
}

constexpr uint32_t kKeyReturn = 0xff0d;

// Fixture that drives buttons by calling their event methods directly and reads the results from
// three places: the stored hilite, the state bits, and the log that the "logging" script fills.
class Buttons : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        MakeChain();
        card->setId(stack->newId());
        // The look and the wait function are globals that outlive the test, so their values are
        // kept for TearDown. Each test starts with look 5; those that need another look set it
        // themselves.
        saved_look = QKlookandfeel;
        QKlookandfeel = 5;
        QKbuttonstate = 0;
        QKmodifierstate = 0;
        QKbuttonpressed = false;
        saved_wait = QKButtonFlashWait;
        QKButtonFlashWait = TestFlashWait;
        // The flash log is a global too; a fresh one drops the waits and the watched button of the
        // test before.
        g_flash = FlashLog{};
        // Messages outside this list leave no trace in the log, so the exact comparisons in the
        // tests speak for these alone.
        ScriptDouble::define("logging", {logged("mouseDown"), logged("mouseUp"), logged("mouseRelease"),
                                         logged("mouseMove"), logged("focusIn"), logged("focusOut"),
                                         logged("menuPick")});
    }
    void TearDown() override {
        QKButtonFlashWait = saved_wait;
        QKlookandfeel = saved_look;
        QKbuttonstate = 0;
        QKmodifierstate = 0;
        ObjectWorld::TearDown();
    }
    // Builds a handler that appends the message name and its parameters, separated by spaces,
    // giving entries such as "mouseDown 1". The handler captures the fixture, so it must not run
    // after the fixture is gone.
    DoubleHandler logged(const std::string &name) {
        DoubleHandler h = On(name);
        h.body = [this, name](QKExecutionContext &, QKParameter *) {
            std::string entry = name;
            for (const std::string &p : ScriptDouble::last_parameters)
                entry += " " + p;
            log.push_back(entry);
            // A normal status tells the sender that the message was handled without an error.
            return uint32_t(kQKExecutionStatusNormal);
        };
        return h;
    }
    // A button on the card (or in the group), opened, with the logging script.
    QKButton *add(const char *name, QKRectangle rect, uint32_t style = kQKButtonStylePlain, QKGroup *group = nullptr) {
        QKButton *b = new QKButton;
        b->assignNameFromCString(name);
        b->setId(stack->newId());
        // The style bits are cleared first, so that the requested style replaces the default
        // instead of being mixed with it.
        b->setFlag(false, kQKButtonFlagStyle);
        b->setFlag(true, style);
        // Radio buttons get a hilite per card instead of the shared one.
        if (style == kQKButtonStyleRadio)
            b->setFlag(false, kQKButtonFlagSharedHilite);
        b->QKObject::setRect(rect);
        // A button in a group belongs to the group, though the stack still lists it among its
        // controls; otherwise the stack is the parent and the card holds it.
        if (group != nullptr) {
            stack->appendControl(b);
            group->appendChild(b);
        } else {
            b->setParent(stack);
            stack->appendControl(b);
            card->addControl(b);
        }
        SetScript(b, "logging");
        // A group's button is opened here. Tests open a card's button themselves, which lets them
        // change flags first, as the autoArm and card data tests do.
        if (group != nullptr)
            b->open();
        return b;
    }
    void press(QKButton *b, int16_t x, int16_t y) {
        // The pointer is moved before the button state is set, so the move is seen with no mouse
        // button held and the press then happens at a known place.
        b->mouseMove(x, y);
        QKbuttonstate = 1;
        b->mouseDown(1);
    }
    void moveTo(QKButton *b, int16_t x, int16_t y) { b->mouseMove(x, y); }
    void release(QKButton *b, int16_t x, int16_t y) {
        // Places the pointer without going through mouseMove, and clears the button state before
        // mouseUp, so the release is judged by the position given here.
        b->setLastMouse(x, y);
        QKbuttonstate = 0;
        b->mouseUp(1);
    }
    void click(QKButton *b) {
        const QKRectangle &r = b->getRect();
        // Two pixels in from the top left corner, so the button must be larger than that for the
        // click to land inside; {10, 10, 80, 20} is clicked at 12,12.
        press(b, int16_t(r.x + 2), int16_t(r.y + 2));
        release(b, int16_t(r.x + 2), int16_t(r.y + 2));
    }
    // Reads the run-time state that the button is drawn from, which can differ from the stored
    // value given by getHilite: a held push button is shown hilited, and a mixed one is stored
    // true but not shown hilited.
    bool shownHilited(QKButton *b) { return b->getStateBits(kQKButtonStateHilited); }

    std::vector<std::string> log;
    uint16_t saved_look = 2;
    void (*saved_wait)(double) = nullptr;
};

TEST_F(Buttons, ANewButtonIsASharedAutoHiliteThreeDPushButton) {
    QKControl plain;
    QKButton b;
    // Measured against a plain control, so a change of the control's own defaults does not break
    // this test, while a change of the bits that a button adds does.
    EXPECT_EQ(b.getFlags(), plain.getFlags() | 0xe005a200u);
    EXPECT_EQ(b.getStyle(), kQKButtonStylePlain);
    EXPECT_EQ(b.getMenuHistory(), 1);
    EXPECT_EQ(b.getMenuLines(), 5);
    EXPECT_EQ(b.getMenuMouseButton(), 1);
    EXPECT_EQ(b.getMenuMode(), kQKMenuModeNone);
    EXPECT_EQ(b.getIcons(), nullptr);
    EXPECT_FALSE(b.getFlag(kQKButtonFlagShowIcon));
    EXPECT_EQ(std::string(b.getTypeString()), "button");
    EXPECT_EQ(b.getType(), kQKObjectTypeButton);
}

TEST_F(Buttons, TheCopyTakesTheRecordFieldsButNoMenuOrHover) {
    QKButton source;
    QKStringRef label = Str("Go"), text = Str("a\nb");
    source.setLabelText(label);
    source.setMenuTextRef(text);
    source.setFamily(3);
    source.setAccelerator('g', 2);
    source.setMnemonicValue(1);
    source.setIconId(kQKButtonIconHover, 77);
    source.setIconGravity(4);
    source.setHover(true);
    source.setHilite(5, 1);
    QKButton copy(source);
    EXPECT_EQ(Text(copy.getLabelText()), "Go");
    EXPECT_EQ(Text(copy.getMenuText()), "a\nb");
    EXPECT_EQ(copy.getFamily(), 3);
    EXPECT_EQ(copy.getAcceleratorKey(), 'g');
    EXPECT_EQ(copy.getIconId(kQKButtonIconHover), 77u);
    EXPECT_EQ(copy.getIconGravity(), 0) << "gravity starts at 0";
    EXPECT_FALSE(copy.isHovering());
    EXPECT_EQ(copy.getMenuStack(), nullptr);
    // The source changes after the copy was made; a copy that shared its records would now read
    // false.
    source.setHilite(5, 0);
    EXPECT_TRUE(copy.getHilite(5)) << "the card records are copies";
    QKValueRelease(label);
    QKValueRelease(text);
}

TEST_F(Buttons, SharedHiliteIsOneForAllCardsAndUnsharedOneACard) {
    QKButton *b = add("b", {10, 10, 80, 20});
    b->open();
    // No card with this id is made; the hilite is looked up by number, so the test needs no second
    // card.
    uint32_t here = card->getId(), there = here + 100;
    ASSERT_TRUE(b->getFlag(kQKButtonFlagSharedHilite));
    b->setHilite(there, 1);
    EXPECT_TRUE(b->getHilite(here)) << "shared: set on another card, hilited here too";
    EXPECT_TRUE(shownHilited(b)) << "the shared record counts as the current card's";
    // From here on the lookup goes by card id. The value set above sits in the shared record, so
    // the other card has none of its own and reads false.
    b->setFlag(false, kQKButtonFlagSharedHilite);
    EXPECT_FALSE(b->getHilite(there)) << "a card never visited reads false";
    // setHilite returns whether the shown state changed. The button may still be shown hilited
    // from the shared record, in which case false is right, so either answer is accepted as long
    // as the button ends up hilited.
    EXPECT_TRUE(b->setHilite(here, 1) || shownHilited(b));
    b->setHilite(there, 0);
    EXPECT_TRUE(b->getHilite(here));
    EXPECT_FALSE(b->getHilite(there));
    EXPECT_TRUE(shownHilited(b)) << "a change on another card leaves the shown state";
}

TEST_F(Buttons, MixedShowsTheMixedLookStoresTrueAndReopensHilited) {
    QKButton *b = add("b", {10, 10, 80, 20});
    b->open();
    // The value 2 means mixed. The card record can hold only true or false, so it takes true, and
    // the mixed look lives in the state bits alone.
    EXPECT_TRUE(b->setHilite(0, 2));
    EXPECT_TRUE(b->getStateBits(kQKButtonStateMixed));
    EXPECT_FALSE(shownHilited(b));
    EXPECT_TRUE(b->getHilite(0));
    // Closing and opening builds the state again from the card record, so the mixed look is gone
    // and the stored true is shown as an ordinary hilite.
    b->close();
    b->open();
    EXPECT_TRUE(shownHilited(b));
    EXPECT_FALSE(b->getStateBits(kQKButtonStateMixed));
    EXPECT_FALSE(b->setHilite(0, 1)) << "already hilited: the state does not change";
}

TEST_F(Buttons, ClickingAFamilyMemberUnhilitesItsFamilyOfTheSameLayerAndParentOnly) {
    QKButton *a = add("a", {0, 0, 50, 20}, kQKButtonStyleRadio);
    QKButton *b = add("b", {0, 30, 50, 20}, kQKButtonStyleRadio);
    QKButton *c = add("c", {0, 60, 50, 20}, kQKButtonStyleRadio);
    QKButton *other = add("other", {0, 90, 50, 20}, kQKButtonStyleRadio);
    for (QKButton *x : {a, b, c, other})
        x->open();
    // Three buttons share family 3 and one has family 4. With no radio group in this test, the
    // family number is what decides which hilites the click clears.
    a->setFamily(3), b->setFamily(3), c->setFamily(3), other->setFamily(4);
    a->setHilite(0, 1);
    other->setHilite(0, 1);
    click(b);
    EXPECT_TRUE(b->getHilite(0));
    EXPECT_FALSE(a->getHilite(0));
    EXPECT_FALSE(shownHilited(a)) << "the unhilited member's state follows";
    EXPECT_FALSE(c->getHilite(0));
    EXPECT_TRUE(other->getHilite(0)) << "family 4 is left alone";
    // The second click finds the button already hilited. A radio button does not toggle, otherwise
    // a family could be left with none chosen.
    click(b);
    EXPECT_TRUE(b->getHilite(0)) << "clicking a hilited radio button leaves it hilited";
}

TEST_F(Buttons, ARadioButtonInARadioGroupMakesTheGroupUnhiliteTheOthers) {
    QKGroup *g = new QKGroup;
    g->setId(stack->newId());
    g->setParent(stack);
    stack->appendControl(g);
    card->addControl(g);
    // No family number is set in this test, so the group's radio behaviour has to clear the other
    // button.
    g->setFlag(true, kQKGroupFlagRadioBehavior);
    g->open();
    QKButton *a = add("a", {0, 0, 50, 20}, kQKButtonStyleRadio, g);
    QKButton *b = add("b", {0, 30, 50, 20}, kQKButtonStyleRadio, g);
    a->setHilite(0, 1);
    click(b);
    EXPECT_TRUE(b->getHilite(0));
    EXPECT_FALSE(a->getHilite(0));
}

// Check boxes of the Windows 95 look change only when released inside.
TEST_F(Buttons, ACheckBoxTogglesOnlyWhenReleasedInside) {
    QKButton *box = add("box", {10, 10, 80, 20}, kQKButtonStyleCheckBox);
    box->open();
    // The box covers x 10 to 90 and y 10 to 30, so 20,15 is inside and 200,200 is outside.
    press(box, 20, 15);
    EXPECT_FALSE(box->getHilite(0)) << "nothing changes at the press";
    EXPECT_TRUE(QKbuttonpressed);
    moveTo(box, 200, 200);
    EXPECT_FALSE(QKbuttonpressed) << "outside, the press look goes";
    release(box, 200, 200);
    EXPECT_FALSE(box->getHilite(0));
    // A release outside is sent as mouseRelease instead of mouseUp. The focusIn comes first
    // because the press gives the button the keyboard focus; the next click logs none, since the
    // focus is already there.
    EXPECT_EQ(log, (std::vector<std::string>{"focusIn", "mouseDown 1", "mouseRelease 1"}));
    log.clear();
    click(box);
    EXPECT_TRUE(box->getHilite(0));
    EXPECT_EQ(log, (std::vector<std::string>{"mouseDown 1", "mouseUp 1"}));
    click(box);
    EXPECT_FALSE(box->getHilite(0)) << "a second click clears it";
}

TEST_F(Buttons, MotifCheckBoxesToggleAtThePress) {
    // Set before the press, as the look decides whether a check box changes at the press or at the
    // release.
    QKlookandfeel = 2;
    QKButton *box = add("box", {10, 10, 80, 20}, kQKButtonStyleCheckBox);
    box->open();
    press(box, 20, 15);
    EXPECT_TRUE(box->getHilite(0));
    // The release must not toggle a second time, which would undo the press.
    release(box, 20, 15);
    EXPECT_TRUE(box->getHilite(0)) << "a check box keeps what the press made";
}

TEST_F(Buttons, APushButtonShowsItsPressOnlyWhileInsideAndSendsMouseUpOnlyInside) {
    QKButton *b = add("push", {10, 10, 80, 20});
    b->open();
    press(b, 20, 15);
    EXPECT_TRUE(shownHilited(b));
    // With the button held, leaving and coming back switches the shown press off and on; the
    // stored hilite is not what changes, as the checks after the release show.
    moveTo(b, 200, 15);
    EXPECT_FALSE(shownHilited(b));
    moveTo(b, 30, 15);
    EXPECT_TRUE(shownHilited(b));
    release(b, 30, 15);
    EXPECT_FALSE(shownHilited(b));
    EXPECT_FALSE(b->getHilite(0));
    EXPECT_TRUE(b->getStateBits(kQKButtonStateVisited));
    press(b, 20, 15);
    moveTo(b, 200, 15);
    release(b, 200, 15);
    EXPECT_FALSE(b->getHilite(0));
    // The moves made while the mouse button was down add no mouseMove entries, although the script
    // has a handler for them.
    EXPECT_EQ(log, (std::vector<std::string>{"focusIn", "mouseDown 1", "mouseUp 1", "mouseDown 1", "mouseRelease 1"}))
        << "the press takes the keyboard focus once";
    EXPECT_FALSE(b->getStateBits(kQKButtonStatePressed));
}

TEST_F(Buttons, SpaceAndReturnActivateAsTheStateAllowsAndAltNeverDoes) {
    QKButton *b = add("push", {10, 10, 80, 20});
    b->open();
    // Space activates whether or not the button is armed, Return needs it armed, Alt stops both,
    // and another key such as x does nothing even when armed.
    struct Case {
        uint32_t key;
        uint16_t modifiers;
        bool armed;
        bool activates;
    } cases[] = {
        {' ', 0, false, true},        {' ', kQKModifierAlt, false, false}, {kKeyReturn, 0, false, false},
        {kKeyReturn, 0, true, true}, {kKeyReturn, kQKModifierAlt, true, false}, {'x', 0, true, false},
    };
    for (const Case &c : cases) {
        log.clear();
        // Set directly for each case, so neither the focus nor the case before decides whether the
        // button is armed.
        b->setState(c.armed, kQKButtonStateArmed);
        QKmodifierstate = c.modifiers;
        // Keys below 128 come with their character as text, Return with an empty text. The
        // temporary string lives until the end of the full expression, so its characters are still
        // valid while Str reads them.
        QKStringRef text = Str(c.key < 128 ? std::string(1, char(c.key)).c_str() : "");
        b->keyDown(text, c.key);
        QKValueRelease(text);
        // Activation is recognised by the mouseUp it sends; other entries in the log are not
        // looked at here.
        bool up = std::find(log.begin(), log.end(), "mouseUp 1") != log.end();
        EXPECT_EQ(up, c.activates) << c.key << " mods " << c.modifiers << " armed " << c.armed;
    }
    log.clear();
    QKmodifierstate = 0;
    b->setState(false, kQKButtonStateArmed);
    // The armed state was taken away above, so the default look alone has to let Return through.
    b->setDefaultLook(true);
    QKStringRef empty = Str("");
    b->keyDown(empty, kKeyReturn);
    QKValueRelease(empty);
    EXPECT_EQ(log, (std::vector<std::string>{"mouseUp 1"})) << "Return activates the default button";
}

TEST_F(Buttons, KeyboardActivationFlashesAPushButtonAndTogglesACheckBox) {
    QKButton *push = add("push", {10, 10, 80, 20});
    QKButton *box = add("box", {10, 40, 80, 20}, kQKButtonStyleCheckBox);
    push->open();
    box->open();
    g_flash.watched = push;
    push->activate(' ');
    // One entry means one wait of 0.2 seconds; no real time passes, as the wait is the test's own.
    EXPECT_EQ(g_flash.seconds, (std::vector<double>{0.2}));
    EXPECT_EQ(g_flash.hilited_while_waiting, (std::vector<bool>{true})) << "shown pressed during the flash";
    EXPECT_FALSE(shownHilited(push));
    EXPECT_FALSE(push->getHilite(0)) << "the flash leaves the hilite as it was";
    EXPECT_TRUE(push->getStateBits(kQKButtonStateVisited));
    g_flash.watched = box;
    box->activate(' ');
    // The count is still the 1 from the push button, so the check box was toggled without a wait.
    EXPECT_EQ(g_flash.seconds.size(), 1u) << "a check box does not flash";
    EXPECT_TRUE(box->getHilite(0));
    box->activate(' ');
    EXPECT_FALSE(box->getHilite(0));
    // Three activations, one mouseUp each: activating by key sends no mouseDown.
    EXPECT_EQ(log, (std::vector<std::string>{"mouseUp 1", "mouseUp 1", "mouseUp 1"}));
}

TEST_F(Buttons, ActivatingARadioButtonHilitesItAndUnhilitesItsFamily) {
    QKButton *a = add("a", {0, 0, 50, 20}, kQKButtonStyleRadio);
    QKButton *b = add("b", {0, 30, 50, 20}, kQKButtonStyleRadio);
    a->open(), b->open();
    a->setFamily(1), b->setFamily(1);
    a->setHilite(0, 1);
    // Activation has to clear the family just as a click does, though no mouse event takes place.
    b->activate(' ');
    EXPECT_TRUE(b->getHilite(0));
    EXPECT_FALSE(a->getHilite(0));
    EXPECT_TRUE(g_flash.seconds.empty());
}

TEST_F(Buttons, ADisabledButtonIsNotActivated) {
    QKButton *b = add("push", {10, 10, 80, 20});
    b->open();
    b->setFlag(true, kQKObjectFlagDisabled);
    // Called directly and not through keyDown, so the refusal has to come from activate itself.
    b->activate(' ');
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(g_flash.seconds.empty());
}

TEST_F(Buttons, KindsFortyEightAndFortyNineFindEveryButtonFiftyOnlyPulldowns) {
    QKButton plain, pulldown, popup;
    pulldown.setFlag(false, kQKButtonFlagStyle);
    pulldown.setFlag(true, kQKButtonStyleMenu);
    pulldown.setMenuModeValue(kQKMenuModePulldown);
    popup.setFlag(false, kQKButtonFlagStyle);
    popup.setFlag(true, kQKButtonStyleMenu);
    // The same menu style as the pulldown but another mode: the style alone is not enough for kind
    // 50.
    popup.setMenuModeValue(kQKMenuModePopup);
    pulldown.assignNameFromCString("File");
    struct Case {
        QKButton *button;
        uint32_t type;
        bool counted;
    } cases[] = {
        {&plain, 48, true},     {&plain, 49, true},     {&plain, 50, false},
        {&pulldown, 48, true},  {&pulldown, 49, true},  {&pulldown, 50, true},
        {&popup, 49, true},     {&popup, 50, false},
    };
    for (const Case &c : cases) {
        uint32_t n = 0;
        // count adds to the number passed in, so n starts at 0 for each case and ends at 1 when
        // the button matches.
        c.button->count(c.type, nullptr, n);
        EXPECT_EQ(n, c.counted ? 1u : 0u) << c.type;
        // With a countdown of 0 the first match is the one wanted, so a single matching button is
        // returned.
        uint32_t countdown = 0;
        EXPECT_EQ(c.button->findByNumber(c.type, countdown) != nullptr, c.counted) << c.type;
    }
    // Written in lower case while the button is named "File", so the lookup must ignore case.
    QKNameRef file = Name("file");
    EXPECT_EQ(pulldown.findByName(50, file), &pulldown);
    EXPECT_EQ(pulldown.findByName(49, file), &pulldown);
    EXPECT_EQ(popup.findByName(50, file), nullptr);
    QKValueRelease(file);
}

TEST_F(Buttons, CardDataTravelsAndIsReKeyedToTheCard) {
    QKButton *b = add("b", {10, 10, 80, 20});
    b->setFlag(false, kQKButtonFlagSharedHilite);
    b->open();
    uint32_t here = card->getId();
    b->setHilite(here, 1);
    // With false the caller gets a copy that it must delete, and the button keeps its record; with
    // true the record itself is taken out of the button and handed over.
    QKCardData *copy = b->getCardData(here, false);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->getHilite());
    QKCardData *taken = b->getCardData(here, true);
    ASSERT_NE(taken, nullptr);
    EXPECT_NE(taken, copy);
    delete copy;
    EXPECT_FALSE(b->getHilite(here)) << "the record was taken out; a new one reads false";
    // The id is changed on purpose: setCardData has to key the record to the card passed in,
    // whatever id it carries. The record then belongs to the button, so the test does not delete
    // it.
    taken->setId(0);
    b->setCardData(taken, here);
    EXPECT_TRUE(b->getHilite(here));
    EXPECT_TRUE(shownHilited(b)) << "setting the current card's record shows it";
    // A card without a record still gives one that reads false when a copy is asked for, and the
    // caller deletes it. Detaching gives null instead, since nothing is stored to take out.
    QKCardData *unknown = b->getCardData(here + 55, false);
    ASSERT_NE(unknown, nullptr);
    EXPECT_FALSE(unknown->getHilite());
    delete unknown;
    EXPECT_EQ(b->getCardData(here + 55, true), nullptr) << "nothing to detach";
}

TEST_F(Buttons, PurgeKeepsTheRecordsOfCardsThatHoldTheButton) {
    QKButton *b = add("b", {10, 10, 80, 20});
    b->setFlag(false, kQKButtonFlagSharedHilite);
    uint32_t here = card->getId();
    b->setHilite(here, 1);
    // No card of the stack has this id, so the purge must drop its record, while the record of the
    // card that holds the button stays.
    b->setHilite(here + 1000, 1);
    b->purgeCardData(stack);
    EXPECT_TRUE(b->getHilite(here));
    EXPECT_FALSE(b->getHilite(here + 1000));
    // With the flag on, card id 0 reaches the shared record. The purge then drops the record of
    // the current card as well, which shows once the flag is off again.
    b->setFlag(true, kQKButtonFlagSharedHilite);
    b->setHilite(0, 1);
    b->purgeCardData(stack);
    EXPECT_TRUE(b->getHilite(0));
    b->setFlag(false, kQKButtonFlagSharedHilite);
    EXPECT_FALSE(b->getHilite(here)) << "with sharedHilite only the shared record stays";
}

TEST_F(Buttons, FocusArmsTheButtonAndSendsFocusInAndOut) {
    QKButton *b = add("b", {10, 10, 80, 20});
    b->open();
    b->keyFocus();
    EXPECT_TRUE(b->getStateBits(kQKButtonStateFocused));
    EXPECT_TRUE(b->getStateBits(kQKButtonStateArmed));
    // The button already has the focus, so this call must not send a second focusIn; the log below
    // holds just one.
    b->keyFocus();
    b->keyUnfocus();
    EXPECT_FALSE(b->getStateBits(kQKButtonStateFocused | kQKButtonStateArmed));
    EXPECT_EQ(log, (std::vector<std::string>{"focusIn", "focusOut"}));
    b->setFlag(false, kQKObjectFlagTraversalOn);
    b->keyFocus();
    EXPECT_FALSE(b->getStateBits(kQKButtonStateFocused)) << "traversalOn off refuses the focus";
    EXPECT_FALSE(b->focusNext(true));
    // Under this look traversalOn is not enough: the same button is refused by focusNext until
    // autoArm is set.
    QKlookandfeel = 4;
    b->setFlag(true, kQKObjectFlagTraversalOn);
    EXPECT_FALSE(b->focusNext(true)) << "the Macintosh look: only default, autoArm and entry-field buttons";
    b->setFlag(true, kQKButtonFlagAutoArm);
    EXPECT_TRUE(b->focusNext(true));
}

TEST_F(Buttons, TheFocusBorderWidthFollowsTheLookAndTheDefaultLook) {
    QKButton *b = add("b", {10, 10, 80, 20});
    b->open();
    struct Case {
        uint16_t look;
        bool default_look, focused;
        uint16_t width;
    } cases[] = {{5, false, false, 0}, {5, true, false, 1}, {4, true, false, 4},
                 {2, true, false, 4},  {2, true, true, 6},  {2, false, true, 2}};
    for (const Case &c : cases) {
        QKlookandfeel = c.look;
        // The state bits are set directly, so the width is tested without sending focus messages
        // or changing which button is the default.
        b->setState(c.default_look, kQKButtonStateDefaultLook);
        b->setState(c.focused, kQKButtonStateFocused);
        EXPECT_EQ(b->getFocusBorderWidth(), c.width) << c.look << c.default_look << c.focused;
    }
}

// An autoArm button (a menu item) arms while the pointer is over it and disarms when it
// leaves; a hover icon makes a button hover until the pointer leaves it.
TEST_F(Buttons, AutoArmArmsUnderThePointerAndAHoverIconHovers) {
    QKButton *item = add("item", {10, 10, 80, 20});
    item->setFlag(true, kQKButtonFlagAutoArm);
    item->open();
    item->mouseMove(20, 15);
    EXPECT_TRUE(item->getStateBits(kQKButtonStateArmed));
    EXPECT_TRUE(item->getStateBits(kQKButtonStatePressed));
    item->mouseMove(25, 15);
    // This move is outside the button: it disarms the item and adds nothing to the log, which ends
    // with the move to 25.
    item->mouseMove(200, 15);
    EXPECT_FALSE(item->getStateBits(kQKButtonStateArmed | kQKButtonStatePressed));
    EXPECT_EQ(log, (std::vector<std::string>{"focusIn", "mouseMove 20.000000 15.000000", "mouseMove 25.000000 15.000000"}))
        << "an armed button hears the moves over it";
    QKButton *hover = add("hover", {10, 40, 80, 20});
    hover->open();
    hover->mouseMove(20, 45);
    EXPECT_FALSE(hover->isHovering()) << "no hover icon, no theme: no hovering";
    hover->setIconId(kQKButtonIconHover, 9);
    // Setting the icon does not start the hover by itself; the next move over the button does,
    // hence a second move one pixel further on.
    hover->mouseMove(21, 45);
    EXPECT_TRUE(hover->isHovering());
    hover->mouseUnfocus();
    EXPECT_FALSE(hover->isHovering());
}

} // namespace
