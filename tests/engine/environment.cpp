// Whole starts of the engine run in the engine's program, apart from the run-time and file
// format tests: open makes the utilities' run-long names, which those tests expect to be
// absent after close.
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
