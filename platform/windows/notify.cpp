#include "platform/windows/notify.h"

#include <windows.h>

#include <new>

namespace {

struct Waiter {
    Waiter *next; // free-list link
    HANDLE event; // auto-reset, unsignalled while unused
};

struct Request {
    Request *next;
    bool has_cancel_argument;
    bool ran; // set before the waiter is released: the callback ran with cancel 0
    void *callback;
    void *context;
    Waiter *waiter;
};

struct List {
    Request *head;
    Request *tail;
};

// The lock lives for the whole process: a poster released by a shut-down still takes it to
// dispose of its waiter, so it must never be deleted under it.
struct Lock {
    CRITICAL_SECTION section;
    Lock() { InitializeCriticalSection(&section); }
};

Lock &TheLock() {
    static Lock lock;
    return lock;
}

struct Queue {
    bool initialized;
    bool shut_down;
    HANDLE wake;
    DWORD main_thread;
    List safe;
    List unsafe;
    Waiter *free_waiters;
};
Queue s_queue = {.initialized = false,
                 .shut_down = false,
                 .wake = nullptr,
                 .main_thread = 0,
                 .safe = {nullptr, nullptr},
                 .unsafe = {nullptr, nullptr},
                 .free_waiters = nullptr};

class Locked {
public:
    Locked() { EnterCriticalSection(&TheLock().section); }
    ~Locked() { LeaveCriticalSection(&TheLock().section); }
    Locked(const Locked &) = delete;
    Locked &operator=(const Locked &) = delete;
};

void Call(const Request *request, int cancel) {
    if (request->has_cancel_argument)
        reinterpret_cast<QKNotifyCancelCallback>(request->callback)(request->context, cancel);
    else
        reinterpret_cast<QKNotifyCallback>(request->callback)(request->context);
}

void DestroyWaiter(Waiter *waiter) {
    CloseHandle(waiter->event);
    delete waiter;
}

// Under the lock.
Waiter *TakeWaiter() {
    Waiter *waiter = s_queue.free_waiters;
    if (waiter != nullptr) {
        s_queue.free_waiters = waiter->next;
        waiter->next = nullptr;
        return waiter;
    }
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (event == nullptr)
        return nullptr;
    waiter = new (std::nothrow) Waiter{.next = nullptr, .event = event};
    if (waiter == nullptr)
        CloseHandle(event);
    return waiter;
}

void Append(List &list, Request *request) {
    if (list.tail != nullptr)
        list.tail->next = request;
    else
        list.head = request;
    list.tail = request;
}

bool DispatchList(List &list) {
    bool ran = false;
    for (;;) {
        Request *request;
        {
            Locked locked;
            request = list.head;
            if (request == nullptr)
                break;
            if (s_queue.wake != nullptr)
                ResetEvent(s_queue.wake);
            list.head = request->next;
            if (list.head == nullptr)
                list.tail = nullptr;
        }
        ran = true;
        Call(request, 0);
        if (request->waiter != nullptr) {
            // The released poster frees the request.
            request->ran = true;
            SetEvent(request->waiter->event);
        } else {
            delete request;
        }
    }
    return ran;
}

} // namespace

bool QKNotifyInitialize() {
    Locked locked;
    if (s_queue.initialized)
        return true;
    HANDLE wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (wake == nullptr)
        return false;
    s_queue.wake = wake;
    s_queue.main_thread = GetCurrentThreadId();
    s_queue.shut_down = false;
    s_queue.initialized = true;
    return true;
}

void QKNotifyFinalize() {
    Request *pending[2];
    Waiter *free_waiters;
    HANDLE wake;
    {
        Locked locked;
        s_queue.shut_down = true;
        s_queue.initialized = false;
        pending[0] = s_queue.safe.head;
        pending[1] = s_queue.unsafe.head;
        s_queue.safe = {nullptr, nullptr};
        s_queue.unsafe = {nullptr, nullptr};
        free_waiters = s_queue.free_waiters;
        s_queue.free_waiters = nullptr;
        wake = s_queue.wake;
        s_queue.wake = nullptr;
    }
    // Callbacks run outside the lock, so that one may post (and be refused) without harm.
    for (Request *request : pending) {
        while (request != nullptr) {
            Request *next = request->next;
            if (request->has_cancel_argument)
                Call(request, 1);
            if (request->waiter != nullptr)
                SetEvent(request->waiter->event); // the poster frees request and waiter
            else
                delete request;
            request = next;
        }
    }
    while (free_waiters != nullptr) {
        Waiter *next = free_waiters->next;
        DestroyWaiter(free_waiters);
        free_waiters = next;
    }
    if (wake != nullptr)
        CloseHandle(wake);
}

bool QKNotifyPost(void *callback, void *context, bool wait, bool unsafe, bool has_cancel_argument) {
    if (callback == nullptr)
        return false;
    if (wait && QKNotifyIsMainThread()) {
        // An unsafe request could only run at a safe point, which the main thread is not at.
        if (unsafe)
            return false;
        Request now = {.next = nullptr,
                       .has_cancel_argument = has_cancel_argument,
                       .ran = false,
                       .callback = callback,
                       .context = context,
                       .waiter = nullptr};
        Call(&now, 0);
        return true;
    }

    Request *request = new (std::nothrow) Request{.next = nullptr,
                                                  .has_cancel_argument = has_cancel_argument,
                                                  .ran = false,
                                                  .callback = callback,
                                                  .context = context,
                                                  .waiter = nullptr};
    if (request == nullptr)
        return false;
    Waiter *waiter = nullptr;
    {
        Locked locked;
        if (!s_queue.initialized || s_queue.shut_down) {
            delete request;
            return false;
        }
        if (wait) {
            waiter = TakeWaiter();
            if (waiter == nullptr) {
                delete request;
                return false;
            }
            request->waiter = waiter;
        }
        Append(unsafe ? s_queue.unsafe : s_queue.safe, request);
        SetEvent(s_queue.wake);
    }
    if (!wait)
        return true;

    WaitForSingleObject(waiter->event, INFINITE);
    bool ran = request->ran;
    delete request;
    {
        Locked locked;
        if (s_queue.initialized && !s_queue.shut_down) {
            waiter->next = s_queue.free_waiters;
            s_queue.free_waiters = waiter;
            waiter = nullptr;
        }
    }
    // Released by a shut-down: the free list is gone, so the waiter goes too.
    if (waiter != nullptr)
        DestroyWaiter(waiter);
    return ran;
}

bool QKNotifyDispatch(bool run_unsafe) {
    bool ran = DispatchList(s_queue.safe);
    if (run_unsafe && DispatchList(s_queue.unsafe))
        ran = true;
    return ran;
}

void QKNotifyWake() {
    Locked locked;
    if (s_queue.wake != nullptr)
        SetEvent(s_queue.wake);
}

bool QKNotifyIsMainThread() {
    return s_queue.main_thread != 0 && GetCurrentThreadId() == s_queue.main_thread;
}

void *QKNotifyGetWakeEvent() {
    return s_queue.wake;
}
