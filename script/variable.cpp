#include "script/variable.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/services/engine_record.h"
#include "platform/services/file_handle.h"
#include "platform/services/system_services.h"
#include "script/execution_context.h"

QKVariable *QKglobals = nullptr;
QKVariable *QKresult = nullptr;
QKVariable *QKurlresult = nullptr;
QKVariable *QKdialogdata = nullptr;

bool QKVariable::create(QKNameRef name, QKVariable *&r_variable) {
    QKVariable *v = new (std::nothrow) QKVariable;
    if (v == nullptr)
        return QKErrorThrow(kQKErrorOutOfMemory);
    v->m_name = QKValueRetain(name);
    r_variable = v;
    return true;
}

// A new "$NAME" global takes the value of the environment variable NAME, when there is one.
static void FillFromEnvironment(QKVariable *variable) {
    QKStringRef text = QKNameGetString(variable->getName());
    QKSystemServices *services = QKSystemGetServices();
    if (QKStringGetLength(text) < 2 || QKStringGetCodepointAtIndex(text, 0) != '$' || services == nullptr)
        return;
    QKStringRef name = nullptr, value = nullptr;
    if (QKStringCopySubstring(text, 1, QKStringGetLength(text) - 1, name) && services->getEnv(name, value) &&
        value != nullptr) {
        variable->setValue(value);
        variable->setFlags(kQKVariableFlagEnvironment);
    }
    QKValueRelease(value);
    QKValueRelease(name);
}

bool QKVariable::ensureGlobal(QKNameRef name, QKVariable *&r_variable) {
    QKVariable *found = QKVariableFindGlobal(name);
    if (found != nullptr) {
        r_variable = found;
        return true;
    }
    QKVariable *v = nullptr;
    if (!create(name, v))
        return false;
    v->m_flags |= kQKVariableFlagGlobal;
    FillFromEnvironment(v);
    v->m_next = QKglobals;
    QKglobals = v;
    r_variable = v;
    return true;
}

bool QKVariable::createWithCString(const char *name, QKVariable *&r_variable) {
    QKNameRef n = nullptr;
    if (!QKNameCreateWithNativeChars(name, uint32_t(strlen(name)), n))
        return false;
    bool ok = create(n, r_variable);
    QKValueRelease(n);
    return ok;
}

bool QKVariable::ensureGlobalWithCString(const char *name, QKVariable *&r_variable) {
    QKNameRef n = nullptr;
    if (!QKNameCreateWithNativeChars(name, uint32_t(strlen(name)), n))
        return false;
    bool ok = ensureGlobal(n, r_variable);
    QKValueRelease(n);
    return ok;
}

void QKVariable::destroy(QKVariable *variable) {
    if (variable == nullptr)
        return;
    QKValueRelease(variable->m_value);
    QKValueRelease(variable->m_name);
    delete variable;
}

bool QKVariable::replace(QKValueRef value) {
    if (value != nullptr)
        QKValueRetain(value);
    QKValueRef old = m_value;
    m_value = value;
    QKValueRelease(old);
    if ((m_flags & kQKVariableFlagMessageBox) != 0)
        QKMessageBoxShow(this, getValue());
    return true;
}

bool QKVariable::setValue(QKValueRef value) {
    return replace(value);
}

bool QKVariable::setNativeString(const char *text) {
    QKStringRef s = nullptr;
    if (!QKStringCreateWithCString(text, s))
        return false;
    replace(s);
    QKValueRelease(s);
    return true;
}

bool QKVariable::setInteger(int32_t value) {
    QKNumberRef n = nullptr;
    if (!QKNumberCreateWithInteger(value, n))
        return false;
    replace(n);
    QKValueRelease(n);
    return true;
}

bool QKVariable::setReal(double value) {
    QKNumberRef n = nullptr;
    if (!QKNumberCreateWithReal(value, n))
        return false;
    replace(n);
    QKValueRelease(n);
    return true;
}

// The text of a value as the message box and the before/after forms use it.
static bool CopyText(QKValueRef value, QKStringRef &r_text) {
    QKExecutionContext context;
    return context.convertToString(value, r_text);
}

bool QKVariable::set(QKExecutionContext *context, QKValueRef value, uint32_t mode) {
    if (mode == kQKVariableSetInto)
        return replace(value);
    QKStringRef old_text = nullptr, new_text = nullptr, joined = nullptr;
    bool ok = CopyText(m_value, old_text) && CopyText(value, new_text) &&
              (mode == kQKVariableSetBefore ? QKStringCreateByConcatenating(joined, new_text, old_text)
                                            : QKStringCreateByConcatenating(joined, old_text, new_text));
    if (ok)
        replace(joined);
    QKValueRelease(joined);
    QKValueRelease(new_text);
    QKValueRelease(old_text);
    return ok;
}

void QKVariable::clear() {
    replace(nullptr);
}

QKValueRef QKVariable::getValue() const {
    return m_value != nullptr ? m_value : kQKEmptyString;
}

bool QKVariable::copyValueRef(QKValueRef &r_value) const {
    r_value = QKValueRetain(getValue());
    return true;
}

QKVariable *QKVariableFindGlobal(QKNameRef name) {
    for (QKVariable *v = QKglobals; v != nullptr; v = v->getNext())
        if (QKNameIsEqualTo(v->getName(), name))
            return v;
    return nullptr;
}

QKVariable *QKVariableFindGlobalWithCString(const char *name) {
    QKNameRef n = nullptr;
    if (!QKNameCreateWithNativeChars(name, uint32_t(strlen(name)), n))
        return nullptr;
    QKVariable *found = QKVariableFindGlobal(n);
    QKValueRelease(n);
    return found;
}

void QKVariableDestroyGlobals() {
    while (QKglobals != nullptr) {
        QKVariable *next = QKglobals->getNext();
        QKVariable::destroy(QKglobals);
        QKglobals = next;
    }
}

void QKMessageBoxShow(QKVariable *variable, QKValueRef value) {
    QKStringRef text = nullptr;
    char *chars = nullptr;
    uint32_t count = 0;
    if (CopyText(value, text) && QKStringConvertToNative(text, chars, count)) {
        QKFileHandle *out = QKplatformengine.std_output;
        if (out != nullptr) {
            out->write(chars, count);
            out->write("\n", 1);
            out->flush();
        } else {
            fwrite(chars, 1, count, stdout);
            fputc('\n', stdout);
            fflush(stdout);
        }
    }
    QKMemoryDeallocate(chars);
    QKValueRelease(text);
}
