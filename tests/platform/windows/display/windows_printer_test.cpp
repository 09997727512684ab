// The Windows printer against Wine's PostScript driver: a printer of this test's own (its
// PPD has Letter and A4 at 300 dpi, quarter-inch margins) on the port "FILE:", jobs written
// to files and rendered by ghostscript, which is the oracle for what reached the paper.
#include "platform/windows/display/windows_printer.h"

#include <gtest/gtest.h>
#include <winspool.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "../helpers/test_printer.h"
#include "display_test_support.h"
#include "foundation/foundation.h"
#include "graphics/graphics_context.h"
#include "graphics/gfx/context.h"
#include "graphics/gfx/image.h"
#include "util/printer_settings.h"

namespace {

// The printer is added to the prefix once.
bool EnsureTestPrinter() {
    // 0 means not tried yet, 1 added and -1 failed. A failure is remembered too, so later tests
    // fail at once instead of trying again.
    static int state = 0;
    if (state == 0)
        state = qk_test_printer::AddTestPrinter() ? 1 : -1;
    return state > 0;
}

using qk_test_printer::kPrinter;

// wchar_t has 16 bits on Windows, so the units pass through the cast unchanged. The length leaves
// out the terminator, and the caller releases the result.
QKStringRef Text(const wchar_t *s) {
    QKStringRef t = nullptr;
    EXPECT_TRUE(QKStringCreateWithChars(reinterpret_cast<const char16_t *>(s), uint32_t(wcslen(s)), t));
    return t;
}

QKColor Color(uint8_t r, uint8_t g, uint8_t b) {
    // Multiplying by 257 spreads 8 bits over 16 with both ends exact: 0 stays 0, 255 becomes
    // 65535, and 220 becomes 56540, whose high byte is 220 again.
    return QKColor{0, uint16_t(r * 257), uint16_t(g * 257), uint16_t(b * 257), 7};
}

// A folder of this test under /tmp, reached from Wine through Z: and from the host directly.
struct Scratch {
    std::string unix_dir;
    Scratch() {
        // The process id keeps two test runs at the same time out of each other's folder.
        unix_dir = "/tmp/qk-prwin-" + std::to_string(GetCurrentProcessId());
        CreateDirectoryW(wide(unix_dir).c_str(), nullptr);
    }
    ~Scratch() {
        // RemoveDirectoryW takes away only an empty folder, so the files go first, and each file
        // written there has to be listed in `files`.
        for (const std::string &f : files)
            DeleteFileW(wide(f).c_str());
        RemoveDirectoryW(wide(unix_dir).c_str());
    }
    static std::wstring wide(const std::string &unix_path) {
        // "/tmp/a.ps" becomes "Z:\tmp\a.ps". Each char is widened by itself, which is right for
        // ASCII paths only.
        std::wstring w = L"Z:";
        for (char c : unix_path)
            w.push_back(c == '/' ? L'\\' : wchar_t(c));
        return w;
    }
    // Lists the file for deletion before anything has written it; deleting a name that never came
    // to exist simply fails. The string is returned by value because a later push_back may move
    // the stored ones.
    std::string path(const char *name) {
        files.push_back(unix_dir + "/" + name);
        return files.back();
    }
    std::vector<std::string> files;
};

std::string ReadFile(const std::string &unix_path) {
    // Binary mode keeps the bytes as they are, which the pixel offsets in Render depend on. A file
    // that cannot be opened reads as an empty string.
    std::ifstream in(Scratch::wide(unix_path).c_str(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Starts a host program as Wine runs them; Wine gives no handle to wait on for those, so the
// caller polls for what the program writes.
bool StartHost(const std::wstring &line, std::string &r_failure) {
    // CreateProcessW may write into its command line, so it gets a copy that can be changed.
    std::wstring copy = line;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, &copy[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                        &process)) {
        r_failure = "could not start the host program";
        return false;
    }
    // Closing the two handles does not stop the program; it only gives up this side's references.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

struct Pixmap {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    // Rows are packed from the top with three bytes a pixel: on a page 2550 wide, (300, 300)
    // starts at byte (300 * 2550 + 300) * 3 = 2295900. Nothing checks the range, so callers
    // compare the page size first.
    const uint8_t *at(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

// The PostScript's first page rendered by ghostscript at the printer's 300 dpi, as a binary
// PPM, waited for by the clock until it is whole.
bool Render(Scratch &scratch, const std::string &ps, Pixmap &r_pixmap, std::string &r_failure) {
    // Each rendering gets a new name, since a page left from an earlier one would end the wait
    // below at once.
    static int renders = 0;
    std::string ppm = scratch.path(("page" + std::to_string(renders++) + ".ppm").c_str());
    std::string partial = ppm + ".part";
    // Listed as well because it stays behind when gs fails and mv never runs, and the folder could
    // then not be removed.
    scratch.files.push_back(partial);
    // gs writes a temporary name that is renamed when whole, so a file seen is complete.
    std::wstring line = L"Z:\\bin\\sh -c \"/usr/bin/gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=ppmraw -r300 "
                        L"-dFirstPage=1 -dLastPage=1 -sOutputFile=" +
                        std::wstring(partial.begin(), partial.end()) + L" " + std::wstring(ps.begin(), ps.end()) +
                        L" && mv " + std::wstring(partial.begin(), partial.end()) + L" " +
                        std::wstring(ppm.begin(), ppm.end()) + L"\"";
    if (!StartHost(line, r_failure))
        return false;
    // The steady clock is not moved by changes to the system time, so the limit stays one minute.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string data;
    while (GetFileAttributesW(Scratch::wide(ppm).c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (std::chrono::steady_clock::now() > deadline) {
            r_failure = "ghostscript wrote no page within a minute";
            return false;
        }
        SwitchToThread();
    }
    // Read only after the renamed file has been seen; reading the partial name could give half a
    // page.
    data = ReadFile(ppm);
    // The header's four fields, comments ("#" to the line's end) skipped.
    int fields[3] = {0, 0, 0}, found = 0;
    // Starts behind the two bytes of "P6". The loop then collects width, height and maximum, in
    // that order.
    size_t at = 2;
    while (data.compare(0, 2, "P6") == 0 && found < 3 && at < data.size()) {
        if (data[at] == '#') {
            while (at < data.size() && data[at] != '\n')
                at++;
        } else if (isdigit(static_cast<unsigned char>(data[at]))) {
            fields[found++] = std::atoi(data.c_str() + at);
            while (at < data.size() && isdigit(static_cast<unsigned char>(data[at])))
                at++;
            // Leaves `at` on the byte right after the number. Stepping on here would pass the
            // single whitespace after the maximum and shift all the pixels by one byte.
            continue;
        }
        at++;
    }
    r_pixmap.width = fields[0];
    r_pixmap.height = fields[1];
    // Data without the "P6" mark never enters the loop, so `found` is still 0 and it is refused
    // here. A maximum of 255 ensures one byte for each colour part.
    if (found != 3 || fields[2] != 255) {
        r_failure = "ghostscript wrote no PPM";
        return false;
    }
    size_t consumed = at; // the one whitespace byte after the maximum
    size_t bytes = size_t(r_pixmap.width) * r_pixmap.height * 3;
    // For "P6\n2550 3300\n255\n", `consumed` is 16 and the pixels begin at 17, so the file needs
    // 17 + 2550 * 3300 * 3 = 25245017 bytes.
    if (data.size() < size_t(consumed) + 1 + bytes) {
        r_failure = "the PPM is cut short";
        return false;
    }
    r_pixmap.rgb.assign(data.begin() + long(consumed) + 1, data.begin() + long(consumed) + 1 + long(bytes));
    return true;
}

int PageCount(const std::string &ps) {
    // Searches from the end because a PostScript header may say "(atend)" and leave the count to
    // the trailer. The 9 is the length of "%%Pages: "; a text without that line gives -1.
    size_t at = ps.rfind("%%Pages: ");
    return at == std::string::npos ? -1 : std::atoi(ps.c_str() + at + 9);
}

class WindowsPrinterTest : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on a
        // chosen printer.
        ASSERT_TRUE(EnsureTestPrinter()) << "the test printer could not be added to the prefix";
        QKStringRef name = Text(kPrinter);
        ASSERT_TRUE(printer.setDeviceName(name)) << "the test printer has no DEVMODE";
        QKValueRelease(name);
    }
    // Takes out the calls that the failing-device tests install, so no later test prints through
    // them.
    void TearDown() override { QKWindowsPrinterSetJobCalls(nullptr); }

    // A job of one page area holding what `draw` records, written to `ps`.
    int32_t PrintToFile(const std::string &ps, const QKPrinterRectangle &src, const QKPrinterRectangle &dst,
                        const std::function<void(QKDrawingContext &)> &draw, int pages = 1) {
        QKStringRef path = nullptr;
        // The job's file is opened by the Windows side, so it needs the Z: form, while ghostscript
        // later gets the plain Unix path.
        std::wstring wide = Scratch::wide(ps);
        EXPECT_TRUE(QKStringCreateWithChars(reinterpret_cast<const char16_t *>(wide.c_str()), uint32_t(wide.size()), path));
        printer.setDeviceOutput(kQKPrinterOutputFile, path);
        QKValueRelease(path);
        QKStringRef title = Text(L"test job");
        QKPrintJobDevice *device = nullptr;
        int32_t result = printer.openDevice(title, device);
        QKValueRelease(title);
        // The first step that fails ends the loop, and its code stays in `result`.
        for (int page = 0; result == kQKPrinterDeviceSuccess && page < pages; page++) {
            QKDrawingContext *context = nullptr;
            result = device->beginArea(src, dst, context);
            if (result != kQKPrinterDeviceSuccess || context == nullptr)
                break;
            draw(*context);
            result = device->endArea(context);
            if (result == kQKPrinterDeviceSuccess)
                result = device->endPage();
        }
        // Runs after a failure too, since an opened device has to be closed either way. The
        // earlier error is the one returned; the result of the close counts only when all pages
        // went well.
        int32_t closed = printer.closeDevice(device);
        return result != kQKPrinterDeviceSuccess ? result : closed;
    }

    QKWindowsPrinter printer;
    Scratch scratch;
};

TEST_F(WindowsPrinterTest, TheTestPrinterIsListedAndItsDeviceReadBack) {
    // A driver may put private data behind the public structure, so the size is at least that of
    // DEVMODEW and not equal to it.
    std::vector<uint8_t> dm = QKWindowsPrinter::devModeFor(kPrinter, nullptr);
    ASSERT_GE(dm.size(), sizeof(DEVMODEW));
    EXPECT_EQ(printer.getName(), kPrinter);
    // Letter less the PPD's quarter-inch margins, in points.
    printer.syncDevice();
    // A quarter inch is 18 points, taken off on both sides: 612 - 36 = 576 and 792 - 36 = 756. The
    // page size below stays that of the whole sheet.
    QKRectangle r = printer.getDeviceRectangle();
    EXPECT_EQ(r.x, 18);
    EXPECT_EQ(r.y, 18);
    EXPECT_EQ(r.width, 576);
    EXPECT_EQ(r.height, 756);
    EXPECT_EQ(printer.getPageWidth(), 612);
    EXPECT_EQ(printer.getPageHeight(), 792);
    EXPECT_TRUE(printer.getJobColor());
    // The name is a buffer that belongs to the caller, hence the QKMemoryDeallocate after the
    // comparison.
    char *name = printer.copyDeviceName();
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "QK Test Printer");
    QKMemoryDeallocate(name);
}

TEST_F(WindowsPrinterTest, APageSizeOfAKnownPaperSelectsItsNumberAndTheBlobRestoresIt) {
    // A4 measures about 595.28 by 841.89 points, so these whole numbers have to be matched to the
    // paper with some tolerance.
    printer.setPageSize(595, 842);
    printer.setPageOrientation(2);
    printer.setJobCopies(3);
    // Brings the values of the setters into the DEVMODE, which is why the checks on getDevMode
    // come after it.
    printer.syncDevice();
    ASSERT_NE(printer.getDevMode(), nullptr);
    EXPECT_EQ(printer.getDevMode()->dmPaperSize, DMPAPER_A4);
    EXPECT_EQ(printer.getDevMode()->dmOrientation, DMORIENT_LANDSCAPE);
    QKDataRef blob = nullptr;
    ASSERT_TRUE(printer.getDeviceSettings(blob));
    ASSERT_FALSE(QKDataIsEmpty(blob));

    // Wine's driver keeps the last merged DEVMODE as the printer's default, so the second
    // printer is set to Letter first.
    QKWindowsPrinter other;
    QKStringRef name = Text(kPrinter);
    ASSERT_TRUE(other.setDeviceName(name));
    QKValueRelease(name);
    other.setPageSize(612, 792);
    other.setPageOrientation(0);
    other.setJobCopies(1);
    other.syncDevice();
    EXPECT_EQ(other.getDevMode()->dmPaperSize, DMPAPER_LETTER);
    ASSERT_TRUE(other.setDeviceSettings(blob));
    // Size, orientation and copies all differ from what `other` was set to, so each of these
    // values can only have come from the blob.
    EXPECT_EQ(other.getPageWidth(), 595);
    EXPECT_EQ(other.getPageHeight(), 842);
    EXPECT_EQ(other.getPageOrientation(), 2);
    EXPECT_EQ(other.getJobCopies(), 3);

    // Damaged settings are refused and change nothing.
    std::vector<uint8_t> bytes(QKDataGetBytePtr(blob), QKDataGetBytePtr(blob) + QKDataGetByteCount(blob));
    // The bytes were copied out above because the pointer into the blob is good only while the
    // blob lives.
    QKValueRelease(blob);
    QKPrinterSettingsBlob parsed{};
    // The whole blob parses, which shows that the refusals below are due to the cut alone.
    ASSERT_TRUE(QKPrinterSettingsBlobParse(bytes.data(), bytes.size(), parsed));
    QKWindowsPrinter third;
    QKStringRef again = Text(kPrinter);
    ASSERT_TRUE(third.setDeviceName(again));
    QKValueRelease(again);
    // Letter and one copy differ from the blob's A4 and three, so settings applied in part before
    // a refusal would show.
    third.setPageSize(612, 792);
    third.setJobCopies(1);
    third.syncDevice();
    // Cuts one byte, 40 bytes and half of the blob off its end, so both slight and heavy losses
    // are tried.
    for (size_t cut : {size_t(1), size_t(40), bytes.size() / 2}) {
        QKDataRef damaged = nullptr;
        ASSERT_TRUE(QKDataCreateWithBytes(bytes.data(), uint32_t(bytes.size() - cut), damaged));
        EXPECT_FALSE(third.setDeviceSettings(damaged)) << cut;
        QKValueRelease(damaged);
        EXPECT_EQ(third.getPageWidth(), 612);
        EXPECT_EQ(third.getJobCopies(), 1);
    }
}

struct PaperCase {
    int32_t width, height, orientation, copies;
    const char *page_size; // as the PostScript states it
    // Points times 300 / 72, rounded: 612 gives 2550, 792 gives 3300, 595 gives 2479 and 842 gives
    // 3508. The landscape case keeps the upright numbers, since its turn shows only in the
    // orientation comment.
    int pixels_wide, pixels_high;
};

TEST_F(WindowsPrinterTest, PaperOrientationAndCopiesReachThePostScript) {
    const PaperCase cases[] = {
        {612, 792, 0, 1, "PageSize[612 792]", 2550, 3300},
        {595, 842, 0, 2, "PageSize[595 842]", 2479, 3508},
        {612, 792, 2, 1, "PageSize[612 792]", 2550, 3300},
    };
    int n = 0;
    for (const PaperCase &c : cases) {
        SCOPED_TRACE(c.page_size + std::string(c.orientation != 0 ? " landscape" : " portrait"));
        printer.setPageSize(c.width, c.height);
        printer.setPageOrientation(c.orientation);
        printer.setJobCopies(c.copies);
        std::string ps = scratch.path(("paper" + std::to_string(n++) + ".ps").c_str());
        // These rectangles hold left, top, right and bottom: 72 to 172 is 100 points, the same as
        // the source, so nothing is scaled.
        QKPrinterRectangle src = {0, 0, 100, 100}, dst = {72, 72, 172, 172};
        ASSERT_EQ(PrintToFile(ps, src, dst,
                              [](QKDrawingContext &dc) {
                                  dc.setForeground(Color(0, 0, 0));
                                  dc.fillRect({0, 0, 100, 100}, false);
                              },
                              2),
                  kQKPrinterDeviceSuccess);
        std::string text = ReadFile(ps);
        EXPECT_NE(text.find(c.page_size), std::string::npos);
        // Two pages were drawn. The count stays 2 when two copies are asked for, because copies
        // are stated apart from the pages.
        EXPECT_EQ(PageCount(text), 2);
        // Wine's driver states more than one copy in the job ticket at the top.
        if (c.copies > 1) {
            EXPECT_NE(text.find("%cupsJobTicket: copies=" + std::to_string(c.copies) + "\n"), std::string::npos);
        } else {
            EXPECT_EQ(text.find("%cupsJobTicket: copies="), std::string::npos);
        }
        // Compares in both directions: landscape must be stated when asked for and must not appear
        // otherwise.
        EXPECT_EQ(text.find("%%Orientation: Landscape") != std::string::npos, c.orientation != 0);
        Pixmap page;
        std::string failure;
        ASSERT_TRUE(Render(scratch, ps, page, failure)) << failure;
        EXPECT_EQ(page.width, c.pixels_wide);
        EXPECT_EQ(page.height, c.pixels_high);
    }
}

// The marks the screen draws, through a graphics context at the printer's scale, against the
// page ghostscript renders: each 4 × 4 block of device pixels is averaged on both sides and
// compared, edges of shapes allowed to differ.
TEST_F(WindowsPrinterTest, ACardOfEveryMarkKindPrintsAsTheScreenDrawsIt) {
    // Green on the left 20 columns and yellow on the right 20, so a mirrored or shifted image
    // shows up in the comparison.
    std::vector<uint32_t> image_pixels(40 * 30);
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 40; x++)
            image_pixels[size_t(y) * 40 + x] = x < 20 ? 0xFF00A000u : 0xFFE0E000u;
    QKGfxRaster raster = {kQKGfxRasterFormatPremultiplied, 40, 30, 160, image_pixels.data()};
    QKGfxImageRef image = nullptr;
    ASSERT_TRUE(QKGfxImageCreateWithRaster(raster, image));
    const uint8_t dashes[] = {6, 3};
    // One routine draws on both the printer and the screen context, so a difference comes from the
    // rendering and not from the marks. It holds `image` and `dashes` by reference, and both have
    // to outlive the two drawings.
    auto draw = [&](QKDrawingContext &dc) {
        dc.setForeground(Color(255, 255, 255));
        // White covers the whole area first, so places without a mark have the same colour on the
        // paper and in the screen's bitmap.
        dc.fillRect({0, 0, 240, 200}, false);
        dc.setForeground(Color(220, 0, 0));
        dc.fillRect({10, 10, 60, 40}, false);
        dc.setForeground(Color(0, 0, 200));
        dc.setLineAttributes(3, 0, 0, 0);
        dc.drawRect({90, 10, 60, 40}, false);
        dc.setForeground(Color(0, 120, 0));
        dc.fillRoundRect({170, 10, 60, 40}, 16, false);
        dc.setForeground(Color(120, 0, 120));
        dc.fillArc({10, 70, 60, 60}, 0, 270, false);
        QKPoint tri[] = {{100, 130}, {130, 70}, {160, 130}};
        dc.setForeground(Color(0, 150, 150));
        dc.fillPolygon(tri, 3);
        dc.setForeground(Color(0, 0, 0));
        dc.setLineAttributes(2, 0, 0, 0);
        dc.drawLine(170, 70, 230, 130);
        dc.setDashes(0, dashes, 2);
        dc.setLineAttributes(2, 1, 0, 0);
        dc.drawLine(170, 140, 230, 140);
        QKImageDescriptor d{};
        d.image = image;
        d.x_scale = d.y_scale = 1.0f;
        dc.drawImage(d, 0, 0, 40, 30, 20, 150);
    };
    std::string ps = scratch.path("marks.ps");
    // 72 to 312 and 72 to 272 are 240 by 200 points, so one drawing unit is one point on the
    // paper.
    QKPrinterRectangle src = {0, 0, 240, 200}, dst = {72, 72, 312, 272};
    ASSERT_EQ(PrintToFile(ps, src, dst, draw), kQKPrinterDeviceSuccess);
    Pixmap page;
    std::string failure;
    ASSERT_TRUE(Render(scratch, ps, page, failure)) << failure;

    // The screen's drawing at 300 / 72, placed where the area lies on the paper (72 points in).
    const float scale = 300.0f / 72;
    // The area starts 72 points in, and 72 * 300 / 72 = 300 device pixels, which gives ox and oy.
    const int w = int(240 * scale), h = int(200 * scale), ox = 300, oy = 300;
    QKGfxContextRef gfx = nullptr;
    ASSERT_TRUE(QKGfxContextCreate(uint32_t(w), uint32_t(h), true, gfx));
    QKGfxContextScale(gfx, scale, scale);
    {
        // The inner block ends this wrapper before the image is copied and `gfx` is released.
        QKGraphicsContext screen(gfx);
        draw(screen);
    }
    QKGfxImageRef drawn = nullptr;
    ASSERT_TRUE(QKGfxContextCopyImage(gfx, drawn));
    QKGfxContextRelease(gfx);
    QKGfxRaster expected{};
    ASSERT_TRUE(QKGfxImageGetRaster(drawn, expected));
    // Fatal on purpose: Pixmap::at checks no range, and a smaller page would be read past its end.
    ASSERT_GE(page.width, ox + w);
    ASSERT_GE(page.height, oy + h);

    int blocks = 0, bad = 0;
    // Only whole blocks are compared. With h = 833 the last row of blocks ends at 832, and the one
    // line left over is not looked at.
    for (int by = 0; by + 4 <= h; by += 4)
        for (int bx = 0; bx + 4 <= w; bx += 4) {
            int a[3] = {0, 0, 0}, e[3] = {0, 0, 0};
            for (int y = by; y < by + 4; y++)
                for (int x = bx; x < bx + 4; x++) {
                    const uint8_t *p = page.at(ox + x, oy + y);
                    // The stride counts bytes and the pixels are 32-bit words, so it is divided by
                    // 4 to step from row to row.
                    uint32_t q = static_cast<const uint32_t *>(expected.pixels)[size_t(y) * (expected.stride / 4) + x];
                    for (int c = 0; c < 3; c++) {
                        a[c] += p[c];
                        // Shifts of 16, 8 and 0 take red, green and blue in turn, the order in
                        // which the PPM stores them.
                        e[c] += int((q >> (16 - 8 * c)) & 0xFF);
                    }
                }
            blocks++;
            for (int c = 0; c < 3; c++)
                if (std::abs(a[c] - e[c]) / 16 > 48) {
                    // The sums cover 16 pixels, so dividing by 16 gives the difference of the
                    // averages: 784 gives 49 and counts, 783 gives 48 and does not. The break
                    // counts a block once even when several colours differ.
                    bad++;
                    break;
                }
        }
    QKGfxImageRelease(drawn);
    QKGfxImageRelease(image);
    // Shape edges land on different device pixels in the two renderings; everything else agrees.
    EXPECT_LT(bad * 100, blocks * 3) << bad << " of " << blocks << " blocks differ";
    // And the page is not blank: the red rectangle is there.
    const uint8_t *red = page.at(ox + int(40 * scale), oy + int(30 * scale));
    // Point (40, 30) is the middle of the red rectangle, which starts at (10, 10) and measures 60
    // by 40. Red is drawn as 220, and the limits leave room for the rendering's own colours.
    EXPECT_GT(red[0], 180);
    EXPECT_LT(red[1], 60);
}

// GDI's job calls, each made to fail in turn.
int s_fail_at = 0;
// GDI reports failure of a job call with 0 or less. This one gives 0 without reaching GDI when its
// number is chosen and passes the call on otherwise, as the wrappers below do.
int WINAPI FailingStartDoc(HDC dc, const DOCINFOW *info) { return s_fail_at == 1 ? 0 : StartDocW(dc, info); }
int WINAPI FailingStartPage(HDC dc) { return s_fail_at == 2 ? 0 : StartPage(dc); }
int s_end_pages = 0;
int WINAPI FailingEndPage(HDC dc) {
    s_end_pages++;
    // 3 and 4 both fail the same GDI call. They differ in who makes it: the test's own endPage, or
    // the end of the document when the page was never shown.
    return s_fail_at == 3 || s_fail_at == 4 ? 0 : EndPage(dc);
}
int WINAPI FailingEndDoc(HDC dc) { return s_fail_at == 5 ? 0 : EndDoc(dc); }

TEST_F(WindowsPrinterTest, AFailingDeviceGivesTheJobTexts) {
    // AbortDoc stays the real one, so a job can still be abandoned after a call has failed.
    const QKWindowsPrinterJobCalls calls = {FailingStartDoc, FailingStartPage, FailingEndPage, FailingEndDoc, AbortDoc};
    QKWindowsPrinterSetJobCalls(&calls);
    struct Case {
        int fail_at;
        bool show_page; // the page is shown before the document ends
        const char *text;
    } cases[] = {
        {1, true, "unable to start document"},
        {2, true, "unable to begin page"},
        {3, true, "Unable to end page"},
        {4, false, "unable to end page"},
        {5, true, "unable to finish document"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        s_fail_at = c.fail_at;
        std::string ps = scratch.path(("fail" + std::to_string(c.fail_at) + ".ps").c_str());
        std::wstring wide = Scratch::wide(ps);
        QKStringRef path = nullptr;
        ASSERT_TRUE(QKStringCreateWithChars(reinterpret_cast<const char16_t *>(wide.c_str()), uint32_t(wide.size()), path));
        printer.setDeviceOutput(kQKPrinterOutputFile, path);
        QKValueRelease(path);
        QKStringRef title = Text(L"failing");
        QKPrintJobDevice *device = nullptr;
        int32_t result = printer.openDevice(title, device);
        QKValueRelease(title);
        // A device is expected even when openDevice fails, as in case 1, because the error text is
        // read from it and closeDevice has to be given it.
        ASSERT_NE(device, nullptr);
        auto *windows = static_cast<QKWindowsPrinterDevice *>(device);
        int32_t last = result;
        if (result == kQKPrinterDeviceSuccess) {
            QKDrawingContext *context = nullptr;
            last = device->beginArea({0, 0, 10, 10}, {0, 0, 10, 10}, context);
            if (last == kQKPrinterDeviceSuccess) {
                last = device->endArea(context);
                // Case 4 skips this step, which leaves the page open for closeDevice to end.
                if (c.show_page && last == kQKPrinterDeviceSuccess)
                    last = device->endPage();
            }
        }
        // Copied into a string while the device still exists, since closeDevice takes the device
        // away.
        std::string text = windows->getErrorText();
        // Cases 4 and 5 get here without an error, and closing must then report the failure. Cases
        // 1 to 3 have failed already, so their text can be compared before the close.
        if (last == kQKPrinterDeviceSuccess) {
            last = printer.closeDevice(device);
            EXPECT_EQ(last, kQKPrinterDeviceFailed);
            // The device is gone with the close; its text was read by the close's caller.
        } else {
            EXPECT_EQ(last, kQKPrinterDeviceFailed);
            EXPECT_EQ(text, c.text);
            printer.closeDevice(device);
        }
    }
}

TEST_F(WindowsPrinterTest, AFailingEndOfTheDocumentSaysSoBeforeTheDeviceGoes) {
    const QKWindowsPrinterJobCalls calls = {FailingStartDoc, FailingStartPage, FailingEndPage, FailingEndDoc, AbortDoc};
    QKWindowsPrinterSetJobCalls(&calls);
    for (int fail_at : {4, 5}) {
        s_fail_at = fail_at;
        // A context of its own for each document, as each job makes.
        HDC dc = CreateDCW(nullptr, kPrinter, nullptr, printer.getDevMode());
        ASSERT_NE(dc, nullptr);
        std::string ps = scratch.path(("end" + std::to_string(fail_at) + ".ps").c_str());
        std::wstring wide = Scratch::wide(ps);
        // Built here without the printer object, so the device is still there after finishDocument
        // and its text can be read.
        QKWindowsPrinterDevice device(dc);
        ASSERT_EQ(device.startDocument(L"end", wide.c_str()), kQKPrinterDeviceSuccess);
        QKDrawingContext *context = nullptr;
        ASSERT_EQ(device.beginArea({0, 0, 10, 10}, {0, 0, 10, 10}, context), kQKPrinterDeviceSuccess);
        ASSERT_EQ(device.endArea(context), kQKPrinterDeviceSuccess);
        // endPage was left out, so finishDocument has to end the page itself. With 4 it fails at
        // that step; with 5 the page ends well and EndDoc fails.
        EXPECT_EQ(device.finishDocument(), kQKPrinterDeviceFailed);
        EXPECT_STREQ(device.getErrorText(), fail_at == 4 ? "unable to end page" : "unable to finish document");
        DeleteDC(dc);
    }
}

TEST_F(WindowsPrinterTest, TheRasterFallbackIsBoundedAndFailsThePage) {
    HDC dc = printer.getDeviceContext();
    ASSERT_NE(dc, nullptr);
    QKWindowsPrinterContext context(dc, {0, 0, 5000, 5000}, {0, 0, 500, 500});
    QKGfxContextRef gfx = nullptr;
    // An area of 5000 by 5000 is refused: no context is handed out, and the failure is kept for
    // fallbackFailed to report.
    EXPECT_FALSE(context.beginRasterFallback({0, 0, 5000, 5000}, gfx));
    EXPECT_EQ(gfx, nullptr);
    EXPECT_TRUE(context.fallbackFailed());
    // Called after a refused begin as well, so ending has to cope with a fallback that never
    // started.
    context.endRasterFallback(0);

    // A separate context, because the failure is remembered by the one it happened in. `gfx` is
    // still null here, so a value afterwards comes from this begin.
    QKWindowsPrinterContext small(dc, {0, 0, 100, 100}, {0, 0, 100, 100});
    ASSERT_TRUE(small.beginRasterFallback({0, 0, 100, 100}, gfx));
    EXPECT_NE(gfx, nullptr);
    small.endRasterFallback(0);
    EXPECT_FALSE(small.fallbackFailed());
}

TEST_F(WindowsPrinterTest, ARotatedImageGoesThroughTheFallbackAndAPlainOneDoesNot) {
    HDC dc = printer.getDeviceContext();
    ASSERT_NE(dc, nullptr);
    QKWindowsPrinterContext context(dc, {0, 0, 100, 100}, {0, 0, 100, 100});
    // Apart from its kind the mark is all zero, so the copy below differs only in its flag and
    // transform.
    QKImageMark plain{};
    plain.kind = kQKMarkImage;
    EXPECT_TRUE(context.canDrawMarkNatively(&plain));
    QKImageMark rotated = plain;
    rotated.descriptor.flags = kQKImageDescriptorHasTransform;
    // A quarter turn: the x axis is mapped onto y, and y onto minus x.
    rotated.descriptor.transform = {0, 1, -1, 0, 0, 0};
    EXPECT_FALSE(context.canDrawMarkNatively(&rotated));
    QKGroupMark group{};
    group.kind = kQKMarkGroup;
    EXPECT_FALSE(context.canDrawMarkNatively(&group));
}

// The display lists the printer and makes the printer object that chooses it by that name;
// a name the spooler does not know is refused with the settings kept.
class WindowsPrinterDisplay : public DisplayTest {};

TEST_F(WindowsPrinterDisplay, TheListedNameChoosesThePrinterAndAnUnknownOneChangesNothing) {
    ASSERT_TRUE(EnsureTestPrinter());
    QKStringRef list = nullptr;
    ASSERT_TRUE(display->listPrinters(list));
    std::vector<char16_t> units(QKStringGetLength(list));
    // With an empty list there are no units to fetch and no buffer to pass.
    if (!units.empty())
        QKStringGetChars(list, 0, uint32_t(units.size()), units.data());
    QKValueRelease(list);
    std::wstring text(units.begin(), units.end());
    // Line breaks around both the list and the name make only a whole line match, and let the
    // first and last entries match too. "QK Test Printer 2" would not be taken for it.
    EXPECT_NE((L"\n" + text + L"\n").find(L"\nQK Test Printer\n"), std::wstring::npos);

    QKPrinter *made = display->createPrinter();
    auto *printer = dynamic_cast<QKWindowsPrinter *>(made);
    ASSERT_NE(printer, nullptr);
    QKStringRef name = Text(kPrinter);
    ASSERT_TRUE(printer->setDeviceName(name));
    QKValueRelease(name);
    // Set after the name was chosen, so the 595 at the end shows that the refused name did not
    // reset the settings.
    printer->setPageSize(595, 842);
    printer->syncDevice();
    QKStringRef unknown = Text(L"No Such Printer");
    EXPECT_FALSE(printer->setDeviceName(unknown));
    QKValueRelease(unknown);
    EXPECT_EQ(printer->getName(), kPrinter);
    EXPECT_EQ(printer->getPageWidth(), 595);
    delete made;
}

TEST(WindowsPrinterDashes, TheOffsetRotatesThePatternKeepingOnAndOffInStep) {
    // Each expected style starts with an on length and has an even count. {4, 2} at 5 is 1 into
    // the off part: on 0, off 1, on 4, then the off 1 already passed, together 6 again. {3} at 1
    // becomes 3 on, 3 off, which gives 2, 3, 1 and a closing 0. Nine lengths would double to 18,
    // above GDI's limit of 16.
    struct Case {
        std::vector<uint8_t> lengths;
        uint16_t offset;
        std::vector<DWORD> style;
    } cases[] = {
        {{4, 2}, 0, {4, 2}},
        {{4, 2}, 2, {2, 2, 2, 0}},       // inside the on segment: the split halves rejoin
        {{4, 2}, 5, {0, 1, 4, 1}},       // inside the off segment: a zero-length on first
        {{4, 2}, 4, {0, 2, 4, 0}},       // exactly at the off segment
        {{4, 2}, 6, {4, 2}},             // a whole cycle
        {{3}, 1, {2, 3, 1, 0}},          // an odd list repeats as on, off
        {{1, 1, 1, 1, 1, 1, 1, 1, 1}, 0, {}}, // longer than GDI takes: solid
    };
    for (const Case &c : cases) {
        std::vector<DWORD> got =
            QKWindowsPrinterContext::userStyleOfDashes(c.lengths.data(), uint16_t(c.lengths.size()), c.offset);
        EXPECT_EQ(got, c.style) << "offset " << c.offset;
    }
}

} // namespace
