// The value library around the whole program.
#include "test_support.h"

#include "foundation/foundation.h"

namespace {

class FoundationEnvironment : public testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(QKFoundationInitialize()); }
    void TearDown() override { QKFoundationFinalize(); }
};

QKTestEnvironmentFactory s_factory([]() -> testing::Environment * { return new FoundationEnvironment; });

} // namespace
