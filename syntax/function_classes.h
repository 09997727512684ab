// The function classes that are not templates: one node class per function code (the
// offset functions and a few pairs share one), each constructed with its defaults.
//
// Minimal form: their parses and evaluations come with the issue 'Function syntax classes
// ...'; until then every class here fails its parse: after "the" the expression parser
// reports 110, otherwise the word is read as a variable name, as for any word that is no
// call of its function.
#pragma once

#include "script/syntax_node.h"

#include <cstdint>

class QKUnbuiltFunction : public QKExpression {
public:
    int parse(QKScriptTokenizer &tokenizer, bool after_the) override;
};

template <uint16_t Code> class QKFunctionOfCode : public QKUnbuiltFunction {
public:
    static constexpr uint16_t code = Code;
};

// The offset functions, by chunk type: "byteoffset" 69, "codepointoffset" 67,
// "codeunitoffset" 68, "itemoffset" 62, "lineoffset" 59, "offset" 66, "paragraphoffset"
// 60, "sentenceoffset" 61, "truewordoffset" 64, "wordoffset" and "segmentoffset" 63.
class QKOffsetFunction : public QKUnbuiltFunction {
public:
    explicit QKOffsetFunction(uint32_t chunk_type) : chunkType(chunk_type) {}
    uint32_t chunkType;
};

// "matchchunk" and "matchtext".
class QKMatchFunction : public QKUnbuiltFunction {
public:
    explicit QKMatchFunction(bool chunk) : chunk(chunk) {}
    bool chunk;
};

// "frontscripts" and "backscripts".
class QKScriptsFunction : public QKUnbuiltFunction {
public:
    explicit QKScriptsFunction(bool front) : front(front) {}
    bool front;
};

// Classes that take their flag as their one argument.
class QKScreenRectFunction : public QKUnbuiltFunction {
public:
    explicit QKScreenRectFunction(bool plural) : plural(plural) {}
    bool plural;
};
class QKControlAtLocFunction : public QKUnbuiltFunction {
public:
    explicit QKControlAtLocFunction(bool screen) : flags(screen ? 1 : 0) {}
    uint8_t flags; // bit 0: at a screen location
};
class QKMeasureTextFunction : public QKUnbuiltFunction {
public:
    explicit QKMeasureTextFunction(bool unicode) : unicode(unicode) {}
    bool unicode;
};

// The function class of a code, or null for a code that has none.
QKExpression *QKNewFunctionClass(uint32_t code);
