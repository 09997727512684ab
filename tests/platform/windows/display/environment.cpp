// The value library, the system services and the predefined names around the whole program,
// as engine initialise makes them before open makes the display.
#include "test_support.h"

#include "foundation/foundation.h"
#include "runtime/predefined_names.h"
#include "platform/windows/system_wrappers.h"

namespace {

class DisplayEnvironment : public testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(QKFoundationInitialize());
        ASSERT_TRUE(QKSystemCreateServices());
        QKNamesInitialize();
    }
    void TearDown() override {
        QKNamesFinalize();
        QKSystemFinalize();
        QKFoundationFinalize();
    }
};

QKTestEnvironmentFactory s_factory([]() -> testing::Environment * { return new DisplayEnvironment; });

} // namespace
