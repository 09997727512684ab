// OLE drag and drop: every stack window registers a drop target that turns the system's
// drag events into the dispatcher's drag enter, move, leave and drop (the engine's modifier
// word set from the key state for the length of each call); a drag out runs the system's
// modal loop over a data object of the drag data's source pasteboard.
//
//   engine action   1 move   2 copy   4 link
//   drop effect     2 move   1 copy   4 link
#pragma once

#include <windows.h>
#include <ole2.h>

#include <cstdint>

#include "runtime/display.h"

class QKStack;

// The effect for the engine's action: a move or link the source does not allow is a copy;
// an unknown action keeps what the source allowed.
DWORD QKWindowsDragEffectForAction(uint32_t action, DWORD allowed);
// Move, else copy, else link; 0 for none.
uint32_t QKWindowsDragActionForEffect(DWORD effect);

class QKWindowsDropTarget : public IDropTarget {
public:
    explicit QKWindowsDropTarget(QKStack *stack);
    QKWindowsDropTarget(const QKWindowsDropTarget &) = delete;
    QKWindowsDropTarget &operator=(const QKWindowsDropTarget &) = delete;
    // A window taken over by another keeps its target.
    void setStack(QKStack *stack) { m_stack = stack; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **r_object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject *data, DWORD keys, POINTL point, DWORD *x_effect) override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL point, DWORD *x_effect) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    HRESULT STDMETHODCALLTYPE Drop(IDataObject *data, DWORD keys, POINTL point, DWORD *x_effect) override;

private:
    virtual ~QKWindowsDropTarget();
    QKWindowRef window() const;
    HWND handle() const;
    bool enginePoint(POINTL screen, int16_t &r_x, int16_t &r_y) const;

    ULONG m_references = 1;
    QKStack *m_stack;
};

class QKWindowsDropSource : public IDropSource {
public:
    QKWindowsDropSource() = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **r_object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override;
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) override;

private:
    virtual ~QKWindowsDropSource() = default;
    ULONG m_references = 1;
};

// A drop target registered for the window (its one reference is the caller's), or none.
void *QKWindowsRegisterDropTarget(HWND window, QKStack *stack);
// Revokes the window's registration and releases the target.
void QKWindowsRevokeDropTarget(HWND window, void *target);
