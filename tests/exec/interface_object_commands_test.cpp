// The object operations that scripts cannot reach yet or that need a look inside: the
// templates made at engine open and replaced by reset, and the menu-item marks of a
// button's text.
#include "exec/interface_object_commands.h"

#include "engine_world.h"
#include "controls/scrollbar.h"
#include "objects/audio_clip.h"
#include "script/execution_context.h"
#include "stacks/card.h"
#include "stacks/group.h"
#include "stacks/stack_file_services.h"

namespace {

QKObject *Template(uint32_t kind) {
    return QKtemplates[kind - kQKTemplateKindFirst];
}

class InterfaceObjectCommands : public EngineWorld {
protected:
    void SetUp() override {
        EngineWorld::SetUp();
        ASSERT_TRUE(QKInterfaceTemplatesCreate());
    }
    void TearDown() override {
        QKInterfaceTemplatesDestroy();
        EngineWorld::TearDown();
    }
    QKExecutionContext ctx;
};

// Kinds whose class exists get a default object of their type; the others keep none.
TEST_F(InterfaceObjectCommands, TemplatesOfTheKindsThatHaveAClass) {
    const struct {
        uint32_t kind;
        uint32_t type; // 0: no template
    } kinds[] = {{7, kQKObjectTypeButton},  {8, kQKObjectTypeCard},       {9, kQKObjectTypeField},  {10, kQKObjectTypeGroup}, {11, 0}, {12, 0},
                 {13, 0}, {15, kQKObjectTypeAudioClip}, {16, kQKObjectTypeVideoClip}, {17, kQKObjectTypePlayer},                  {18, kQKObjectTypeStack}};
    for (const auto &k : kinds) {
        QKObject *object = Template(k.kind);
        if (k.type == 0) {
            EXPECT_EQ(object, nullptr) << k.kind;
            continue;
        }
        ASSERT_NE(object, nullptr) << k.kind;
        EXPECT_EQ(object->getType(), k.type) << k.kind;
        EXPECT_EQ(object->getParent(), nullptr) << k.kind;
    }
    // A second call keeps what is there.
    QKObject *card = Template(8);
    ASSERT_TRUE(QKInterfaceTemplatesCreate());
    EXPECT_EQ(Template(8), card);
    QKInterfaceTemplatesDestroy();
    for (uint32_t kind = kQKTemplateKindFirst; kind <= kQKTemplateKindLast; kind++)
        EXPECT_EQ(Template(kind), nullptr) << kind;
}

// Reset puts a fresh default object in the template's place; codes without a class, and
// those of other modules, change nothing.
TEST_F(InterfaceObjectCommands, ResetReplacesATemplateByADefaultOne) {
    const struct {
        uint32_t code;
        uint32_t kind;
    } resets[] = {{4, 15}, {5, 7}, {6, 8}, {10, 10}, {14, 18}};
    for (const auto &r : resets) {
        ASSERT_TRUE(Template(r.kind)->assignNameFromCString("changed"));
        QKInterfaceExecResetTemplate(ctx, r.code);
        ASSERT_NE(Template(r.kind), nullptr) << r.code;
        EXPECT_TRUE(QKNameIsEmpty(Template(r.kind)->getName())) << r.code;
    }
    ASSERT_TRUE(Template(8)->assignNameFromCString("changed"));
    for (uint32_t code : {0u, 1u, 2u, 3u, 7u, 8u, 9u, 11u, 12u, 13u, 15u, 16u}) {
        QKInterfaceExecResetTemplate(ctx, code);
        EXPECT_FALSE(QKNameIsEmpty(Template(8)->getName())) << code;
    }
    EXPECT_EQ(Template(14), nullptr) << "no scrollbar template is made by a reset";
    // The scrollbar's, once its class made it, is replaced like the others.
    ASSERT_TRUE(QKScrollbarCreateTemplate());
    ASSERT_TRUE(Template(14)->assignNameFromCString("changed"));
    QKInterfaceExecResetTemplate(ctx, 13);
    ASSERT_NE(Template(14), nullptr);
    EXPECT_EQ(Template(14)->getType(), kQKObjectTypeScrollbar);
    EXPECT_TRUE(QKNameIsEmpty(Template(14)->getName()));
    QKScrollbarDestroyTemplate();
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
}

// The menu-item marks: "(" disables a line, and the character after the "(" and the "!"
// is the mark ("n"/"c" a check, "u"/"r" a radio).
TEST_F(InterfaceObjectCommands, MenuItemMarks) {
    enum Op { kEnable, kDisable, kHilite, kUnhilite };
    const struct {
        const char *text;
        uint32_t line_start;
        Op op;
        const char *expected; // null: unchanged
    } cases[] = {
        {"(!nOne", 0, kHilite, "(!cOne"},     {"!uOne", 0, kHilite, "!rOne"},
        {"(!cOne", 0, kUnhilite, "(!nOne"},   {"!rOne", 0, kUnhilite, "!uOne"},
        {"!cOne", 0, kHilite, nullptr},       {"One", 0, kHilite, nullptr},
        {"(!", 0, kHilite, nullptr},          {"One\nTwo", 4, kDisable, "One\n(Two"},
        {"(xnOne", 0, kHilite, nullptr},      {"xuOne", 0, kHilite, nullptr},
        {"One\n(Two", 4, kDisable, nullptr},  {"One\n(Two", 4, kEnable, "One\nTwo"},
        {"One", 0, kEnable, nullptr},         {"One\n", 4, kDisable, "One\n("},
        {"One", 9, kDisable, nullptr},        {"a\n(!nB", 2, kHilite, "a\n(!cB"},
    };
    for (const auto &c : cases) {
        QKStringRef text = nullptr, changed = nullptr;
        StackFileServices::Make(c.text, text);
        bool enable_op = c.op == kEnable || c.op == kDisable;
        bool value = c.op == kEnable || c.op == kHilite;
        changed = QKInterfaceMenuItemWithFlag(text, c.line_start, enable_op, !enable_op, value);
        if (c.expected == nullptr)
            EXPECT_EQ(changed, nullptr) << c.text << " " << c.op;
        else
            EXPECT_EQ(WorldText(changed), c.expected) << c.text << " " << c.op;
        QKValueRelease(changed);
        QKValueRelease(text);
    }
}

} // namespace
