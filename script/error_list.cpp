// Script error lists.

#include "script/error_list.h"

#include "foundation/data.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "platform/services/engine_record.h"
#include "script/tokenizer.h"
#include "script/variable.h"
#include "util/number_conversion.h"

#include <cstdio>
#include <new>

// Collects script errors as lines of text in two lists, one for parsing and one for execution. The
// adding methods turn their kind of hint into a string and end in append, which builds the line
// and keeps the count and the first known position. Suppression is shared by both lists, while the
// lock belongs to one list and protects a text put in by setText until clear or another setText
// lifts it. The hooks at the end route the platform layer's results and errors to QKresult and the
// execution list.
QKScriptErrorList *QKparseerrors = nullptr;
QKScriptErrorList *QKexecutionerrors = nullptr;
uint16_t QKerrorsuppression = 0;
QKObject *QKerrorobject = nullptr;

bool QKScriptErrorList::create(bool is_execution_list, QKScriptErrorList *&r_list) {
    QKStringRef text;
    if (!QKStringCreateMutable(0, text))
        return false;
    // The text is made first, so a failure here has just that one string to give back. r_list is
    // written only on success.
    void *block;
    if (!QKMemoryNew(sizeof(QKScriptErrorList), block)) {
        QKValueRelease(text);
        return false;
    }
    QKScriptErrorList *list = new (block) QKScriptErrorList();
    list->m_text = text;
    list->m_is_execution_list = is_execution_list;
    r_list = list;
    return true;
}

void QKScriptErrorList::destroy(QKScriptErrorList *list) {
    if (list == nullptr)
        return;
    QKValueRelease(list->m_text);
    // The object was built by placement new in a raw block, so its destructor is called by hand
    // before the block is freed.
    list->~QKScriptErrorList();
    QKMemoryDelete(list);
}

bool QKScriptErrorListsCreate() {
    QKScriptErrorListsDestroy();
    // Both lists are attempted even if the first fails, so after a false answer one of them may
    // exist and the other be null.
    bool parse = QKScriptErrorList::create(false, QKparseerrors);
    bool execution = QKScriptErrorList::create(true, QKexecutionerrors);
    return parse && execution;
}

void QKScriptErrorListsDestroy() {
    QKScriptErrorList::destroy(QKparseerrors);
    QKScriptErrorList::destroy(QKexecutionerrors);
    QKparseerrors = QKexecutionerrors = nullptr;
    QKerrorobject = nullptr;
}

bool QKScriptErrorList::accepts() const { return QKerrorsuppression == 0 && !m_locked; }

// The text of a hint value; false when the value gives no hint (or memory runs out).
// Numbers take the default number format (width 8, 6 decimals, none forced).
static bool QKScriptErrorHintText(QKValueRef value, QKStringRef &r_text) {
    if (value == nullptr) {
        r_text = QKValueRetain(kQKEmptyString);
        return true;
    }
    switch (QKValueGetTypeCode(value)) {
    case kQKValueTypeCodeNull:
    case kQKValueTypeCodeArray:
        r_text = QKValueRetain(kQKEmptyString);
        return true;
    case kQKValueTypeCodeBoolean:
        r_text = QKValueRetain(value == kQKTrue ? kQKTrueString : kQKFalseString);
        return true;
    case kQKValueTypeCodeNumber:
        return QKRealFormat(QKNumberFetchAsReal(static_cast<QKNumberRef>(value)), 8, 6, 0, r_text);
    case kQKValueTypeCodeName:
        r_text = QKValueRetain(QKNameGetString(static_cast<QKNameRef>(value)));
        return true;
    case kQKValueTypeCodeString:
        r_text = QKValueRetain(static_cast<QKStringRef>(value));
        return true;
    case kQKValueTypeCodeData: {
        QKDataRef data = static_cast<QKDataRef>(value);
        return QKStringCreateWithNativeChars(reinterpret_cast<const char *>(QKDataGetBytePtr(data)),
                                             QKDataGetByteCount(data), r_text);
    }
    default:
        return false;
    }
}

void QKScriptErrorList::add(uint16_t code, uint16_t line, uint16_t column, QKValueRef hint) {
    if (!accepts())
        return;
    QKStringRef text;
    if (!QKScriptErrorHintText(hint, text)) {
        // A hint that cannot be turned into text costs only the hint; the error itself is still
        // recorded.
        append(code, line, column, nullptr);
        return;
    }
    append(code, line, column, text);
    QKValueRelease(text);
}

void QKScriptErrorList::append(uint16_t code, uint16_t line, uint16_t column, QKStringRef hint) {
    if (!accepts())
        return;
    if (line != 0 && m_first_line == 0) {
        m_first_line = line;
        m_first_column = column;
    }
    // Entries are taken while the count is 0 to 1024, which makes 1025 at most.
    if (m_count > kEntryLimit)
        return;
    if (m_text == nullptr) {
        QKStringRef text;
        if (!QKStringCreateMutable(0, text))
            return;
        m_text = text;
    }

    // The entry is built apart and appended in one step, so that a failure leaves the text
    // as it was.
    QKStringRef entry;
    if (!QKStringCreateMutable(32, entry))
        return;
    char fields[40];
    // The line feed goes before an entry, and the text rather than the count decides on it,
    // because setText can leave text without counted entries. The longest result, a line feed and
    // three times 65535 with two commas, is 18 characters and fits the buffer.
    int length = std::snprintf(fields, sizeof fields, "%s%u,%u,%u", QKStringIsEmpty(m_text) ? "" : "\n",
                               unsigned(code), unsigned(line), unsigned(column));
    bool ok = QKStringAppendNativeChars(entry, fields, uint32_t(length));
    uint32_t hint_length = hint != nullptr ? QKStringGetLength(hint) : 0;
    uint32_t cut = 0;
    // A hint "abc\ndef" is cut to "abc"; one that is empty or starts with a line feed adds no
    // comma either. Commas inside a hint are not escaped, so the hint is everything after the
    // third comma: 219, 4, 7 with "a,b" gives "219,4,7,a,b".
    while (cut < hint_length && QKStringGetCharAtIndex(hint, cut) != '\n')
        cut++;
    if (ok && cut != 0) {
        QKStringRef part;
        ok = QKStringAppendNativeChar(entry, ',') && QKStringCopySubstring(hint, 0, cut, part);
        if (ok) {
            ok = QKStringAppend(entry, part);
            QKValueRelease(part);
        }
    }
    // The count rises only once the text really holds the entry.
    if (ok && QKStringAppend(m_text, entry))
        m_count += 1;
    QKValueRelease(entry);
}

void QKScriptErrorList::addCode(uint16_t code, uint16_t line, uint16_t column) {
    append(code, line, column, nullptr);
}

void QKScriptErrorList::addWithCString(uint16_t code, uint16_t line, uint16_t column, const char *hint) {
    if (!accepts())
        return;
    QKStringRef text;
    if (!QKStringCreateWithCString(hint, text)) {
        append(code, line, column, nullptr);
        return;
    }
    append(code, line, column, text);
    QKValueRelease(text);
}

void QKScriptErrorList::addWithNumber(uint16_t code, uint16_t line, uint16_t column, uint32_t hint) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%u", unsigned(hint));
    addWithCString(code, line, column, digits);
}

void QKScriptErrorList::addAtToken(uint16_t code, QKScriptTokenizer &tokenizer) {
    if (!accepts())
        return;
    append(code, tokenizer.getLine(), tokenizer.getPositionColumn(), tokenizer.getTokenText());
}

bool QKScriptErrorList::clear() {
    m_first_line = m_first_column = 0;
    m_count = 0;
    m_locked = false;
    if (m_is_execution_list)
        QKerrorobject = nullptr;
    QKValueRelease(m_text);
    m_text = nullptr;
    // Without memory for a new text the list stays empty; append tries again.
    QKStringRef text;
    if (!QKStringCreateMutable(0, text))
        return false;
    m_text = text;
    return true;
}

bool QKScriptErrorList::setText(QKStringRef text, bool locked) {
    QKStringRef copy;
    // The copy is made before the old text is released, so a failure leaves the list as it was. It
    // must be mutable because append extends it in place. The count and first position are not
    // touched.
    if (!QKStringMutableCopy(text != nullptr ? text : kQKEmptyString, copy))
        return false;
    QKValueRelease(m_text);
    m_text = copy;
    m_locked = locked;
    return true;
}

bool QKScriptErrorList::copyText(QKStringRef &r_text) const {
    if (m_text == nullptr) {
        r_text = QKValueRetain(kQKEmptyString);
        return true;
    }
    return QKStringCopy(m_text, r_text);
}

void QKScriptErrorList::getLocation(uint16_t &r_line, uint16_t &r_column) const {
    r_line = m_first_line;
    r_column = m_first_column;
}

// ---------------------------------------------------------------------------------------
// The engine record's result and error operations.

static void ResultSet(QKValueRef value) {
    if (QKresult != nullptr)
        QKresult->setValue(value);
}

static QKValueRef ResultGet() {
    // An absent result variable and an empty one both answer null, so the caller cannot tell them
    // apart.
    return QKresult != nullptr && !QKresult->isEmpty() ? QKresult->getValueRef() : nullptr;
}

// The platform layer's errors carry no statement position.
static void AddExecutionError(uint32_t code, QKStringRef hint) {
    if (QKexecutionerrors != nullptr)
        QKexecutionerrors->append(uint16_t(code), 0, 0, hint);
}

static const QKPlatformScriptHooks kQKScriptHooks = {
    .result_set = ResultSet,
    .result_get = ResultGet,
    .add_execution_error = AddExecutionError,
};

void QKEngineStateUseResultVariable() {
    QKPlatformSetScriptHooks(&kQKScriptHooks);
}

void QKEngineStateUseResultSlot() {
    QKPlatformSetScriptHooks(nullptr);
}
