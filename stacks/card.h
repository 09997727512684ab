// The card: one page of a stack.
//
// Minimal form: the card's controls, layer order, message walks and drawing come with the
// card object (issue 'Stack, card and group objects ...', continued); until then a card is
// an object owned by its stack, with no controls of its own.
#pragma once

#include "objects/object.h"

class QKCard : public QKObject {
public:
    uint32_t getType() const override;
    const char *getTypeString() const override;
    bool visit(uint32_t style, uint32_t part_id, QKObjectVisitor &visitor) override;
    // The control under the pointer; none without controls.
    QKObject *getMouseControl() const { return nullptr; }
};
