// Whole starts of the engine run in a program of their own: open makes the utilities'
// run-long names, which the kernel's other tests expect to be absent after close.
#include "foundation/foundation.h"
#include "test_support.h"

namespace {

class FoundationEnvironment : public testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(QKFoundationInitialize()); }
    void TearDown() override { QKFoundationFinalize(); }
};

QKTestEnvironmentFactory s_foundation([]() -> testing::Environment * { return new FoundationEnvironment; });

} // namespace
