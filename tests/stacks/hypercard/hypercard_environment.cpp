// Brings the value library up around the whole test program of this folder, with the byte
// order of stack files that engine initialise sets.
#include "test_support.h"

#include "foundation/foundation.h"
#include "formats/stream_primitives.h"

namespace {
class QKHyperCardEnvironment : public testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(QKFoundationInitialize());
        QKStreamSwapBytes = true;
    }
    void TearDown() override { QKFoundationFinalize(); }
};

const QKTestEnvironmentFactory s_factory([]() -> testing::Environment * { return new QKHyperCardEnvironment; });
} // namespace
