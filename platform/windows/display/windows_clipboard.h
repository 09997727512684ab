// The bridge between transfer data and the Windows clipboard and OLE drag and drop: the
// formats of each transfer type, a data object that offers an engine pasteboard to other
// programs (rendering a format only when it is asked for), its format enumerator, and a
// pasteboard that reads another program's data object as transfer types.
//
// Every format travels with aspect DVASPECT_CONTENT, index -1, no target device and a global
// block (TYMED_HGLOBAL), except the enhanced metafile (TYMED_ENHMF) and the metafile picture
// (TYMED_MFPICT).
#pragma once

#include <windows.h>
#include <ole2.h>

#include "exec/clipboard_blocks.h"
#include "runtime/transfer_data.h"

// The registered formats, each registered once a run on first use (0 when registration
// fails).
enum QKWindowsRegisteredFormat : uint32_t {
    kQKWindowsFormatRTF,     // "Rich Text Format"
    kQKWindowsFormatPNG,     // "PNG"
    kQKWindowsFormatJFIF,    // "JFIF"
    kQKWindowsFormatGIF,     // "GIF"
    kQKWindowsFormatObjects, // pickled engine objects
    kQKWindowsFormatStyled,  // pickled styled text; read, never offered
    kQKWindowsFormatCount,
};
UINT QKWindowsClipboardFormat(QKWindowsRegisteredFormat which);

// Renders a source value into a medium; false makes GetData answer E_OUTOFMEMORY.
typedef bool (*QKWindowsRenderer)(QKValueRef value, STGMEDIUM &r_medium);

class QKWindowsDataObject : public IDataObject {
public:
    // The count starts at 0: the creator adds the first reference.
    QKWindowsDataObject() = default;
    QKWindowsDataObject(const QKWindowsDataObject &) = delete;
    QKWindowsDataObject &operator=(const QKWindowsDataObject &) = delete;

    // The formats of every entry of the pasteboard, in its order; false when a fetch or an
    // addition fails.
    bool fillFromPasteboard(QKPasteboard *pasteboard);
    // One more format over the value (retained); no renderer copies the value's bytes.
    bool addFormat(CLIPFORMAT format, DWORD tymed, QKValueRef value, QKWindowsRenderer renderer);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **r_object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC *format, STGMEDIUM *r_medium) override;
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC *format, STGMEDIUM *x_medium) override;
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC *format) override;
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC *format, FORMATETC *r_format) override;
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC *format, STGMEDIUM *medium, BOOL release) override;
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC **r_enumerator) override;
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC *, DWORD, IAdviseSink *, DWORD *) override;
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override;
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA **) override;

private:
    struct Entry {
        FORMATETC format;
        STGMEDIUM medium;
        bool rendered;
        QKValueRef value;
        QKWindowsRenderer renderer;
    };
    virtual ~QKWindowsDataObject();
    // The entry's index, or the failure: a target device, no such format, or a medium kind
    // that shares no bit with the request's.
    HRESULT find(const FORMATETC *format, uint32_t &r_index);
    bool grow();

    ULONG m_references = 0;
    Entry *m_entries = nullptr;
    uint32_t m_count = 0;
};

class QKWindowsFormatEnumerator : public IEnumFORMATETC {
public:
    // Null when memory runs out; the count starts at 1.
    static QKWindowsFormatEnumerator *create(const FORMATETC *formats, uint32_t count, uint32_t cursor);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **r_object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE Next(ULONG count, FORMATETC *r_formats, ULONG *r_fetched) override;
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override;
    HRESULT STDMETHODCALLTYPE Reset() override;
    HRESULT STDMETHODCALLTYPE Clone(IEnumFORMATETC **r_clone) override;

private:
    QKWindowsFormatEnumerator() = default;
    virtual ~QKWindowsFormatEnumerator();

    ULONG m_references = 1;
    FORMATETC *m_formats = nullptr;
    uint32_t m_count = 0;
    uint32_t m_cursor = 0;
};

// Another program's data object as a pasteboard of at most two entries (the best text or
// image format, engine objects, files). Whatever the data object hands out is outside input:
// a block too small for its format is refused (the fetch is false).
class QKWindowsPasteboard : public QKPasteboard {
public:
    // Adds its own reference to the data object.
    explicit QKWindowsPasteboard(IDataObject *data_object);

    bool getTypes(const uint32_t *&r_types, uint32_t &r_count) override;
    bool fetch(uint32_t type, QKValueRef &r_value) override;
    bool isValid() const { return m_valid; }

protected:
    ~QKWindowsPasteboard() override;

private:
    struct Entry {
        uint32_t type;
        CLIPFORMAT format;
        QKValueRef cached;
    };
    void build();
    bool addEntry(uint32_t type, CLIPFORMAT format);
    bool readLocaleIsWestern();

    IDataObject *m_data_object = nullptr;
    bool m_valid = false;
    Entry m_entries[2] = {};
    uint32_t m_types[2] = {};
    uint32_t m_count = 0;
};

// The kind of block a format holds (exec/clipboard_blocks.h); other for formats the engine
// does not read and for 0.
QKClipboardFormatKind QKWindowsClipboardFormatKind(CLIPFORMAT format);

// The value of a global block read as the format, as the pasteboard's fetch converts it;
// false when the bytes do not hold what the format says.
bool QKWindowsConvertClipboardBlock(CLIPFORMAT format, const uint8_t *bytes, size_t size, QKValueRef &r_value);

// The metafile played into a bitmap of its bounds' size, with the alpha it leaves, as PNG
// bytes.
bool QKWindowsRenderEnhMetafileAsPNG(HENHMETAFILE metafile, QKValueRef &r_value);
