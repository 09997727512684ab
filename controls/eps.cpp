// The EPS control's life cycle, import, geometry, mouse and drawing (see eps.h).
//
// The header parse works on the text as bytes (searches never stop at a 0 byte inside it):
//   a DOS-EPS file starts with C5 D0 D3 C6, then u32 little-endian start and length of the
//     PostScript section at offsets 4 and 8; only that section is kept;
//   "\n%%BeginPreview:" ... "\n%%EndPreview" is cut out, from the line end before it;
//   the first "\n%%BoundingBox:" gives llx lly urx ury; "(atend)" defers to the next one;
//   every "\n%%Page:" records the offset of its "%".
#include "controls/eps.h"

#include "graphics/drawing_context.h"
#include "images/image.h"
#include "objects/engine_utilities.h"
#include "objects/object_handle.h"
#include "platform/services/file_handle.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "stacks/stack.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

double QKepsxfactor = 72.0 / 96.0, QKepsyfactor = 72.0 / 96.0;

namespace {

constexpr uint16_t kToolHelp = 10;

// Points per pixel along one side of the screen. A display with no screen (the base display
// answers 1 mm and 1 pixel, which would make a point nearly three pixels) or one that
// reports no size counts as the system's 96 pixels an inch.
double Factor(uint16_t millimetres, uint16_t pixels) {
    if (millimetres <= 1 || pixels <= 1)
        return 72.0 / 96.0;
    return double(millimetres) * 72.0 / (double(pixels) * 25.4);
}

// The offset of the needle in the bytes from `from` on, or -1.
int64_t Find(const char *bytes, uint64_t size, uint64_t from, const char *needle) {
    uint64_t n = std::strlen(needle);
    for (uint64_t i = from; i + n <= size; i++)
        if (bytes[i] == needle[0] && std::memcmp(bytes + i, needle, n) == 0)
            return int64_t(i);
    return -1;
}

uint32_t LittleWord(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

int16_t SaturateInt16(double v) {
    double t = std::trunc(v);
    return t <= -32768 ? int16_t(-32768) : t >= 32767 ? int16_t(32767) : int16_t(t);
}

uint16_t SaturateUInt16(double v) {
    if (!(v > 0))
        return 0;
    return v >= 65535 ? uint16_t(65535) : uint16_t(v);
}

// Four numbers after the colon at `at`, as the C conversion reads them (leading spaces
// skipped); false when fewer are there. The text ends with a 0 byte.
bool ReadBox(const char *text, double r_box[4]) {
    const char *p = text;
    for (int i = 0; i < 4; i++) {
        char *end;
        double v = std::strtod(p, &end);
        if (end == p || !std::isfinite(v))
            return false;
        r_box[i] = v;
        p = end;
    }
    return true;
}

uint16_t ToolOf(QKEPS *eps) {
    QKStack *stack = eps->getStack();
    return uint16_t(stack != nullptr ? stack->getTool(eps) : QKtool);
}

QKStringRef ButtonText(uint16_t button) {
    static const char *const kTexts[] = {"0", "1", "2", "3"};
    return QKStringMakeConstant(button < 4 ? kTexts[button] : "0");
}

char *EmptyText() {
    void *block = nullptr;
    if (!QKMemoryAllocate(1, block))
        return nullptr;
    static_cast<char *>(block)[0] = 0;
    return static_cast<char *>(block);
}

char *CopyText(const char *text, uint64_t size) {
    void *block = nullptr;
    if (size >= 0xFFFFFFFFu || !QKMemoryAllocate(size_t(size) + 1, block))
        return nullptr;
    std::memcpy(block, text, size_t(size));
    static_cast<char *>(block)[size] = 0;
    return static_cast<char *>(block);
}

} // namespace

void QKEPSComputeFactors() {
    if (QKdisplay == nullptr) {
        QKepsxfactor = QKepsyfactor = 72.0 / 96.0;
        return;
    }
    QKepsxfactor = Factor(QKdisplay->getWidthMM(), QKdisplay->getScreenWidth());
    QKepsyfactor = Factor(QKdisplay->getHeightMM(), QKdisplay->getScreenHeight());
}

QKEPS::QKEPS()
    : m_size(0), m_postscript(EmptyText()), m_prolog(EmptyText()), m_xscale(0.5), m_yscale(0.5), m_angle(0),
      m_origin_x(0), m_origin_y(0), m_page_width(kQKEPSDefaultPageWidth), m_page_height(kQKEPSDefaultPageHeight),
      m_current_page(1), m_page_count(0), m_page_offsets(nullptr), m_preview(nullptr) {
    setFlag(true, kQKEPSFlagsNew);
    QKEPSComputeFactors();
    sizeToPage();
}

QKEPS::QKEPS(const QKEPS &source)
    : QKControl(source), m_size(source.m_size), m_postscript(CopyText(source.m_postscript, source.m_size)),
      m_prolog(CopyText(source.m_prolog, std::strlen(source.m_prolog))), m_xscale(source.m_xscale),
      m_yscale(source.m_yscale), m_angle(source.m_angle), m_origin_x(source.m_origin_x),
      m_origin_y(source.m_origin_y), m_page_width(source.m_page_width), m_page_height(source.m_page_height),
      m_current_page(source.m_current_page), m_page_count(source.m_page_count), m_page_offsets(nullptr),
      m_preview(nullptr) {
    QKEPSComputeFactors();
    // A copy short of memory keeps an empty text rather than a wrong one.
    if (m_postscript == nullptr)
        m_postscript = EmptyText(), m_size = 0;
    if (m_prolog == nullptr)
        m_prolog = EmptyText();
    if (m_page_count != 0) {
        m_page_offsets = new (std::nothrow) uint32_t[m_page_count];
        if (m_page_offsets != nullptr)
            std::memcpy(m_page_offsets, source.m_page_offsets, sizeof(uint32_t) * m_page_count);
        else
            m_page_count = 0;
    }
    if (source.m_preview != nullptr) {
        m_preview = new (std::nothrow) QKImage(*source.m_preview);
        if (m_preview != nullptr)
            m_preview->setParent(this);
        else
            setFlag(false, kQKEPSFlagHasPreview);
    }
}

QKEPS::~QKEPS() {
    QKMemoryDeallocate(m_postscript);
    QKMemoryDeallocate(m_prolog);
    delete[] m_page_offsets;
    delete m_preview;
}

void QKEPS::takePostScript(char *text, uint32_t size) {
    QKMemoryDeallocate(m_postscript);
    m_postscript = text, m_size = size;
}

void QKEPS::setScales(double x, double y) {
    m_xscale = x;
    m_yscale = getFlag(kQKEPSFlagSeparateScales) ? y : x;
}

void QKEPS::sizeToPage() {
    QKRectangle r = getRect();
    double w = std::trunc(double(m_page_width) * m_xscale / QKepsxfactor);
    double h = std::trunc(double(m_page_height) * m_yscale / QKepsyfactor);
    if (getFlag(kQKObjectFlagShowBorder))
        w += 2.0 * getBorderWidth(), h += 2.0 * getBorderWidth();
    r.width = SaturateUInt16(w), r.height = SaturateUInt16(h);
    QKObject::setRect(r);
}

bool QKEPS::parseHeader() {
    uint64_t size = m_size;
    const char *text = m_postscript;
    // A DOS-EPS file keeps only its PostScript section; a header or section past the data's
    // end fails the whole import.
    char *section = nullptr;
    if (size > 0 && uint8_t(text[0]) == 0xC5) {
        if (size < 12)
            return false;
        const uint8_t *bytes = reinterpret_cast<const uint8_t *>(text);
        uint64_t start = LittleWord(bytes + 4), length = LittleWord(bytes + 8);
        if (start > size || length > size - start)
            return false;
        section = CopyText(text + start, length);
        if (section == nullptr)
            return false;
        text = section, size = length;
    }
    // Everything below only shortens the text, so it works on a copy that replaces the
    // control's at the end.
    char *work = section != nullptr ? section : CopyText(text, size);
    if (work == nullptr)
        return false;
    int64_t begin = Find(work, size, 0, "\n%%BeginPreview:");
    if (begin >= 0) {
        int64_t end = Find(work, size, uint64_t(begin) + 1, "\n%%EndPreview");
        if (end >= 0) {
            uint64_t cut_to = uint64_t(end) + std::strlen("\n%%EndPreview");
            std::memmove(work + begin, work + cut_to, size_t(size - cut_to));
            size -= cut_to - uint64_t(begin);
            work[size] = 0;
        }
    }
    QKEPSHeader header = {0, 0, kQKEPSDefaultPageWidth, kQKEPSDefaultPageHeight};
    int64_t box = Find(work, size, 0, "\n%%BoundingBox:");
    if (box >= 0) {
        uint64_t colon = uint64_t(box) + std::strlen("\n%%BoundingBox:");
        if (colon + 8 <= size && std::memcmp(work + colon + 1, "(atend)", 7) == 0) {
            // The second box is searched from 24 characters on, or not at all when that
            // lies past the text.
            uint64_t from = uint64_t(box) + 24;
            box = from < size ? Find(work, size, from, "\n%%BoundingBox:") : -1;
            colon = uint64_t(box) + std::strlen("\n%%BoundingBox:");
        }
        double b[4];
        if (box >= 0 && ReadBox(work + colon, b)) {
            double width = std::trunc(b[2] - b[0]), height = std::trunc(b[3] - b[1]);
            // A page without extent (or past 16 bits) keeps the default page.
            if (width > 0 && height > 0 && width <= 65535 && height <= 65535) {
                header.origin_x = SaturateInt16(b[0]), header.origin_y = SaturateInt16(b[1]);
                header.page_width = uint16_t(width), header.page_height = uint16_t(height);
            }
        }
    }
    uint32_t pages = 0;
    for (int64_t at = Find(work, size, 0, "\n%%Page:"); at >= 0 && pages < 65535;
         at = Find(work, size, uint64_t(at) + 1, "\n%%Page:"))
        pages++;
    uint32_t *offsets = nullptr;
    if (pages != 0) {
        offsets = new (std::nothrow) uint32_t[pages];
        if (offsets == nullptr) {
            QKMemoryDeallocate(work);
            return false;
        }
        uint32_t i = 0;
        for (int64_t at = Find(work, size, 0, "\n%%Page:"); at >= 0 && i < pages;
             at = Find(work, size, uint64_t(at) + 1, "\n%%Page:"))
            offsets[i++] = uint32_t(at + 1);
    }
    takePostScript(work, uint32_t(size));
    m_origin_x = header.origin_x, m_origin_y = header.origin_y;
    m_page_width = header.page_width, m_page_height = header.page_height;
    delete[] m_page_offsets;
    m_page_offsets = offsets;
    m_page_count = uint16_t(pages);
    return true;
}

bool QKEPS::importFromStream(QKStringRef path, QKFileHandle *stream) {
    if (stream == nullptr)
        return false;
    uint64_t size = stream->getSize();
    if (size >= 0xFFFFFFFFu)
        return false;
    void *block = nullptr;
    if (!QKMemoryAllocate(size_t(size) + 1, block))
        return false;
    char *text = static_cast<char *>(block);
    uint32_t count = 0;
    if (size != 0 && (!stream->seek(0, kQKFileSeekSet) || !stream->read(text, uint32_t(size), count) ||
                      count != size)) {
        QKMemoryDeallocate(text);
        return false;
    }
    text[size] = 0;
    // The name is the path after its last "/".
    uint32_t length = QKStringGetLength(path), slash = 0, start = 0;
    if (QKStringLastIndexOfChar(path, '/', length, kQKStringOptionExact, slash))
        start = slash + 1;
    QKStringRef leaf = nullptr;
    QKNameRef name = nullptr;
    if (!QKStringCopySubstring(path, start, length - start, leaf) || !QKNameCreateAndRelease(leaf, name)) {
        QKMemoryDeallocate(text);
        return false;
    }
    char *old_text = m_postscript;
    uint32_t old_size = m_size;
    m_postscript = text, m_size = uint32_t(size);
    if (!parseHeader()) {
        m_postscript = old_text, m_size = old_size;
        QKMemoryDeallocate(text);
        QKValueRelease(name);
        return false;
    }
    // parseHeader replaced the read text with its own and freed it.
    QKMemoryDeallocate(old_text);
    assignName(name);
    QKValueRelease(name);
    sizeToPage();
    return true;
}

void QKEPS::setRect(const QKRectangle &rect) {
    QKRectangle old = getRect();
    if (old.width == rect.width && old.height == rect.height) {
        QKControl::setRect(rect);
        return;
    }
    QKControl::setRect(rect);
    QKRectangle inner = getFlag(kQKObjectFlagShowBorder) ? QKRectangleInset(rect, getBorderWidth()) : rect;
    // A page without extent (a record may hold one) keeps the scales.
    if (m_page_width == 0 || m_page_height == 0)
        return;
    double w = inner.width, h = inner.height;
    if (getFlag(kQKEPSFlagSeparateScales)) {
        m_xscale = w * QKepsxfactor / m_page_width;
        m_yscale = h * QKepsyfactor / m_page_height;
        return;
    }
    // One scale fits the page inside, keeping its proportions.
    double scale = w * m_page_height >= h * m_page_width ? QKepsxfactor * h / m_page_height
                                                          : QKepsxfactor * w / m_page_width;
    m_xscale = m_yscale = scale;
}

bool QKEPS::mouseDown(uint16_t button) {
    if (getStateBits(kQKControlStatePressed))
        return false;
    if (getStateBits(kQKObjectStateMenuOpen))
        return QKObject::mouseDown(button);
    if (button == 2 || button == 3) {
        setState(true, kQKControlStatePressed);
        messageWithString(QKN_mouseDown, ButtonText(button));
        return true;
    }
    if (button != 1)
        return false;
    uint16_t tool = ToolOf(this);
    if (tool != kQKToolBrowse && tool != kToolHelp && tool != kQKToolPointer)
        return false;
    setState(true, kQKControlStatePressed);
    if (tool == kQKToolBrowse)
        messageWithString(QKN_mouseDown, ButtonText(1));
    else if (tool == kQKToolPointer)
        startEditGesture(true);
    return true;
}

bool QKEPS::mouseUp(uint16_t button) {
    if (!getStateBits(kQKControlStatePressed))
        return false;
    setState(false, kQKControlStatePressed);
    if (getStateBits(kQKObjectStateMenuOpen))
        return QKObject::mouseUp(button);
    if (getStateBits(kQKObjectStateGrabbed)) {
        endGrab(button);
        return true;
    }
    bool inside = hitsRect(QKRectangle{getLastMouseX(), getLastMouseY(), 1, 1});
    if (button == 2 || button == 3) {
        messageWithString(inside ? QKN_mouseUp : QKN_mouseRelease, ButtonText(button));
        return true;
    }
    if (button != 1)
        return false;
    uint16_t tool = ToolOf(this);
    if (tool == kQKToolBrowse)
        messageWithString(inside ? QKN_mouseUp : QKN_mouseRelease, ButtonText(1));
    else if (tool == kToolHelp)
        help();
    else if (tool == kQKToolPointer)
        endEditGesture(true, !inside);
    else
        return false;
    return true;
}

void QKEPS::draw(QKDrawingContext &context, const QKRectangle &dirty) {
    const QKRectangle &rect = getRect();
    bool border = getFlag(kQKObjectFlagShowBorder);
    QKRectangle inner = border ? QKRectangleInset(rect, getBorderWidth()) : rect;
    if (getFlag(kQKObjectFlagOpaque)) {
        setDrawingColor(context, kQKColorSlotBack, false, false);
        context.fillRect(inner, false);
    }
    if (getStateBits(kQKControlStateMoving | kQKControlStateResizing) && inner.width != 0 && inner.height != 0) {
        uint16_t width, style, cap, join;
        context.getLineAttributes(width, style, cap, join);
        // The context keeps no readable background: it returns to the standard one.
        QKColor background = context.getBackgroundColor();
        context.setForeground(context.getBlack());
        context.setBackground(context.getWhite());
        context.setLineAttributes(0, kQKLineDoubleDash, cap, join);
        int16_t right = int16_t(inner.x + inner.width - 1), bottom = int16_t(inner.y + inner.height - 1);
        context.drawLine(inner.x, inner.y, right, bottom);
        context.drawLine(right, inner.y, inner.x, bottom);
        context.setLineAttributes(width, style, cap, join);
        context.setBackground(background);
    }
    if (border) {
        if (getFlag(kQKObjectFlagThreeD))
            draw3DBorder(context, rect, 0, getBorderWidth());
        else
            drawBorder(context, rect, getBorderWidth());
    }
    if (getStateBits(kQKObjectStateFocused))
        drawFocusBorder(context, rect);
    if (getStateBits(kQKObjectStateSelected))
        drawSelectionHandles(context);
}

QKControl *QKEPS::clone(bool attach, int16_t x, int16_t y) {
    QKEPS *copy = new (std::nothrow) QKEPS(*this);
    if (copy != nullptr && attach)
        copy->attach(uint32_t(uint16_t(x)), y != 0);
    return copy;
}

bool QKEPSCreateTemplate() {
    constexpr uint32_t slot = 13 - kQKTemplateKindFirst;
    if (QKtemplates[slot] == nullptr)
        QKtemplates[slot] = new (std::nothrow) QKEPS;
    return QKtemplates[slot] != nullptr;
}

void QKEPSDestroyTemplate() {
    constexpr uint32_t slot = 13 - kQKTemplateKindFirst;
    delete QKtemplates[slot];
    QKtemplates[slot] = nullptr;
}
