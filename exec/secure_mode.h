// Secure mode: whole categories of operations that a script, the command line or the
// environment has forbidden. The forbidden-categories mask holds one bit per category and
// only ever gains bits, so a category once forbidden stays forbidden for the rest of the
// run. Operations either ask a query and quietly do less, or call a check, which records
// the category's execution error.
//
// The mask itself is kept in the engine record (platform/services/engine_record.h), so that
// the platform layer's disk check reads the same word; everything above the platform
// layer reaches it through this header.
#pragma once

#include "script/exec_type_info.h"
#include "script/execution_context.h"

#include <cstdint>

// Category bit numbers.
enum : uint32_t {
    kQKSecureCategoryDisk = 0,
    kQKSecureCategoryNetwork = 1,
    kQKSecureCategoryProcess = 2,
    kQKSecureCategoryRegistryRead = 3,
    kQKSecureCategoryRegistryWrite = 4,
    kQKSecureCategoryPrinting = 5,
    kQKSecureCategoryPrivacy = 6,
    kQKSecureCategoryAppleScript = 7, // nothing in this engine consults it
    kQKSecureCategoryDoAlternate = 8,
    kQKSecureCategoryExternal = 9,
    kQKSecureCategoryCount = 10,
};
// Every category forbidden: secure mode proper.
constexpr uint32_t kQKSecureModeAllCategories = (1u << kQKSecureCategoryCount) - 1;

// Execution errors of the checks; the context's guards know the first five by these names.
constexpr uint16_t kQKSecureModeErrorDisk = kQKExecErrorDiskAccess;
constexpr uint16_t kQKSecureModeErrorNetwork = kQKExecErrorNetworkAccess;
constexpr uint16_t kQKSecureModeErrorProcess = kQKExecErrorProcessAccess;
constexpr uint16_t kQKSecureModeErrorPrinting = kQKExecErrorPrintingAccess;
constexpr uint16_t kQKSecureModeErrorPrivacy = kQKExecErrorPrivacyAccess;
constexpr uint16_t kQKSecureModeErrorAppleScript = 696;
constexpr uint16_t kQKSecureModeErrorDoAlternate = 697;

// The set type "Engine.SecurityCategories": the ten names by bit.
extern const QKExecSetTypeInfo kQKSecurityCategoriesTypeInfo;

// The mask: bit n set when category n is forbidden.
uint32_t QKSecureModeGetForbiddenCategories();
// Adds the categories of the mask (bits beyond the ten are ignored); never clears one.
void QKSecureModeForbidCategories(uint32_t categories);
// Secure mode proper: every category forbidden ("-f", "QKNOFILES", "securemode").
void QKSecureModeForbidAll();
// True when the category (a bit number) is allowed.
bool QKSecureModeAllows(uint32_t category);

// Queries: true when the category is allowed.
bool QKSecureModeCanAccessDisk();
bool QKSecureModeCanAccessNetwork();
bool QKSecureModeCanPrint();
bool QKSecureModeCanUseAppleScript();
bool QKSecureModeCanDoAlternate();
bool QKSecureModeCanLoadExternals();

// Checks: true when the category is allowed; otherwise the category's error is added to the
// execution error list at the line and column and the answer is false.
bool QKSecureModeCheckDisk(uint16_t line, uint16_t column);
bool QKSecureModeCheckNetwork(uint16_t line, uint16_t column);
bool QKSecureModeCheckProcess(uint16_t line, uint16_t column);
bool QKSecureModeCheckPrinting(uint16_t line, uint16_t column);
bool QKSecureModeCheckPrivacy(uint16_t line, uint16_t column);
bool QKSecureModeCheckAppleScript(uint16_t line, uint16_t column);
bool QKSecureModeCheckDoAlternate(uint16_t line, uint16_t column);
