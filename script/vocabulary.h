// The vocabulary of the script core: what the parser and the function templates need of the
// command and function classes, the chunk and property nodes and the tables that bind them
// to the modules. All of it sits above the core, so the library that holds it registers it
// (vocabulary/registration.cpp) before main runs; the core reaches it only through here.
// Until then the core knows no word: every maker answers none and every table is empty.
#pragma once

#include <cstdint>

class QKExpression;
class QKScriptTokenizer;
class QKStatement;
struct QKFunctionTemplateInfo;
struct QKPropertyInfo;
struct QKStatisticsFunctionInfo;

// The function code of "owner": "the owner of" names an object, so the parser reads it as a
// chunk.
constexpr int32_t kQKChunkFunctionOwner = 159;

struct QKScriptVocabulary {
    // A new node for a statement (1-133), operator (1-29) or function code (1-271), not
    // yet parsed; the contracts of QKNewStatement, QKNewOperator and QKNewFunction.
    QKStatement *(*new_statement)(uint32_t code);
    QKExpression *(*new_operator)(uint32_t code);
    QKExpression *(*new_function)(uint32_t code);
    // A chunk factor parsed from the current token on (the chunk word, or "the owner of");
    // none when it does not parse, its errors reported.
    QKExpression *(*parse_chunk_factor)(QKScriptTokenizer &tokenizer, bool after_the);
    // A new property node, not yet parsed; none when memory runs out. A failed parse that
    // lets the words be read another way answers QKExpression::parseFailedSilently.
    QKExpression *(*new_property)();

    // The function templates' instance tables (script/function_templates.h).
    const QKFunctionTemplateInfo *nullary_functions;
    uint32_t nullary_function_count;
    const QKFunctionTemplateInfo *unary_functions;
    uint32_t unary_function_count;
    const QKStatisticsFunctionInfo *statistics_functions;
    uint32_t statistics_function_count;

    // The global property table, in lookup order (script/global_properties.h).
    const QKPropertyInfo *global_properties;
    uint32_t global_property_count;
};

// The registered vocabulary; never null (the empty one until a vocabulary registers).
extern const QKScriptVocabulary *QKscriptvocabulary;

// Registers the vocabulary (kept, not copied: it must outlive every script); null puts the
// empty one back.
void QKScriptSetVocabulary(const QKScriptVocabulary *vocabulary);
