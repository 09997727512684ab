// The identity, script and behaviour accessors of the object table: id, alternate id, the
// name and id forms, layer, number, the owner forms, script and behavior.

#include "objects/object.h"

#include "objects/control.h"
#include "objects/object_property_types.h"
#include "objects/object_visitor.h"
#include "runtime/predefined_names.h"
#include "script/debugger.h"
#include "script/error_list.h"
#include "script/handler_list.h"
#include "script/parent_script.h"
#include "stacks/card.h"
#include "stacks/stack.h"

// ---------------------------------------------------------------------------------------
// Id.

bool QKObject::getIdProperty(QKExecutionContext &, uint32_t &r_id) {
    r_id = m_id;
    return true;
}

// True when a control or card of the stack other than the object has the id.
static bool StackHasId(QKStack *stack, const QKObject *object, uint32_t id) {
    // Controls and cards are circular lists, so the walk ends on returning to the head, not at a
    // null. The head is tested before the first comparison, hence do/while, and an empty list is
    // skipped by the outer test.
    if (QKControl *head = stack->getControls()) {
        QKObject *control = head;
        do {
            if (control != object && control->getId() == id)
                return true;
            control = static_cast<QKObject *>(control->next());
        } while (control != head);
    }
    if (QKCard *head = stack->getCards()) {
        QKObject *card = head;
        do {
            if (card != object && card->getId() == id)
                return true;
            card = static_cast<QKObject *>(card->next());
        } while (card != head);
    }
    return false;
}

bool QKObject::setIdProperty(QKExecutionContext &ctx, uint32_t id) {
    uint32_t old_id = m_id;
    // The same id, zero, or an object without an owner counts as success: nothing changes and no
    // message is sent.
    if (id == old_id || id == 0 || m_parent == nullptr)
        return true;
    QKStack *stack = getStack();
    if (stack != nullptr) {
        // The refusals come before any bookkeeping is touched, so a failed call leaves the ids as
        // they were.
        if (stack->hasEditGroup()) {
            ctx.legacyThrow(kQKExecErrorObjectIdEditingBackground);
            return false;
        }
        // The stack's own id serves as the upper mark of ids in use. With the mark at 1010,
        // setting 1020 raises it to 1020 without a search, while 1005 has to be looked for among
        // the controls and cards.
        if (id > stack->getId())
            stack->setId(id);
        else if (StackHasId(stack, this, id)) {
            ctx.legacyThrowWithNumber(kQKExecErrorObjectIdTaken, id);
            return false;
        }
        // The visitor carries both ids over the stack while m_id still holds the old one.
        if (getType() == kQKObjectTypeCard) {
            QKCardIdChangeVisitor visitor(old_id, id);
            stack->visit(1, 0, visitor);
        }
        // The object leaves the id cache before m_id changes, so that no cache entry outlives the
        // id it was made under.
        if ((m_bookkeeping_a & kQKBookkeepingInIdCache) != 0)
            stack->uncacheControlId(this);
    }
    // A card that owns the object is told of both ids as well, so that its own record of the
    // control follows the change.
    if (m_parent->getType() == kQKObjectTypeCard)
        static_cast<QKCard *>(m_parent)->changeControlId(old_id, id);
    // The message goes out last, so a handler that answers it already reads the new id.
    m_id = id;
    messageWithTwoNumbers(QKN_idChanged, int32_t(old_id), int32_t(id));
    return true;
}

bool QKObject::getAltIdProperty(QKExecutionContext &, uint32_t &r_id) {
    r_id = m_altid;
    return true;
}

// Unlike setIdProperty, this neither looks for duplicates nor sends a message. The cast keeps the
// low 16 bits, so 0 to 65535 pass unchanged.
bool QKObject::setAltIdProperty(QKExecutionContext &, uint32_t id) {
    m_altid = uint16_t(id);
    return true;
}

// ---------------------------------------------------------------------------------------
// Names.

static bool NameForm(QKExecutionContext &ctx, QKObject *object, uint32_t form, QKStringRef &r_text) {
    r_text = nullptr;
    if (object->getNameProperty(form, r_text))
        return true;
    ctx.status = kQKExecutionStatusError;
    return false;
}

bool QKObject::getAbbreviatedIdProperty(QKExecutionContext &ctx, QKStringRef &r_text) {
    return NameForm(ctx, this, kQKNameFormAbbreviatedId, r_text);
}
bool QKObject::getLongIdProperty(QKExecutionContext &ctx, QKStringRef &r_text) {
    return NameForm(ctx, this, kQKNameFormLongId, r_text);
}
bool QKObject::getPlainNameProperty(QKExecutionContext &ctx, QKStringRef &r_text) {
    return NameForm(ctx, this, kQKNameFormName, r_text);
}
bool QKObject::getShortNameProperty(QKExecutionContext &ctx, QKStringRef &r_text) {
    return NameForm(ctx, this, kQKNameFormShortName, r_text);
}
bool QKObject::getAbbreviatedNameProperty(QKExecutionContext &ctx, QKStringRef &r_text) {
    return NameForm(ctx, this, kQKNameFormAbbreviatedName, r_text);
}
bool QKObject::getLongNameProperty(QKExecutionContext &ctx, QKStringRef &r_text) {
    return NameForm(ctx, this, kQKNameFormLongName, r_text);
}

// Line feeds become "_"; a changed name (case counts) is announced with "nameChanged".
bool QKObject::setNameProperty(QKExecutionContext &ctx, QKStringRef text) {
    QKStringRef cleaned = nullptr;
    QKNameRef name = nullptr;
    // The copy is needed because the replacement works in place and the caller's text must not
    // change. The steps stop at the first failure, and cleaned is released on either outcome, as
    // the name is all that is used from here on.
    bool ok = QKStringMutableCopy(text, cleaned) &&
              QKStringFindAndReplaceChar(cleaned, u'\n', u'_', kQKStringOptionExact) && QKNameCreate(cleaned, name);
    QKValueRelease(cleaned);
    if (!ok) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    // The extra reference keeps the old name alive past assignName, since the message still needs
    // its text.
    QKNameRef old = QKValueRetain(m_name);
    // The exact comparison makes "Start" to "start" a change, which is stored and announced;
    // setting the identical name sends no message.
    if (!QKStringIsEqualTo(QKNameGetString(old), QKNameGetString(name), kQKStringOptionExact)) {
        assignName(name);
        messageWithTwoStrings(QKN_nameChanged, QKNameGetString(old), QKNameGetString(name));
    }
    QKValueRelease(old);
    QKValueRelease(name);
    // Runs even when the name was the same.
    redrawIfOpenControl();
    return true;
}

// ---------------------------------------------------------------------------------------
// Owner forms.

// The owner of a control on a card is the card when the stack holds it directly.
static QKObject *OwnerOf(QKObject *object) {
    QKObject *parent = object->getParent();
    // Cards and stacks are left out, so a card's owner stays its stack and a substack's owner its
    // main stack. A control without a current card falls back to its parent too.
    if (parent != nullptr && parent->getType() == kQKObjectTypeStack && object->getType() != kQKObjectTypeCard &&
        object->getType() != kQKObjectTypeStack) {
        QKCard *card = object->getCard(0);
        if (card != nullptr)
            return card;
    }
    return parent;
}

// The owner's name in the form; empty without one (a main stack's owner is no stack).
static bool OwnerForm(QKExecutionContext &ctx, QKObject *object, uint32_t form, QKStringRef &r_text) {
    QKObject *owner = OwnerOf(object);
    if (owner == nullptr || (object->getType() == kQKObjectTypeStack && owner->getType() != kQKObjectTypeStack)) {
        // The empty string is retained because the caller receives a reference of its own, just as
        // with a name made by NameForm.
        r_text = QKValueRetain(kQKEmptyString);
        return true;
    }
    return NameForm(ctx, owner, form, r_text);
}

bool QKObject::getOwnerProperty(QKExecutionContext &ctx, QKStringRef &r_text) {
    return OwnerForm(ctx, this, kQKNameFormName, r_text);
}
bool QKObject::getShortOwnerProperty(QKExecutionContext &ctx, QKStringRef &r_text) {
    return OwnerForm(ctx, this, kQKNameFormShortName, r_text);
}
bool QKObject::getAbbreviatedOwnerProperty(QKExecutionContext &ctx, QKStringRef &r_text) {
    return OwnerForm(ctx, this, kQKNameFormAbbreviatedName, r_text);
}
bool QKObject::getLongOwnerProperty(QKExecutionContext &ctx, QKStringRef &r_text) {
    return OwnerForm(ctx, this, kQKNameFormLongName, r_text);
}

// ---------------------------------------------------------------------------------------
// Number and layer.

// A card's place in its stack, a substack's among its main stack's substacks, a control's
// among the card's controls of its type (hcAddressing counts card and background
// controls apart). 0 when the part names no card.
bool QKObject::getNumProperty(QKExecutionContext &, uint32_t part, uint32_t &r_number) {
    // Stays 0 wherever no branch counts, as for a stack whose owner is not a stack.
    uint16_t count = 0;
    QKStack *stack = getStack();
    if (getType() == kQKObjectTypeCard && stack != nullptr) {
        stack->countObjects(kQKObjectTypeCard, 0, this, count);
    } else if (getType() == kQKObjectTypeStack) {
        if (m_parent != nullptr && m_parent->getType() == kQKObjectTypeStack)
            static_cast<QKStack *>(m_parent)->countObjects(kQKObjectTypeStack, 0, this, count);
    } else {
        QKCard *card = getCard(part);
        // A failed count may already have advanced the counter past other controls, so it is set
        // back to 0 and not reported as a number.
        if (card == nullptr || !card->countControls(getType(), 0, this, count, true))
            count = 0;
    }
    r_number = count;
    return true;
}

bool QKObject::getLayerProperty(QKExecutionContext &ctx, uint32_t part, void *r_layer) {
    // The table hands the value over untyped; it has to point to a uint32_t, here and in
    // setLayerProperty.
    uint32_t &layer = *static_cast<uint32_t *>(r_layer);
    layer = 0;
    // An object without an owner has layer 0 and raises no error, whereas an owned one whose part
    // names no card does.
    if (m_parent == nullptr)
        return true;
    QKCard *card = getCard(part);
    if (card == nullptr) {
        ctx.legacyThrow(kQKExecErrorObjectNoSuchCard);
        return false;
    }
    uint16_t count = 0;
    // Controls of every type are counted, unlike in getNumProperty, so the third control on a card
    // has layer 3 even if it is the first of its type. If the card does not find it, the layer
    // stays 0.
    if (card->countControls(kQKObjectTypeAnyControl, kQKScopeNone, this, count, false))
        layer = count;
    return true;
}

bool QKObject::setLayerProperty(QKExecutionContext &ctx, uint32_t part, void *layer) {
    QKCard *card = m_parent != nullptr ? getCard(part) : nullptr;
    QKControl *control = getType() >= kQKObjectTypeGroup ? dynamic_cast<QKControl *>(this) : nullptr;
    // The tests run in order, so setLayer is reached only with a card and a real control. An
    // object without an owner, one that is no control, and a refusal by the card all give the same
    // error.
    if (card == nullptr || control == nullptr || !card->setLayer(control, *static_cast<uint32_t *>(layer))) {
        ctx.legacyThrow(kQKExecErrorObjectLayer);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Script.

bool QKObject::getScriptProperty(QKExecutionContext &, QKStringRef &r_text) {
    r_text = QKValueRetain(m_script != nullptr ? m_script : kQKEmptyString);
    return true;
}

bool QKObject::setScriptProperty(QKExecutionContext &ctx, QKStringRef text) {
    // A script in use may not be replaced, because the handler list it runs from would be deleted
    // or rebuilt underneath it.
    if (m_scriptdepth != 0) {
        ctx.legacyThrow(kQKExecErrorObjectScriptRunning);
        return false;
    }
    // An empty script needs no parse: the handlers are freed and the pointer is nulled so that
    // nothing reaches the deleted list. The result is left alone on this path.
    if (QKStringIsEmpty(text)) {
        delete m_handlers;
        m_handlers = nullptr;
        setScriptValue(kQKEmptyString);
        m_hashandlers = 0;
        return true;
    }
    QKStringRef script = nullptr;
    uint32_t length = QKStringGetLength(text);
    // The text is not empty here, so length - 1 is a valid index. A script is stored with a
    // closing line feed: "on a" gains one, while "on a\n" is only retained. Either way script
    // holds one reference, given up after setScriptValue.
    bool ok = QKStringGetCharAtIndex(text, length - 1) == '\n' ? (script = QKValueRetain(text)) != nullptr
                                                               : QKStringFormat(script, "%@\n", text);
    if (!ok) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    setScriptValue(script);
    QKValueRelease(script);
    m_bookkeeping_b = uint8_t(m_bookkeeping_b & ~kQKBookkeepingCopied);
    // An object with id 0 only stores its text; the parse and the result are left out.
    if (m_id != 0) {
        m_hashandlers = 0;
        parseScript(false, true);
        QKStringRef errors = nullptr;
        // Parse errors do not make the setter fail. The new script stays stored, the errors go
        // into the result, and the shared list is emptied so that the next parse does not report
        // them again.
        if (QKparseerrors != nullptr && !QKparseerrors->isEmpty() && QKparseerrors->copyText(errors)) {
            ctx.setTheResultToValue(errors);
            QKparseerrors->clear();
        } else {
            ctx.setTheResultToEmpty();
        }
        QKValueRelease(errors);
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Behaviour.

bool QKObject::getBehaviorProperty(QKExecutionContext &ctx, QKStringRef &r_text) {
    QKParentScript *record = m_parent_script != nullptr ? m_parent_script->getParentScript() : nullptr;
    // There may be no use at all, or a use without a record; both read as empty.
    if (record == nullptr) {
        r_text = QKValueRetain(kQKEmptyString);
        return true;
    }
    QKStringRef stack_name = QKNameGetString(record->getStackName());
    // Object id 0 marks a stack as the behaviour, matching what setBehaviorProperty passes. Id
    // 1003 in a stack named Tools reads as: button id 1003 of stack "Tools".
    bool ok = record->getObjectId() != 0
                  ? QKStringFormat(r_text, "button id %d of stack \"%@\"", int32_t(record->getObjectId()), stack_name)
                  : QKStringFormat(r_text, "stack \"%@\"", stack_name);
    if (!ok)
        ctx.status = kQKExecutionStatusError;
    return ok;
}

// Whether the behaviour chain from the object comes back to the one asked.
static bool ChainReaches(QKObject *start, QKObject *object) {
    // The start itself is compared first, so an object cannot be its own behaviour. The limit of
    // 1024 steps ends the walk if the chain loops without passing through the object, and a record
    // with no object ends it early.
    for (uint32_t depth = 0; start != nullptr && depth < 1024; depth++) {
        if (start == object)
            return true;
        QKParentScript *record = start->getParentScript();
        start = record != nullptr ? record->getObject() : nullptr;
    }
    return false;
}

bool QKObject::setBehaviorProperty(QKExecutionContext &ctx, QKStringRef text) {
    if (text == nullptr || QKStringIsEmpty(text)) {
        // Clearing drops only this object's use and then forgets the pointer, so a second clear
        // does not destroy it twice.
        QKParentScriptUse::destroy(m_parent_script);
        m_parent_script = nullptr;
        return true;
    }
    QKObjectPart found = {nullptr, 0};
    // The type is read only once the reference has resolved, and just buttons and stacks may serve
    // as behaviours.
    if (!QKInterfaceResolveObjectReference(ctx, text, found) ||
        (found.object->getType() != kQKObjectTypeButton && found.object->getType() != kQKObjectTypeStack)) {
        ctx.legacyThrow(kQKExecErrorObjectBehavior);
        return false;
    }
    QKObject *target = found.object;
    // If A already uses B, setting A as the behaviour of B is refused: the walk goes from A to B,
    // which is this object.
    if (ChainReaches(target, this)) {
        ctx.legacyThrow(kQKExecErrorObjectBehaviorCycle);
        return false;
    }
    // Setting the behaviour already in force keeps the existing use and whatever belongs to it.
    QKParentScript *current = getParentScript();
    if (current != nullptr && current->getObject() == target)
        return true;
    // A stack is recorded under id 0, the value getBehaviorProperty tests for.
    uint32_t object_id = target->getType() == kQKObjectTypeStack ? 0 : target->getId();
    QKStack *target_stack = target->getStack();
    QKNameRef stack_name = target_stack != nullptr ? target_stack->getName() : kQKEmptyName;
    QKParentScriptUse *use = QKParentScriptAcquire(this, object_id, stack_name);
    if (use == nullptr) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    // The record is tied to the target before inherit runs, since the target is already known from
    // the reference.
    use->getParentScript()->resolve(target);
    // Until this succeeds m_parent_script is untouched, so on failure only the new use is
    // discarded and the old behaviour stays in force.
    if (!use->inherit()) {
        QKParentScriptUse::destroy(use);
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    QKParentScriptUse::destroy(m_parent_script);
    m_parent_script = use;
    // Objects that use this one as their behaviour now inherit through the new link.
    if (isBehaviorSource()) {
        // This must come after m_parent_script has been replaced, because the uses have to inherit
        // through the new link. An object with no record of its own has nothing to renew.
        if (QKParentScript *own = QKParentScriptFindByObject(this); own != nullptr && !own->reinheritUses()) {
            ctx.status = kQKExecutionStatusError;
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Lists of objects.

// The objects of the ring from its first one: every one, or those of the type.
static uint32_t CountListed(QKObject *first, bool all, uint32_t type) {
    // A null first object gives 0; the type is ignored when all is set.
    uint32_t count = 0;
    if (QKObject *o = first) {
        do {
            if (all || o->getType() == type)
                count++;
            o = static_cast<QKObject *>(o->next());
        } while (o != first);
    }
    return count;
}

bool QKObjectListCopyIds(QKObject *first, bool all, uint32_t type, uint32_t &r_count, uint32_t *&r_ids) {
    // The outputs are cleared first and filled only at the end, so a failure leaves 0 and null. An
    // empty selection also gives 0 and null, but returns true. Otherwise the array passes to the
    // caller.
    r_count = 0;
    r_ids = nullptr;
    uint32_t count = CountListed(first, all, type);
    if (count == 0)
        return true;
    uint32_t *ids = nullptr;
    if (!QKMemoryNewArray(count, sizeof(uint32_t), ids))
        return false;
    uint32_t i = 0;
    QKObject *o = first;
    do {
        // The test must be the same as in CountListed, or i would run past the array. Five objects
        // of which three match give an array of three, filled in ring order.
        if (all || o->getType() == type)
            ids[i++] = o->getId();
        o = static_cast<QKObject *>(o->next());
    } while (o != first);
    r_count = count;
    r_ids = ids;
    return true;
}

// Works like QKObjectListCopyIds, but also sets the error status in the context. The caller
// receives both the array and the strings in it.
bool QKObjectListCopyShortNames(QKExecutionContext &ctx, QKObject *first, bool all, uint32_t type,
                                uint32_t &r_count, QKStringRef *&r_names) {
    r_count = 0;
    r_names = nullptr;
    uint32_t count = CountListed(first, all, type);
    if (count == 0)
        return true;
    QKStringRef *names = nullptr;
    if (!QKMemoryNewArray(count, sizeof(QKStringRef), names)) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    uint32_t i = 0;
    QKObject *o = first;
    do {
        if (all || o->getType() == type) {
            // The index advances only after a name was made, so on failure the slots below i are
            // the ones to release. If the third name fails, i is 2 and names 0 and 1 are released
            // before the array is freed.
            if (!o->getNameProperty(kQKNameFormShortName, names[i])) {
                for (uint32_t j = 0; j < i; j++)
                    QKValueRelease(names[j]);
                QKMemoryDeleteArray(names);
                ctx.status = kQKExecutionStatusError;
                return false;
            }
            i++;
        }
        o = static_cast<QKObject *>(o->next());
    } while (o != first);
    r_count = count;
    r_names = names;
    return true;
}
