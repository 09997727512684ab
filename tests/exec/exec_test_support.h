// Reading the execution error list in the exec modules' tests.
#pragma once

#include "script/exec_test_support.h"
#include "util/util_test_support.h"

#include <string>

inline std::string QKTestExecutionErrors() {
    return ExecErrors();
}

inline void QKTestClearExecutionErrors() {
    EXPECT_TRUE(QKexecutionerrors->clear());
}

// The code of the last entry (0 when the list is empty) and its hint (the fourth field).
inline uint32_t QKTestLastExecutionError(std::string *r_hint = nullptr) {
    std::string text = QKTestExecutionErrors();
    size_t start = text.rfind('\n');
    std::string last = text.substr(start == std::string::npos ? 0 : start + 1);
    if (r_hint != nullptr) {
        size_t comma = std::string::npos, from = 0;
        for (int i = 0; i < 3; i++) {
            comma = last.find(',', from);
            if (comma == std::string::npos)
                break;
            from = comma + 1;
        }
        *r_hint = comma != std::string::npos ? last.substr(comma + 1) : "";
    }
    return last.empty() ? 0 : uint32_t(std::stoul(last));
}
