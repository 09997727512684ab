// The graphic's stack-file record (see graphic.h). Big-endian, after the tag byte:
//
//   u8   18
//        the control record; its extension block holds, when any is present or the
//        caller forces it, a tag header whose tag is the set of fields (1 miter limit
//        unless 10.0, 2 fill gradient, 4 stroke gradient, 8 margins unless all 4) and
//        whose length is their byte count, then f32 miter limit, the gradient records,
//        and i16 left, top, right, bottom margins
//   u16  angle, u16 line size
//   by style: roundrect u16 corner radius; oval u16 start angle, u16 arc angle; regular
//        u16 sides; polygon u16 marker line size, u16 marker count, markers (i16 x, i16 y),
//        then as curve and line: u16 arrow size, u16 point count, points (i16 x, i16 y,
//        plus the save offset; breaks unchanged)
//   when flag 0x100000 (always for a point list below 1400): u16 dash count, u8 dashes
//   when flag 0x2000000: the label, a string value from 7000, else native or UTF-16
//        text by the font flags' bit 6 (the label is not native text). The bit reaches
//        the file through the font index, whose table entry is then a Unicode one, and
//        comes back from it as bit 7, which the reader turns into bit 6 again.
//        the custom property sets
//
// Files below 2700 have no antialiasing: it is written cleared and read cleared. A point
// list of 1400 and before has the default arrow size. Every count is checked against the
// bytes the record holds before anything is allocated, and the record is read into locals
// first, so that a cut record leaves the graphic as it was.
#include "controls/graphic.h"

#include "formats/stream_primitives.h"
#include "objects/object_record.h"
#include "objects/object_stream.h"
#include "runtime/globals.h"
#include "stacks/record_children.h"
#include "stacks/record_property_sets.h"

#include <cstring>

namespace {

constexpr uint32_t kUnicodeVersion = 7000;
constexpr uint32_t kAntialiasVersion = 2700;
constexpr uint32_t kArrowVersion = 1400;
constexpr uint32_t kBlockMiter = 1, kBlockFill = 2, kBlockStroke = 4, kBlockMargins = 8;

bool LabelIsUTF16(const QKObject *o) {
    return (o->getFontFlags() & kQKFontFlagUnicode) != 0;
}

uint32_t WritePoints(const QKPoint *points, uint16_t count, QKFileHandle *stream, bool offset) {
    uint32_t status = QKStreamWriteUInt16(count, stream);
    for (uint32_t i = 0; i < count && status == kQKStreamOk; i++) {
        QKPoint p = points[i];
        if (offset && !QKGraphicIsBreak(p))
            p = {int16_t(p.x + QKsaveoffset.x), int16_t(p.y + QKsaveoffset.y)};
        status = QKStreamWriteInt16(p.x, stream);
        if (status == kQKStreamOk)
            status = QKStreamWriteInt16(p.y, stream);
    }
    return status;
}

// A count, then that many points, each checked against the bytes left.
uint32_t ReadPoints(QKFileHandle *stream, uint16_t &r_count, QKPoint *&r_points) {
    uint16_t count = 0;
    uint32_t status = QKStreamReadUInt16(count, stream);
    if (status != kQKStreamOk)
        return status;
    r_count = 0, r_points = nullptr;
    if (count == 0)
        return kQKStreamOk;
    if (QKStreamGetBytesLeft(stream) < uint64_t(count) * 4)
        return kQKStreamError;
    QKPoint *points = nullptr;
    if (!QKMemoryNewArray(count, sizeof(QKPoint), points))
        return kQKStreamError;
    for (uint32_t i = 0; i < count && status == kQKStreamOk; i++) {
        status = QKStreamReadInt16(points[i].x, stream);
        if (status == kQKStreamOk)
            status = QKStreamReadInt16(points[i].y, stream);
    }
    if (status != kQKStreamOk) {
        QKMemoryDeleteArray(points);
        return status;
    }
    r_count = count, r_points = points;
    return kQKStreamOk;
}

// What a record holds, read before anything of the graphic changes.
struct Fields {
    uint16_t angle = 0, line_size = 1, round_radius = 15, start_angle = 0, arc_angle = 360, sides = 4;
    uint16_t marker_line_size = 1, nmarkers = 0, arrow_size = 3, npoints = 0, ndashes = 0;
    QKPoint *markers = nullptr, *points = nullptr;
    uint8_t *dashes = nullptr;
    QKStringRef label = nullptr;

    ~Fields() {
        QKMemoryDeleteArray(markers);
        QKMemoryDeleteArray(points);
        QKMemoryDeleteArray(dashes);
        QKValueRelease(label);
    }
};

} // namespace

struct QKGraphicRecord {
    static bool marginsAreDefault(const QKGraphic &g) {
        return g.leftMargin == kQKGraphicDefaultMargin && g.topMargin == kQKGraphicDefaultMargin &&
               g.rightMargin == kQKGraphicDefaultMargin && g.bottomMargin == kQKGraphicDefaultMargin;
    }

    static uint32_t blockFields(const QKGraphic &g) {
        return (g.m_miter_limit != 10.0f ? kBlockMiter : 0) | (g.m_fill_gradient != nullptr ? kBlockFill : 0) |
               (g.m_stroke_gradient != nullptr ? kBlockStroke : 0) | (!marginsAreDefault(g) ? kBlockMargins : 0);
    }

    static uint32_t saveFields(QKGraphic &g, QKFileHandle *stream) {
        uint32_t status = QKStreamWriteUInt16(g.m_angle, stream);
        if (status == kQKStreamOk)
            status = QKStreamWriteUInt16(g.m_line_size, stream);
        if (status != kQKStreamOk)
            return status;
        uint32_t style = g.getStyle();
        switch (style) {
        case kQKGraphicRoundRect: status = QKStreamWriteUInt16(g.m_round_radius, stream); break;
        case kQKGraphicOval:
            status = QKStreamWriteUInt16(g.m_start_angle, stream);
            if (status == kQKStreamOk)
                status = QKStreamWriteUInt16(g.m_arc_angle, stream);
            break;
        case kQKGraphicRegular: status = QKStreamWriteUInt16(g.m_sides, stream); break;
        case kQKGraphicPolygon:
            status = QKStreamWriteUInt16(g.m_marker_line_size, stream);
            if (status == kQKStreamOk)
                status = WritePoints(g.m_markers, g.m_nmarkers, stream, false);
            [[fallthrough]];
        case kQKGraphicCurve:
        case kQKGraphicLine:
            if (status == kQKStreamOk)
                status = QKStreamWriteUInt16(g.m_arrow_size, stream);
            if (status == kQKStreamOk)
                status = WritePoints(g.m_points, g.m_npoints, stream, true);
            break;
        default: break;
        }
        bool old_dashes = g.hasPointList() && QKstackfileversion < kArrowVersion;
        if (status == kQKStreamOk && (g.getFlag(kQKGraphicFlagHasDashes) || old_dashes)) {
            status = QKStreamWriteUInt16(g.m_ndashes, stream);
            if (status == kQKStreamOk && g.m_ndashes != 0)
                status = QKStreamWriteBytes(g.m_dashes, 1, g.m_ndashes, stream);
        }
        if (status == kQKStreamOk && g.getFlag(kQKGraphicFlagHasLabel)) {
            if (QKstackfileversion >= kUnicodeVersion)
                status = QKStreamWriteStringValue(g.m_label, stream, true, 2);
            else
                status = QKStreamWriteNativeOrUTF16String(g.m_label, stream, LabelIsUTF16(&g), 2);
        }
        return status;
    }

    static uint32_t loadFields(QKGraphic &g, QKFileHandle *stream, uint32_t version, Fields &f) {
        uint32_t status = QKStreamReadUInt16(f.angle, stream);
        if (status == kQKStreamOk)
            status = QKStreamReadUInt16(f.line_size, stream);
        if (status != kQKStreamOk)
            return status;
        uint32_t style = g.getStyle();
        bool list = style == kQKGraphicPolygon || style == kQKGraphicCurve || style == kQKGraphicLine;
        switch (style) {
        case kQKGraphicRoundRect: status = QKStreamReadUInt16(f.round_radius, stream); break;
        case kQKGraphicOval:
            status = QKStreamReadUInt16(f.start_angle, stream);
            if (status == kQKStreamOk)
                status = QKStreamReadUInt16(f.arc_angle, stream);
            break;
        case kQKGraphicRegular: status = QKStreamReadUInt16(f.sides, stream); break;
        case kQKGraphicPolygon:
            status = QKStreamReadUInt16(f.marker_line_size, stream);
            if (status == kQKStreamOk)
                status = ReadPoints(stream, f.nmarkers, f.markers);
            [[fallthrough]];
        case kQKGraphicCurve:
        case kQKGraphicLine:
            if (status == kQKStreamOk)
                status = QKStreamReadUInt16(f.arrow_size, stream);
            if (status == kQKStreamOk)
                status = ReadPoints(stream, f.npoints, f.points);
            if (version <= kArrowVersion)
                f.arrow_size = 3;
            break;
        default: break;
        }
        if (status != kQKStreamOk)
            return status;
        if (g.getFlag(kQKGraphicFlagHasDashes) || (list && version < kArrowVersion)) {
            status = QKStreamReadUInt16(f.ndashes, stream);
            if (status == kQKStreamOk && f.ndashes != 0) {
                if (QKStreamGetBytesLeft(stream) < f.ndashes || !QKMemoryNewArray(f.ndashes, 1, f.dashes))
                    return kQKStreamError;
                status = QKStreamReadBytes(f.dashes, f.ndashes, stream);
            }
            if (status != kQKStreamOk)
                return status;
        }
        if (g.getFlag(kQKGraphicFlagHasLabel)) {
            if (version >= kUnicodeVersion)
                status = QKStreamReadStringValue(f.label, stream, true, 2);
            else
                status = QKStreamReadNativeOrUTF16String(f.label, stream, LabelIsUTF16(&g), 2);
        }
        return status;
    }

    // The fields read move into the graphic.
    static void apply(QKGraphic &g, Fields &f) {
        g.m_angle = uint16_t(f.angle % 360);
        g.m_line_size = f.line_size;
        g.m_round_radius = f.round_radius;
        g.m_start_angle = uint16_t(f.start_angle % 360);
        g.m_arc_angle = f.arc_angle > 360 ? 360 : f.arc_angle;
        g.m_sides = f.sides < 3 ? 3 : f.sides > kQKGraphicMaxSides ? kQKGraphicMaxSides : f.sides;
        g.m_marker_line_size = f.marker_line_size;
        g.m_arrow_size = f.arrow_size;
        auto take = [](auto *&field, uint16_t &count, auto *&from, uint16_t n) {
            QKMemoryDeleteArray(field);
            field = from, count = from != nullptr ? n : 0;
            from = nullptr;
        };
        take(g.m_markers, g.m_nmarkers, f.markers, f.nmarkers);
        take(g.m_points, g.m_npoints, f.points, f.npoints);
        g.m_point_room = g.m_npoints;
        bool any_dash = false;
        for (uint32_t i = 0; i < f.ndashes; i++)
            any_dash = any_dash || f.dashes[i] != 0;
        if (!any_dash) {
            QKMemoryDeleteArray(f.dashes);
            f.dashes = nullptr;
        }
        take(g.m_dashes, g.m_ndashes, f.dashes, f.ndashes);
        g.setFlag(g.m_ndashes != 0, kQKGraphicFlagHasDashes);
        if (f.label != nullptr) {
            QKValueRelease(g.m_label);
            g.m_label = f.label;
            f.label = nullptr;
        }
        // A label read from a string value may be beyond native text whatever its font.
        if (!QKStringCanBeNative(g.m_label))
            g.setUnicodeText(true);
        g.freeComputedPoints();
        g.dropSnapshot();
    }
};

uint32_t QKGraphic::save(QKFileHandle *stream, uint32_t part, bool force_extended) {
    setFlag(!QKStringIsEmpty(m_label), kQKGraphicFlagHasLabel);
    uint32_t status = QKStreamWriteUInt8(kQKRecordTagGraphic, stream);
    if (status != kQKStreamOk)
        return status;
    bool antialiased = getFlag(kQKGraphicFlagAntialiased);
    if (QKstackfileversion < kAntialiasVersion)
        setFlag(false, kQKGraphicFlagAntialiased);
    status = QKObject::save(stream, part, force_extended || QKGraphicRecord::blockFields(*this) != 0);
    setFlag(antialiased, kQKGraphicFlagAntialiased);
    if (status == kQKStreamOk)
        status = QKGraphicRecord::saveFields(*this, stream);
    if (status == kQKStreamOk)
        status = QKRecordWritePropertySets(this, stream);
    return status;
}

uint32_t QKGraphic::saveExtendedData(QKObjectOutputStream &stream, uint32_t part) {
    uint32_t fields = QKGraphicRecord::blockFields(*this);
    uint32_t length = ((fields & kBlockMiter) != 0 ? 4 : 0) + QKGradientFillMeasure(m_fill_gradient) +
                      QKGradientFillMeasure(m_stroke_gradient) + ((fields & kBlockMargins) != 0 ? 8 : 0);
    uint32_t status = stream.writeTag(fields, length);
    if (status == kQKStreamOk && (fields & kBlockMiter) != 0) {
        uint32_t bits = 0;
        std::memcpy(&bits, &m_miter_limit, 4);
        status = stream.writeUInt32(bits);
    }
    for (const QKGradientFill *g : {m_fill_gradient, m_stroke_gradient}) {
        if (status != kQKStreamOk || g == nullptr)
            continue;
        uint8_t bytes[15 + 6 * 255];
        QKGradientFillSave(g, bytes);
        status = stream.write(bytes, QKGradientFillMeasure(g));
    }
    if (status == kQKStreamOk && (fields & kBlockMargins) != 0)
        for (int16_t m : {leftMargin, topMargin, rightMargin, bottomMargin})
            if (status == kQKStreamOk)
                status = stream.writeUInt16(uint16_t(m));
    if (status == kQKStreamOk)
        status = QKObject::saveExtendedData(stream, part);
    return status;
}

// The tag was read by the caller.
uint32_t QKGraphic::load(QKFileHandle *stream, uint32_t version) {
    uint32_t status = QKObject::load(stream, version);
    if (status != kQKStreamOk)
        return status;
    if (version < kAntialiasVersion)
        setFlag(false, kQKGraphicFlagAntialiased);
    if ((getFontFlags() & kQKFontFlagUnicodeEntry) != 0)
        setUnicodeText(true);
    Fields fields;
    status = QKGraphicRecord::loadFields(*this, stream, version, fields);
    if (status != kQKStreamOk)
        return status;
    QKGraphicRecord::apply(*this, fields);
    return QKRecordReadPropertySets(this, stream, version);
}

uint32_t QKGraphic::loadExtendedData(QKObjectInputStream &stream, uint32_t version, uint32_t length) {
    if (length == 0)
        return kQKStreamOk;
    uint32_t tag = 0, block = 0, header = 0;
    uint32_t status = stream.readBlockHeader(length, tag, block, header);
    if (status != kQKStreamOk)
        return status;
    // A header without a length counts the fields it names.
    const uint32_t limit = block != 0 ? block : length - header;
    float miter = m_miter_limit;
    QKGradientFill *gradients[2] = {nullptr, nullptr};
    int16_t margins[4] = {leftMargin, topMargin, rightMargin, bottomMargin};
    uint32_t used = 0;
    auto fail = [&](uint32_t code) {
        QKGradientFillDestroy(gradients[0]);
        QKGradientFillDestroy(gradients[1]);
        return code != kQKStreamOk ? code : uint32_t(kQKStreamError);
    };
    if ((tag & kBlockMiter) != 0) {
        uint32_t bits = 0;
        if (used + 4 > limit || (status = stream.readUInt32(bits)) != kQKStreamOk)
            return fail(status);
        std::memcpy(&miter, &bits, 4);
        used += 4;
    }
    for (uint32_t i = 0; i < 2; i++) {
        if ((tag & (i == 0 ? kBlockFill : kBlockStroke)) == 0)
            continue;
        uint8_t bytes[15 + 6 * 255];
        uint32_t needed = 0;
        if (used + 15 > limit || (status = stream.read(bytes, 15)) != kQKStreamOk)
            return fail(status);
        needed = 15 + 6u * bytes[2];
        if (used + needed > limit || (status = stream.read(bytes + 15, needed - 15)) != kQKStreamOk)
            return fail(status);
        if (!QKGradientFillCreateEmpty(gradients[i]) || !QKGradientFillLoad(*gradients[i], bytes, needed, needed))
            return fail(kQKStreamError);
        used += needed;
    }
    if ((tag & kBlockMargins) != 0) {
        for (int16_t &m : margins) {
            uint16_t v = 0;
            if (used + 2 > limit || (status = stream.readUInt16(v)) != kQKStreamOk)
                return fail(status);
            m = int16_t(v);
            used += 2;
        }
    }
    status = block != 0 ? stream.skipTo(block) : kQKStreamOk;
    if (status != kQKStreamOk)
        return fail(status);
    m_miter_limit = miter < 1.0f || !(miter == miter) ? 1.0f : miter;
    QKGradientFillDestroy(m_fill_gradient);
    QKGradientFillDestroy(m_stroke_gradient);
    m_fill_gradient = gradients[0], m_stroke_gradient = gradients[1];
    leftMargin = margins[0], topMargin = margins[1], rightMargin = margins[2], bottomMargin = margins[3];
    return QKObject::loadExtendedData(stream, version, length - header - (block != 0 ? block : used));
}
