// The new generation's variable objects and the interface functions that work on values.
// A plug-in holds pointers to these objects; the engine's temporary and reference ones of a
// handler call end with the call unless the plug-in retained them, in which case they
// detach: a detached reference answers "no value" instead of reaching a variable that is
// gone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "exec/externals/plugin_abi.h"
#include "foundation/foundation.h"
#include "script/execution_context.h"

class QKVariable;

struct QKExternalVariable_ {
    virtual ~QKExternalVariable_();
    virtual bool isPluginCreated() const = 0;
    virtual bool holdsOwnValue() const = 0;
    // Borrowed; null when there is none (a detached reference).
    virtual QKValueRef getValue() = 0;
    virtual bool setValue(QKValueRef value) = 0;
    // A number held without a value record (a script variable's double, a stored real),
    // read and written without making one: the handler call's common case.
    virtual bool getNumber(double &r_number) = 0;
    virtual bool setNumber(double number) = 0;

    uint32_t references = 1;
    char *cached = nullptr;
};
using QKExternalVariable = QKExternalVariable_;

QKExternalVariable *QKExternalTemporaryVariableCreate(QKValueRef value);
QKExternalVariable *QKExternalCreatedVariableCreate(QKValueRef value);
QKExternalVariable *QKExternalReferenceVariableCreate(QKVariable *variable);
// The reference no longer reaches its variable.
void QKExternalReferenceVariableDetach(QKExternalVariable *reference);
void QKExternalVariableReleaseObject(QKExternalVariable *variable);

// A handler call's context on the object, made when a conversion first needs one: most
// calls need none, and making one (or clearing the room for one, as std::optional does)
// costs a tenth of a call.
class QKExternalLazyContext {
public:
    explicit QKExternalLazyContext(QKObject *object) : m_object(object) {}
    ~QKExternalLazyContext() {
        if (m_made)
            std::launder(reinterpret_cast<QKExecutionContext *>(m_storage))->~QKExecutionContext();
    }
    QKExternalLazyContext(const QKExternalLazyContext &) = delete;
    QKExternalLazyContext &operator=(const QKExternalLazyContext &) = delete;
    QKExecutionContext &get() {
        if (!m_made) {
            new (m_storage) QKExecutionContext(m_object);
            m_made = true;
        }
        return *std::launder(reinterpret_cast<QKExecutionContext *>(m_storage));
    }
    QKObject *object() const { return m_object; }

private:
    alignas(QKExecutionContext) unsigned char m_storage[sizeof(QKExecutionContext)];
    QKObject *m_object;
    bool m_made = false;
};

// The settings that an option word leaves to the calling context.
const QKExecutionContext &QKExternalCallingSettings();

extern "C" {
QKExternalError QK_EXTERNAL_CALL QKExternalVariableCreate(QKExternalVariableRef *r_var);
QKExternalError QK_EXTERNAL_CALL QKExternalVariableRetain(QKExternalVariableRef var);
QKExternalError QK_EXTERNAL_CALL QKExternalVariableRelease(QKExternalVariableRef var);
QKExternalError QK_EXTERNAL_CALL QKExternalVariableQuery(QKExternalVariableRef var, uint32_t query, void *r_value);
QKExternalError QK_EXTERNAL_CALL QKExternalVariableClear(QKExternalVariableRef var);
QKExternalError QK_EXTERNAL_CALL QKExternalVariableExchange(QKExternalVariableRef a, QKExternalVariableRef b);
QKExternalError QK_EXTERNAL_CALL QKExternalVariableStore(QKExternalVariableRef var, uint32_t options,
                                                         const void *value);
QKExternalError QK_EXTERNAL_CALL QKExternalVariableFetch(QKExternalVariableRef var, uint32_t options, void *r_value);
QKExternalError QK_EXTERNAL_CALL QKExternalVariableAppend(QKExternalVariableRef var, uint32_t options,
                                                          const void *value);
QKExternalError QK_EXTERNAL_CALL QKExternalVariableCountKeys(QKExternalVariableRef var, uint32_t *r_count);
QKExternalError QK_EXTERNAL_CALL QKExternalVariableIterateKeys(QKExternalVariableRef var, uint32_t *x_iterator,
                                                               uint32_t options, void *r_key,
                                                               QKExternalVariableRef *r_element);
QKExternalError QK_EXTERNAL_CALL QKExternalVariableRemoveKey(QKExternalVariableRef var, uint32_t options,
                                                             const void *key);
QKExternalError QK_EXTERNAL_CALL QKExternalVariableLookupKey(QKExternalVariableRef var, uint32_t options,
                                                             const void *key, uint8_t create,
                                                             QKExternalVariableRef *r_element);
}

// Well-formed UTF-8 only: a sequence that is not one cannot be decoded (code 1), rather
// than turning into replacement characters that name some other message, key or property.
bool QKExternalIsUTF8(const char *text, size_t length);

// Text to integer (forms 2 and 3) and text to double (form 4) over native text; codes as
// the interface's.
QKExternalError QKExternalTextToInteger(const char *text, uint32_t length, bool octal, bool is_signed,
                                        uint32_t &r_bits);
QKExternalError QKExternalTextToReal(const char *text, uint32_t length, bool octal, double &r_value);
