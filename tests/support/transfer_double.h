// A clipboard double for tests: its push keeps what was offered (even when told to fail, so
// a test can see what the store built) and answers as the test says; its pull reads back
// the last pasteboard that was pushed successfully.
#pragma once

#include "runtime/transfer_data.h"
#include "text/formats/styled_text.h"

class QKTestClipboardData : public QKClipboardData {
public:
    ~QKTestClipboardData() override {
        if (offered != nullptr)
            offered->release();
    }
    QKPasteboard *pull() override {
        if (m_pushed != nullptr)
            m_pushed->retain();
        return m_pushed;
    }
    bool push(QKPasteboard *pasteboard) override {
        pushes++;
        pasteboard->retain();
        if (offered != nullptr)
            offered->release();
        offered = pasteboard;
        if (m_pushed != nullptr)
            m_pushed->release();
        m_pushed = nullptr;
        if (!succeeds)
            return false;
        pasteboard->retain();
        m_pushed = pasteboard;
        return true;
    }

    bool succeeds = false;
    uint32_t pushes = 0;
    QKPasteboard *offered = nullptr;
};

// A fresh double as the engine's clipboard data (the previous one freed); fresh selection
// and drag data beside it, and the text layer's conversions.
inline QKTestClipboardData *QKTransferDataReset() {
    QKFieldInstallTransferConversions();
    QKTransferDataCreateAll();
    delete QKclipboarddata;
    auto *double_ = new QKTestClipboardData;
    QKclipboarddata = double_;
    return double_;
}

inline QKTestClipboardData *QKTestClipboard() {
    auto *double_ = dynamic_cast<QKTestClipboardData *>(QKclipboarddata);
    return double_ != nullptr ? double_ : QKTransferDataReset();
}

inline void QKTransferDataSetPushSucceeds(bool succeeds) {
    QKTestClipboard()->succeeds = succeeds;
}

// The value last offered under the stored type, borrowed (the offered pasteboard holds it).
inline QKValueRef QKTransferDataStored(uint32_t type) {
    QKPasteboard *offered = QKTestClipboard()->offered;
    QKValueRef value = nullptr;
    if (offered == nullptr || !offered->fetch(type, value))
        return nullptr;
    QKValueRelease(value);
    return value;
}

inline uint32_t QKTransferDataStoredCount() {
    QKPasteboard *offered = QKTestClipboard()->offered;
    const uint32_t *types = nullptr;
    uint32_t count = 0;
    if (offered != nullptr)
        offered->getTypes(types, count);
    return count;
}
