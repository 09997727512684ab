// The property node: "the itemDelimiter", "the number of lines of v", "the name of me".
// The parser decides the shape once (a global property, a count, or a property of the
// object its target chunk names, or a word that names a variable after all); evaluation
// and set dispatch on it.
#pragma once

#include "objects/property_table.h"
#include "syntax/command_pattern.h"

#include <cstdint>

class QKChunk;
class QKObject;

// Parse errors.
enum : uint16_t {
    kQKParseErrorPropertyTarget = 290,
    kQKParseErrorPropertyKey = 291,
    kQKParseErrorPropertyCountEnd = 293,
    kQKParseErrorPropertyNothingAfterOf = 294,
    kQKParseErrorPropertyNothingAfterThe = 295,
    kQKParseErrorPropertyNotProperty = 296,
    kQKParseErrorPropertyVariable = 297,
    kQKParseErrorPropertyCountOf = 298,
};

// Execution errors.
enum : uint16_t {
    kQKExecErrorPropertyKey = 422,
    kQKExecErrorPropertyNoGlobalToSet = 448,
    kQKExecErrorPropertySet = 449,
    kQKExecErrorPropertyGet = 456,
};

class QKProperty : public QKSettableExpression {
public:
    ~QKProperty() override;
    int parse(QKScriptTokenizer &tokenizer, bool after_the) override;
    void eval(QKExecutionContext &context, QKExecValue &r_value) override;
    void set(QKExecutionContext &context, QKExecValue &x_value) override;

    // The first record, in table order, with the id and array form whose effective flag is
    // the one asked for or that does not care (has-effective clear); null when none.
    static const QKPropertyInfo *findInfo(uint32_t id, bool effective, bool is_array);

    int32_t count_type = 0;
    int32_t count_qualifier = 0;
    uint32_t which = 0;
    QKChunk *target = nullptr;
    int32_t function = 0;
    QKObject *parent = nullptr;
    QKExpression *variable = nullptr; // the word taken as a variable after all
    bool effective = false;
    QKExpression *index = nullptr;
    // The parse failed without a message: the caller may read the words another way.
    bool silent = false;

private:
    int parseCount(QKScriptTokenizer &tokenizer, bool &r_counted);
    int parseObjectForm(QKScriptTokenizer &tokenizer, bool after_the);
};
