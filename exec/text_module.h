// The Text module: the font questions of scripts (names, language, sizes, styles), text
// measured in an object's font, the font files the engine loads, and the compaction of a
// stack. The platform's font layer enumerates and registers; this module picks the font
// name out of the script's text, shapes each answer and reports failures.
//
// A font name given by a script may carry more after a comma (a size, a style): only the
// part before the first comma names the font.
#pragma once

#include "script/execution_context.h"

class QKObject;
class QKStack;

// The text's bounds in the object's font, in a mode compared caselessly: none or "width"
// "%d"; "size" "%d,%d"; "bounds" "left,top,right,bottom". With the UTF-16 flag the text's
// bytes are UTF-16 code units in host order. Any other mode sets the status to error
// without an error entry, and there is no answer.
void QKTextEvalMeasureText(QKExecutionContext &ctx, QKObject *object, QKStringRef text, QKStringRef mode,
                           bool utf16, QKStringRef &r_answer);
// Each font family once, one a line: the printer's for "printer" (caseless), else the
// screen's.
void QKTextEvalFontNames(QKExecutionContext &ctx, QKStringRef kind, QKStringRef &r_names);
// The name of the font's character set ("english", "arabic", ...).
void QKTextEvalFontLanguage(QKExecutionContext &ctx, QKStringRef font, QKNameRef &r_language);
// The sizes the family offers, one a line; "0" alone for a scalable family.
void QKTextEvalFontSizes(QKExecutionContext &ctx, QKStringRef font, QKStringRef &r_sizes);
// "plain", "bold", "italic" and "bold-italic", one a line, whatever the font and size.
void QKTextEvalFontStyles(QKExecutionContext &ctx, QKStringRef font, uint32_t size, QKStringRef &r_styles);

// Loading and unloading font files never raise an error: "the result" is empty on success,
// else "can't load font file" or "can't unload font file". The secure-mode check is the
// caller's (the start and stop commands). Without "globally" a file is private to the
// engine's process.
void QKTextExecStartUsingFont(QKExecutionContext &ctx, QKStringRef path, bool globally);
void QKTextExecStopUsingFont(QKExecutionContext &ctx, QKStringRef path);

// Stops the stack's background editing and compacts every substack the same way: the
// fields drop the text they kept for cards that are gone.
void QKLegacyExecCompactStack(QKExecutionContext &ctx, QKStack *stack);
// A field's sorter (QKFieldSortItemsHook): the items' order by their keys (the key
// expression's value with "each" the item), stable, with the context's comparison options.
bool QKTextSortFieldItems(QKExecutionContext &ctx, QKStringRef const *items, uint32_t count, uint32_t direction,
                          uint32_t type, QKExpression *key, uint32_t *&r_order);
