// Whether a text is one script token: the test that decides, for example, whether an
// environment variable's name can become a "$" global.
#pragma once

#include "foundation/string.h"

// True when the tokenizer reads the whole text as exactly one token: not an error, not the
// end of the script, nothing after it, and the token as long as the text (so a quoted
// literal, blanks or a comment around a word do not count). Script errors are suppressed
// while it reads.
bool QKStringIsSingleToken(QKStringRef string);
