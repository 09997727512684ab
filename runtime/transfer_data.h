// Transfer data: what travels through the clipboard, the selection and drag and drop.
//
// A pasteboard is a reference-counted list of typed entries, one value each, kept in the
// order their types were first added. A transfer-data object reads a pasteboard under a
// read lock (the one it stores into while a store level is open, else what pull gives) and
// builds one under store levels, handing it to the system (push) when the last level
// closes. Stored values are normalised (plain text to UTF-16, every styled form to one
// "styles" pickle) and fetched values converted on demand: the text-like types (1-6 and 8)
// all go through styles, over the conversions the text layer installs.
//
//   code name        held as
//   1    text        native (Windows-1252) bytes; only when it comes from the system
//   2    unicode     UTF-16 bytes in host order, no terminator
//   3    styles      a pickled styled-text holder
//   4    styledText  never held (stored as 3)
//   5    rtf         RTF as native bytes; the engine's own pasteboard stores it as 3
//   6    html        never held (stored as 3)
//   7    image       the bytes of a PNG, GIF or JPEG file
//   8    files       the paths, one a line, as UTF-16 bytes
//   9    private     bytes of the scripts' choosing
//   10   objects     pickled engine objects
#pragma once

#include "foundation/foundation.h"

#include <cstdint>

class QKField;
class QKParagraph;

constexpr uint32_t kQKTransferTypeNone = 0;
constexpr uint32_t kQKTransferTypeText = 1;
constexpr uint32_t kQKTransferTypeUnicode = 2;
constexpr uint32_t kQKTransferTypeStyles = 3;
constexpr uint32_t kQKTransferTypeStyledText = 4;
constexpr uint32_t kQKTransferTypeRTF = 5;
constexpr uint32_t kQKTransferTypeHTML = 6;
constexpr uint32_t kQKTransferTypeImage = 7;
constexpr uint32_t kQKTransferTypeFiles = 8;
constexpr uint32_t kQKTransferTypePrivate = 9;
constexpr uint32_t kQKTransferTypeObjects = 10;

// Names compared caselessly; 0 for any other name. The name of any other code is empty.
uint32_t QKTransferTypeFromName(QKNameRef name);
QKNameRef QKTransferTypeToName(uint32_t type);
// Equal, or both of the text group (1-6 and 8).
bool QKTransferTypesAreConvertible(uint32_t available, uint32_t wanted);

// The in-memory pasteboard. A new one holds one reference.
class QKPasteboard {
public:
    QKPasteboard() = default;
    QKPasteboard(const QKPasteboard &) = delete;
    QKPasteboard &operator=(const QKPasteboard &) = delete;

    virtual void retain();
    virtual void release();
    // The entries' types, borrowed; always true.
    virtual bool getTypes(const uint32_t *&r_types, uint32_t &r_count);
    // A new reference to the value of the first entry of the type; false when none.
    virtual bool fetch(uint32_t type, QKValueRef &r_value);

    // Normalises the value, then replaces the entry of its stored type or appends one; false
    // (nothing changed) when the value cannot be normalised or memory runs out.
    bool add(uint32_t type, QKValueRef value);

protected:
    virtual ~QKPasteboard();

private:
    uint32_t m_references = 1;
    uint32_t m_count = 0;
    uint32_t *m_types = nullptr;
    QKValueRef *m_values = nullptr;
};

// A new pasteboard, or null when memory runs out.
QKPasteboard *QKPasteboardCreate();

// The stored form of a value: r_type and a new reference in r_value; false when the value
// is not of the type's kind or a conversion fails.
bool QKTransferNormaliseForStore(uint32_t type, QKValueRef value, uint32_t &r_type, QKValueRef &r_value);

class QKTransferData {
public:
    QKTransferData() = default;
    QKTransferData(const QKTransferData &) = delete;
    QKTransferData &operator=(const QKTransferData &) = delete;
    virtual ~QKTransferData();

    // A new pasteboard reference of the system's contents, or null.
    virtual QKPasteboard *pull() = 0;
    // Hands a finished pasteboard to the system.
    virtual bool push(QKPasteboard *pasteboard) = 0;

    // Read locks nest; the first takes the store pasteboard while a store level is open,
    // else what pull gives. False (the count unchanged) when there is none.
    bool lock();
    void unlock();
    // Only while locked.
    bool getTypes(const uint32_t *&r_types, uint32_t &r_count);
    bool contains(uint32_t type, bool allow_conversion);
    bool hasText() { return contains(kQKTransferTypeText, true); }
    bool hasImage() { return contains(kQKTransferTypeImage, true); }
    bool hasFiles() { return contains(kQKTransferTypeFiles, true); }
    bool hasPrivate() { return contains(kQKTransferTypePrivate, true); }
    bool hasObjects() { return contains(kQKTransferTypeObjects, true); }
    // The contents as the wanted type, a new reference: text and files as strings, a
    // styled-text array as an array, the others as data.
    bool fetch(uint32_t type, QKValueRef &r_value);
    // The contents as paragraphs owned by the field (styles, else unicode, else text), or
    // null.
    QKParagraph *fetchParagraphs(QKField *field);

    bool beginStore();
    bool store(uint32_t type, QKValueRef value);
    // The outermost close pushes and answers the push's success.
    bool endStore();

    uint32_t getStoreLevel() const { return m_store_level; }
    uint32_t getLockCount() const { return m_lock_count; }

private:
    uint32_t m_lock_count = 0;
    QKPasteboard *m_locked = nullptr;
    uint32_t m_store_level = 0;
    QKPasteboard *m_store = nullptr;
};

// The clipboard over the display's clipboard operations: a pull while the engine still owns
// the clipboard reads back what it pushed.
class QKClipboardData : public QKTransferData {
public:
    ~QKClipboardData() override;
    QKPasteboard *pull() override;
    bool push(QKPasteboard *pasteboard) override;

protected:
    QKPasteboard *m_pushed = nullptr;
};

// The same over the display's selection operations (which fail on Windows).
class QKSelectionData : public QKClipboardData {
public:
    QKPasteboard *pull() override;
    bool push(QKPasteboard *pasteboard) override;
};

// Drag data: the drop pasteboard while a drag is over an engine window, else what the
// engine offers as a drag source. A push replaces the source pasteboard and never fails.
class QKDragData : public QKTransferData {
public:
    ~QKDragData() override;
    QKPasteboard *pull() override;
    bool push(QKPasteboard *pasteboard) override;

    void setDropPasteboard(QKPasteboard *pasteboard);
    void clearDropPasteboard() { setDropPasteboard(nullptr); }
    // Borrowed.
    QKPasteboard *getSourcePasteboard() const { return m_source; }
    void releaseSourcePasteboard();

private:
    QKPasteboard *m_drop = nullptr;
    QKPasteboard *m_source = nullptr;
};

// Whether a drag is over an engine window, asked by the drag data's pull (the dispatcher
// installs it; none answers false).
void QKTransferSetDragOverHook(bool (*hook)());

// The engine's three transfer objects, made at open and freed at close (none before).
extern QKClipboardData *QKclipboarddata;
extern QKSelectionData *QKselectiondata;
extern QKDragData *QKdragdata;
bool QKTransferDataCreateAll();
void QKTransferDataDestroyAll();

// The conversions through styles, installed by the text layer. Every one gives a new
// reference and answers false when it cannot make its result. Text strings are native text
// in and out; unicode is UTF-16 data; rtf is native bytes as data.
struct QKTransferConversions {
    bool (*text_to_styles)(QKStringRef text, QKDataRef &r_styles);
    bool (*unicode_to_styles)(QKDataRef unicode, QKDataRef &r_styles);
    bool (*rtf_to_styles)(QKStringRef rtf, QKDataRef &r_styles);
    bool (*html_to_styles)(QKValueRef html, QKDataRef &r_styles);
    bool (*styled_text_to_styles)(QKValueRef array, QKDataRef &r_styles);
    bool (*styles_to_text)(QKDataRef styles, QKStringRef &r_text);
    bool (*styles_to_unicode)(QKDataRef styles, QKDataRef &r_unicode);
    bool (*styles_to_styled_text)(QKDataRef styles, QKArrayRef &r_array);
    bool (*styles_to_rtf)(QKDataRef styles, QKDataRef &r_rtf);
    bool (*styles_to_html)(QKDataRef styles, QKDataRef &r_html);
    // Paragraphs owned by the field from a styles pickle or UTF-16 data; null on failure.
    QKParagraph *(*styles_to_paragraphs)(QKField *field, QKDataRef styles);
    QKParagraph *(*unicode_to_paragraphs)(QKField *field, QKDataRef unicode);
};
void QKTransferSetConversions(const QKTransferConversions *table);
const QKTransferConversions *QKTransferGetConversions();
