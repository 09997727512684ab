// The image's stack-file record (see image.h). Big-endian, v the file's version:
//
//   u8   14
//        the object record: for run-length data its palette is written as the object's
//        colours (presence bits the low min(n, 7) bits, no names, no patterns); the
//        image's own colours then travel in the extended block
//   with flag 0x10000 (a referenced file):
//        file name     string value (UTF-8 from 7000, else a native C string)
//   else, for resident (3), vector (4) and run-length (5) data:
//   s16  repeat count  one data block and flag 0x100000
//   u32  size, bytes   one data block (resident, vector, or run-length data of 0 or more
//                      than 8 colours)
//   u32  size, bytes   one a colour: the planes of run-length data of 1-8 colours
//   u32  size, bytes   the mask (size 0: none)
//   u16  w, u16 h      the natural size, flag 0x800000
//   u16  hot x, u16 hot y
//   u16  angle         flag 0x4000000
//        the custom property sets
//
// The reader decides from the object record whether data follow: a colour count, a
// compression kind or flag 0x8000 (true-colour run-length data). Below 2700 the ink
// blendSrcOver (29) is stored in the ink byte: 18 at opacity 50, else 0x80 | (100 - opacity).
//
// Extended data, before the object's own: u8 resize quality, then one tagged block whose
// tag is a set of flags: 4 the image's own colours (u16 count, u16 presence bits, the
// colours, their names, u16 pattern count, u32 pattern ids), 8 the centre rectangle
// (four 16-bit numbers). Tag 0 and length 0 when it carries nothing.
//
// Saving swaps the object's colours, ink and flags for the write; a guard puts them back on
// every path, a failing write included. Reading checks every size against the bytes left
// before it allocates, and a record that fails keeps nothing it read.
#include "images/image.h"

#include "formats/stream_primitives.h"
#include "objects/object_stream.h"
#include "runtime/globals.h"
#include "stacks/record_children.h"
#include "stacks/record_property_sets.h"

#include <cstring>

namespace {

constexpr uint32_t kUnicodeVersion = 7000;
constexpr uint32_t kLegacyInkVersion = 2700;
constexpr uint32_t kLegacyPaletteVersion = 1400;
constexpr uint8_t kInkBlend = 18;
constexpr uint8_t kInkBlendSrcOver = 29;
constexpr uint32_t kBlockColors = 4;
constexpr uint32_t kBlockCenter = 8;
constexpr uint32_t kMaxPlanes = 8;

uint32_t ReadBlock(QKFileHandle *stream, uint8_t *&r_bytes, uint32_t &r_size) {
    uint32_t size = 0;
    uint32_t status = QKStreamReadUInt32(size, stream);
    if (status != kQKStreamOk)
        return status;
    r_bytes = nullptr, r_size = 0;
    if (size == 0)
        return kQKStreamOk;
    if (uint64_t(size) > QKStreamGetBytesLeft(stream))
        return kQKStreamError;
    uint8_t *bytes = nullptr;
    if (!QKMemoryAllocate(size, bytes))
        return kQKStreamError;
    status = QKStreamReadBytes(bytes, size, stream);
    if (status != kQKStreamOk) {
        QKMemoryDeallocate(bytes);
        return status;
    }
    r_bytes = bytes, r_size = size;
    return kQKStreamOk;
}

uint32_t WriteBlock(const void *bytes, uint32_t size, QKFileHandle *stream) {
    uint32_t status = QKStreamWriteUInt32(bytes != nullptr ? size : 0, stream);
    if (status == kQKStreamOk && bytes != nullptr && size != 0)
        status = QKStreamWriteBytes(bytes, 1, size, stream);
    return status;
}

bool HasBlack(const QKColor *colors, uint32_t count) {
    for (uint32_t i = 0; i < count; i++)
        if (colors[i].red == 0 && colors[i].green == 0 && colors[i].blue == 0)
            return true;
    return false;
}

} // namespace

// The image's own colours, moved aside while the palette stands in for them, or read from
// the extended block and held until the record is read.
struct QKImageSavedColors {
    QKObjectColorTable table;
};

struct QKImageRecord {
    // What save changes of the object for the write, put back by the destructor.
    struct Swap {
        QKImage &image;
        uint8_t ink;
        uint32_t flags;
        bool colors_swapped = false;
        QKImageSavedColors saved = {};
        explicit Swap(QKImage &i) : image(i), ink(i.getInk()), flags(i.getFlags()) {}
        ~Swap() {
            image.setInk(ink);
            // Flag 0x800000 stays set once the natural size differs.
            bool natural = image.getFlag(kQKImageFlagHasNaturalSize);
            image.setFlag(false, ~0u);
            image.setFlag(true, flags);
            if (natural)
                image.setFlag(true, kQKImageFlagHasNaturalSize);
            if (colors_swapped) {
                QKObjectColorTable palette = saved.table;
                image.exchangeColorTable(palette);
                QKObjectColorTableFree(palette);
            }
            image.m_pending_colors = nullptr;
        }
    };

    static const QKImageCompressed *runLengthRecord(QKImage &image) {
        QKImageRep *rep = image.m_rep;
        if (rep == nullptr || rep->getType() != kQKImageRepTypeCompressed)
            return nullptr;
        return static_cast<QKCompressedImageRep *>(rep)->getRecord();
    }

    // The palette of run-length data as an object colour table (none for other data).
    static bool makePalette(const QKImageCompressed *record, QKObjectColorTable &r_table) {
        r_table = {};
        uint32_t count = record != nullptr && record->colors != nullptr ? record->color_count : 0;
        if (count == 0)
            return true;
        if (count > UINT16_MAX || !QKMemoryNewArray(count, sizeof(QKColor), r_table.colors) ||
            !QKMemoryNewArray(count, sizeof(QKStringRef), r_table.names)) {
            QKObjectColorTableFree(r_table);
            return false;
        }
        std::memcpy(r_table.colors, record->colors, sizeof(QKColor) * count);
        r_table.count = uint16_t(count);
        r_table.presence = uint16_t((1u << (count < 7 ? count : 7)) - 1);
        return true;
    }

    static uint32_t writeBody(QKImage &image, QKFileHandle *stream, uint32_t version) {
        if (image.hasFileName())
            return QKStreamWriteStringValue(image.m_file_name, stream, version >= kUnicodeVersion, 2);
        QKImageRep *rep = image.m_rep;
        if (rep == nullptr)
            return kQKStreamOk;
        uint32_t type = rep->getType();
        uint32_t status = kQKStreamOk;
        bool repeat = image.getFlag(kQKImageFlagHasRepeatCount);
        const QKImageCompressed *mask_of = nullptr;
        if (type == kQKImageRepTypeResident || type == kQKImageRepTypeVector) {
            const void *bytes = nullptr;
            uint32_t length = 0;
            if (type == kQKImageRepTypeResident) {
                auto *resident = static_cast<QKResidentImageRep *>(rep);
                bytes = resident->getData(), length = resident->getLength();
            } else {
                auto *vector = static_cast<QKVectorImageRep *>(rep);
                bytes = vector->getData(), length = vector->getLength();
            }
            if (repeat)
                status = QKStreamWriteInt16(image.m_repeat_count, stream);
            if (status == kQKStreamOk)
                status = WriteBlock(bytes, length, stream);
        } else if (type == kQKImageRepTypeCompressed) {
            const QKImageCompressed *record = runLengthRecord(image);
            if (record->planes == nullptr) {
                if (repeat)
                    status = QKStreamWriteInt16(image.m_repeat_count, stream);
                if (status == kQKStreamOk)
                    status = WriteBlock(record->data, record->data_size, stream);
            } else {
                for (uint32_t i = 0; i < record->color_count && status == kQKStreamOk; i++)
                    status = WriteBlock(record->planes[i], record->plane_sizes != nullptr ? record->plane_sizes[i] : 0,
                                        stream);
            }
            mask_of = record;
        } else if ((image.getFlags() & (kQKImageFlagCompressionMask | kQKImageFlagTrueColor)) == 0 &&
                   image.getColorCount() == 0) {
            // The reader looks for data only where the record says there are some: a
            // representation of another kind writes nothing it would misread.
            return kQKStreamOk;
        }
        if (status == kQKStreamOk)
            status = mask_of != nullptr ? WriteBlock(mask_of->mask, mask_of->mask_size, stream)
                                        : QKStreamWriteUInt32(0, stream);
        if (status == kQKStreamOk && image.getFlag(kQKImageFlagHasNaturalSize)) {
            uint32_t w = 0, h = 0;
            image.naturalSize(w, h);
            status = QKStreamWriteUInt16(uint16_t(w), stream);
            if (status == kQKStreamOk)
                status = QKStreamWriteUInt16(uint16_t(h), stream);
        }
        return status;
    }

    static uint32_t save(QKImage &image, QKFileHandle *stream, uint32_t part, bool force_extended) {
        image.endEditing();
        uint32_t status = QKStreamWriteUInt8(kQKRecordTagImage, stream);
        if (status != kQKStreamOk)
            return status;
        uint32_t version = QKstackfileversion;
        const QKImageCompressed *record = runLengthRecord(image);
        bool moved = image.getColorCount() != 0 || image.getPatternCount() != 0 || record != nullptr;
        Swap swap(image);
        if (moved) {
            QKObjectColorTable palette = {};
            if (!makePalette(record, palette))
                return kQKStreamError;
            image.exchangeColorTable(palette);
            swap.saved.table = palette;
            swap.colors_swapped = true;
            image.m_pending_colors = &swap.saved;
        }
        if (record != nullptr) {
            const QKRectangle &rect = image.getRect();
            if (record->width != rect.width || record->height != rect.height)
                image.setFlag(true, kQKImageFlagHasNaturalSize);
        }
        if (version < kLegacyInkVersion && image.getInk() == kInkBlendSrcOver)
            image.setInk(image.getBlendLevel() == 50 ? kInkBlend : uint8_t(0x80 | (100 - image.getBlendLevel())));
        if (image.hasFileName())
            image.setFlag(false, kQKImageFlagCompressionMask | kQKImageFlagLegacyPalette | kQKImageFlagTrueColor);
        bool extended = force_extended || image.hasCenterRect() || image.m_resize_quality != 0 || moved;
        status = image.QKObject::save(stream, part, extended);
        if (status != kQKStreamOk)
            return status;
        status = writeBody(image, stream, version);
        if (status == kQKStreamOk)
            status = QKStreamWriteUInt16(uint16_t(image.m_hot_x), stream);
        if (status == kQKStreamOk)
            status = QKStreamWriteUInt16(uint16_t(image.m_hot_y), stream);
        if (status == kQKStreamOk && image.getFlag(kQKImageFlagHasAngle))
            status = QKStreamWriteUInt16(image.m_angle, stream);
        if (status == kQKStreamOk)
            status = QKRecordWritePropertySets(&image, stream);
        return status;
    }

    static uint32_t colorBlockLength(const QKObjectColorTable &t, bool unicode) {
        uint32_t length = 6u * t.count + 4 + 4u * t.pattern_count + 2;
        for (uint16_t i = 0; i < t.count; i++)
            length += QKObjectOutputStream::measureString(
                t.names != nullptr && t.names[i] != nullptr ? t.names[i] : kQKEmptyString, unicode);
        return length;
    }

    static uint32_t saveExtended(QKImage &image, QKObjectOutputStream &stream, uint32_t part) {
        bool unicode = QKstackfileversion > 6999;
        uint32_t status = stream.writeUInt8(image.m_resize_quality);
        const QKImageSavedColors *colors = image.m_pending_colors;
        uint32_t tag = 0, length = 0;
        if (colors != nullptr) {
            tag |= kBlockColors;
            length += colorBlockLength(colors->table, unicode);
        }
        if (image.hasCenterRect()) {
            tag |= kBlockCenter;
            length += 8;
        }
        if (status == kQKStreamOk)
            status = stream.writeTag(tag, length);
        if (status == kQKStreamOk && colors != nullptr) {
            const QKObjectColorTable &t = colors->table;
            status = stream.writeUInt16(t.count);
            if (status == kQKStreamOk)
                status = stream.writeUInt16(t.presence);
            for (uint16_t i = 0; i < t.count && status == kQKStreamOk; i++)
                status = stream.writeColor(t.colors[i]);
            for (uint16_t i = 0; i < t.count && status == kQKStreamOk; i++)
                status = stream.writeString(t.names[i] != nullptr ? t.names[i] : kQKEmptyString, unicode);
            if (status == kQKStreamOk)
                status = stream.writeUInt16(t.pattern_count);
            for (uint16_t i = 0; i < t.pattern_count && status == kQKStreamOk; i++)
                status = stream.writeUInt32(t.patterns[i].id);
        }
        if (status == kQKStreamOk && image.hasCenterRect()) {
            const QKRectangle &c = image.m_center_rect;
            status = stream.writeUInt16(uint16_t(c.x));
            if (status == kQKStreamOk)
                status = stream.writeUInt16(uint16_t(c.y));
            if (status == kQKStreamOk)
                status = stream.writeUInt16(c.width);
            if (status == kQKStreamOk)
                status = stream.writeUInt16(c.height);
        }
        if (status == kQKStreamOk)
            status = image.QKObject::saveExtendedData(stream, part);
        return status;
    }

    // The colour block, into a table of its own (freed by the caller on failure).
    static uint32_t readColors(QKObjectInputStream &stream, uint32_t block, bool unicode, QKObjectColorTable &r_table) {
        uint16_t count = 0, presence = 0, patterns = 0;
        uint32_t status = stream.readUInt16(count);
        if (status == kQKStreamOk)
            status = stream.readUInt16(presence);
        if (status != kQKStreamOk)
            return status;
        // Each colour takes at least 6 bytes: a count beyond the block is damage.
        if (uint64_t(count) * 6 + 6 > block || count > kMaxPlanes ||
            uint32_t(__builtin_popcount(presence & 0xFF)) > count)
            return kQKStreamError;
        r_table.presence = presence;
        if (count != 0 && (!QKMemoryNewArray(count, sizeof(QKColor), r_table.colors) ||
                           !QKMemoryNewArray(count, sizeof(QKStringRef), r_table.names)))
            return kQKStreamError;
        r_table.count = count;
        for (uint16_t i = 0; i < count && status == kQKStreamOk; i++) {
            r_table.colors[i] = QKColor{i, 0, 0, 0, 0};
            status = stream.readColor(r_table.colors[i]);
        }
        for (uint16_t i = 0; i < count && status == kQKStreamOk; i++) {
            QKStringRef name = nullptr;
            status = stream.readString(name, unicode);
            if (status == kQKStreamOk && QKStringIsEmpty(name))
                QKValueRelease(name), name = nullptr;
            r_table.names[i] = name;
        }
        if (status == kQKStreamOk)
            status = stream.readUInt16(patterns);
        if (status != kQKStreamOk)
            return status;
        if (patterns > kMaxPlanes || uint32_t(__builtin_popcount(presence >> 8)) > patterns)
            return kQKStreamError;
        if (patterns != 0 && !QKMemoryNewArray(patterns, sizeof(QKObjectPattern), r_table.patterns))
            return kQKStreamError;
        r_table.pattern_count = patterns;
        for (uint16_t i = 0; i < patterns && status == kQKStreamOk; i++)
            status = stream.readUInt32(r_table.patterns[i].id);
        return status;
    }

    static uint32_t loadExtended(QKImage &image, QKObjectInputStream &stream, uint32_t version, uint32_t length) {
        if (length == 0)
            return kQKStreamOk;
        uint8_t quality = 0;
        uint32_t status = stream.readUInt8(quality);
        if (status != kQKStreamOk)
            return status;
        length -= 1;
        image.m_resize_quality = quality <= kQKImageQualityBest ? quality : kQKImageQualityNormal;
        if (length == 0)
            return kQKStreamOk;
        uint32_t tag = 0, block = 0, header = 0;
        status = stream.readBlockHeader(length, tag, block, header);
        if (status != kQKStreamOk)
            return status;
        QKImageSavedColors *colors = nullptr;
        QKRectangle center = image.m_center_rect;
        bool has_center = false;
        if ((tag & kBlockColors) != 0) {
            if (!QKMemoryNew(sizeof(QKImageSavedColors), colors))
                return kQKStreamError;
            status = readColors(stream, block, version > 6999, colors->table);
        }
        if (status == kQKStreamOk && (tag & kBlockCenter) != 0) {
            uint16_t v[4] = {0, 0, 0, 0};
            for (uint16_t &n : v)
                if (status == kQKStreamOk)
                    status = stream.readUInt16(n);
            center = QKRectangle{int16_t(v[0]), int16_t(v[1]), v[2], v[3]};
            has_center = true;
        }
        if (status == kQKStreamOk)
            status = stream.skipTo(block);
        if (status != kQKStreamOk) {
            if (colors != nullptr) {
                QKObjectColorTableFree(colors->table);
                QKMemoryDeallocate(colors);
            }
            return status;
        }
        if (has_center)
            image.m_center_rect = center;
        if (colors != nullptr) {
            dropPending(image);
            image.m_pending_colors = colors;
        }
        return image.QKObject::loadExtendedData(stream, version, length - header - block);
    }

    static void dropPending(QKImage &image) {
        if (image.m_pending_colors == nullptr)
            return;
        QKObjectColorTableFree(image.m_pending_colors->table);
        QKMemoryDeallocate(image.m_pending_colors);
        image.m_pending_colors = nullptr;
    }

    // The data the object record announced, into a record of the compression's kind.
    static uint32_t readData(QKImage &image, QKFileHandle *stream, uint32_t version, QKImageCompressed *record,
                             bool &legacy) {
        uint32_t kind = record->kind;
        uint32_t count = image.getColorCount();
        bool true_color = image.getFlag(kQKImageFlagTrueColor);
        uint32_t status = kQKStreamOk;
        uint32_t palette = count;
        if (count > kMaxPlanes || kind != 0 || true_color) {
            int16_t repeat = -1;
            if (image.getFlag(kQKImageFlagHasRepeatCount))
                status = QKStreamReadInt16(repeat, stream);
            if (status == kQKStreamOk)
                status = ReadBlock(stream, record->data, record->data_size);
            if (status != kQKStreamOk)
                return status;
            image.m_repeat_count = repeat;
            // The old palette lacks its black. A colour more would turn 16 colours' index
            // nibbles into index bytes, so only the byte form gains it.
            if (version == kLegacyPaletteVersion && (count == 16 || count == 256) &&
                !HasBlack(image.getColors(), count)) {
                legacy = true;
                if (count == 256)
                    palette = count + 1;
            }
        } else {
            if (!QKMemoryNewArray(count, sizeof(uint8_t *), record->planes) ||
                !QKMemoryNewArray(count, sizeof(uint32_t), record->plane_sizes))
                return kQKStreamError;
            record->color_count = count; // so that a partial record frees its planes
            for (uint32_t i = 0; i < count && status == kQKStreamOk; i++)
                status = ReadBlock(stream, record->planes[i], record->plane_sizes[i]);
            if (status != kQKStreamOk)
                return status;
        }
        if (kind == 0 && count != 0 && !true_color) {
            QKColor *colors = nullptr;
            if (!QKMemoryNewArray(palette, sizeof(QKColor), colors))
                return kQKStreamError;
            std::memcpy(colors, image.getColors(), sizeof(QKColor) * count);
            record->colors = colors;
            record->color_count = palette;
            record->depth = 8;
        } else {
            record->depth = kind == 0 ? 32 : 8;
            if (record->planes == nullptr)
                record->color_count = 0;
        }
        status = ReadBlock(stream, record->mask, record->mask_size);
        if (status != kQKStreamOk)
            return status;
        record->width = image.getRect().width, record->height = image.getRect().height;
        if (image.getFlag(kQKImageFlagHasNaturalSize)) {
            uint16_t w = 0, h = 0;
            status = QKStreamReadUInt16(w, stream);
            if (status == kQKStreamOk)
                status = QKStreamReadUInt16(h, stream);
            record->width = w, record->height = h;
        }
        return status;
    }

    static uint32_t loadBody(QKImage &image, QKFileHandle *stream, uint32_t version) {
        if (version < kLegacyInkVersion && (image.getInk() & 0x80) != 0) {
            uint8_t level = image.getInk() & 0x7f;
            image.setInk(kInkBlendSrcOver);
            image.setOpacityValue(uint8_t(level >= 100 ? 0 : 100 - level));
        }
        uint32_t status = kQKStreamOk;
        if (image.hasFileName()) {
            QKStringRef name = nullptr;
            status = QKStreamReadStringValue(name, stream, version >= kUnicodeVersion, 2);
            if (status != kQKStreamOk)
                return status;
            // A file that cannot be opened still loads: the name is kept.
            image.setFileName(name);
            QKValueRelease(name);
        } else if (image.getColorCount() != 0 || image.getStoredCompression() != 0 ||
                   image.getFlag(kQKImageFlagTrueColor)) {
            uint32_t kind = image.getStoredCompression();
            if (kind != kQKImageFlagCompressionRLE && kind != kQKImageFlagCompressionGIF &&
                kind != kQKImageFlagCompressionJPEG && kind != kQKImageFlagCompressionPNG &&
                kind != kQKImageFlagCompressionPICT)
                return kQKStreamError;
            QKImageCompressed *record = nullptr;
            if (!QKImageCompressedCreate(kind, record))
                return kQKStreamError;
            bool legacy = false;
            status = readData(image, stream, version, record, legacy);
            // Data that no representation can be made of still loads: the picture is gone,
            // as it is for a file that cannot be opened.
            if (status == kQKStreamOk) {
                if (!image.setCompressedData(record))
                    image.setFlag(false, kQKImageFlagCompressionMask | kQKImageFlagTrueColor);
                else if (legacy)
                    image.setFlag(true, kQKImageFlagLegacyPalette);
            }
            QKImageCompressedDestroy(record);
            if (status != kQKStreamOk)
                return status;
        }
        int16_t hot_x = 1, hot_y = 1;
        status = QKStreamReadInt16(hot_x, stream);
        if (status == kQKStreamOk)
            status = QKStreamReadInt16(hot_y, stream);
        uint16_t angle = 0;
        if (status == kQKStreamOk && image.getFlag(kQKImageFlagHasAngle))
            status = QKStreamReadUInt16(angle, stream);
        if (status != kQKStreamOk)
            return status;
        image.m_hot_x = hot_x, image.m_hot_y = hot_y;
        image.m_angle = uint16_t(angle % 360);
        if (image.m_angle == 0)
            image.setFlag(false, kQKImageFlagHasAngle);
        return kQKStreamOk;
    }

    // The palette the object record carried goes; the own colours of the extended block
    // take its place.
    static void restoreColors(QKImage &image) {
        QKObjectColorTable table = {};
        if (image.m_pending_colors != nullptr) {
            table = image.m_pending_colors->table;
            QKMemoryDeallocate(image.m_pending_colors);
            image.m_pending_colors = nullptr;
        }
        image.exchangeColorTable(table);
        QKObjectColorTableFree(table);
    }

    static uint32_t load(QKImage &image, QKFileHandle *stream, uint32_t version) {
        uint32_t status = image.QKObject::load(stream, version);
        if (status == kQKStreamOk)
            status = loadBody(image, stream, version);
        restoreColors(image);
        if (status == kQKStreamOk)
            status = QKRecordReadPropertySets(&image, stream, version);
        return status;
    }
};

uint32_t QKImage::save(QKFileHandle *stream, uint32_t part, bool force_extended) {
    return QKImageRecord::save(*this, stream, part, force_extended);
}

uint32_t QKImage::saveExtendedData(QKObjectOutputStream &stream, uint32_t part) {
    return QKImageRecord::saveExtended(*this, stream, part);
}

// The tag was read by the caller.
uint32_t QKImage::load(QKFileHandle *stream, uint32_t version) {
    return QKImageRecord::load(*this, stream, version);
}

uint32_t QKImage::loadExtendedData(QKObjectInputStream &stream, uint32_t version, uint32_t length) {
    return QKImageRecord::loadExtended(*this, stream, version, length);
}

void QKImageRecordDropPending(QKImage &image) {
    QKImageRecord::dropPending(image);
}
