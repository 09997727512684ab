// The engine as the tools set it up holds the native theme where the platform has one, as
// the engine's open does: on Windows with visual styles "lookandfeel" reads "Appearance
// Manager" (1); elsewhere there is no theme and the stored look (Motif, 2) is read.
#include "test_support.h"

#include "exec/global_property_accessors.h"
#include "objects/theme.h"
#include "runtime/globals.h"
#include "script/execution_context.h"

#include <cstdlib>
#include <cstring>

TEST(ToolEngineTheme, TheLookIsTheNativeThemesWhereThereIsOne) {
    QKExecutionContext ctx;
    int32_t look = 0;
#ifdef _WIN32
    const char *styles = std::getenv("QK_WINE_THEME");
    if (styles != nullptr && std::strcmp(styles, "0") == 0)
        GTEST_SKIP() << "the prefix has no visual styles";
    ASSERT_NE(QKThemeGet(), nullptr) << "the set-up loads the native theme";
    QKInterfaceGetLookAndFeel(ctx, look);
    EXPECT_EQ(look, 1);
#else
    EXPECT_EQ(QKThemeGet(), nullptr);
    QKInterfaceGetLookAndFeel(ctx, look);
    EXPECT_EQ(look, 2);
#endif
}
