// The Legacy module's selected button: which card each form asks (the default stack's
// current card, a stack's current card, a card itself; 527 for any other object), and the
// text height sum of a card.
#include "exec/legacy.h"

#include "controls/eps.h"
#include "stacks/stack_file_services.h"
#include "exec/secure_mode.h"
#include "platform/services/engine_record.h"

#include "engine_world.h"

#include <fstream>
#include <iterator>
#include "exec_test_support.h"
#include "stacks/card_hooks.h"
#include "stacks/objects/test_control.h"

namespace {

uint16_t FamilyThree(QKControl *) {
    return 3;
}
bool HiliteOfSecond(QKControl *button, uint32_t) {
    return WorldText(button->getName()) == "second";
}
const QKButtonHooks kHooks = {FamilyThree, HiliteOfSecond};

class LegacySelectedButton : public EngineWorld {
protected:
    void SetUp() override {
        EngineWorld::SetUp();
        saved_hooks = QKbuttonhooks;
        QKbuttonhooks = &kHooks;
        stack = mainStack("S", "");
        other = mainStack("O", "");
        for (const char *name : {"first", "second"}) {
            TestControl *button = new TestControl(kQKObjectTypeButton, "button", name);
            button->setId(stack->newId());
            stack->appendControl(button);
            stack->getCurrentCard()->addControl(button);
        }
    }
    void TearDown() override {
        QKbuttonhooks = saved_hooks;
        QKdefaultstack = nullptr;
        EngineWorld::TearDown();
    }
    std::string of(QKObject *object, int32_t family, bool background = false) {
        QKStringRef text = nullptr;
        if (object == nullptr)
            QKLegacyEvalSelectedButton(ctx, family, background, text);
        else
            QKLegacyEvalSelectedButtonOf(ctx, family, background, object, text);
        std::string out = text != nullptr ? WorldText(text) : "<none>";
        QKValueReleaseAny(text);
        return out;
    }
    const QKButtonHooks *saved_hooks = nullptr;
    QKStack *stack = nullptr, *other = nullptr;
    QKExecutionContext ctx;
};

TEST_F(LegacySelectedButton, EachFormAsksItsCard) {
    QKdefaultstack = stack;
    EXPECT_EQ(of(nullptr, 3), "card button 2");
    EXPECT_EQ(of(nullptr, 2), "") << "another family";
    EXPECT_EQ(of(nullptr, 3, true), "") << "no background buttons";
    EXPECT_EQ(of(stack, 3), "card button 2");
    EXPECT_EQ(of(stack->getCurrentCard(), 3), "card button 2");
    EXPECT_EQ(of(other, 3), "") << "a stack without such buttons";
    QKdefaultstack = other;
    EXPECT_EQ(of(nullptr, 3), "") << "the default stack's card";
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
    EXPECT_EQ(QKTestExecutionErrors(), "");
}

TEST_F(LegacySelectedButton, AnObjectThatIsNeitherStackNorCardIs527) {
    QKObject *button = stack->getCurrentCard()->getNumberedControl(1, kQKObjectTypeButton, kQKScopeNone);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(of(button, 3), "<none>");
    EXPECT_EQ(QKTestLastExecutionError(), kQKExecErrorSelectedButtonObject);
    EXPECT_EQ(ctx.status, kQKExecutionStatusError);
}

TEST_F(LegacySelectedButton, TheTextHeightSumOfACardIsItsFormattedHeight) {
    QKCard *card = stack->getCurrentCard();
    int32_t height = -1;
    QKLegacyEvalTextHeightSum(ctx, card, height);
    EXPECT_EQ(height, card->computeFormattedRect().height);
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
    QKLegacyEvalTextHeightSum(ctx, stack, height);
    EXPECT_EQ(ctx.status, kQKExecutionStatusError) << "no other object computes it yet";
}

} // namespace

// The PostScript import: the checks in their order (679 without disk access, 264 for a
// stack that cannot be modified, 262 for a file that does not open, 263 for one that does
// not read as EPS), and a new control on the current card on success.
class LegacyImportEps : public EngineWorld {
protected:
    void SetUp() override {
        EngineWorld::SetUp();
        stack = mainStack("S", "");
        QKdefaultstack = stack;
        QKPlatformResetForbiddenCategories();
        // Engine paths use "/" on every platform; the name is the part after the last one.
        folder = testing::TempDir();
        for (char &c : folder)
            if (c == '\\')
                c = '/';
        services.current = folder;
        QKSystemSetServices(&services);
    }
    void TearDown() override {
        QKSystemSetServices(nullptr);
        QKPlatformResetForbiddenCategories();
        QKdefaultstack = nullptr;
        EngineWorld::TearDown();
    }
    std::string write(const char *name, const std::string &bytes) {
        std::string path = folder + name;
        FILE *f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f != nullptr) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        return path;
    }
    uint32_t import(const std::string &path) {
        QKExecutionContext ctx;
        QKStringRef p = nullptr;
        QKStringCreateWithCString(path.c_str(), p);
        QKTestClearExecutionErrors();
        QKLegacyExecImportEps(ctx, p);
        QKValueRelease(p);
        uint32_t error = QKTestLastExecutionError();
        EXPECT_EQ(ctx.status == kQKExecutionStatusNormal, error == 0) << path;
        return error;
    }
    // The EPS objects of the stack's control list, the first in r_first.
    uint32_t countEps(QKControl **r_first = nullptr) {
        uint32_t n = 0;
        QKControl *head = stack->getControls();
        QKControl *c = head;
        while (c != nullptr) {
            if (c->getType() == kQKObjectTypeEPS && n++ == 0 && r_first != nullptr)
                *r_first = c;
            c = static_cast<QKControl *>(c->next());
            if (c == head)
                break;
        }
        return n;
    }
    QKStack *stack = nullptr;
    std::string folder;
    StackFileServices services;
};

TEST_F(LegacyImportEps, ChecksInOrderThenAttaches) {
    std::string good = write("good.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 64 32\n");
    std::string bad = write("bad.eps", std::string("\xC5\xD0\xD3\xC6\x1E\0\0\0\xFF\xFF\0\0", 12));
    EXPECT_EQ(import(folder + "missing.eps"), 262u);
    EXPECT_EQ(import(bad), 263u);
    EXPECT_EQ(countEps(), 0u) << "a failed import keeps nothing";
    EXPECT_EQ(import(good), 0u);
    QKControl *eps = nullptr;
    ASSERT_EQ(countEps(&eps), 1u);
    EXPECT_EQ(WorldText(QKNameGetString(eps->getName())), "good.eps");
    EXPECT_NE(eps->getId(), 0u);
    EXPECT_EQ(static_cast<QKEPS *>(eps)->getPageWidth(), 64);
    stack->setFlag(true, kQKStackFlagCantModify);
    EXPECT_EQ(import(good), 264u);
    stack->setFlag(false, kQKStackFlagCantModify);
    QKSecureModeForbidAll();
    EXPECT_EQ(import(good), 679u);
    EXPECT_EQ(countEps(), 1u);
}

// The older-format stack import: 679 without disk access, 262 for a file that does not open,
// 263 for one that does not convert (nothing kept but the log), and on success a new main
// stack that has no file name, so that a plain save cannot overwrite the older file.
TEST_F(LegacyImportEps, OlderFormatStackConvertsAndJoinsTheMainStacks) {
    std::ifstream in("/work/shared/fixtures/old-stacks/TestCardsBackgrounds.stack", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty())
        GTEST_SKIP() << "no fixtures folder";
    std::string good = write("Cards.stack", bytes);
    std::string damaged = write("Damaged.stack", bytes.substr(0, bytes.size() / 2));
    auto run = [&](const std::string &path) {
        QKExecutionContext ctx;
        QKStringRef p = nullptr;
        QKStringCreateWithCString(path.c_str(), p);
        QKTestClearExecutionErrors();
        QKLegacyExecImportHypercardStack(ctx, p);
        QKValueRelease(p);
        return QKTestLastExecutionError();
    };
    EXPECT_EQ(run(folder + "missing.stack"), 262u);
    EXPECT_EQ(run(damaged), 263u);
    auto find = [](const char *wanted) -> QKStack * {
        QKStack *first = QKdispatcher->getStacks(), *s = first;
        while (s != nullptr) {
            if (WorldText(QKNameGetString(s->getName())) == wanted)
                return s;
            s = static_cast<QKStack *>(s->next());
            if (s == first)
                break;
        }
        return nullptr;
    };
    EXPECT_EQ(nullptr, find("Cards.stack"));
    EXPECT_EQ(run(good), 0u);
    QKStack *converted = find("Cards.stack");
    ASSERT_NE(nullptr, converted);
    EXPECT_EQ(nullptr, converted->getFileName());
    EXPECT_EQ(2842u, converted->getCards()->getId());
    QKSecureModeForbidAll();
    EXPECT_EQ(run(good), 679u);
}
