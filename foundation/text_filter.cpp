// Text filter stages: native and UTF-16 sources, case folding, and NFC by runs.
#include "foundation/text_filter.h"

#include "foundation/unicode/unicode.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <new>

// Stages alive now; the tests use it to see that every chain is freed.
static uint32_t s_live_stages = 0;

uint32_t QKTextFilterGetLiveCount() { return s_live_stages; }

QKTextFilter::~QKTextFilter() {
    if (m_consumer != nullptr) {
        QKTextFilter *consumer = m_consumer;
        m_consumer = nullptr;
        consumer->m_source = nullptr;
        delete consumer;
    }
    if (m_source != nullptr) {
        QKTextFilter *source = m_source;
        m_source = nullptr;
        source->m_consumer = nullptr;
        delete source;
    }
}

bool QKTextFilter::PlaceBefore(QKTextFilter *stage) {
    m_consumer = stage;
    stage->m_source = this;
    return true;
}

bool QKTextFilter::PlaceAfter(QKTextFilter *stage) {
    m_source = stage;
    stage->m_consumer = this;
    return true;
}

namespace {

// Every stage counts itself while it lives.
class QKTextFilterCounted : public QKTextFilter {
public:
    QKTextFilterCounted() { s_live_stages += 1; }
    ~QKTextFilterCounted() override { s_live_stages -= 1; }
};

// The code point at a position of UTF-16 units (counted from the end when backwards), a
// valid surrogate pair read as one, and how many units it took.
inline uint32_t QKReadUTF16(const char16_t *units, uint32_t count, uint32_t position, bool backwards,
                            uint32_t &r_width) {
    r_width = 1;
    if (!backwards) {
        char16_t u = units[position];
        if (U16_IS_LEAD(u) && position + 1 < count && U16_IS_TRAIL(units[position + 1])) {
            r_width = 2;
            return QKUnicodeSurrogatesToCodepointInternal(u, units[position + 1]);
        }
        return u;
    }
    uint32_t i = count - position - 1;
    char16_t u = units[i];
    if (U16_IS_TRAIL(u) && i > 0 && U16_IS_LEAD(units[i - 1])) {
        r_width = 2;
        return QKUnicodeSurrogatesToCodepointInternal(units[i - 1], u);
    }
    return u;
}

// Native Windows-1252 bytes; 0x80-0x9F read as their Windows-1252 code points.
class QKNativeSource final : public QKTextFilterCounted {
public:
    QKNativeSource(const char *chars, uint32_t count, bool backwards)
        : m_chars(reinterpret_cast<const uint8_t *>(chars)), m_count(count), m_backwards(backwards) {}

    uint32_t GetCodepoint() override {
        if (m_position >= m_count)
            return 0;
        uint8_t byte = m_chars[m_backwards ? m_count - m_position - 1 : m_position];
        return (byte & 0xE0) == 0x80 ? QKUnicodeWindows1252HighToCodepoint(byte) : byte;
    }
    bool Advance() override {
        m_position += 1;
        return m_position < m_count;
    }
    bool HasData() override { return m_position < m_count; }
    void Mark() override { m_mark = m_position; }
    uint32_t GetMarkEnd() override { return m_mark + 1; }
    bool PlaceAfter(QKTextFilter *) override { return false; }

private:
    const uint8_t *m_chars;
    uint32_t m_count;
    uint32_t m_mark = UINT32_MAX;
    uint32_t m_position = 0;
    bool m_backwards;
};

// UTF-16 units; a valid surrogate pair reads as one code point.
class QKUTF16Source final : public QKTextFilterCounted {
public:
    QKUTF16Source(const char16_t *units, uint32_t count, bool backwards)
        : m_units(units), m_count(count), m_backwards(backwards) {}

    uint32_t GetCodepoint() override {
        if (m_position >= m_count)
            return 0xFFFF;
        uint32_t width;
        return Read(width);
    }
    bool Advance() override {
        // The width is found again here rather than remembered from GetCodepoint, so that
        // an Advance without a look first still steps over a whole pair.
        if (m_position < m_count) {
            uint32_t width;
            Read(width);
            m_position += width;
        }
        return m_position < m_count;
    }
    bool HasData() override { return m_position < m_count; }
    void Mark() override { m_mark = m_position; }
    uint32_t GetMarkEnd() override { return m_mark + 1; }
    bool PlaceAfter(QKTextFilter *) override { return false; }

private:
    uint32_t Read(uint32_t &r_width) const { return QKReadUTF16(m_units, m_count, m_position, m_backwards, r_width); }

    const char16_t *m_units;
    uint32_t m_count;
    uint32_t m_mark = UINT32_MAX;
    uint32_t m_position = 0;
    bool m_backwards;
};

// Simple case folding (u_foldCase, default option) of the source's code points.
class QKFoldingStage final : public QKTextFilterCounted {
public:
    uint32_t GetCodepoint() override {
        // The NFC stage looks at each code point twice (once to end a run, once to start
        // the next): the last answer is kept.
        uint32_t c = m_source->GetCodepoint();
        if (c < 0x80) // ASCII folds A-Z and nothing else
            return c - 'A' < 26 ? c + 0x20 : c;
        if (c != m_in) {
            m_in = c;
            m_out = static_cast<uint32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
        }
        return m_out;
    }
    bool Advance() override { return m_source->Advance(); }
    bool HasData() override { return m_source->HasData(); }
    void Mark() override { m_source->Mark(); }
    uint32_t GetMarkEnd() override { return m_source->GetMarkEnd(); }

private:
    uint32_t m_in = UINT32_MAX;
    uint32_t m_out = UINT32_MAX;
};

// NFC by runs: a run is one code point that starts a grapheme (Grapheme_Base) or is white
// space, with the code points that follow it up to the next such one (when reading
// backwards: the code points before it up to and including the previous such one), at most
// 256 units. Each run is normalised on its own and handed out from the run buffer.
class QKNFCStage final : public QKTextFilterCounted {
public:
    explicit QKNFCStage(bool backwards) : m_backwards(backwards) {}
    ~QKNFCStage() override { QKMemoryDeallocate(m_normalized); }

    uint32_t GetCodepoint() override {
        if (m_read >= m_count && !Refill())
            return m_source->GetCodepoint();
        uint32_t width;
        return Read(width);
    }
    bool Advance() override {
        if (m_read >= m_count && !Refill())
            return false;
        uint32_t width;
        Read(width);
        m_read += width;
        return HasData();
    }
    bool HasData() override { return m_read < m_count || m_source->HasData(); }
    void Mark() override { m_mark = CurrentOffset() + 1; }
    uint32_t GetMarkEnd() override { return m_mark; }

private:
    static constexpr uint32_t kRunCapacity = 256;

    static bool EndsRunICU(uint32_t c) {
        return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_GRAPHEME_BASE) ||
               u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
    }
    // The answers below U+0300 (nearly every character of the engine's text), asked of ICU
    // once and kept.
    static bool EndsRun(uint32_t c) {
        static const struct Table {
            bool ends[0x300];
            Table() : ends() {
                for (uint32_t i = 0; i < 0x300; i++)
                    ends[i] = EndsRunICU(i);
            }
        } table;
        return c < 0x300 ? table.ends[c] : EndsRunICU(c);
    }

    // The source offset of the current code point: exact at run boundaries, the run's
    // start plus the normalised units read inside a run. The source is UTF-16, so each code
    // point read from it took one unit, or two for a pair.
    uint32_t CurrentOffset() const { return m_read < m_count ? m_run_start + m_read : m_run_start + m_run_units; }

    uint32_t Read(uint32_t &r_width) const { return QKReadUTF16(m_units, m_count, m_read, m_backwards, r_width); }

    // Reads the next run from the source and normalises it; false at the end.
    bool Refill() {
        if (m_normalized != nullptr) {
            QKMemoryDeallocate(m_normalized);
            m_normalized = nullptr;
        }
        m_units = m_run;
        m_count = 0;
        m_read = 0;
        m_run_start += m_run_units;
        m_run_units = 0;
        if (!m_source->HasData())
            return false;

        // Forwards the run fills the buffer from the front; backwards from the back, each
        // code point in front of the ones read before it.
        uint32_t used = 0;
        bool first = true;
        while (m_source->HasData()) {
            uint32_t c = m_source->GetCodepoint();
            uint32_t width = c > 0xFFFF ? 2 : 1;
            if (!first) {
                if (!m_backwards && EndsRun(c))
                    break;
                if (used + width > kRunCapacity)
                    break;
            }
            char16_t *at = m_backwards ? m_run + kRunCapacity - used - width : m_run + used;
            if (width == 2) {
                at[0] = U16_LEAD(c);
                at[1] = U16_TRAIL(c);
            } else
                at[0] = static_cast<char16_t>(c);
            used += width;
            first = false;
            m_source->Advance();
            if (m_backwards && EndsRun(c))
                break;
        }
        m_run_units = used;
        const char16_t *run = m_backwards ? m_run + kRunCapacity - used : m_run;

        // Units below U+0300 neither compose nor decompose: such a run is its own NFC.
        bool inert = true;
        for (uint32_t i = 0; i < used && inert; i++)
            inert = run[i] < 0x300;
        char16_t *normalized;
        uint32_t normalized_count;
        if (!inert && QKUnicodeNormalizeNFC(run, used, normalized, normalized_count)) {
            m_normalized = normalized;
            m_units = normalized;
            m_count = normalized_count;
        } else {
            // Inert, or normalisation failed (no memory): the run as it stands.
            m_units = run;
            m_count = used;
        }
        return m_count > 0;
    }

    char16_t m_run[kRunCapacity];
    char16_t *m_normalized = nullptr; // the run's NFC form, when it differs from m_run
    const char16_t *m_units = m_run;
    uint32_t m_count = 0;
    uint32_t m_read = 0;
    uint32_t m_run_start = 0; // source offset of the run
    uint32_t m_run_units = 0; // source units the run took
    uint32_t m_mark = 0;
    bool m_backwards;
};

} // namespace

QKTextFilter *QKTextFilterCreate(const void *chars, uint32_t count, uint32_t kind, QKStringOptions options,
                                 bool backwards) {
    QKTextFilter *last;
    if (kind == kQKTextFilterKindUTF16)
        last = new (std::nothrow) QKUTF16Source(static_cast<const char16_t *>(chars), count, backwards);
    else
        last = new (std::nothrow) QKNativeSource(static_cast<const char *>(chars), count, backwards);
    if (last == nullptr) {
        QKErrorThrow(kQKErrorOutOfMemory);
        return nullptr;
    }
    if (options == kQKStringOptionCaseless || options == kQKStringOptionFolded) {
        QKTextFilter *folding = new (std::nothrow) QKFoldingStage();
        if (folding == nullptr) {
            delete last;
            QKErrorThrow(kQKErrorOutOfMemory);
            return nullptr;
        }
        last->PlaceBefore(folding);
        last = folding;
    }
    if (kind == kQKTextFilterKindUTF16 &&
        (options == kQKStringOptionNormalized || options == kQKStringOptionCaseless)) {
        QKTextFilter *nfc = new (std::nothrow) QKNFCStage(backwards);
        if (nfc == nullptr) {
            delete last;
            QKErrorThrow(kQKErrorOutOfMemory);
            return nullptr;
        }
        last->PlaceBefore(nfc);
        last = nfc;
    }
    return last;
}

QKTextFilter *QKTextFilterCreateForString(QKStringRef string, QKStringOptions options) {
    QKStringRef s = QKStringFollow(string);
    if ((s->flags & kQKStringFlagUnicode) != 0)
        return QKTextFilterCreate(s->chars, s->length, kQKTextFilterKindUTF16, options, false);
    return QKTextFilterCreate(s->native, s->length, kQKTextFilterKindNative, options, false);
}

QKTextFilter *QKTextFilterCreateForData(QKDataRef data, uint32_t kind, QKStringOptions options) {
    uint32_t count = QKDataGetByteCount(data);
    // UTF-16 reads whole units only: a trailing odd byte is not part of the text.
    if (kind == kQKTextFilterKindUTF16)
        count /= 2;
    return QKTextFilterCreate(QKDataGetBytePtr(data), count, kind, options, false);
}

void QKTextFilterDestroy(QKTextFilter *stage) { delete stage; }
