// The raster kit: a small drawing library of our own over cairo's image back end and pixman,
// with the interface the graphics layer draws through. Every kit object that is shared
// (pixel blocks, shaders, transfer modes, dash effects) counts its references atomically, so
// that images may be retained and released from any thread.
//
// Kit objects are made with a plain new-expression: their operator new is the engine's,
// which answers null when memory runs out, so `new T(...)` answers null and runs no
// constructor; callers check it like any other allocation.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

class QKRasterObject {
public:
    QKRasterObject() = default;
    QKRasterObject(const QKRasterObject &) = delete;
    QKRasterObject &operator=(const QKRasterObject &) = delete;

    // Atomic +1 and -1; the last release deletes the object.
    void retain() const { m_references.fetch_add(1, std::memory_order_relaxed); }
    void release() const;
    int32_t referenceCount() const { return m_references.load(std::memory_order_acquire); }

    static void *operator new(size_t size) noexcept;
    static void operator delete(void *block) noexcept;

protected:
    virtual ~QKRasterObject() = default;

private:
    mutable std::atomic<int32_t> m_references{1};
};

// Null is accepted by both.
inline void QKRasterRetain(const QKRasterObject *object) {
    if (object != nullptr)
        object->retain();
}
inline void QKRasterRelease(const QKRasterObject *object) {
    if (object != nullptr)
        object->release();
}

// Replaces a held reference with another (retaining the new one first, so that the same
// object may be assigned to itself).
template <typename T> inline void QKRasterAssign(T *&x_held, T *object) {
    QKRasterRetain(object);
    QKRasterRelease(x_held);
    x_held = object;
}
