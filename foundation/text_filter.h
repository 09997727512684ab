// Text filters: a chain of small stages that turns a run of text into the code points that
// a comparison under given options must see.
//
// A chain has one source stage (native Windows-1252 bytes or UTF-16 units, read forwards
// or backwards), then for the caseless options a folding stage (simple case folding), then
// for UTF-16 text under the normalising options an NFC stage. The caller holds the last
// stage and talks only to it; deleting any stage deletes the whole chain.
//
// Positions are offsets in the source text's units (counted from the end when reading
// backwards). Mark records the current position; GetMarkEnd is the recorded position plus
// one, so callers subtract one to get the marked code point's offset. Inside a run whose
// normalisation changed its length, positions count normalised units from the run's start;
// at run boundaries they are exact.
#pragma once

#include "foundation/data.h"
#include "foundation/string.h"

#include <cstdint>

class QKTextFilter {
public:
    QKTextFilter() = default;
    QKTextFilter(const QKTextFilter &) = delete;
    QKTextFilter &operator=(const QKTextFilter &) = delete;

    // The code point at the current position (not advancing). Past the end a native source
    // gives 0 and a UTF-16 source 0xFFFF.
    virtual uint32_t GetCodepoint() = 0;
    // Moves past the current code point; answers whether one remains.
    virtual bool Advance() = 0;
    virtual bool HasData() = 0;
    virtual void Mark() = 0;
    virtual uint32_t GetMarkEnd() = 0;
    // Detaches and deletes the consumer and the source too.
    virtual ~QKTextFilter();
    // Makes the stage this one's consumer (this one its source).
    virtual bool PlaceBefore(QKTextFilter *stage);
    // Makes the stage this one's source (this one its consumer); source stages refuse.
    virtual bool PlaceAfter(QKTextFilter *stage);

    QKTextFilter *GetSource() const { return m_source; }
    QKTextFilter *GetConsumer() const { return m_consumer; }

protected:
    QKTextFilter *m_consumer = nullptr;
    QKTextFilter *m_source = nullptr;
};

// Source kinds: kQKStringEncodingUTF16 (9) reads UTF-16 units, any other kind native bytes.
constexpr uint32_t kQKTextFilterKindNative = 1;
constexpr uint32_t kQKTextFilterKindUTF16 = 9;

// The chain for count characters (bytes or units by kind) under the options: 2 and 3 add
// folding; a UTF-16 source under 1 and 2 also gets NFC, after the folding. Null when memory
// runs out (nothing is left allocated).
QKTextFilter *QKTextFilterCreate(const void *chars, uint32_t count, uint32_t kind, QKStringOptions options,
                                 bool backwards);
// A chain over a string's characters in its storage form, forwards (native text gets no
// NFC stage).
QKTextFilter *QKTextFilterCreateForString(QKStringRef string, QKStringOptions options);
// A chain over a data value's bytes, forwards; kind 9 reads them as whole UTF-16 units.
QKTextFilter *QKTextFilterCreateForData(QKDataRef data, uint32_t kind, QKStringOptions options);
// Deletes the chain that the stage belongs to (null allowed).
void QKTextFilterDestroy(QKTextFilter *stage);
// The number of stages alive now (every chain an operation makes is gone when it returns).
uint32_t QKTextFilterGetLiveCount();
