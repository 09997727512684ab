// The EPS control: an Encapsulated PostScript document kept whole (its text, a prolog, the
// page from its bounding box, a scale each way, the offsets of its pages and an optional
// preview image). It is sized on the card from the page and the scale and draws only its
// frame: the PostScript is never interpreted.
//
// eps.cpp holds the life cycle, the import, the geometry, the mouse and the drawing;
// eps_record.cpp the stack-file record. Its property table is the control's.
#pragma once

#include "objects/control.h"

class QKImage;
class QKFileHandle;

// Flag bits with an EPS meaning.
constexpr uint32_t kQKEPSFlagSeparateScales = 0x10000;
constexpr uint32_t kQKEPSFlagHasPreview = 0x4000;
// What a new EPS adds to the control's flags.
constexpr uint32_t kQKEPSFlagsNew = 0x8000;

constexpr uint16_t kQKEPSDefaultPageWidth = 612;
constexpr uint16_t kQKEPSDefaultPageHeight = 792;

// Points per pixel across and down, recomputed from the display at every construction:
// millimetres x 72 / (pixels x 25.4); 72 / 96 when the display reports no size.
extern double QKepsxfactor, QKepsyfactor;
void QKEPSComputeFactors();

// What the header parse finds in a PostScript text.
struct QKEPSHeader {
    int16_t origin_x, origin_y;
    uint16_t page_width, page_height;
};

class QKEPS : public QKControl {
public:
    // Empty text and prolog, scales 0.5, page 612 by 792, sized from them.
    QKEPS();
    // The text, prolog, scales, angle, origin, page, pages and a copy of the preview.
    QKEPS(const QKEPS &source);
    ~QKEPS() override;

    uint32_t getType() const override { return kQKObjectTypeEPS; }
    const char *getTypeString() const override { return "EPS"; }
    uint32_t save(QKFileHandle *stream, uint32_t part, bool force_extended) override;
    uint32_t load(QKFileHandle *stream, uint32_t version) override;
    bool mouseDown(uint16_t button) override;
    bool mouseUp(uint16_t button) override;
    // A new size stores the rectangle and fits the scales to it; a move only stores it.
    void setRect(const QKRectangle &rect) override;
    void draw(QKDrawingContext &context, const QKRectangle &dirty) override;
    QKControl *clone(bool attach, int16_t x, int16_t y) override;

    // Reads a whole EPS file (plain, or behind a DOS-EPS header), names the control after
    // the path's last part and sizes it from the new page. False, with the control as it
    // was, when the file cannot be read or its DOS-EPS section lies outside it.
    bool importFromStream(QKStringRef path, QKFileHandle *stream);
    // Parses the text in place (size bytes and a 0 byte after them): the DOS-EPS section
    // taken out, the preview removed, the bounding box and the page offsets found. False,
    // changing nothing, for a DOS-EPS header or section that passes the data's end or
    // when memory runs out.
    bool parseHeader();
    // The size from the page and scales, plus the border on each side when it shows.
    void sizeToPage();

    const char *getPostScript() const { return m_postscript; }
    uint32_t getPostScriptSize() const { return m_size; }
    const char *getProlog() const { return m_prolog; }
    double getXScale() const { return m_xscale; }
    double getYScale() const { return m_yscale; }
    int16_t getAngle() const { return m_angle; }
    int16_t getOriginX() const { return m_origin_x; }
    int16_t getOriginY() const { return m_origin_y; }
    uint16_t getPageWidth() const { return m_page_width; }
    uint16_t getPageHeight() const { return m_page_height; }
    uint16_t getCurrentPage() const { return m_current_page; }
    uint16_t getPageCount() const { return m_page_count; }
    const uint32_t *getPageOffsets() const { return m_page_offsets; }
    QKImage *getPreview() const { return m_preview; }
    // Takes the text (size bytes, a 0 byte after them, from QKMemoryAllocate).
    void takePostScript(char *text, uint32_t size);
    void setScales(double x, double y);

private:
    friend struct QKEPSRecord;

    uint32_t m_size;
    char *m_postscript; // always followed by a 0 byte
    char *m_prolog;     // 0-terminated; never null
    double m_xscale, m_yscale;
    int16_t m_angle;
    int16_t m_origin_x, m_origin_y;
    uint16_t m_page_width, m_page_height;
    uint16_t m_current_page;
    uint16_t m_page_count;
    uint32_t *m_page_offsets;
    QKImage *m_preview;
};

// The EPS template of "create EPS", made at engine open (a failed allocation leaves none).
bool QKEPSCreateTemplate();
void QKEPSDestroyTemplate();
