// Generic property access of the object base.
//
// Minimal form (properties): the object property tables (issue 'Property tables and generic
// property access ...') are not built; this is the least that chunks need of them: the
// identity properties every object has, in a table of {id, getter, setter} (a read-only
// property has no setter). Array properties and effective forms have no records yet.

#include "objects/object.h"

#include "runtime/predefined_names.h"
#include "script/exec_value.h"
#include "script/execution_context.h"
#include "script/property_ids.h"
#include "stacks/card.h"
#include "stacks/stack.h"

constexpr uint16_t kQKExecErrorPropertyNotReadable = 348;
constexpr uint16_t kQKExecErrorPropertyNotWritable = 361;

struct QKObjectPropertyRecord {
    uint32_t first, last; // the ids the record answers
    bool (*get)(QKExecutionContext &ctx, QKObject *object, uint32_t part, uint32_t which, QKExecValue &r_value);
    bool (*set)(QKExecutionContext &ctx, QKObject *object, uint32_t part, QKExecValue &x_value);
};

static bool AnswerText(QKExecutionContext &ctx, bool made, QKStringRef text, QKExecValue &r_value) {
    if (!made) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    r_value.stringref = text;
    r_value.kind = kQKExecValueKindString;
    return true;
}

// name, short/abbreviated/long name, id and its forms.
static bool GetNameForm(QKExecutionContext &ctx, QKObject *object, uint32_t, uint32_t which, QKExecValue &r_value) {
    QKStringRef text = nullptr;
    bool made = object->getNameProperty(which, text);
    return AnswerText(ctx, made, text, r_value);
}

// The owner of a control on a card is the card when the stack holds it directly.
static QKObject *OwnerOf(QKObject *object, uint32_t part) {
    QKObject *parent = object->getParent();
    if (parent != nullptr && parent->getType() == kQKObjectTypeStack && object->getType() != kQKObjectTypeCard &&
        object->getType() != kQKObjectTypeStack) {
        QKCard *card = object->getCard(part);
        if (card != nullptr)
            return card;
    }
    return parent;
}

// The owner's name in the form asked; empty without one.
static bool GetOwnerForm(QKExecutionContext &ctx, QKObject *object, uint32_t part, uint32_t which,
                         QKExecValue &r_value) {
    QKObject *owner = OwnerOf(object, part);
    if (owner == nullptr || (object->getType() == kQKObjectTypeStack && owner->getType() != kQKObjectTypeStack))
        return AnswerText(ctx, true, QKValueRetain(kQKEmptyString), r_value);
    QKStringRef text = nullptr;
    uint32_t form = kQKNameFormName + (which - kQKPropertyOwner);
    bool made = owner->getNameProperty(form, text);
    return AnswerText(ctx, made, text, r_value);
}

static bool GetAltId(QKExecutionContext &, QKObject *object, uint32_t, uint32_t, QKExecValue &r_value) {
    r_value.uint_value = object->getAltId();
    r_value.kind = kQKExecValueKindUnsignedInteger;
    return true;
}

// A card's place in its stack, a control's among the card's controls of its type.
static bool GetNumber(QKExecutionContext &ctx, QKObject *object, uint32_t part, uint32_t, QKExecValue &r_value) {
    uint16_t count = 0;
    QKStack *stack = object->getStack();
    if (object->getType() == kQKObjectTypeCard && stack != nullptr) {
        stack->countObjects(kQKObjectTypeCard, 0, object, count);
    } else if (object->getType() == kQKObjectTypeStack) {
        QKObject *parent = object->getParent();
        if (parent != nullptr && parent->getType() == kQKObjectTypeStack)
            static_cast<QKStack *>(parent)->countObjects(kQKObjectTypeStack, 0, object, count);
    } else {
        QKCard *card = object->getCard(part);
        if (card == nullptr || !card->countControls(object->getType(), 0, object, count, false))
            count = 0;
    }
    r_value.uint_value = count;
    r_value.kind = kQKExecValueKindUnsignedInteger;
    return !QKExecutionStatusIsFailure(ctx.status);
}

static bool GetScript(QKExecutionContext &, QKObject *object, uint32_t, uint32_t, QKExecValue &r_value) {
    r_value.stringref = QKValueRetain(object->getScript() != nullptr ? object->getScript() : kQKEmptyString);
    r_value.kind = kQKExecValueKindString;
    return true;
}

// Line feeds become "_"; a changed name (case counts) is announced with "nameChanged".
static bool SetName(QKExecutionContext &ctx, QKObject *object, uint32_t, QKExecValue &x_value) {
    QKStringRef text = nullptr;
    QKValueRef value = nullptr;
    bool ok = QKExecValueToValue(ctx, x_value.kind, &x_value, value) && ctx.convertToString(value, text);
    x_value = kQKExecValueNone;
    QKValueRelease(value);
    QKStringRef cleaned = nullptr;
    QKNameRef name = nullptr;
    ok = ok && QKStringMutableCopy(text, cleaned) && QKStringFindAndReplaceChar(cleaned, u'\n', u'_', kQKStringOptionExact) &&
         QKNameCreate(cleaned, name);
    QKValueRelease(text);
    QKValueRelease(cleaned);
    if (!ok) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    QKNameRef old = QKValueRetain(object->getName());
    if (!QKStringIsEqualTo(QKNameGetString(old), QKNameGetString(name), kQKStringOptionExact)) {
        object->assignName(name);
        object->messageWithTwoStrings(QKN_nameChanged, QKNameGetString(old), QKNameGetString(name));
    }
    QKValueRelease(old);
    QKValueRelease(name);
    return true;
}

static const QKObjectPropertyRecord kQKObjectProperties[] = {
    {.first = kQKPropertyName, .last = kQKPropertyName, .get = GetNameForm, .set = SetName},
    {.first = kQKNameFormShortName, .last = kQKNameFormLongId, .get = GetNameForm, .set = nullptr},
    {.first = kQKPropertyAltid, .last = kQKPropertyAltid, .get = GetAltId, .set = nullptr},
    {.first = kQKPropertyNum, .last = kQKPropertyNum, .get = GetNumber, .set = nullptr},
    {.first = kQKPropertyScript, .last = kQKPropertyScript, .get = GetScript, .set = nullptr},
    {.first = kQKPropertyOwner, .last = kQKPropertyLongOwner, .get = GetOwnerForm, .set = nullptr},
};

static const QKObjectPropertyRecord *FindRecord(uint32_t which, QKNameRef key) {
    if (key != nullptr && !QKNameIsEmpty(key))
        return nullptr; // no array properties yet
    for (const QKObjectPropertyRecord &record : kQKObjectProperties)
        if (which >= record.first && which <= record.last)
            return &record;
    return nullptr;
}

bool QKObject::getProperty(QKExecutionContext &ctx, uint32_t part, uint32_t which, QKNameRef key, bool,
                           QKExecValue &r_value) {
    r_value = kQKExecValueNone;
    const QKObjectPropertyRecord *record = FindRecord(which, key);
    if (record == nullptr) {
        ctx.legacyThrow(kQKExecErrorPropertyNotReadable);
        return false;
    }
    return record->get(ctx, this, part, which, r_value);
}

bool QKObject::setProperty(QKExecutionContext &ctx, uint32_t part, uint32_t which, QKNameRef key, bool,
                           QKExecValue &x_value) {
    const QKObjectPropertyRecord *record = FindRecord(which, key);
    if (record == nullptr || record->set == nullptr) {
        QKExecValueClear(x_value);
        ctx.legacyThrow(kQKExecErrorPropertyNotWritable);
        return false;
    }
    return record->set(ctx, this, part, x_value);
}
