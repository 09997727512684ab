// The EPS control's stack-file record (see eps.h). Big-endian, after the tag byte:
//
//   u8   19
//        the object record
//   u32  PostScript size n, then n bytes
//        the prolog: a C string of width 2 with its terminator
//   i32  x scale x 65535, truncated and held to 32 bits
//   i32  y scale x 65535, only with flag 0x10000 (else the y scale is the x scale)
//   i16  angle, i16 origin x, i16 origin y, u16 page width, u16 page height
//        with flag 0x4000: the preview image's record (tag 14 and its own record)
//   u16  current page, u16 page count, page count x u32 offsets   (after version 1300)
//        the custom property sets
//
// Reading fills locals first and replaces the control's text, prolog, pages and preview
// only once the whole record has been read, so a cut record leaves them as they were.
#include "controls/eps.h"

#include "formats/stream_primitives.h"
#include "images/image.h"
#include "runtime/globals.h"
#include "stacks/record_children.h"
#include "stacks/record_property_sets.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

constexpr uint32_t kPagesVersion = 1300;

// Truncated, except that a product within rounding error of a whole number is that number:
// a scale read as n / 65535 gives n back, so a record read and written again keeps it.
int32_t Scaled(double scale) {
    double v = scale * 65535.0, whole = std::nearbyint(v);
    v = std::fabs(v - whole) < 1e-6 ? whole : std::trunc(v);
    if (!(v == v))
        return 0;
    return v <= double(INT32_MIN) ? INT32_MIN : v >= double(INT32_MAX) ? INT32_MAX : int32_t(v);
}

} // namespace

struct QKEPSRecord {
    static uint32_t saveBody(QKEPS &eps, QKFileHandle *stream) {
        uint32_t status = QKStreamWriteUInt32(eps.m_size, stream);
        if (status == kQKStreamOk && eps.m_size != 0)
            status = QKStreamWriteBytes(eps.m_postscript, 1, eps.m_size, stream);
        if (status == kQKStreamOk)
            status = QKStreamWriteCString(eps.m_prolog, stream, 2);
        if (status == kQKStreamOk)
            status = QKStreamWriteInt32(Scaled(eps.m_xscale), stream);
        if (status == kQKStreamOk && eps.getFlag(kQKEPSFlagSeparateScales))
            status = QKStreamWriteInt32(Scaled(eps.m_yscale), stream);
        int16_t shorts[3] = {eps.m_angle, eps.m_origin_x, eps.m_origin_y};
        for (int16_t v : shorts)
            if (status == kQKStreamOk)
                status = QKStreamWriteInt16(v, stream);
        if (status == kQKStreamOk)
            status = QKStreamWriteUInt16(eps.m_page_width, stream);
        if (status == kQKStreamOk)
            status = QKStreamWriteUInt16(eps.m_page_height, stream);
        if (status == kQKStreamOk && eps.getFlag(kQKEPSFlagHasPreview))
            status = eps.m_preview != nullptr ? eps.m_preview->save(stream, 0, false) : kQKStreamError;
        if (status == kQKStreamOk && QKstackfileversion > kPagesVersion) {
            status = QKStreamWriteUInt16(eps.m_current_page, stream);
            if (status == kQKStreamOk)
                status = QKStreamWriteUInt16(eps.m_page_count, stream);
            for (uint32_t i = 0; i < eps.m_page_count && status == kQKStreamOk; i++)
                status = QKStreamWriteUInt32(eps.m_page_offsets[i], stream);
        }
        return status;
    }

    struct Body {
        char *text = nullptr, *prolog = nullptr;
        uint32_t size = 0;
        uint32_t *offsets = nullptr;
        QKImage *preview = nullptr;
        ~Body() {
            QKMemoryDeallocate(text);
            QKMemoryDeallocate(prolog);
            delete[] offsets;
            delete preview;
        }
    };

    static uint32_t loadBody(QKEPS &eps, QKFileHandle *stream, uint32_t version) {
        Body b;
        uint32_t status = QKStreamReadUInt32(b.size, stream);
        if (status != kQKStreamOk)
            return status;
        // A size beyond the bytes left (the size plus one would also wrap) fails before any
        // allocation.
        if (uint64_t(b.size) > QKStreamGetBytesLeft(stream) || b.size == 0xFFFFFFFFu)
            return kQKStreamError;
        void *block = nullptr;
        if (!QKMemoryAllocate(size_t(b.size) + 1, block))
            return kQKStreamError;
        b.text = static_cast<char *>(block);
        if (b.size != 0 && (status = QKStreamReadBytes(b.text, b.size, stream)) != kQKStreamOk)
            return status;
        b.text[b.size] = 0;
        if ((status = QKStreamReadCString(b.prolog, stream, 2)) != kQKStreamOk)
            return status;
        int32_t xs = 0, ys = 0;
        if ((status = QKStreamReadInt32(xs, stream)) != kQKStreamOk)
            return status;
        ys = xs;
        if (eps.getFlag(kQKEPSFlagSeparateScales) && (status = QKStreamReadInt32(ys, stream)) != kQKStreamOk)
            return status;
        int16_t angle, ox, oy;
        uint16_t pw, ph, current = 1, count = 0;
        if ((status = QKStreamReadInt16(angle, stream)) != kQKStreamOk ||
            (status = QKStreamReadInt16(ox, stream)) != kQKStreamOk ||
            (status = QKStreamReadInt16(oy, stream)) != kQKStreamOk ||
            (status = QKStreamReadUInt16(pw, stream)) != kQKStreamOk ||
            (status = QKStreamReadUInt16(ph, stream)) != kQKStreamOk)
            return status;
        if (eps.getFlag(kQKEPSFlagHasPreview)) {
            uint8_t tag = 0;
            if ((status = QKStreamReadUInt8(tag, stream)) != kQKStreamOk)
                return status;
            if (tag != kQKRecordTagImage)
                return kQKStreamError;
            b.preview = new (std::nothrow) QKImage;
            if (b.preview == nullptr)
                return kQKStreamError;
            b.preview->setParent(&eps);
            if ((status = b.preview->load(stream, version)) != kQKStreamOk)
                return status;
        }
        if (version > kPagesVersion) {
            if ((status = QKStreamReadUInt16(current, stream)) != kQKStreamOk ||
                (status = QKStreamReadUInt16(count, stream)) != kQKStreamOk)
                return status;
            if (uint64_t(count) * 4 > QKStreamGetBytesLeft(stream))
                return kQKStreamError;
            if (count != 0) {
                b.offsets = new (std::nothrow) uint32_t[count];
                if (b.offsets == nullptr)
                    return kQKStreamError;
            }
            for (uint32_t i = 0; i < count; i++)
                if ((status = QKStreamReadUInt32(b.offsets[i], stream)) != kQKStreamOk)
                    return status;
        }
        eps.takePostScript(b.text, b.size);
        b.text = nullptr;
        QKMemoryDeallocate(eps.m_prolog);
        eps.m_prolog = b.prolog != nullptr ? b.prolog : nullptr;
        b.prolog = nullptr;
        if (eps.m_prolog == nullptr) {
            void *empty = nullptr;
            if (!QKMemoryAllocate(1, empty))
                return kQKStreamError;
            eps.m_prolog = static_cast<char *>(empty);
            eps.m_prolog[0] = 0;
        }
        eps.m_xscale = xs / 65535.0, eps.m_yscale = ys / 65535.0;
        eps.m_angle = angle, eps.m_origin_x = ox, eps.m_origin_y = oy;
        eps.m_page_width = pw, eps.m_page_height = ph;
        eps.m_current_page = current, eps.m_page_count = count;
        delete[] eps.m_page_offsets;
        eps.m_page_offsets = b.offsets;
        b.offsets = nullptr;
        delete eps.m_preview;
        eps.m_preview = b.preview;
        b.preview = nullptr;
        return kQKStreamOk;
    }
};

uint32_t QKEPS::save(QKFileHandle *stream, uint32_t part, bool force_extended) {
    // A preview flag without a preview has nothing to write: the flag goes.
    bool preview = getFlag(kQKEPSFlagHasPreview);
    if (preview && m_preview == nullptr)
        setFlag(false, kQKEPSFlagHasPreview);
    uint32_t status = QKStreamWriteUInt8(kQKRecordTagEPS, stream);
    if (status == kQKStreamOk)
        status = QKObject::save(stream, part, force_extended);
    if (status == kQKStreamOk)
        status = QKEPSRecord::saveBody(*this, stream);
    if (status == kQKStreamOk)
        status = QKRecordWritePropertySets(this, stream);
    return status;
}

// The tag was read by the caller.
uint32_t QKEPS::load(QKFileHandle *stream, uint32_t version) {
    uint32_t status = QKObject::load(stream, version);
    if (status == kQKStreamOk)
        status = QKEPSRecord::loadBody(*this, stream, version);
    if (status == kQKStreamOk)
        status = QKRecordReadPropertySets(this, stream, version);
    return status;
}
