// The notification queue: other threads hand callbacks to the engine's main thread, which
// runs them inside its event wait. Requests sit on one of two FIFO lists: safe ones run at
// every dispatch, unsafe ones only while the wait dispatches events. A poster may wait for
// its callback to have run. The queue owns the engine's wake-up event, on which the wait
// sleeps together with the message queue, so that a post wakes the main thread at once.
#pragma once

// Called with the context alone, or with the cancel argument too (0 when run normally, 1
// when the queue shut down before it ran).
typedef void (*QKNotifyCallback)(void *context);
typedef void (*QKNotifyCancelCallback)(void *context, int cancel);

// Creates the wake-up event and records the calling thread as the main thread. Later calls
// do nothing; after QKNotifyFinalize it starts the queue again.
bool QKNotifyInitialize();
// Shuts the queue down: pending requests with the cancel argument are called with 1,
// waiting posters are released, and every later post answers false.
void QKNotifyFinalize();

// With wait, answers once the callback has run (false when it never ran normally). A
// waiting post from the main thread runs a safe request at once and refuses an unsafe one;
// without waiting, a post from the main thread is queued like any other. The callback is a
// QKNotifyCancelCallback when has_cancel_argument is set.
bool QKNotifyPost(void *callback, void *context, bool wait, bool unsafe, bool has_cancel_argument);
inline bool QKNotifyPostSafe(QKNotifyCallback callback, void *context, bool wait) {
    return QKNotifyPost(reinterpret_cast<void *>(callback), context, wait, false, false);
}

// Runs the safe list, and the unsafe list too when asked; requests added meanwhile run in
// the same dispatch. Answers whether anything ran. Main thread only.
bool QKNotifyDispatch(bool run_unsafe);

void QKNotifyWake();
bool QKNotifyIsMainThread();
// The wake-up event (a Windows event handle), null while the queue is not running.
void *QKNotifyGetWakeEvent();
