// The engine's small utilities: the tool choice, object name matching, the type words,
// the put defaults, the audio clip that plays and the busy cursor.
#include "object_test_support.h"

#include "objects/audio_clip.h"
#include "objects/engine_utilities.h"
#include "script/execution_globals.h"
#include "script/error_list.h"
#include "script/variable.h"

namespace {

// The button's script handles newTool, so a change of tool leaves a trace in ScriptDouble::calls.
class Utilities : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        MakeChain();
        SetScript(button, "tools");
        ScriptDouble::define("tools", {On("newTool")});
    }
    // Chooses by name (index 0) or by index; answers the context's status.
    uint32_t choose(const char *name, uint32_t index = 0) {
        QKExecutionContext ctx(button);
        QKStringRef s = name != nullptr ? Str(name) : nullptr;
        // Cleared on each choice, so calls afterwards holds only what this choice sent. The last
        // parameters are not cleared.
        ScriptDouble::calls.clear();
        QKChooseToolByIndexOrName(ctx, s, index);
        // The string is null when choosing by index, so the release has to accept null.
        QKValueReleaseAny(s);
        return ctx.status;
    }
};

TEST_F(Utilities, ToolsByTheirFirstThreeCharacters) {
    // Status 1 means chosen and 0 refused. The tool column is compared only in rows with status 1.
    // "rounded rectangle" is found by "rou" and gives tool 20, while "br" has fewer than three
    // characters and is refused. The largest index would pass a signed comparison as -1, so it
    // checks that the bound is unsigned.
    struct Case {
        const char *name;
        uint32_t index;
        uint32_t status;
        uint32_t tool;
    } cases[] = {
        {"pointer", 0, 1, 16},
        {"bro", 0, 1, 1},
        {"browser", 0, 1, 1},      // the first match: "browse"
        {"rounded rectangle", 0, 1, 20},
        {"und", 0, 1, 0},          // "undefined" is tool 0
        {"br", 0, 0, 0},           // too short: 61
        {"Pointer", 0, 0, 0},      // compared exactly
        {"xyz", 0, 0, 0},          // no such tool
        {nullptr, 26, 1, 26},      // by index
        {nullptr, 27, 0, 26},      // beyond the table: 61, no tool read
        {nullptr, 0xFFFFFFFFu, 0, 26},
    };
    for (const Case &c : cases) {
        // Errors add up in the global list; without this a refused row would also see the errors
        // of the rows before it.
        QKexecutionerrors->clear();
        EXPECT_EQ(choose(c.name, c.index), c.status) << (c.name ? c.name : "") << " " << c.index;
        if (c.status == 1)
            EXPECT_EQ(QKtool, c.tool) << (c.name ? c.name : "");
        else
            EXPECT_EQ(executionErrors(), "61,0,0") << (c.name ? c.name : "") << " " << c.index;
    }
}

TEST_F(Utilities, ANewToolSendsNewToolAndTheSameToolSendsNothing) {
    // Starts from a tool other than the pointer, so that the first choice is a real change, from 1
    // to 16.
    QKtool = 1;
    EXPECT_EQ(choose("pointer"), 1u);
    EXPECT_EQ(ScriptDouble::calls, std::vector<std::string>{"B.newTool"});
    EXPECT_EQ(ScriptDouble::last_parameters, std::vector<std::string>{"pointer"});
    EXPECT_EQ(QKoldtool, 1u);
    EXPECT_EQ(choose("poi"), 1u);
    EXPECT_TRUE(ScriptDouble::calls.empty());
    // Both choices name tool 16, so after the second one the old and the current tool are equal.
    // Code that compares them can't tell from this which tool came before the pointer.
    EXPECT_EQ(QKoldtool, 16u) << "the previous tool is taken even when nothing changes";
}

TEST_F(Utilities, ObjectNamesMatchByNameOrTypeWordAndQuotedName) {
    QKNameRef intro = Name("Intro");
    QKNameRef ok = Name("OK");
    // Two forms match, both ignoring case. A bare name must be the whole text, so "card Intro" is
    // taken as a name and fails. A quoted name needs the word for the given type before it and a
    // closing quote; what follows that quote, such as "of stack 2", is ignored. An empty name
    // matches nothing, not even an object whose name is empty.
    struct Case {
        const char *name;
        uint32_t type;
        QKNameRef object;
        bool matches;
    } cases[] = {
        {"card \"intro\"", 45, intro, true},
        {"CARD \"Intro\" of stack 2", 45, intro, true},
        {"intro", 45, intro, true},
        {"card Intro", 45, intro, false},
        {"button \"OK\"", 49, ok, true},
        {"button \"OK\"", 45, ok, false},
        {"butt\"OK\"", 49, ok, false},      // the quote inside the word
        {"button \"OKAY\"", 49, ok, false},
        {"button \"OK", 49, ok, false},      // no closing quote
        {"scrollbar \"OK\"", 51, ok, true},  // the words follow the type codes
        {"player \"OK\"", 52, ok, true},
        {"scrollbar \"OK\"", 52, ok, false},
        {"", 49, ok, false},
        {"button \"\"", 49, kQKEmptyName, false},
    };
    for (const Case &c : cases) {
        QKStringRef s = Str(c.name);
        EXPECT_EQ(QKObjectNameMatches(s, c.type, c.object), c.matches) << c.name << " " << c.type;
        QKValueRelease(s);
    }
    QKStringRef s = Str("button \"OK\"");
    EXPECT_FALSE(QKObjectNameMatches(s, 49, nullptr));
    // Type 200 lies far above the codes that have words, and must answer false like any other
    // mismatch.
    EXPECT_FALSE(QKObjectNameMatches(s, 200, ok));
    QKValueRelease(s);
    QKValueRelease(intro);
    QKValueRelease(ok);
}

TEST_F(Utilities, TypeWordsByTypeCode) {
    EXPECT_STREQ(QKObjectTypeWords[41], "stack");
    EXPECT_STREQ(QKObjectTypeWords[44], "background");
    EXPECT_STREQ(QKObjectTypeWords[49], "button");
    EXPECT_STREQ(QKObjectTypeWords[51], "scrollbar");
    EXPECT_STREQ(QKObjectTypeWords[52], "player");
    EXPECT_STREQ(QKObjectTypeWords[58], "field");
    // Codes without a word hold an empty string, not null: EXPECT_STREQ tells the two apart.
    for (uint32_t code : {0u, 40u, 46u, 48u, 50u})
        EXPECT_STREQ(QKObjectTypeWords[code], "") << code;
}

TEST_F(Utilities, PutDefaultsWriteTheMessageBox) {
    QKVariable *msg = QKVariable::findGlobal(QKN_msg);
    ASSERT_NE(msg, nullptr);
    QKExecutionContext ctx(button);
    QKStringRef old_text = Str("old"), value = Str("new");
    // Kinds 1 and 4 replace the text, 2 puts the value before it and 3 after it. Kinds 0 and 5
    // answer false and must leave the box as it was.
    struct Case {
        uint32_t kind;
        bool ok;
        const char *box;
    } cases[] = {
        {1, true, "new"},    {4, true, "new"},   {2, true, "newold"},
        {3, true, "oldnew"}, {0, false, "old"}, {5, false, "old"},
    };
    for (const Case &c : cases) {
        // Each row starts from "old" again; otherwise the text would grow from one row to the
        // next.
        msg->setValue(old_text);
        EXPECT_EQ(QKPutDefault(ctx, c.kind, value), c.ok) << c.kind;
        EXPECT_EQ(Text(msg->getValueRef()), c.box) << c.kind;
    }
    EXPECT_FALSE(QKPutDefaultUnsupported(ctx, 5, value));
    QKValueRelease(old_text);
    QKValueRelease(value);
}

// A clip whose end the test decides: play answers still_playing, and stop counts its calls before
// passing them on to the real clip.
class CountingClip : public QKAudioClip {
public:
    bool play() override { return still_playing; }
    void stop(bool flag) override {
        stops++;
        QKAudioClip::stop(flag);
    }
    ~CountingClip() override { deleted = true; }
    bool still_playing = true;
    int stops = 0;
    // Static, because it is read after the clip itself is gone; a test must clear it before use.
    static inline bool deleted = false;
};

TEST_F(Utilities, TheClipThatStopsTellsItsStackAndADisposableClipGoes) {
    SetScript(card, "card");
    ScriptDouble::define("card", {On("playStopped")});
    // The test never deletes this clip: being disposable, it is deleted by the poll that finds it
    // stopped.
    CountingClip *clip = new CountingClip;
    clip->assignNameFromCString("chime");
    clip->setDisposable(true);
    CountingClip::deleted = false;
    QKplayingaudioclip = clip;
    QKaudioclipnotifystack = stack;
    QKAudioClipPollCurrent();
    EXPECT_EQ(QKplayingaudioclip, clip) << "still playing";
    clip->still_playing = false;
    // This poll gets false from play, so it clears both globals, sends playStopped with the clip's
    // name and deletes the clip. The name is still checked afterwards, from the recorded
    // parameters.
    QKAudioClipPollCurrent();
    EXPECT_EQ(QKplayingaudioclip, nullptr);
    EXPECT_EQ(QKaudioclipnotifystack, nullptr);
    EXPECT_EQ(ScriptDouble::calls, std::vector<std::string>{"C.playStopped"});
    EXPECT_EQ(ScriptDouble::last_parameters, std::vector<std::string>{"chime"});
    EXPECT_TRUE(CountingClip::deleted);
}

TEST_F(Utilities, AbortStopsTheOutputAndKeepsAClipThatIsNotDisposable) {
    // Lives on the stack, so the abort must not delete it; it is never made disposable.
    CountingClip clip;
    QKplayingaudioclip = &clip;
    QKAudioClipAbortCurrent();
    EXPECT_EQ(clip.stops, 1);
    EXPECT_EQ(QKplayingaudioclip, nullptr);
    QKAudioClipAbortCurrent();
    QKAudioClipStopCurrent();
    EXPECT_EQ(clip.stops, 1) << "nothing plays any more";
    EXPECT_EQ(clip.getType(), kQKObjectTypeAudioClip);
}

TEST_F(Utilities, WatchCursorFollowsUnlessTheCursorIsLocked) {
    QKWatchCursorShow(nullptr, false);
    EXPECT_TRUE(QKwatchcursor);
    QKWatchCursorHide(stack, false);
    EXPECT_FALSE(QKwatchcursor);
    // Locked while the busy cursor is hidden, so a show that ignored the lock would turn the flag
    // true.
    QKlockcursor = true;
    QKWatchCursorShow(nullptr, false);
    EXPECT_FALSE(QKwatchcursor) << "lockcursor: nothing changes";
    QKlockcursor = false;
}

} // namespace
