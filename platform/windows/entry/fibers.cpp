#include "platform/windows/entry/entry.h"

#include <new>

#include "runtime/globals.h"

namespace {

// A fiber and the entry it runs; the fiber's handle is what the kernel holds.
struct FiberRecord {
    LPVOID fiber;
    void (*entry)(void *);
    void *argument;
    LPVOID main;
};

VOID CALLBACK FiberStart(LPVOID parameter) {
    FiberRecord *record = static_cast<FiberRecord *>(parameter);
    record->entry(record->argument);
    // The entries switch back themselves and are deleted there; never fall off the end,
    // which would end the thread.
    for (;;)
        SwitchToFiber(record->main);
}

} // namespace

bool QKWindowsFibers::convertThread() {
    m_main = ConvertThreadToFiber(nullptr);
    return m_main != nullptr;
}

void *QKWindowsFibers::create(uint32_t reserve, void (*entry)(void *), void *argument) {
    FiberRecord *record = new (std::nothrow) FiberRecord{nullptr, entry, argument, m_main};
    if (record == nullptr)
        return nullptr;
    record->fiber = CreateFiberEx(kQKStackCommitSize, reserve, FIBER_FLAG_FLOAT_SWITCH, FiberStart, record);
    if (record->fiber == nullptr) {
        delete record;
        return nullptr;
    }
    return record;
}

void QKWindowsFibers::switchTo(void *fiber) {
    if (fiber == m_main)
        SwitchToFiber(m_main);
    else
        SwitchToFiber(static_cast<FiberRecord *>(fiber)->fiber);
}

void QKWindowsFibers::destroy(void *fiber) {
    FiberRecord *record = static_cast<FiberRecord *>(fiber);
    DeleteFiber(record->fiber);
    delete record;
}

void *QKWindowsFibers::mainFiber() {
    return m_main;
}
