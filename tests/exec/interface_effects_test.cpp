// The visual command and the Interface module's effect queue: real scripts queue effects,
// and the records hold the codes, name, sound and arguments the command was given.
#include "exec/interface_effects.h"

#include "engine_world.h"
#include "exec_test_support.h"
#include "runtime/screen_lock.h"
#include "script/visual_effect.h"

#include <string>
#include <vector>

namespace {

struct Queued {
    uint32_t kind, direction, speed, image;
    std::string name;
    bool operator==(const Queued &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Queued &q) {
    return out << "{" << q.kind << "," << q.direction << "," << q.speed << "," << q.image << ",\"" << q.name
               << "\"}";
}

class VisualEffects : public EngineWorld {
protected:
    void SetUp() override {
        EngineWorld::SetUp();
        QKHandlerListSetCompiler(nullptr);
        QKScreenLockReset();
        QKVisualEffectQueueClear();
    }
    void TearDown() override {
        QKVisualEffectQueueClear();
        QKScreenLockReset();
        QKdefaultstack = nullptr;
        EngineWorld::TearDown();
    }
    // Runs the lines as "on test" of a fresh stack; answers the message's status.
    uint32_t run(const std::string &body) {
        std::string script = "on test\n" + body + "\nend test\n";
        QKStack *stack = mainStack("Main", script.c_str());
        QKdefaultstack = stack;
        QKNameRef name = nullptr;
        QKNameCreateWithNativeChars("test", 4, name);
        uint32_t status = stack->getCurrentCard()->message(name, nullptr, false, true, false);
        QKValueRelease(name);
        return status;
    }
    static std::vector<Queued> queue() {
        std::vector<Queued> out;
        for (QKVisualEffect *e = QKvisualeffectqueue; e != nullptr; e = e->next)
            out.push_back({e->kind, e->direction, e->speed, e->image, WorldText(e->name)});
        return out;
    }
};

TEST_F(VisualEffects, WordsQueueTheirCodes) {
    const struct {
        const char *line;
        Queued queued;
    } cases[] = {
        {"visual effect dissolve", {17, 0, 32, 38, "dissolve"}},
        {"visual barn door open slowly", {14, 4, 31, 38, "barn"}},
        {"visual iris very fast", {18, 0, 34, 38, "iris"}},
        {"visual iris very slow", {18, 0, 30, 38, "iris"}},
        {"visual iris very normal", {18, 0, 30, 38, "iris"}},
        {"visual zoom to black", {28, 0, 32, 37, "zoom"}},
        {"visual effect wipe up fast to grey", {27, 10, 33, 39, "wipe"}},
        // "very" as the last word would leave a speed no player can divide by.
        {"visual iris very", {18, 0, 30, 38, "iris"}},
        // Not a word of the effects: kind 0, the name as it is.
        {"visual \"ripple\"", {0, 0, 32, 38, "ripple"}},
    };
    for (const auto &c : cases) {
        QKVisualEffectQueueClear();
        ASSERT_EQ(run(c.line), kQKExecutionStatusNormal) << c.line;
        std::vector<Queued> got = queue();
        ASSERT_EQ(got.size(), 1u) << c.line;
        EXPECT_EQ(got[0], c.queued) << c.line;
    }
}

TEST_F(VisualEffects, ArgumentsAndSoundInTheOrderWritten) {
    ASSERT_EQ(run("visual push with sound \"click\" and name id 5 and other 3"), kQKExecutionStatusNormal);
    ASSERT_NE(QKvisualeffectqueue, nullptr);
    QKVisualEffect *e = QKvisualeffectqueue;
    EXPECT_EQ(WorldText(e->sound), "click");
    std::vector<std::string> pairs;
    for (QKVisualEffectArgument *a = e->arguments; a != nullptr; a = a->next)
        pairs.push_back(WorldText(a->key) + "=" + WorldText(a->value));
    EXPECT_EQ(pairs, (std::vector<std::string>{"name=id 5", "other=3"}));
    // An empty sound is none.
    QKVisualEffectQueueClear();
    ASSERT_EQ(run("visual push with sound empty"), kQKExecutionStatusNormal);
    ASSERT_NE(QKvisualeffectqueue, nullptr);
    EXPECT_EQ(QKvisualeffectqueue->sound, nullptr);
    EXPECT_EQ(QKvisualeffectqueue->arguments, nullptr);
}

// The effect's text is read with the command's words on every run; the node keeps its own
// words, so one run's direction and speed never reach the next.
TEST_F(VisualEffects, TextOfAVariableIsReadPerRun) {
    ASSERT_EQ(run("repeat for each item t in \"barn door open slowly,iris,wipe left very fast,dissolve\"\n"
                  "  visual t\n"
                  "end repeat"),
              kQKExecutionStatusNormal);
    EXPECT_EQ(queue(), (std::vector<Queued>{{14, 4, 31, 38, "barn door open slowly"},
                                            {18, 0, 32, 38, "iris"},
                                            {27, 8, 34, 38, "wipe left very fast"},
                                            {17, 0, 32, 38, "dissolve"}}));
    // The script's own words stand when the text names none.
    QKVisualEffectQueueClear();
    ASSERT_EQ(run("put \"iris\" into t\nvisual t close fast\nput \"iris open\" into t\nvisual t close fast"),
              kQKExecutionStatusNormal);
    EXPECT_EQ(queue(), (std::vector<Queued>{{18, 3, 33, 38, "iris"}, {18, 4, 33, 38, "iris open"}}));
}

TEST_F(VisualEffects, AFailedOperandQueuesNothing) {
    EXPECT_EQ(run("visual push with name id (1/0)"), kQKExecutionStatusError);
    EXPECT_EQ(run("visual push with sound (1/0)"), kQKExecutionStatusError);
    EXPECT_TRUE(queue().empty());
}

// Unlocking plays the queue on the default stack; the player takes what it plays, and
// nothing stays queued for a later update.
TEST_F(VisualEffects, UnlockingTheScreenEmptiesTheQueue) {
    ASSERT_EQ(run("lock screen\nlock screen\nvisual dissolve\nunlock screen with visual wipe left\n"
                  "put the lockScreen into it"),
              kQKExecutionStatusNormal);
    EXPECT_EQ(queue(), (std::vector<Queued>{{17, 0, 32, 38, "dissolve"}, {27, 8, 32, 38, "wipe"}}));
    ASSERT_EQ(run("unlock screen"), kQKExecutionStatusNormal);
    EXPECT_TRUE(queue().empty());
    EXPECT_FALSE(QKScreenIsLocked());
    // At a count of zero an unlock stays at zero and queues are left for the next update.
    ASSERT_EQ(run("visual dissolve\nunlock screen"), kQKExecutionStatusNormal);
    EXPECT_EQ(queue().size(), 1u);
    EXPECT_FALSE(QKScreenIsLocked());
}

// Under a screen lock the change is made at once: the effect does not run, nothing is
// queued. Unlocked, the effect runs and plays over the card, and nothing stays queued.
TEST_F(VisualEffects, HideAndShowWithAnEffect) {
    ASSERT_EQ(run("lock screen\nhide this stack with visual dissolve\nput the visible of this stack into v\n"
                  "if v then throw \"still visible\""),
              kQKExecutionStatusNormal)
        << QKTestExecutionErrors();
    EXPECT_TRUE(queue().empty());
    QKScreenLockReset();
    ASSERT_EQ(run("show this stack with visual wipe left\nif not the visible of this stack then throw \"hidden\""),
              kQKExecutionStatusNormal);
    EXPECT_TRUE(queue().empty());
    // An effect that fails to queue is 543 for show and 245 for hide, with nothing queued.
    EXPECT_EQ(run("show this card with visual push with name (1/0)"), kQKExecutionStatusError);
    EXPECT_NE(QKTestExecutionErrors().find("623,2,1\n543,"), std::string::npos) << QKTestExecutionErrors();
    EXPECT_EQ(run("hide this card with visual push with name (1/0)"), kQKExecutionStatusError);
    EXPECT_NE(QKTestExecutionErrors().find("623,2,1\n245,"), std::string::npos) << QKTestExecutionErrors();
    EXPECT_TRUE(queue().empty());
}

TEST(VisualSpeed, EveryCodeBecomesOneThePlayerCanDivideBy) {
    const uint32_t in[] = {0, 29, 30, 31, 32, 33, 34, 35, 1000};
    const uint32_t out[] = {30, 30, 30, 31, 32, 33, 34, 34, 34};
    for (size_t i = 0; i < std::size(in); i++)
        EXPECT_EQ(QKVisualEffectPlayableSpeed(in[i]), out[i]) << in[i];
}

} // namespace
