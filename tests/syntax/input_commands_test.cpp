// The input commands' nodes after a parse: the codes and flags each form leaves in its
// fields (the operands themselves are the expression parser's).
#include "script/exec_test_support.h"
#include "script/script_test_support.h"
#include "test_support.h"

#include "script/error_list.h"
#include "script/handler_list.h"
#include "script/tokenizer.h"
#include "syntax/input_commands.h"

#include <memory>
#include <string>
#include <vector>

namespace {

class InputCommandNodes : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QKparseerrors->clear()); }

    // The command of the code parsed from the text after its word; null when it fails.
    template <typename T> T *parse(uint32_t code, const char *text) {
        script.out() = Str(text);
        EXPECT_TRUE(tokenizer.initForScript(nullptr, &list, script.get()));
        nodes.emplace_back(QKNewInputCommand(code));
        T *node = dynamic_cast<T *>(nodes.back().get());
        EXPECT_NE(node, nullptr) << text;
        if (node == nullptr || node->parse(tokenizer) == 0) {
            ADD_FAILURE() << text;
            return nullptr;
        }
        return node;
    }

    Held<QKString> script;
    QKHandlerList list;
    QKScriptTokenizer tokenizer;
    std::vector<std::unique_ptr<QKStatement>> nodes;
};

TEST_F(InputCommandNodes, ClickAndDragKeepTheirButtonDefaultAndModifierMask) {
    const struct {
        const char *text;
        bool button;
        uint16_t modifiers;
    } clicks[] = {
        {"at \"10,10\" with shiftkey, cmdkey", false, 3},
        {"with button 3 at 1,1 with optionkey", true, 4},
        {"button 2 at 1,1", true, 0},
        {"at 1,1 with ctrlkey, altkey, shiftkey", false, 7},
    };
    for (const auto &c : clicks) {
        QKClick *click = parse<QKClick>(kQKStatementCodeClick, c.text);
        ASSERT_NE(click, nullptr);
        EXPECT_EQ(click->buttonDefault, 1) << c.text;
        EXPECT_EQ(click->button != nullptr, c.button) << c.text;
        EXPECT_NE(click->point, nullptr) << c.text;
        EXPECT_EQ(click->modifiers, c.modifiers) << c.text;
    }
    QKDrag *drag = parse<QKDrag>(kQKStatementCodeDrag, "from 1,1 to 20,20 with commandkey");
    ASSERT_NE(drag, nullptr);
    EXPECT_TRUE(drag->start != nullptr && drag->end != nullptr && drag->button == nullptr);
    EXPECT_EQ(drag->modifiers, 2);
    QKType *type = parse<QKType>(kQKStatementCodeType, "\"a\" with shiftkey");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->modifiers, 1);
}

TEST_F(InputCommandNodes, MoveFlagsAndUnits) {
    const struct {
        const char *text;
        bool start, duration;
        uint32_t units;
        uint8_t relative, messages, waiting;
    } moves[] = {
        {"button 1 to 5,5", false, false, 236, 0, 1, 1},
        {"button 1 to 5,5 in 2 seconds", false, true, 191, 0, 1, 1},
        {"button 1 rel 10,0 in 30 ticks without waiting", false, true, 236, 1, 1, 0},
        {"button 1 relative 10,0 in 100 milliseconds without messages", false, true, 129, 1, 0, 1},
        {"button 1 from 1,1 to 5,5 in 3", true, true, 236, 0, 1, 1},
    };
    for (const auto &c : moves) {
        QKMove *move = parse<QKMove>(kQKStatementCodeMove, c.text);
        ASSERT_NE(move, nullptr);
        EXPECT_EQ(move->start != nullptr, c.start) << c.text;
        EXPECT_EQ(move->duration != nullptr, c.duration) << c.text;
        EXPECT_EQ(move->units, c.units) << c.text;
        EXPECT_EQ(move->relative, c.relative) << c.text;
        EXPECT_EQ(move->messages, c.messages) << c.text;
        EXPECT_EQ(move->waiting, c.waiting) << c.text;
    }
}

TEST_F(InputCommandNodes, ChooseResetResolveAndSelectCodes) {
    const struct {
        const char *text;
        uint32_t tool;
        bool name;
    } chooses[] = {{"round rect tool", 20, false}, {"the spray can tool", 25, false}, {"browse", 1, false},
                   {"\"pointer\" tool", 0, true},  {"eye", 6, false}};
    for (const auto &c : chooses) {
        QKChoose *choose = parse<QKChoose>(kQKStatementCodeChoose, c.text);
        ASSERT_NE(choose, nullptr);
        EXPECT_EQ(choose->tool, c.tool) << c.text;
        EXPECT_EQ(choose->name != nullptr, c.name) << c.text;
    }
    QKReset *reset = parse<QKReset>(kQKStatementCodeReset, "the templatebutton");
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->what, 5u);
    QKResolve *resolve = parse<QKResolve>(kQKStatementCodeResolve, "image id 3 relative to card 1");
    ASSERT_NE(resolve, nullptr);
    EXPECT_EQ(resolve->flags, 1);
    const struct {
        const char *text;
        uint32_t preposition;
        bool text_flag, chunks;
    } selects[] = {{"empty", 3, false, false},
                   {"text of button 1", 3, true, true},
                   {"after text of button 1", 1, false, true},
                   {"before button 1", 4, false, true},
                   {"button 1 and button 2", 3, false, true}};
    for (const auto &c : selects) {
        QKSelect *select = parse<QKSelect>(kQKStatementCodeSelect, c.text);
        ASSERT_NE(select, nullptr);
        EXPECT_EQ(select->preposition, c.preposition) << c.text;
        EXPECT_EQ(select->text, c.text_flag) << c.text;
        EXPECT_EQ(select->chunks != nullptr, c.chunks) << c.text;
    }
}

TEST_F(InputCommandNodes, StartAndStopWords) {
    QKStart *library = parse<QKStart>(kQKStatementCodeLibrary, "stack \"lib\"");
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->what, kQKStartUsing);
    EXPECT_NE(library->object, nullptr);
    QKStart *font = parse<QKStart>(kQKStatementCodeStart, "using font file \"f\" globally");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->flags, 1);
    EXPECT_NE(font->fontFile, nullptr);
    QKStart *named = parse<QKStart>(kQKStatementCodeStart, "using \"lib\"");
    ASSERT_NE(named, nullptr);
    EXPECT_TRUE(named->stackName != nullptr && named->object == nullptr);
    QKStart *player = parse<QKStart>(kQKStatementCodeStart, "player 1");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->what, kQKStartPlayer);
    EXPECT_NE(player->object, nullptr) << "the word begins the chunk";
    QKStop *editing = parse<QKStop>(kQKStatementCodeStop, "editing");
    ASSERT_NE(editing, nullptr);
    EXPECT_EQ(editing->what, kQKStartEditing);
    EXPECT_EQ(editing->object, nullptr);
    QKStop *me = parse<QKStop>(kQKStatementCodeStop, "me");
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(me->what, kQKStartPlayer);
    EXPECT_NE(me->object, nullptr);
    EXPECT_EQ(parse<QKBeep>(kQKStatementCodeBeep, "")->count, nullptr);
    EXPECT_NE(parse<QKBeep>(kQKStatementCodeBeep, "3")->count, nullptr);
}

} // namespace
