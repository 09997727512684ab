// The empty vocabulary and the registration: see vocabulary.h.

#include "script/vocabulary.h"

namespace {

QKStatement *NoStatement(uint32_t) {
    return nullptr;
}
QKExpression *NoExpression(uint32_t) {
    return nullptr;
}
QKExpression *NoChunkFactor(QKScriptTokenizer &, bool) {
    return nullptr;
}
QKExpression *NoProperty() {
    return nullptr;
}

constexpr QKScriptVocabulary kEmptyVocabulary = {
    .new_statement = NoStatement,
    .new_operator = NoExpression,
    .new_function = NoExpression,
    .parse_chunk_factor = NoChunkFactor,
    .new_property = NoProperty,
    .nullary_functions = nullptr,
    .nullary_function_count = 0,
    .unary_functions = nullptr,
    .unary_function_count = 0,
    .statistics_functions = nullptr,
    .statistics_function_count = 0,
    .global_properties = nullptr,
    .global_property_count = 0,
};

} // namespace

// Constant-initialised, so that a vocabulary that registers during the dynamic
// initialisation of any translation unit is never overwritten.
constinit const QKScriptVocabulary *QKscriptvocabulary = &kEmptyVocabulary;

void QKScriptSetVocabulary(const QKScriptVocabulary *vocabulary) {
    QKscriptvocabulary = vocabulary != nullptr ? vocabulary : &kEmptyVocabulary;
}
