// The value library and the system services around the whole program, as engine initialise
// makes them before open makes the display.
#include "test_support.h"

#include "foundation/foundation.h"
#include "platform/windows/system_wrappers.h"

namespace {

class GdiTextEnvironment : public testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(QKFoundationInitialize());
        ASSERT_TRUE(QKSystemCreateServices());
    }
    void TearDown() override {
        QKSystemFinalize();
        QKFoundationFinalize();
    }
};

QKTestEnvironmentFactory s_factory([]() -> testing::Environment * { return new GdiTextEnvironment; });

} // namespace
