// Secure mode: whole categories of operations that a script, the command line or the
// environment has forbidden. The forbidden-categories mask holds one bit per category and
// only ever gains bits, so a category once forbidden stays forbidden for the rest of the
// run. Operations either ask a query and quietly do less, or call a check, which records
// the category's execution error.
//
// The mask itself is kept in the engine record (platform/services/engine_record.h), so that
// the platform layer's disk check reads the same word; everything above the platform
// layer reaches it through this header. The categories, their errors and the checks are
// the script core's (script/secure_mode_checks.h), for the execution context's guards.
#pragma once

#include "script/exec_type_info.h"
#include "script/execution_context.h"
#include "script/secure_mode_checks.h"

#include <cstdint>

// The set type "Engine.SecurityCategories": the ten names by bit.
extern const QKExecSetTypeInfo kQKSecurityCategoriesTypeInfo;

// The mask: bit n set when category n is forbidden.
uint32_t QKSecureModeGetForbiddenCategories();
// Adds the categories of the mask (bits beyond the ten are ignored); never clears one.
void QKSecureModeForbidCategories(uint32_t categories);
// Secure mode proper: every category forbidden ("-f", "QKNOFILES", "securemode").
void QKSecureModeForbidAll();

// Queries: true when the category is allowed.
bool QKSecureModeCanAccessDisk();
bool QKSecureModeCanAccessNetwork();
bool QKSecureModeCanPrint();
bool QKSecureModeCanUseAppleScript();
bool QKSecureModeCanDoAlternate();
bool QKSecureModeCanLoadExternals();
