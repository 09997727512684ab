// The dotted save version: the range and the forms it accepts.
#include "stacks/stack_file_version.h"

#include "stacks/stream_test_support.h"

// Parses each text and checks error and version together: two or three dotted numbers from 2.4 to
// 7.0 pass, the rest give 632.
TEST(StackFileVersion, ParsesTheDottedForms) {
    struct Case {
        const char *text;
        uint16_t error;
        // Thousands, hundreds and tens: 6.9.9 gives 6000 + 900 + 90 = 6990.
        uint32_t version;
    } cases[] = {
        {"7.0", 0, 7000},      {"7.0.0", 0, 7000},  {"2.4", 0, 2400},    {"2.4.0", 0, 2400},
        {"2.7.0", 0, 2700},    {"5.5", 0, 5500},    {"6.9.9", 0, 6990},  {"7.0.1", 632, 0},
        {"2.3", 632, 0},       {"7", 632, 0},       {"7.", 632, 0},      {".7", 632, 0},
        {"7.0.0.0", 632, 0},   {"7,0", 632, 0},     {"", 632, 0},        {"8.0", 632, 0},
        {" 7.0", 632, 0},      {"99999.0", 632, 0},
    };
    for (const Case &c : cases) {
        QKStringRef text = NativeString(c.text);
        // Preset to 1, which no case yields, to show a failed parse leaves it alone.
        uint32_t version = 1;
        EXPECT_EQ(c.error, QKStackFileVersionParse(text, version)) << c.text;
        EXPECT_EQ(c.error == 0 ? c.version : 1u, version) << c.text;
        QKValueRelease(text);
    }
}
