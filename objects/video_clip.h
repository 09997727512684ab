// The video clip: a movie file kept inside a stack as an opaque block of bytes (type 43,
// record tag 21), with a frame rate and a scale. The engine never decodes it: playing it
// writes the bytes to a temporary file that a temporary player plays and then deletes.
#pragma once

#include "objects/object.h"

struct QKPropertyTable;

constexpr uint32_t kQKVideoClipFlagFrameRate = 0x4000; // the record carries the frame rate
constexpr uint32_t kQKVideoClipFlagScale = 0x8000;     // the record carries the scale
constexpr uint32_t kQKVideoClipFlagDontRefresh = 0x10000;

class QKVideoClip : public QKObject {
public:
    // Scale 1.0, frame rate 0, no data.
    QKVideoClip();
    // The object part, frame rate, scale and the data (a new block).
    QKVideoClip(const QKVideoClip &source);
    ~QKVideoClip() override;

    uint32_t getType() const override { return kQKObjectTypeVideoClip; }
    const char *getTypeString() const override { return "videoclip"; }
    const QKPropertyTable *getPropertyTable() const override;
    uint32_t save(QKFileHandle *stream, uint32_t part, bool force_extended) override;
    uint32_t saveExtendedData(QKObjectOutputStream &stream, uint32_t part) override;
    uint32_t load(QKFileHandle *stream, uint32_t version) override;
    uint32_t loadExtendedData(QKObjectInputStream &stream, uint32_t version, uint32_t length) override;
    bool deleteObject() override;
    void paste() override;

    // Names the clip after the path's last component and reads the whole file; false when
    // it cannot be read in full (the data is then as before).
    bool importFromFile(QKStringRef path, QKFileHandle *file);
    // Writes the data to a fresh temporary file and hands back its path; false with no
    // data, or when the file cannot be opened or written (a written part is deleted).
    bool writeTemporaryFile(QKStringRef &r_path);

    bool getDontRefreshProperty(QKExecutionContext &ctx, bool &r_value) const;
    bool setDontRefreshProperty(QKExecutionContext &ctx, bool value);
    bool getFrameRateProperty(QKExecutionContext &ctx, uint32_t *&r_value) const;
    bool setFrameRateProperty(QKExecutionContext &ctx, uint32_t *value);
    bool getScaleProperty(QKExecutionContext &ctx, double &r_value) const;
    bool setScaleProperty(QKExecutionContext &ctx, double value);
    bool getSizeProperty(QKExecutionContext &ctx, uint32_t &r_value) const;
    bool getTextProperty(QKExecutionContext &ctx, QKStringRef &r_text) const;
    bool setTextProperty(QKExecutionContext &ctx, QKStringRef text);

    double getScale() const { return m_scale; }
    uint16_t getFrameRate() const { return m_frame_rate; }
    uint32_t getSize() const { return m_size; }
    const uint8_t *getData() const { return m_data; }
    // Takes over a block from QKMemoryAllocate.
    void adoptData(uint8_t *data, uint32_t size);

private:
    double m_scale = 1.0;
    uint16_t m_frame_rate = 0;
    uint8_t *m_data = nullptr;
    uint32_t m_size = 0;
};

extern const QKPropertyTable kQKVideoClipPropertyTable;

// The stored form of a scale: trunc(scale x 65535), held to the i32 range (NaN is 0); a
// product within rounding error of a whole number is that number.
int32_t QKVideoClipScaleWord(double scale);
