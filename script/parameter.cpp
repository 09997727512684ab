#include "script/parameter.h"

#include <new>

QKParameter::~QKParameter() {
    if (m_value != nullptr)
        QKValueRelease(m_value);
}

bool QKParameter::createWithValueAndRelease(QKValueRef value, QKParameter *&r_parameter) {
    QKParameter *p = new (std::nothrow) QKParameter;
    if (p == nullptr) {
        if (value != nullptr)
            QKValueRelease(value);
        return false;
    }
    p->m_value = value;
    r_parameter = p;
    return true;
}

bool QKParameter::createWithValue(QKValueRef value, QKParameter *&r_parameter) {
    return createWithValueAndRelease(value != nullptr ? QKValueRetain(value) : nullptr, r_parameter);
}

void QKParameter::deleteList(QKParameter *list) {
    while (list != nullptr) {
        QKParameter *next = list->next;
        delete list;
        list = next;
    }
}
