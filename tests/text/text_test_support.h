// The text tests' world: names, the error lists, a dispatcher (whose platform fonts a test
// fakes with FakePlatformFonts), and a display whose font-file registration a test scripts.
#pragma once

#include "test_support.h"
#include "support/fake_platform_fonts.h"
#include "support/gfx_text_test_provider.h"

#include "foundation/foundation.h"
#include "runtime/display.h"
#include "stacks/platform_fonts.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A display that registers font files as told, logging each call.
class FontFileDisplay : public QKDisplay {
public:
    bool loadFontFile(QKStringRef path, bool globally, void *&r_handle) override;
    bool unloadFontFile(QKStringRef path, bool globally, void *handle) override;
    bool fail_load = false, fail_unload = false;
    std::vector<std::string> calls;
    uintptr_t next_handle = 1;
};

class TextWorld : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string executionErrors();

    FontFileDisplay *display = nullptr;
};

std::string Text(QKValueRef value);
// One reference each, released by the caller.
QKStringRef Str(const char *text);
QKStringRef Str16(const std::u16string &text);
QKNameRef Name(const char *text);
