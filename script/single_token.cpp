/*
 * Reads one token from the text with a tokenizer of its own and accepts it when that token reaches
 * the end and is as long as the text.
 */
#include "script/single_token.h"

#include "script/error_list.h"
#include "script/tokenizer.h"

bool QKStringIsSingleToken(QKStringRef string) {
    QKScriptTokenizer tokenizer;
    if (!tokenizer.initFromScript(string))
        return false;
    // A counter, so suppression by an outer caller outlasts the decrement below.
    QKerrorsuppression++;
    int32_t kind;
    bool single = tokenizer.next(kind) == kQKParseToken && tokenizer.getCursor() >= tokenizer.getTextLength() &&
                  tokenizer.getTokenLength() == QKStringGetLength(string);
    QKerrorsuppression--;
    return single;
}
