// Secure mode's categories and checks: what the execution context's guards need. The
// forbidden-categories mask lives in the engine record (platform/services/engine_record.h);
// the rest of secure mode (the mask's operations, the queries, the set type) is the
// module's (exec/secure_mode.h).
#pragma once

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

// True when the category (a bit number) is allowed.
bool QKSecureModeAllows(uint32_t category);

// Checks: true when the category is allowed; otherwise the category's error is added to the
// execution error list at the line and column and the answer is false.
bool QKSecureModeCheckDisk(uint16_t line, uint16_t column);
bool QKSecureModeCheckNetwork(uint16_t line, uint16_t column);
bool QKSecureModeCheckProcess(uint16_t line, uint16_t column);
bool QKSecureModeCheckPrinting(uint16_t line, uint16_t column);
bool QKSecureModeCheckPrivacy(uint16_t line, uint16_t column);
bool QKSecureModeCheckAppleScript(uint16_t line, uint16_t column);
bool QKSecureModeCheckDoAlternate(uint16_t line, uint16_t column);
