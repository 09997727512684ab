// The value library and the two error lists around the whole test program.

#include "test_support.h"

#include "foundation/foundation.h"
#include "script/error_list.h"

namespace {

class ScriptEnvironment : public testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(QKFoundationInitialize());
        ASSERT_TRUE(QKScriptErrorListsCreate());
    }
    void TearDown() override {
        QKScriptErrorListsDestroy();
        QKFoundationFinalize();
    }
};

QKTestEnvironmentFactory factory([]() -> testing::Environment * { return new ScriptEnvironment; });

} // namespace
