// The run-time and file format tests create strings, so the value library lives around the
// whole program.
#include "foundation/foundation.h"
#include "test_support.h"

namespace {

class NetworkEnvironment : public testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(QKFoundationInitialize()); }
    void TearDown() override { QKFoundationFinalize(); }
};

QKTestEnvironmentFactory s_foundation([]() -> testing::Environment * { return new NetworkEnvironment; });

}  // namespace
