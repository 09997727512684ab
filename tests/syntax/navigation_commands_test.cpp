// What the navigation commands hand the stacks, with a recorder in place of the stacks'
// setCard and openInMode: each statement runs as a handler of an open stack's card through
// the real compiler, and the test reads the mode, parent, position and alignment the open
// was asked for.

#include "engine_world.h"

#include "exec/interface_navigation.h"
#include "stacks/card.h"
#include "stacks/stack.h"

#include <string>
#include <vector>

namespace {

struct Open {
    QKStack *stack;
    int32_t mode;
    QKObject *parent;
    int32_t position;
    int32_t alignment;
};

std::vector<Open> &Opens() {
    static std::vector<Open> s_opens;
    return s_opens;
}

bool SetCard(QKStack *, QKCard *, bool, bool) {
    return true;
}

bool RecordOpen(QKStack *stack, const QKRectangle &, int32_t mode, QKObject *parent, int32_t position,
                int32_t alignment) {
    Opens().push_back({stack, mode, parent, position, alignment});
    return true;
}

const QKInterfaceNavigationCalls kRecorder = {SetCard, RecordOpen};

class NavigationCommands : public EngineWorld {
protected:
    void SetUp() override {
        QKScriptErrorListsDestroy();
        EngineWorld::SetUp();
        QKHandlerListSetCompiler(nullptr); // the real compiler
        QKnoui = true;
        home = mainStack("Home", "");
        parent = mainStack("Parent", "");
        drawer = mainStack("D", "");
        for (QKStack *s : {home, parent, drawer})
            s->getCurrentCard()->setId(s->newId());
        ASSERT_TRUE(parent->openInMode(parent->getRect(), 1, nullptr, 0));
        QKhomestack = home;
        QKdefaultstack = parent;
        Opens().clear();
        QKInterfaceNavigationSetCalls(&kRecorder);
    }
    void TearDown() override {
        QKInterfaceNavigationSetCalls(nullptr);
        QKdefaultstack = QKtopstack = QKhomestack = nullptr;
        EngineWorld::TearDown();
        ASSERT_TRUE(QKScriptErrorListsCreate());
    }

    // Runs the statement as a handler of the parent stack's card; false when it does not
    // compile or ends in an error.
    bool run(const std::string &statement) {
        Opens().clear();
        QKexecutionerrors->clear();
        QKCard *card = parent->getCurrentCard();
        QKStringRef script = nullptr;
        QKStringCreateWithCString(("on t\n  " + statement + "\nend t\n").c_str(), script);
        card->setScriptValue(script);
        QKValueRelease(script);
        if (!card->parseScript(false, true))
            return false;
        QKNameRef name = nullptr;
        QKNameCreateWithNativeChars("t", 1, name);
        uint32_t status = card->message(name, nullptr, true, true, false);
        QKValueRelease(name);
        return status == kQKExecutionStatusNormal;
    }

    QKStack *home = nullptr, *parent = nullptr, *drawer = nullptr;
};

// The drawer's position and alignment from their words, in any case: the position text
// divided at its first comma when no "aligned" clause is given; unknown words give the
// default edge (0) and centre (3).
TEST_F(NavigationCommands, DrawerWordsGiveThePositionAndAlignment) {
    const struct {
        const char *clause;
        int32_t position;
        int32_t alignment;
    } cases[] = {
        {"", 0, 3},
        {" at \"left,center\"", 6, 3},
        {" at \"bottom\" aligned to \"right\"", 8, 5},
        {" at \"TOP,Bottom\"", 7, 10},
        {" at \"right,left,top\"", 5, 3}, // only the first comma divides
        {" at \"middle\"", 0, 3},
        {" at \"left\" aligned \"top\"", 6, 6},
    };
    for (const auto &c : cases) {
        std::string statement = std::string("drawer stack \"D\"") + c.clause;
        ASSERT_TRUE(run(statement)) << statement;
        ASSERT_EQ(Opens().size(), 1u) << statement;
        EXPECT_EQ(Opens()[0].stack, drawer);
        EXPECT_EQ(Opens()[0].mode, 13);
        EXPECT_EQ(Opens()[0].position, c.position) << statement;
        EXPECT_EQ(Opens()[0].alignment, c.alignment) << statement;
        EXPECT_EQ(Opens()[0].parent, parent) << statement;
    }
}

// "in this window" parents the sheet to the default stack without evaluating a parent; a
// parent named that does not exist is 582.
TEST_F(NavigationCommands, ASheetInThisWindowTakesTheDefaultStack) {
    QKdefaultstack = parent;
    ASSERT_TRUE(run("sheet stack \"D\" in this window"));
    ASSERT_EQ(Opens().size(), 1u);
    EXPECT_EQ(Opens()[0].mode, 6);
    EXPECT_EQ(Opens()[0].parent, parent);
    EXPECT_FALSE(run("sheet \"D\" in window \"nope\""));
    EXPECT_TRUE(Opens().empty());
}

// The mode a go or window-mode command asks for.
TEST_F(NavigationCommands, TheCommandsAskForTheirModes) {
    const struct {
        const char *statement;
        int32_t mode;
    } cases[] = {
        {"go to stack \"D\" as sheet", 6}, {"go to stack \"D\" as 5", 5},  {"go stack \"D\" as palette", 4},
        {"go to stack \"D\"", 16},          {"open stack \"D\" as modal", 5}, {"toplevel stack \"D\"", 1},
        {"modeless \"D\"", 3},              {"palette stack \"D\"", 4},     {"modal stack \"D\"", 5},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(run(c.statement)) << c.statement;
        ASSERT_EQ(Opens().size(), 1u) << c.statement;
        EXPECT_EQ(Opens()[0].stack, drawer) << c.statement;
        EXPECT_EQ(Opens()[0].mode, c.mode) << c.statement;
    }
}

} // namespace
