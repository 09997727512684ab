// The printing tests run over the value library, the utilities and the script core's
// error lists, made once around the whole program.
#include "test_support.h"

#include "foundation/foundation.h"
#include "script/error_list.h"
#include "util/random_sort.h"

namespace {

class PrintingEnvironment : public testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(QKFoundationInitialize());
        QKUtilityInitialize();
        ASSERT_TRUE(QKScriptErrorListsCreate());
    }
    void TearDown() override {
        QKScriptErrorListsDestroy();
        QKFoundationFinalize();
    }
};

const QKTestEnvironmentFactory s_factory([]() -> testing::Environment * { return new PrintingEnvironment; });

} // namespace
