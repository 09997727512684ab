// The property node: "the itemDelimiter", "the textFont of field 2", "the long date", "the
// number of lines of v", "the cFoo[k] of me", "the (v) of me". The parser decides the shape
// once: a global property, a property of the object its target chunk names, a date, time,
// file or screen function form, a custom property (named by a word or by a variable's
// contents), a count, or a property word that names a variable after all. Evaluation and
// set dispatch on it (property_eval.cpp).
#pragma once

#include "script/property_table.h"
#include "script/command_pattern.h"

#include <cstdint>

class QKChunk;
class QKObject;
struct QKPropertyTarget;

// Parse errors.
enum : uint16_t {
    kQKParseErrorPropertyModifierFunction = 122,
    kQKParseErrorPropertyToolParenthesis = 125,
    kQKParseErrorPropertyModifierUnknown = 144,
    kQKParseErrorPropertyModifierWord = 145,
    kQKParseErrorPropertyModifierEnd = 146,
    kQKParseErrorPropertyTarget = 290,
    kQKParseErrorPropertyKey = 291,
    kQKParseErrorPropertyModifierProperty = 292,
    kQKParseErrorPropertyCountEnd = 293,
    kQKParseErrorPropertyNothingAfterOf = 294,
    kQKParseErrorPropertyNothingAfterThe = 295,
    kQKParseErrorPropertyNotProperty = 296,
    kQKParseErrorPropertyVariable = 297,
    kQKParseErrorPropertyCountOf = 298,
    kQKParseErrorPropertyArrayKey = 442,
    kQKParseErrorPropertyArrayKeyClose = 443,
};

// Execution errors.
enum : uint16_t {
    kQKExecErrorPropertyKey = 422,
    kQKExecErrorPropertyNoGlobalToSet = 448,
    kQKExecErrorPropertySet = 449,
    kQKExecErrorPropertyGet = 456,
};

// The which codes the parser makes: a modifier 1-3 added to name (215), id (219) or the
// owner base gives their short, abbreviated and long forms; the two custom shapes; and what
// "english" or "working" (1000) and "system" (2000) add to a modifier.
constexpr uint32_t kQKPropertyWhichOwner = 354;
constexpr uint32_t kQKPropertyWhichCustom = 358;         // named by a word
constexpr uint32_t kQKPropertyWhichCustomVariable = 359; // named by a variable's contents
constexpr uint32_t kQKPropertyModifierEnglish = 1000;
constexpr uint32_t kQKPropertyModifierSystem = 2000;

// Function codes of the words a modifier may precede.
enum : int32_t {
    kQKPropertyFunctionDate = 50,
    kQKPropertyFunctionDateFormat = 51,
    kQKPropertyFunctionFolders = 54,
    kQKPropertyFunctionFiles = 70,
    kQKPropertyFunctionMilliseconds = 129,
    kQKPropertyFunctionMonthNames = 131,
    kQKPropertyFunctionScreenRect = 186,
    kQKPropertyFunctionScreenRects = 187,
    kQKPropertyFunctionSeconds = 191,
    kQKPropertyFunctionTicks = 236,
    kQKPropertyFunctionTime = 237,
    kQKPropertyFunctionWeekDayNames = 254,
};

class QKProperty : public QKSettableExpression {
public:
    ~QKProperty() override;
    int parse(QKScriptTokenizer &tokenizer, bool after_the) override;
    void eval(QKExecutionContext &context, QKExecValue &r_value) override;
    void set(QKExecutionContext &context, QKExecValue &x_value) override;
    bool parseFailedSilently() const override { return silent; }

    // The first record, in table order, with the id and array form whose effective flag is
    // the one asked for or that does not care (has-effective clear); null when none.
    static const QKPropertyInfo *findInfo(uint32_t id, bool effective, bool is_array);

    int32_t count_type = 0;
    int32_t count_qualifier = 0;
    uint32_t which = 0;
    QKChunk *target = nullptr;
    int32_t function = 0;
    QKObject *parent = nullptr;
    // For 359 the variable whose contents name the property; otherwise, when set, the word
    // taken as a plain variable.
    QKExpression *variable = nullptr;
    bool effective = false;
    QKNameRef custom_name = nullptr; // for 358, one reference
    QKExpression *index = nullptr;   // the bracketed key
    // The parse failed without a message: the caller may read the words another way.
    bool silent = false;
    // The keyless global read's record with the table it was found in, kept at the first
    // read: later reads take it while that table is still the registered one.
    const QKPropertyInfo *global_info = nullptr;
    const QKPropertyInfo *global_table = nullptr;
    uint32_t global_count = 0;

private:
    int parseCustom(QKScriptTokenizer &tokenizer, bool after_the);
    int parseModifiers(QKScriptTokenizer &tokenizer);
    int parseModifiedWord(QKScriptTokenizer &tokenizer);
    int parseContinuation(QKScriptTokenizer &tokenizer, bool after_the);
    int parseKey(QKScriptTokenizer &tokenizer, uint16_t bad_key, uint16_t no_close);
    int parseObjectForm(QKScriptTokenizer &tokenizer, bool after_the);
    int parseVariable(QKScriptTokenizer &tokenizer, QKNameRef name);
    int parseTarget(QKScriptTokenizer &tokenizer, bool parenthesis);
    int parseCount(QKScriptTokenizer &tokenizer, bool &r_counted);

    // Evaluation helpers (property_eval.cpp).
    bool isPlainVariable() const { return variable != nullptr && which != kQKPropertyWhichCustomVariable; }
    void evalFunction(QKExecutionContext &context, QKExecValue &r_value);
    // Every form but the keyless global read of a kept record (which it looks up and keeps);
    // out of eval so that read stays short.
    [[gnu::noinline]] void evalOther(QKExecutionContext &context, QKExecValue &r_value);
    bool findGlobal(QKExecutionContext &context, const QKPropertyInfo *&r_info, QKNameRef &r_key);
    bool resolveName(QKExecutionContext &context, uint32_t &r_which, QKNameRef &r_name, QKNameRef &r_key);
    bool resolveTarget(QKExecutionContext &context, QKPropertyTarget &r_access);
    bool getObjectProperty(QKExecutionContext &context, QKExecValue &r_value);
    bool setObjectProperty(QKExecutionContext &context, QKExecValue &x_value);
};

// The name and key that a property text names ("cFoo", "cSet[cKey]"): the whole text (the
// key stays null), or the part before its first "[" and the rest without its last
// character (the closing bracket). New references; false when memory runs out.
bool QKPropertySplitNameAndKey(QKStringRef text, QKNameRef &r_name, QKNameRef &r_key);
