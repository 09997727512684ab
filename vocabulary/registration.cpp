// The vocabulary's registration with the script core (script/vocabulary.h). It happens
// during static initialisation, so that every program that links the vocabulary compiles
// scripts with it from the start, however that program initialises the engine; the
// library's link options name the anchor below, which pulls this file from the archive
// although nothing refers to it.

#include "script/function_templates.h"
#include "script/global_properties.h"
#include "script/vocabulary.h"
#include "syntax/chunk.h"
#include "syntax/property.h"
#include "vocabulary/node_factories.h"
#include "vocabulary/operators.h"

namespace {

QKExpression *ParseChunkFactor(QKScriptTokenizer &tokenizer, bool after_the) {
    return QKChunk::parseFactor(tokenizer, after_the);
}

QKExpression *NewProperty() {
    return new QKProperty;
}

struct Registrar {
    QKScriptVocabulary vocabulary{};
    Registrar() {
        vocabulary.new_statement = QKVocabularyNewStatement;
        vocabulary.new_operator = QKNewOperatorNode;
        vocabulary.new_function = QKVocabularyNewFunction;
        vocabulary.parse_chunk_factor = ParseChunkFactor;
        vocabulary.new_property = NewProperty;
        vocabulary.nullary_functions = kQKNullaryFunctions;
        vocabulary.nullary_function_count = kQKNullaryFunctionCount;
        vocabulary.unary_functions = kQKUnaryFunctions;
        vocabulary.unary_function_count = kQKUnaryFunctionCount;
        vocabulary.statistics_functions = kQKStatisticsFunctions;
        vocabulary.statistics_function_count = kQKStatisticsFunctionCount;
        vocabulary.global_properties = QKGlobalPropertyTable();
        vocabulary.global_property_count = kQKGlobalPropertyCount;
        QKScriptSetVocabulary(&vocabulary);
    }
};

const Registrar s_registrar;

} // namespace

extern "C" {
// Named by qk_vocabulary's link options (vocabulary/CMakeLists.txt).
extern const char QKVocabularyRegistrationAnchor;
const char QKVocabularyRegistrationAnchor = 0;
}
