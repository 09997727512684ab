// Edits of an open field over the test text provider, laid out by difference: each of the
// table's edits leaves the same geometry and totals as a whole relayout of the same text,
// wrapped and not wrapped, with a fixed line height and without.
#include "../model/block_world.h"
#include "field_on_card.h"
#include "incremental_layout_cases.h"

#include "stacks/card.h"
#include "stacks/stack.h"

namespace {

class FieldIncrementalLayout : public TextModelWorld {
protected:
    void SetUp() override {
        TextModelWorld::SetUp();
        PutFieldOnNewCard(field, stack, card);
        field->setRect(QKRectangle{0, 0, 220, 160});
        field->open();
    }
    void TearDown() override {
        TakeFieldOffCard(field, stack, card);
        TextModelWorld::TearDown();
    }
    QKStack *stack = nullptr;
    QKCard *card = nullptr;
};

TEST_F(FieldIncrementalLayout, EveryEditLaysOutAsTheWholeTextDoes) {
    struct Case {
        const char *what;
        bool no_wrap, fixed_height;
    } cases[] = {
        {"wrapped", false, false},
        {"not wrapped", true, false},
        {"fixed line height", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        field->setFlag(c.no_wrap, kQKFieldFlagDontWrap);
        field->setFlag(c.fixed_height, kQKFieldFlagFixedLineHeight);
        incremental_layout::RunEdits(*field);
    }
}

} // namespace
