// The card (minimal form: see card.h).
#include "stacks/card.h"

#include "objects/object_visitor.h"

uint32_t QKCard::getType() const {
    return kQKObjectTypeCard;
}

const char *QKCard::getTypeString() const {
    return "card";
}

bool QKCard::visit(uint32_t style, uint32_t part_id, QKObjectVisitor &visitor) {
    return visitor.onCard(this);
}
