// The function classes that are not templates: one node class per function code (the
// offset functions and a few pairs share one), each constructed with its setting.
//
// The fixed-parameter classes are rows of one table (kQKFixedFunctions): form, errors,
// the parameters' kinds and the call into their module. The list classes (format, the
// match functions, binaryEncode and binaryDecode), uuid, value, queryRegistry, keys,
// target and the classes over object chunks have their own parses and evaluations. The
// words whose modules are not built yet evaluate every parameter and object and then
// fail cleanly (status error, no answer), as the templates do.
#pragma once

#include "exec/network.h"

#include "script/exec_operation.h"
#include "script/syntax_node.h"

#include <cstdint>

class QKChunk;
class QKObject;
class QKParameter;
struct QKContainer;

// The evaluated parameters of a list class, in order: count values, each one reference,
// released with the record.
struct QKFunctionParams {
    QKValueRef *values = nullptr;
    uint32_t count = 0;

    QKFunctionParams() = default;
    ~QKFunctionParams();
    QKFunctionParams(const QKFunctionParams &) = delete;
    QKFunctionParams &operator=(const QKFunctionParams &) = delete;
    // Every parameter of the list as a value, stopping at the first that fails (error
    // added); the values made so far stay counted.
    bool evaluate(QKExecutionContext &ctx, QKParameter *first, uint16_t error);
};

// Helpers of the classes. The answer of an operation that wrote a value: out when the
// context has not failed, else released.
void QKFunctionGiveValue(QKExecutionContext &context, QKValueRef value, QKExecValue &r_value);
// A parenthesised list of any number of parameters, at least `least`; on failure the
// class's parse error follows the list's own, at the node's position.
int QKFunctionParseList(QKExpression &node, QKScriptTokenizer &tokenizer, QKParameter *&r_params, uint32_t least,
                        uint16_t parse_error);
// The parameters from first on as containers; r_count of them are made, also when one
// fails (the error added).
bool QKFunctionEvalContainers(QKExecutionContext &context, QKParameter *first, uint16_t error,
                              QKContainer *r_containers, uint32_t &r_count);

// The parameter lists of the fixed-parameter classes: after "the", nothing (N, T01, T1),
// "of" and a full expression or nothing (P01), "of" and one operand (P1, P12), else as
// without "the"; otherwise in parentheses, none (N), none or one (P01, T01), exactly one
// (P1, T1), one or two (P12), exactly two (P2), two or three (P23), exactly three (P3),
// four or five (P45), six (P6).
enum QKFixedFunctionForm : uint8_t {
    kQKFunctionFormN,
    kQKFunctionFormP1,
    kQKFunctionFormP01,
    kQKFunctionFormT01,
    kQKFunctionFormT1,
    kQKFunctionFormP12,
    kQKFunctionFormP2,
    kQKFunctionFormP23,
    kQKFunctionFormP3,
    kQKFunctionFormP45,
    kQKFunctionFormP6,
};

constexpr uint32_t kQKFixedFunctionParamLimit = 6;

// Runs the operation over the evaluated parameters (count of them present, the absent
// ones empty records) into the answer's payload.
typedef void (*QKFixedFunctionCall)(QKExecutionContext &ctx, QKExecValue *params, uint32_t count,
                                    QKExecValue &r_answer);

struct QKFixedFunctionInfo {
    uint16_t code;
    const char *words; // blank-separated
    uint8_t form;
    uint16_t parse_error;
    uint8_t kinds[kQKFixedFunctionParamLimit];
    uint16_t errors[kQKFixedFunctionParamLimit];
    bool last_first; // the parameters evaluated from the last to the first
    uint8_t answer_kind;
    // The operation with every parameter, and the one without the optional parameter (no
    // name when the word has one operation).
    const char *method;
    const char *method_short;
    QKFixedFunctionCall call; // null: the module is not built yet
};

extern const QKFixedFunctionInfo kQKFixedFunctions[];
extern const uint32_t kQKFixedFunctionCount;

class QKFixedFunction : public QKExpression {
public:
    explicit QKFixedFunction(const QKFixedFunctionInfo &info) : m_info(&info) {}
    ~QKFixedFunction() override;
    int parse(QKScriptTokenizer &tokenizer, bool after_the) override;
    void eval(QKExecutionContext &context, QKExecValue &r_value) override;
    const QKFixedFunctionInfo &info() const { return *m_info; }

    QKExpression *params[kQKFixedFunctionParamLimit] = {};

private:
    const QKFixedFunctionInfo *m_info;
};

// The offset functions, by chunk type: "byteoffset" 69, "codepointoffset" 67,
// "codeunitoffset" 68, "itemoffset" 62, "lineoffset" 59, "offset" 66, "paragraphoffset"
// 60, "sentenceoffset" 61, "truewordoffset" 64, "wordoffset" and "segmentoffset" 63.
class QKOffsetFunction : public QKFixedFunction {
public:
    QKOffsetFunction(const QKFixedFunctionInfo &info, uint32_t chunk_type)
        : QKFixedFunction(info), chunkType(chunk_type) {}
    uint32_t chunkType;
};

// "format": the format string and its arguments, any number.
class QKFormatFunction : public QKExpression {
public:
    ~QKFormatFunction() override;
    int parse(QKScriptTokenizer &tokenizer, bool after_the) override;
    void eval(QKExecutionContext &context, QKExecValue &r_value) override;

    QKParameter *params = nullptr;
};

// "matchchunk" and "matchtext": text, pattern, then containers that receive the captures.
class QKMatchFunction : public QKExpression {
public:
    explicit QKMatchFunction(bool chunk) : chunk(chunk) {}
    ~QKMatchFunction() override;
    int parse(QKScriptTokenizer &tokenizer, bool after_the) override;
    void eval(QKExecutionContext &context, QKExecValue &r_value) override;

    bool chunk;
    QKParameter *params = nullptr;
};

// "binaryencode": the format and the values to pack. "binarydecode": the format, the data,
// then containers that receive the decoded values.
class QKBinaryFunction : public QKExpression {
public:
    explicit QKBinaryFunction(bool decode) : decode(decode) {}
    ~QKBinaryFunction() override;
    int parse(QKScriptTokenizer &tokenizer, bool after_the) override;
    void eval(QKExecutionContext &context, QKExecValue &r_value) override;

    bool decode;
    QKParameter *params = nullptr;
};

// "uuid": none, one or three parameters (kind, namespace, name).
class QKUuidFunction : public QKExpression {
public:
    ~QKUuidFunction() override;
    int parse(QKScriptTokenizer &tokenizer, bool after_the) override;
    void eval(QKExecutionContext &context, QKExecValue &r_value) override;

    QKExpression *params[3] = {};
};

// "value": the value of a text as an expression, optionally in the context of an object.
class QKValueFunction : public QKExpression {
public:
    ~QKValueFunction() override;
    int parse(QKScriptTokenizer &tokenizer, bool after_the) override;
    void eval(QKExecutionContext &context, QKExecValue &r_value) override;

    QKExpression *text = nullptr;
    QKChunk *object = nullptr;
};

// "queryregistry": the key, and optionally a container that receives the value's type.
class QKQueryRegistryFunction : public QKExpression {
public:
    ~QKQueryRegistryFunction() override;
    int parse(QKScriptTokenizer &tokenizer, bool after_the) override;
    void eval(QKExecutionContext &context, QKExecValue &r_value) override;

    QKExpression *key = nullptr;
    QKExpression *type = nullptr;
};

// "frontscripts" and "backscripts"; "screenrect" (one screen) and "screenrects" (every
// screen); "controlatloc" and "controlatscreenloc". Each word's row names its operation.
class QKScriptsFunction : public QKFixedFunction {
public:
    QKScriptsFunction(const QKFixedFunctionInfo &info, bool front) : QKFixedFunction(info), front(front) {}
    bool front;
};
class QKScreenRectFunction : public QKFixedFunction {
public:
    QKScreenRectFunction(const QKFixedFunctionInfo &info, bool plural) : QKFixedFunction(info), plural(plural) {}
    bool plural;
};
class QKControlAtLocFunction : public QKFixedFunction {
public:
    QKControlAtLocFunction(const QKFixedFunctionInfo &info, bool screen)
        : QKFixedFunction(info), flags(screen ? 1 : 0) {}
    uint8_t flags; // bit 0: at a screen location
};

// The classes over object chunks (function_class_objects.cpp).

// "exists" (also "existence"), "owner", "textheightsum": "of" and an object chunk, or the
// chunk in parentheses.
class QKChunkFunction : public QKExpression {
public:
    explicit QKChunkFunction(uint16_t code) : code(code) {}
    ~QKChunkFunction() override;
    int parse(QKScriptTokenizer &tokenizer, bool after_the) override;
    void eval(QKExecutionContext &context, QKExecValue &r_value) override;

    uint16_t code;
    QKChunk *object = nullptr;
};

// "selectedchunk", "selectedline", "selectedloc", "selectedtext": of an object, or of the
// selection.
class QKSelectedChunkFunction : public QKExpression {
public:
    explicit QKSelectedChunkFunction(uint16_t code) : code(code) {}
    ~QKSelectedChunkFunction() override;
    int parse(QKScriptTokenizer &tokenizer, bool after_the) override;
    void eval(QKExecutionContext &context, QKExecValue &r_value) override;

    uint16_t code;
    QKChunk *object = nullptr; // none: the selection's
};

// "intersect": two objects and an optional threshold.
class QKIntersectFunction : public QKExpression {
public:
    ~QKIntersectFunction() override;
    int parse(QKScriptTokenizer &tokenizer, bool after_the) override;
    void eval(QKExecutionContext &context, QKExecValue &r_value) override;

    QKChunk *objects[2] = {};
    QKExpression *threshold = nullptr;
};

// "within": an object and a point.
class QKWithinFunction : public QKExpression {
public:
    ~QKWithinFunction() override;
    int parse(QKScriptTokenizer &tokenizer, bool after_the) override;
    void eval(QKExecutionContext &context, QKExecValue &r_value) override;

    QKChunk *object = nullptr;
    QKExpression *point = nullptr;
};

// "keys": of an array, or of the clipboard data or the drag data.
class QKKeysFunction : public QKExpression {
public:
    ~QKKeysFunction() override;
    int parse(QKScriptTokenizer &tokenizer, bool after_the) override;
    void eval(QKExecutionContext &context, QKExecValue &r_value) override;

    enum : uint8_t { kArray, kClipboardData, kDragData };
    uint8_t source = kArray;
    QKExpression *array = nullptr;
};

// "target": its name ("the target", "target()") or its contents (the bare word).
class QKTargetFunction : public QKExpression {
public:
    int parse(QKScriptTokenizer &tokenizer, bool after_the) override;
    void eval(QKExecutionContext &context, QKExecValue &r_value) override;

    bool contents = false;
};

// "selectedbutton": of a family of the card's or the background's buttons, optionally of
// an object.
class QKSelectedButtonFunction : public QKExpression {
public:
    ~QKSelectedButtonFunction() override;
    int parse(QKScriptTokenizer &tokenizer, bool after_the) override;
    void eval(QKExecutionContext &context, QKExecValue &r_value) override;

    bool background = false;
    QKExpression *family = nullptr;
    QKChunk *object = nullptr;
};

// "measuretext" and "measureunicodetext": a text measured in an object's font, in a mode.
class QKMeasureTextFunction : public QKExpression {
public:
    explicit QKMeasureTextFunction(bool unicode) : unicode(unicode) {}
    ~QKMeasureTextFunction() override;
    int parse(QKScriptTokenizer &tokenizer, bool after_the) override;
    void eval(QKExecutionContext &context, QKExecValue &r_value) override;

    bool unicode;
    QKExpression *text = nullptr;
    QKChunk *object = nullptr;
    QKExpression *mode = nullptr;
};

// Reads an object chunk; 0 with nothing added by itself when it fails (the chunk's own
// errors stay), r_chunk then null.
int QKFunctionParseObject(QKScriptTokenizer &tokenizer, QKChunk *&r_chunk);
// The object the chunk names; false with the class's error added when there is none.
bool QKFunctionEvalObject(QKExecutionContext &context, QKChunk *chunk, uint16_t error, QKObject *&r_object,
                          uint32_t &r_part);

// The function class of a code, or null for a code that has none.
QKExpression *QKNewFunctionClass(uint32_t code);
