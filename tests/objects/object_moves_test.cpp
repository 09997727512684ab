// The object model's side of the display's moves: a stack glides through its setRect and
// hears "moveStopped" through the message path, is named by its long id, and a stack
// deleted while it glides leaves the list.
#include "object_test_support.h"

namespace {

class ObjectMoves : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        MakeChain();
        SetScript(stack, "stack");
        ScriptDouble::define("stack", {On("moveStopped")});
        stack->setRect(QKRectangle{0, 0, 200, 100});
    }
    std::string moving() {
        QKStringRef text = nullptr;
        EXPECT_TRUE(QKdisplay->listMovingControls(text));
        std::string out = Text(text);
        QKValueRelease(text);
        return out;
    }
};

TEST_F(ObjectMoves, AStackGlidesAndHearsMoveStopped) {
    double duration = 1.0;
    QKPoint points[] = {{100, 50}, {300, 250}};
    double started = QKDisplayGetPlatform().currentTime();
    ASSERT_TRUE(QKdisplay->addMove(stack, points, 2, duration, false));
    EXPECT_EQ(moving(), "stack \"S\"");
    ScriptDouble::calls.clear();
    double next = started + 100.0;
    QKdisplay->stepMoves(started + 10.0, next); // long past its end
    EXPECT_EQ(stack->getRect().x, 200);
    EXPECT_EQ(stack->getRect().y, 200);
    EXPECT_EQ(stack->getRect().width, 200);
    EXPECT_EQ(ScriptDouble::calls, std::vector<std::string>{"S.moveStopped"});
    EXPECT_EQ(moving(), "");
}

TEST_F(ObjectMoves, AStackDeletedWhileItGlidesLeavesTheList) {
    auto *other = new QKStack;
    other->assignNameFromCString("T");
    double duration = 1.0;
    QKPoint points[] = {{0, 0}, {100, 0}};
    ASSERT_TRUE(QKdisplay->addMove(other, points, 2, duration, false));
    ASSERT_TRUE(QKdisplay->addMove(stack, points, 2, duration, true));
    EXPECT_EQ(moving(), "the templateStack\nstack \"S\""); // a stack outside the dispatcher
    delete other;
    EXPECT_EQ(moving(), "stack \"S\"");
    double now = QKDisplayGetPlatform().currentTime() + 10.0, next = now + 1.0;
    QKdisplay->stepMoves(now, next);
    EXPECT_EQ(moving(), "");
}

} // namespace
