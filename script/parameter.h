// One argument of a handler call or a scheduled message, in a singly linked list.
//
// Minimal form: the expression parser and handler calls are not built yet (issue 18
// 'Expression parser, handlers and handler lists ...'), so a parameter holds only its value;
// the expression and the container of a by-reference argument come with the real node.
#pragma once

#include "foundation/value.h"

class QKParameter {
public:
    QKParameter *next = nullptr;

    // A node holding one more reference to the value (null holds nothing); false when
    // memory runs out.
    static bool createWithValue(QKValueRef value, QKParameter *&r_parameter);
    // Takes over the caller's reference to the value, also when it fails.
    static bool createWithValueAndRelease(QKValueRef value, QKParameter *&r_parameter);
    // Frees the node, the rest of its list and what each node holds.
    static void deleteList(QKParameter *list);

    // Borrowed; null when the parameter has no value.
    QKValueRef getValue() const { return m_value; }

private:
    QKParameter() = default;
    ~QKParameter();

    QKValueRef m_value = nullptr;
};
