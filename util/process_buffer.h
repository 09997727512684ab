// A buffer that the whole process shares and keeps: made at its first use, freed when the
// process exits, after the engine's own shutdown. Each such buffer has exactly one holder,
// a function-local static of the function that hands the buffer out:
//
//     QKPath *SharedLinePath() {
//         static QKProcessBuffer<QKPath> s_holder(MakeLinePath, FreeLinePath);
//         return s_holder.get();
//     }
//
// so a buffer that is never asked for is never made, and the holders end in the reverse
// order of their creation, as function-local statics do. Nothing else frees the buffer.
#pragma once

template <typename T> class QKProcessBuffer {
public:
    typedef T *(*Make)();
    typedef void (*Free)(T *buffer);

    QKProcessBuffer(Make make, Free free) : m_make(make), m_free(free) {}
    ~QKProcessBuffer() {
        if (m_buffer != nullptr)
            m_free(m_buffer);
    }
    QKProcessBuffer(const QKProcessBuffer &) = delete;
    QKProcessBuffer &operator=(const QKProcessBuffer &) = delete;

    // The buffer, made now if it is not yet (or its making failed before); null when
    // making fails.
    T *get() {
        if (m_buffer == nullptr)
            m_buffer = m_make();
        return m_buffer;
    }
    // The buffer if it has been made, else null; makes nothing.
    T *peek() const { return m_buffer; }
    // Keeps another buffer (null for none), freeing the one held before.
    void replace(T *buffer) {
        if (m_buffer != nullptr && m_buffer != buffer)
            m_free(m_buffer);
        m_buffer = buffer;
    }

private:
    Make m_make;
    Free m_free;
    T *m_buffer = nullptr;
};
