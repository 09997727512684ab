// The control base: the type matches of its lookups and counts, copies, draw-if-visible,
// and delete (refused with 347 while a handler runs; otherwise it leaves the stack's list).
#include "objects/object_test_support.h"

#include "objects/control.h"
#include "script/error_list.h"

namespace {

class Controls : public ObjectWorld {};

class Button : public QKControl {
public:
    uint32_t getType() const override { return kQKObjectTypeButton; }
    QKControl *clone(bool attach, int16_t x, int16_t y) override { return new Button(*this); }
    void draw(QKDrawingContext &context, const QKRectangle &dirty) override { draws++; }
    int draws = 0;
};

TEST_F(Controls, LookupsMatchTheirTypeOrAnyControl) {
    Button b;
    b.setId(1010);
    b.setAltId(7);
    b.assignNameFromCString("OK");
    struct {
        uint32_t type, id;
        bool alt, found;
    } by_id[] = {{kQKObjectTypeButton, 1010, false, true}, {kQKObjectTypeAnyControl, 1010, false, true},
                 {kQKObjectTypeField, 1010, false, false}, {kQKObjectTypeButton, 7, false, false},
                 {kQKObjectTypeButton, 7, true, true},     {kQKObjectTypeButton, 1011, true, false}};
    for (auto &c : by_id)
        EXPECT_EQ(b.findById(c.type, c.id, c.alt) == &b, c.found) << c.type << " " << c.id;
    QKNameRef quoted = Name("button \"ok\"");
    EXPECT_EQ(b.findByName(kQKObjectTypeAnyControl, quoted), &b);
    EXPECT_EQ(b.findByName(kQKObjectTypeField, quoted), nullptr);
    QKValueRelease(quoted);

    uint32_t countdown = 1;
    EXPECT_EQ(b.findByNumber(kQKObjectTypeButton, countdown), nullptr);
    EXPECT_EQ(countdown, 0u);
    EXPECT_EQ(b.findByNumber(kQKObjectTypeButton, countdown), &b);
    uint32_t fields = 5;
    EXPECT_EQ(b.findByNumber(kQKObjectTypeField, fields), nullptr);
    EXPECT_EQ(fields, 5u) << "another type leaves the countdown";

    uint32_t counter = 0;
    EXPECT_FALSE(b.count(kQKObjectTypeButton, nullptr, counter));
    EXPECT_TRUE(b.count(kQKObjectTypeField, &b, counter));
    EXPECT_EQ(counter, 1u);
}

TEST_F(Controls, ACopyForAStackKeepsTheIdAndTakesTheStack) {
    QKStack other;
    Button b;
    b.setId(1200);
    b.assignNameFromCString("Go");
    QKControl *plain = b.clone(false, 0, 0);
    EXPECT_EQ(plain->getId(), 0u);
    QKControl *kept = b.cloneForStack(&other);
    EXPECT_EQ(kept->getId(), 1200u);
    EXPECT_EQ(kept->getParent(), &other);
    EXPECT_EQ(kept->getType(), kQKObjectTypeButton);
    EXPECT_TRUE(kept->hasName(b.getName()));
    delete plain;
    delete kept;
}

TEST_F(Controls, DrawsOnlyWhenOpenShownAndInTheDirtyRect) {
    Button b;
    b.QKObject::setRect(QKRectangle{10, 10, 20, 20});
    alignas(8) static char storage[64];
    QKDrawingContext *context = reinterpret_cast<QKDrawingContext *>(storage); // never touched
    b.drawIfVisible(*context, QKRectangle{0, 0, 100, 100});
    EXPECT_EQ(b.draws, 0) << "closed";
    b.open();
    b.drawIfVisible(*context, QKRectangle{0, 0, 100, 100});
    b.drawIfVisible(*context, QKRectangle{30, 30, 5, 5});
    EXPECT_EQ(b.draws, 1) << "the second dirty rectangle misses it";
    b.setFlag(false, kQKObjectFlagVisible);
    b.drawIfVisible(*context, QKRectangle{0, 0, 100, 100});
    QKshowinvisibles = true;
    b.drawIfVisible(*context, QKRectangle{0, 0, 100, 100});
    QKshowinvisibles = false;
    EXPECT_EQ(b.draws, 2) << "hidden, then shown as an invisible object";
    b.close();
}

TEST_F(Controls, DeleteIsRefusedWhileAHandlerRunsElseLeavesTheStack) {
    MakeChain();
    Button *b = new Button;
    b->setParent(stack);
    b->setId(stack->newId());
    stack->appendControl(b);
    ASSERT_EQ(stack->getControlById(kQKObjectTypeButton, b->getId(), false), b);
    ASSERT_NE(b->getBookkeepingA() & kQKBookkeepingInIdCache, 0);
    bool refused = false;
    SetScript(b, "self delete");
    DoubleHandler self_delete = On("mouseUp");
    self_delete.body = [&](QKExecutionContext &, QKParameter *) {
        refused = !b->deleteObject();
        return uint32_t(kQKExecutionStatusNormal);
    };
    ScriptDouble::define("self delete", {self_delete});
    b->message(QKN_mouseUp, nullptr, true, false, false);
    EXPECT_TRUE(refused);
    EXPECT_NE(executionErrors().find("347"), std::string::npos) << executionErrors();
    EXPECT_EQ(stack->getControls(), b) << "nothing changed";
    EXPECT_TRUE(b->deleteObject());
    EXPECT_EQ(stack->getControls(), nullptr);
    EXPECT_EQ(stack->findCachedControl(b->getId()), nullptr);
    delete b;
}

} // namespace
