// merge: "[[expression]]" and "<?statements?>" blocks of a text replaced by their values.
//
// A bracket block ends at the first "]]" outside inner brackets ("[[a[1]]]" holds a[1]); a
// statement block at the first "?>". Both run on a copy of the context with error
// recording suspended: a block that fails stays in the text as it is, and so does an
// opener that is never closed.
#include "exec/strings.h"

#include "script/error_list.h"
#include "script/variable.h"

enum QKStringsMergeKind { kQKStringsMergeNone, kQKStringsMergeExpression, kQKStringsMergeStatements };

struct QKStringsMergeBlock {
    QKStringsMergeKind kind;
    uint32_t start;     // of the opener
    uint32_t end;       // after the closer
    uint32_t inner;     // first code unit inside
    uint32_t inner_end; // the closer
};

// The block opened at index, if any is opened and closed there.
static bool QKStringsMergeFindBlock(QKStringRef text, uint32_t index, QKStringsMergeBlock &r_block) {
    uint32_t length = QKStringGetLength(text);
    if (index + 1 >= length)
        return false;
    char16_t first = QKStringGetCharAtIndex(text, index), second = QKStringGetCharAtIndex(text, index + 1);
    r_block.start = index;
    r_block.inner = index + 2;
    if (first == u'[' && second == u'[') {
        r_block.kind = kQKStringsMergeExpression;
        uint32_t depth = 0;
        for (uint32_t i = index + 2; i < length; i++) {
            char16_t c = QKStringGetCharAtIndex(text, i);
            if (c == u'[') {
                depth++;
            } else if (c == u']' && depth > 0) {
                depth--;
            } else if (c == u']' && i + 1 < length && QKStringGetCharAtIndex(text, i + 1) == u']') {
                r_block.inner_end = i;
                r_block.end = i + 2;
                return true;
            }
        }
        return false;
    }
    if (first == u'<' && second == u'?') {
        r_block.kind = kQKStringsMergeStatements;
        for (uint32_t i = index + 2; i + 1 < length; i++)
            if (QKStringGetCharAtIndex(text, i) == u'?' && QKStringGetCharAtIndex(text, i + 1) == u'>') {
                r_block.inner_end = i;
                r_block.end = i + 2;
                return true;
            }
    }
    return false;
}

// The value of a block's inside as text; false when it fails (nothing recorded).
static bool QKStringsMergeEvalBlock(QKExecutionContext &ctx, QKStringRef source, const QKStringsMergeBlock &block,
                                    QKStringRef &r_value) {
    QKStringRef inside = nullptr;
    if (!QKStringCopySubstring(source, block.inner, block.inner_end - block.inner, inside))
        return false;
    QKExecutionContext copy(ctx);
    copy.status = kQKExecutionStatusNormal;
    QKValueRef value = nullptr;
    QKerrorsuppression++;
    bool ok;
    if (block.kind == kQKStringsMergeExpression) {
        ok = copy.evalExprText(inside, value);
    } else {
        copy.doScript(inside, ctx.line, ctx.column);
        ok = copy.status != kQKExecutionStatusError && QKresult != nullptr && QKresult->copyValueRef(value);
        if (ok)
            ctx.setTheResultToEmpty();
    }
    QKerrorsuppression--;
    QKValueRelease(inside);
    ok = ok && copy.convertToString(value, r_value);
    QKValueRelease(value);
    return ok;
}

bool QKStringsMergeText(QKExecutionContext &ctx, QKStringRef text, QKStringRef &r_output) {
    QKStringRef merged = nullptr;
    if (!QKStringCreateMutable(0, merged))
        return false;
    uint32_t length = QKStringGetLength(text), copied = 0, index = 0;
    bool ok = true;
    while (ok && index < length) {
        QKStringsMergeBlock block;
        if (!QKStringsMergeFindBlock(text, index, block)) {
            index++;
            continue;
        }
        QKStringRef value = nullptr;
        if (block.inner_end == block.inner || QKStringsMergeEvalBlock(ctx, text, block, value)) {
            ok = QKStringAppendSubstring(merged, text, copied, block.start - copied) &&
                 (value == nullptr || QKStringAppend(merged, value));
            copied = block.end;
        }
        QKValueRelease(value);
        index = block.end;
    }
    ok = ok && QKStringAppendSubstring(merged, text, copied, length - copied) &&
         QKStringCopyAndRelease(merged, r_output);
    if (!ok)
        QKValueRelease(merged);
    return ok;
}

void QKStringsEvalMerge(QKExecutionContext &ctx, QKStringRef text, QKStringRef &r_output) {
    r_output = nullptr;
    if (!QKStringsMergeText(ctx, text, r_output)) {
        r_output = nullptr;
        ctx.status = kQKExecutionStatusError;
    }
}

void QKStringsEvalIsAmongTheBytesOf(QKExecutionContext &, QKDataRef value, QKDataRef data, bool &r_output) {
    // A byte chunk is one byte long, so only a one-byte value can be among them.
    r_output = false;
    if (QKDataGetByteCount(value) != 1)
        return;
    uint8_t byte = QKDataGetByteAtIndex(value, 0);
    for (uint32_t i = 0, n = QKDataGetByteCount(data); i < n && !r_output; i++)
        r_output = QKDataGetByteAtIndex(data, i) == byte;
}

void QKStringsEvalIsNotAmongTheBytesOf(QKExecutionContext &ctx, QKDataRef value, QKDataRef data, bool &r_output) {
    QKStringsEvalIsAmongTheBytesOf(ctx, value, data, r_output);
    r_output = !r_output;
}
