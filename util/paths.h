// Path texts and the URL scheme test. Engine paths use "/" between their steps; the
// canonical form drops empty and "." steps and folds ".." into the step before it, so that
// two spellings of one file compare equal.
#pragma once

#include "foundation/string.h"
#include "util/cstring.h"

// Whether the text starts with a URL scheme: a letter, then letters, digits, "+", "." or
// "-" up to the first ":", at least two characters before that ":", and something after
// it. A text of two or more such characters and no ":" qualifies as well.
bool QKUrlHasScheme(QKCharSpan text);

// Doubled "/" become one (a leading "//" stays); "/./" becomes "/"; "/../" goes with the
// step before it unless that step is ".." (at the root, or after a drive "C:", it becomes
// "/"); in a relative path "a/../b" becomes "b"; a trailing "/." or "/.." stays.
bool QKPathCanonicalise(QKStringRef path, QKStringRef &r_path);

// Every "/" becomes "\" and every "\" becomes "/": in a copy, or in place.
bool QKPathSwapSlashes(QKStringRef path, QKStringRef &r_path);
void QKCPathSwapSlashes(char *path);
