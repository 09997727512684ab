// The value library, the system services and the notification queue around the whole
// program, as engine initialise and close (and the display) set them up.
#include "test_support.h"

#include "foundation/foundation.h"
#include "platform/windows/notify.h"
#include "platform/windows/system_wrappers.h"

namespace {

class SystemEnvironment : public testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(QKFoundationInitialize());
        ASSERT_TRUE(QKSystemCreateServices());
        ASSERT_TRUE(QKNotifyInitialize());
    }
    void TearDown() override {
        QKNotifyFinalize();
        QKSystemFinalize();
        QKFoundationFinalize();
    }
};

QKTestEnvironmentFactory s_factory([]() -> testing::Environment * { return new SystemEnvironment; });

} // namespace
