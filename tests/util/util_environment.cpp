// The utilities' tests make strings and data values and read the quarter-circle table, so
// the value library and the utility library live around the whole program. The value
// library is brought up only once, whichever environment of the folder runs first.
#include "test_support.h"

#include "foundation/foundation.h"
#include "util/random_sort.h"

namespace {

class UtilEnvironment : public testing::Environment {
public:
    void SetUp() override {
        if (kQKNull == nullptr) {
            ASSERT_TRUE(QKFoundationInitialize());
            m_owns_foundation = true;
        }
        QKUtilityInitialize();
    }
    void TearDown() override {
        if (m_owns_foundation)
            QKFoundationFinalize();
    }

private:
    bool m_owns_foundation = false;
};

const QKTestEnvironmentFactory s_factory([]() -> testing::Environment * { return new UtilEnvironment; });

} // namespace
