// Evaluation and store of the property node. The shape was fixed by the parser; a property
// named by a variable (359) settles its name, key and id from the variable's text on every
// run, since the node holds no state of its own between runs.

#include "syntax/property.h"

#include "exec/datetime.h"
#include "exec/engine_execution.h"
#include "exec/files.h"
#include "exec/interface_screens.h"
#include "objects/object.h"
#include "script/execution_context.h"
#include "script/global_properties.h"
#include "script/keywords.h"
#include "script/property_fetch.h"
#include "script/property_ids.h"
#include "syntax/chunk.h"

#include <cstdio>

namespace {

// The function forms: texts that take the modifier, listings and clocks with a detailed
// ("long") variant.
typedef void (*QKPropertyTextGetter)(QKExecutionContext &, uint32_t, QKStringRef &);
typedef void (*QKPropertyListGetter)(QKExecutionContext &, QKStringRef &);
typedef void (*QKPropertyClockGetter)(QKExecutionContext &, double &);

struct QKPropertyTextForm {
    int32_t function;
    QKPropertyTextGetter get;
};
const QKPropertyTextForm kQKPropertyTextForms[] = {
    {kQKPropertyFunctionDate, QKDateTimeGetDate},
    {kQKPropertyFunctionDateFormat, QKDateTimeGetDateFormat},
    {kQKPropertyFunctionMonthNames, QKDateTimeGetMonthNames},
    {kQKPropertyFunctionTime, QKDateTimeGetTime},
    {kQKPropertyFunctionWeekDayNames, QKDateTimeGetWeekDayNames},
};

struct QKPropertyListForm {
    int32_t function;
    QKPropertyListGetter plain, detailed;
};
const QKPropertyListForm kQKPropertyListForms[] = {
    {kQKPropertyFunctionFolders, QKFilesGetFolders, QKFilesGetDetailedFolders},
    {kQKPropertyFunctionFiles, QKFilesGetFiles, QKFilesGetDetailedFiles},
};

struct QKPropertyClockForm {
    int32_t function;
    QKPropertyClockGetter plain, detailed;
};
const QKPropertyClockForm kQKPropertyClockForms[] = {
    {kQKPropertyFunctionMilliseconds, QKDateTimeGetMilliseconds, QKDateTimeGetLongMilliseconds},
    {kQKPropertyFunctionSeconds, QKDateTimeGetSeconds, QKDateTimeGetLongSeconds},
    {kQKPropertyFunctionTicks, QKDateTimeGetTicks, QKDateTimeGetLongTicks},
};

template <typename Form, size_t N> const Form *QKPropertyFindForm(const Form (&forms)[N], int32_t function) {
    for (const Form &form : forms)
        if (form.function == function)
            return &form;
    return nullptr;
}

// The context's position is back at the end of the scope, so that the command's errors
// after a store stand where the command does, whatever the target's evaluation moved.
struct QKPropertyKeepPosition {
    QKExecutionContext &context;
    uint16_t line, column;
    explicit QKPropertyKeepPosition(QKExecutionContext &x_context)
        : context(x_context), line(x_context.line), column(x_context.column) {}
    ~QKPropertyKeepPosition() {
        context.line = line;
        context.column = column;
    }
};

// The node's own position for what it reports in the scope.
struct QKPropertyAtNode : QKPropertyKeepPosition {
    QKPropertyAtNode(QKExecutionContext &x_context, const QKExpression &node) : QKPropertyKeepPosition(x_context) {
        context.line = node.line;
        context.column = node.column;
    }
};

void QKPropertyThrowAt(QKExecutionContext &context, const QKExpression &node, uint16_t error) {
    QKPropertyAtNode at(context, node);
    context.legacyThrow(error);
}

// The id of a text that is exactly one property word ("textFont", "name").
bool QKPropertyLookupWord(QKStringRef text, uint32_t &r_id) {
    uint32_t length = QKStringGetLength(text);
    if (length == 0 || length > kQKKeywordMaxLength)
        return false;
    char16_t units[kQKKeywordMaxLength];
    char bytes[kQKKeywordMaxLength];
    QKStringGetChars(text, 0, length, units);
    const QKKeywordEntry *entry = nullptr;
    if (!QKKeywordTokenToNative(units, length, bytes) ||
        !QKKeywordTableFind(kQKKeywordTableFactors, bytes, length, entry) || entry->type != kQKTokenTypeProperty)
        return false;
    r_id = entry->which;
    return true;
}

void QKPropertyReleaseName(QKNameRef &x_name) {
    if (x_name != nullptr)
        QKValueRelease(x_name);
    x_name = nullptr;
}

// A name of part of a text.
bool QKPropertyNameOfRange(QKStringRef text, uint32_t start, uint32_t count, QKNameRef &r_name) {
    QKStringRef part = nullptr;
    if (!QKStringCopySubstring(text, start, count, part))
        return false;
    bool made = QKNameCreate(part, r_name);
    QKValueRelease(part);
    return made;
}

bool QKPropertyHasKey(QKNameRef key) {
    return key != nullptr && !QKNameIsEmpty(key);
}

} // namespace

bool QKPropertySplitNameAndKey(QKStringRef text, QKNameRef &r_name, QKNameRef &r_key) {
    r_name = nullptr;
    r_key = nullptr;
    uint32_t open;
    if (!QKStringFirstIndexOfChar(text, u'[', 0, kQKStringOptionExact, open))
        return QKNameCreate(text, r_name);
    // The key runs from after the bracket to before the last character; for a text that
    // ends with its first bracket ("foo[") that is no character at all.
    uint32_t length = QKStringGetLength(text);
    uint32_t key_start = open + 1;
    uint32_t key_count = length - 1 > key_start ? length - 1 - key_start : 0;
    if (QKPropertyNameOfRange(text, 0, open, r_name) && QKPropertyNameOfRange(text, key_start, key_count, r_key))
        return true;
    QKPropertyReleaseName(r_name);
    QKPropertyReleaseName(r_key);
    return false;
}

// ---------------------------------------------------------------------------------------
// Evaluation.

void QKProperty::eval(QKExecutionContext &context, QKExecValue &r_value) {
    context.line = line;
    context.column = column;
    // The common read, a global property without a key, takes the record kept at its first
    // read while the table it came from is still the registered one.
    const QKScriptVocabulary &vocabulary = *QKscriptvocabulary;
    const QKPropertyInfo *info = global_info;
    if (info != nullptr && global_table == vocabulary.global_properties &&
        global_count == vocabulary.global_property_count) {
        if (!QKExecFetchProperty(context, *info, nullptr, r_value))
            context.status = kQKExecutionStatusError;
        return;
    }
    evalOther(context, r_value);
}

void QKProperty::evalOther(QKExecutionContext &context, QKExecValue &r_value) {
    // A keyless global read, the first or after another table was registered: look the
    // record up and keep it; a word that is no global goes the long way.
    if (target == nullptr && function == 0 && variable == nullptr && index == nullptr) {
        const QKScriptVocabulary &vocabulary = *QKscriptvocabulary;
        const QKPropertyInfo *info = findInfo(which, effective, false);
        if (info != nullptr && info->getter != nullptr) {
            global_info = info;
            global_table = vocabulary.global_properties;
            global_count = vocabulary.global_property_count;
            if (!QKExecFetchProperty(context, *info, nullptr, r_value))
                context.status = kQKExecutionStatusError;
            return;
        }
    }
    if (isPlainVariable()) {
        variable->eval(context, r_value);
        return;
    }
    if (function != 0) {
        evalFunction(context, r_value);
        return;
    }
    if (target == nullptr) {
        const QKPropertyInfo *info = nullptr;
        QKNameRef key = nullptr;
        if (!findGlobal(context, info, key))
            return;
        if (info == nullptr || info->getter == nullptr)
            QKPropertyThrowAt(context, *this, kQKExecErrorPropertyGet);
        else if (!QKExecFetchProperty(context, *info, QKPropertyHasKey(key) ? key : nullptr, r_value))
            context.status = kQKExecutionStatusError;
        QKPropertyReleaseName(key);
        return;
    }
    if (count_type != 0) {
        uint32_t count = 0;
        if (target->count(context, count_type, count_qualifier, count) &&
            !QKExecutionStatusIsFailure(context.status)) {
            r_value.uint_value = count;
            r_value.kind = kQKExecValueKindUnsignedInteger;
        }
        return;
    }
    if (!getObjectProperty(context, r_value))
        QKPropertyThrowAt(context, *this, kQKExecErrorPropertyGet);
}

// "the long date", "the files", "the long seconds", "the working screenrects": the
// modifier goes to the text forms as it is; "long" (3) picks the detailed listings and the
// exact clocks.
void QKProperty::evalFunction(QKExecutionContext &context, QKExecValue &r_value) {
    bool detailed = which == kQKPropertyDetailed;
    QKExecValue value = kQKExecValueNone;
    if (const QKPropertyTextForm *text = QKPropertyFindForm(kQKPropertyTextForms, function)) {
        text->get(context, which, value.stringref);
        value.kind = kQKExecValueKindString;
    } else if (const QKPropertyListForm *list = QKPropertyFindForm(kQKPropertyListForms, function)) {
        (detailed ? list->detailed : list->plain)(context, value.stringref);
        value.kind = kQKExecValueKindString;
    } else if (const QKPropertyClockForm *clock = QKPropertyFindForm(kQKPropertyClockForms, function)) {
        (detailed ? clock->detailed : clock->plain)(context, value.double_value);
        value.kind = kQKExecValueKindDouble;
    } else if (function == kQKPropertyFunctionScreenRect) {
        bool working = which >= kQKPropertyModifierEnglish;
        if (which % kQKPropertyModifierEnglish == kQKPropertyDetailed) {
            QKInterfaceGetScreenRects(context, working, effective, value.stringref);
            value.kind = kQKExecValueKindString;
        } else {
            QKInterfaceGetScreenRect(context, working, effective, value.rect_value);
            value.kind = kQKExecValueKindRectangle;
        }
    } else {
        std::fprintf(stderr, "QKProperty: ERROR bad function in eval\n");
        context.status = kQKExecutionStatusError;
        return;
    }
    if (QKExecutionStatusIsFailure(context.status))
        QKExecValueClear(value);
    else
        r_value = value;
}

const QKPropertyInfo *QKProperty::findInfo(uint32_t id, bool effective, bool is_array) {
    return QKGlobalPropertyFind(id, effective, is_array);
}

// The global record of the id (the table, then the mode's records with the effective flag
// exactly as asked); a non-empty key asks for the array form. False when the key does not
// evaluate (422); r_info null when there is no record.
bool QKProperty::findGlobal(QKExecutionContext &context, const QKPropertyInfo *&r_info, QKNameRef &r_key) {
    r_info = nullptr;
    r_key = nullptr;
    if (index != nullptr && !context.evalExprAsName(index, kQKExecErrorPropertyKey, r_key))
        return false;
    bool array = QKPropertyHasKey(r_key);
    r_info = findInfo(which, effective, array);
    for (uint32_t i = 0; r_info == nullptr && i < kQKModePropertyCount; i++) {
        const QKPropertyInfo &record = kQKModePropertyRecords[i];
        if (record.property == which && record.effective == effective && record.is_array == array)
            r_info = &record;
    }
    return true;
}

// The id, custom name and key of an object property. 358 has its name; 359 takes the
// variable's text: one property word is that built-in property, else a custom property
// named by the text ("cSet[cKey]" naming a key of a set). A bracketed index is the key.
// r_name stays null for a built-in property. False (422) when something does not evaluate.
bool QKProperty::resolveName(QKExecutionContext &context, uint32_t &r_which, QKNameRef &r_name,
                             QKNameRef &r_key) {
    r_which = which;
    r_name = nullptr;
    r_key = nullptr;
    if (which == kQKPropertyWhichCustom) {
        r_name = QKValueRetain(custom_name);
    } else if (which == kQKPropertyWhichCustomVariable) {
        QKStringRef text = nullptr;
        if (!context.evalExprAsString(variable, kQKExecErrorPropertyKey, text))
            return false;
        uint32_t id;
        bool made = true;
        if (QKPropertyLookupWord(text, id))
            r_which = id;
        else
            made = QKPropertySplitNameAndKey(text, r_name, r_key);
        QKValueRelease(text);
        if (!made) {
            context.status = kQKExecutionStatusError;
            return false;
        }
    }
    if (index != nullptr) {
        QKPropertyReleaseName(r_key);
        if (!context.evalExprAsName(index, kQKExecErrorPropertyKey, r_key)) {
            QKPropertyReleaseName(r_name);
            return false;
        }
    }
    return true;
}

// The parts of an object property access, resolved: a built-in id and key, or a custom
// property's object with its set (empty for the active one) and name.
struct QKPropertyTarget {
    uint32_t id = 0;
    QKNameRef name = nullptr, key = nullptr;
    QKObject *object = nullptr;

    ~QKPropertyTarget() {
        QKPropertyReleaseName(name);
        QKPropertyReleaseName(key);
    }
    QKNameRef keyOrEmpty() const { return key != nullptr ? key : kQKEmptyName; }
    QKNameRef customSet() const { return QKPropertyHasKey(key) ? name : kQKEmptyName; }
    QKNameRef customName() const { return QKPropertyHasKey(key) ? key : name; }
};

// The name is resolved at the node's position; a custom property needs a whole object.
bool QKProperty::resolveTarget(QKExecutionContext &context, QKPropertyTarget &r_access) {
    {
        QKPropertyAtNode at(context, *this);
        if (!resolveName(context, r_access.id, r_access.name, r_access.key))
            return false;
    }
    uint32_t part;
    return r_access.name == nullptr || target->getObjectForCustomProperty(context, r_access.object, part);
}

bool QKProperty::getObjectProperty(QKExecutionContext &context, QKExecValue &r_value) {
    QKPropertyTarget access;
    if (!resolveTarget(context, access))
        return false;
    if (access.object != nullptr)
        return access.object->getCustomPropertyValue(context, access.customSet(), access.customName(), r_value);
    return target->getProperty(context, access.id, access.keyOrEmpty(), effective, r_value);
}

// ---------------------------------------------------------------------------------------
// Store.

void QKProperty::set(QKExecutionContext &context, QKExecValue &x_value) {
    QKPropertyKeepPosition keep(context);
    if (isPlainVariable()) {
        QKEngineExecPutExecValueIntoVariable(context, x_value, kQKPutInto, variable->getVarref(), nullptr);
        return;
    }
    if (target == nullptr) {
        // A failed store reports its own error; a missing record adds 448 here.
        const QKPropertyInfo *info = nullptr;
        QKNameRef key = nullptr;
        bool found;
        {
            QKPropertyAtNode at(context, *this);
            found = findGlobal(context, info, key);
        }
        if (found && (info == nullptr || info->setter == nullptr))
            QKPropertyThrowAt(context, *this, kQKExecErrorPropertyNoGlobalToSet);
        else if (found && !QKExecStoreProperty(context, *info, QKPropertyHasKey(key) ? key : nullptr, x_value))
            context.status = kQKExecutionStatusError;
        QKPropertyReleaseName(key);
    } else if (count_type != 0 || !setObjectProperty(context, x_value)) {
        QKPropertyThrowAt(context, *this, kQKExecErrorPropertySet);
    }
    QKExecValueClear(x_value);
}

// Nothing is written on failure; set releases what is left of the value.
bool QKProperty::setObjectProperty(QKExecutionContext &context, QKExecValue &x_value) {
    QKPropertyTarget access;
    if (!resolveTarget(context, access))
        return false;
    if (access.object == nullptr)
        return target->setProperty(context, access.id, access.keyOrEmpty(), effective, x_value);
    if (!access.object->setCustomPropertyValue(context, access.customSet(), access.customName(), x_value))
        return false;
    access.object->markChanged(kQKPropertyWhichCustom);
    return true;
}
