// OLE drag and drop (see windows_drag_drop.h): the drop target of every stack window, the
// drop source, and the display's drag out.
#include "platform/windows/display/windows_drag_drop.h"

#include <shlobj.h>

#include <new>

#include "images/image.h"
#include "platform/windows/display/bitmap_conversions.h"
#include "platform/windows/display/windows_clipboard.h"
#include "platform/windows/display/windows_display.h"
#include "runtime/event_queue.h"
#include "runtime/globals.h"
#include "stacks/dispatcher.h"
#include "stacks/stack.h"

namespace {

// The shell's drag-image service; looked up by these identifiers so that no SDK header
// version is needed.
const CLSID kDragDropHelper = {0x4657278A, 0x411B, 0x11D2, {0x83, 0x9A, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0xD0}};
const IID kDropTargetHelper = {0x4657278B, 0x411B, 0x11D2, {0x83, 0x9A, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0xD0}};
const IID kDragSourceHelper = {0xDE5BF786, 0x477A, 0x11D2, {0x83, 0x9D, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0xD0}};

uint32_t s_live_targets;
IDropTargetHelper *s_image_service;
// Set by the first attempt to create the service, so that a failure is not repeated at every drag
// enter.
bool s_image_service_tried;

// Creates the service on first need and returns null if that failed. Of the drag events only
// DragEnter calls this; the others test the pointer itself, so they do not create a service that
// missed the enter.
IDropTargetHelper *ImageService() {
    if (s_image_service == nullptr && !s_image_service_tried) {
        s_image_service_tried = true;
        void *service = nullptr;
        if (CoCreateInstance(kDragDropHelper, nullptr, CLSCTX_INPROC_SERVER, kDropTargetHelper, &service) == S_OK)
            s_image_service = static_cast<IDropTargetHelper *>(service);
    }
    return s_image_service;
}

// Packs the key flags into the engine's bits: shift 1, control 2, alt 4, so shift with control
// gives 3.
uint16_t ModifiersOf(DWORD keys) {
    return uint16_t(((keys & MK_SHIFT) ? 1 : 0) | ((keys & MK_CONTROL) ? 2 : 0) | ((keys & MK_ALT) ? 4 : 0));
}

// The engine's modifier word for the length of one call.
class ModifierScope {
public:
    // The destructor puts the old word back, so that no return path can leave a drag's key state
    // behind for later engine code.
    explicit ModifierScope(DWORD keys) : m_saved(QKmodifierstate) { QKmodifierstate = ModifiersOf(keys); }
    ~ModifierScope() { QKmodifierstate = m_saved; }

private:
    uint16_t m_saved;
};

} // namespace

// Engine actions and OLE effects number move and copy the other way round, so a value has to go
// through this switch and must not be cast. With a copy-only source (allowed 1), action 1 finds no
// move bit and yields 1, a copy; with allowed 3 it yields 2, a move.
DWORD QKWindowsDragEffectForAction(uint32_t action, DWORD allowed) {
    switch (action) {
    case 0: return DROPEFFECT_NONE;
    case kQKDragActionMove: return (allowed & DROPEFFECT_MOVE) ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
    case kQKDragActionCopy: return DROPEFFECT_COPY;
    case kQKDragActionLink: return (allowed & DROPEFFECT_LINK) ? DROPEFFECT_LINK : DROPEFFECT_COPY;
    default: return allowed;
    }
}

// Answers with a single action even if several bits are set: effect 3, move with copy, gives the
// move action, 1.
uint32_t QKWindowsDragActionForEffect(DWORD effect) {
    if (effect & DROPEFFECT_MOVE)
        return kQKDragActionMove;
    if (effect & DROPEFFECT_COPY)
        return kQKDragActionCopy;
    if (effect & DROPEFFECT_LINK)
        return kQKDragActionLink;
    return 0;
}

// ---------------------------------------------------------------------------------------
// The drop target.

QKWindowsDropTarget::QKWindowsDropTarget(QKStack *stack) : m_stack(stack) {
    s_live_targets++;
}

// The last target takes the shared image service with it. Clearing the tried flag as well lets a
// target made later look the service up again.
QKWindowsDropTarget::~QKWindowsDropTarget() {
    if (--s_live_targets == 0) {
        if (s_image_service != nullptr)
            s_image_service->Release();
        s_image_service = nullptr;
        s_image_service_tried = false;
    }
}

HRESULT QKWindowsDropTarget::QueryInterface(REFIID riid, void **r_object) {
    if (r_object == nullptr)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropTarget)) {
        *r_object = static_cast<IDropTarget *>(this);
        AddRef();
        return S_OK;
    }
    *r_object = nullptr;
    return E_NOINTERFACE;
}

ULONG QKWindowsDropTarget::AddRef() {
    return ++m_references;
}

ULONG QKWindowsDropTarget::Release() {
    ULONG left = --m_references;
    if (left == 0)
        delete this;
    return left;
}

// Looked up from the stack at each event rather than stored, because setStack can change the stack
// beneath a registered target.
QKWindowRef QKWindowsDropTarget::window() const {
    return m_stack != nullptr ? m_stack->getWindow() : nullptr;
}

HWND QKWindowsDropTarget::handle() const {
    QKWindowRef record = window();
    return record != nullptr ? record->handle : nullptr;
}

// Converts in two steps: screen to client pixels, then client pixels to the engine's logical
// point. Without a window handle the first step is left out, without a display the second.
bool QKWindowsDropTarget::enginePoint(POINTL screen, int16_t &r_x, int16_t &r_y) const {
    POINT point = {screen.x, screen.y};
    HWND target = handle();
    if (target != nullptr)
        ScreenToClient(target, &point);
    QKPoint logical = {int16_t(point.x), int16_t(point.y)};
    if (QKdisplay != nullptr)
        logical = QKdisplay->screenToLogicalPoint(logical);
    r_x = logical.x;
    r_y = logical.y;
    return true;
}

HRESULT QKWindowsDropTarget::DragEnter(IDataObject *data, DWORD keys, POINTL point, DWORD *x_effect) {
    if (IDropTargetHelper *service = ImageService()) {
        POINT at = {point.x, point.y};
        service->DragEnter(handle(), data, &at, x_effect != nullptr ? *x_effect : DROPEFFECT_NONE);
    }
    // Stays null when there is no data or no memory; the dispatcher is still told of the enter,
    // with a null pasteboard.
    QKWindowsPasteboard *pasteboard = data != nullptr ? new (std::nothrow) QKWindowsPasteboard(data) : nullptr;
    {
        ModifierScope modifiers(keys);
        if (QKdispatcher != nullptr)
            QKdispatcher->dragEnter(window(), pasteboard);
    }
    // Refused until the first DragOver answers.
    if (x_effect != nullptr)
        *x_effect = DROPEFFECT_NONE;
    if (pasteboard != nullptr)
        pasteboard->release();
    return S_OK;
}

HRESULT QKWindowsDropTarget::DragOver(DWORD keys, POINTL point, DWORD *x_effect) {
    // The effect is both input and output: on entry it holds what the source allows, so it is read
    // before the answer overwrites it.
    DWORD allowed = x_effect != nullptr ? *x_effect : DROPEFFECT_NONE;
    if (s_image_service != nullptr) {
        POINT at = {point.x, point.y};
        s_image_service->DragOver(&at, allowed);
    }
    int16_t x = 0, y = 0;
    enginePoint(point, x, y);
    ModifierScope modifiers(keys);
    uint32_t action = QKdispatcher != nullptr ? QKdispatcher->dragMove(window(), x, y) : 0;
    if (x_effect != nullptr)
        *x_effect = QKWindowsDragEffectForAction(action, allowed);
    return S_OK;
}

HRESULT QKWindowsDropTarget::DragLeave() {
    if (s_image_service != nullptr)
        s_image_service->DragLeave();
    if (QKdispatcher != nullptr)
        QKdispatcher->dragLeave(window());
    return S_OK;
}

// The drop's effect obeys what the source allowed, as DragOver's does: a move answered to a
// copy-only source would have it delete data that was only copied.
HRESULT QKWindowsDropTarget::Drop(IDataObject *data, DWORD keys, POINTL point, DWORD *x_effect) {
    DWORD allowed = x_effect != nullptr ? *x_effect : DROPEFFECT_NONE;
    if (s_image_service != nullptr) {
        POINT at = {point.x, point.y};
        s_image_service->Drop(data, &at, allowed);
    }
    int16_t x = 0, y = 0;
    enginePoint(point, x, y);
    ModifierScope modifiers(keys);
    uint32_t action = 0;
    if (QKdispatcher != nullptr) {
        // A last move with the drop's own point and keys brings the engine up to date before it is
        // asked to drop. The action reported is the one the drop returns, not the one from this
        // move.
        QKdispatcher->dragMove(window(), x, y);
        action = QKdispatcher->drop(window());
    }
    if (x_effect != nullptr)
        *x_effect = action == 0 ? DROPEFFECT_NONE : QKWindowsDragEffectForAction(action, allowed);
    return S_OK;
}

// ---------------------------------------------------------------------------------------
// The drop source.

HRESULT QKWindowsDropSource::QueryInterface(REFIID riid, void **r_object) {
    if (r_object == nullptr)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropSource)) {
        *r_object = static_cast<IDropSource *>(this);
        AddRef();
        return S_OK;
    }
    *r_object = nullptr;
    return E_NOINTERFACE;
}

ULONG QKWindowsDropSource::AddRef() {
    return ++m_references;
}

ULONG QKWindowsDropSource::Release() {
    ULONG left = --m_references;
    if (left == 0)
        delete this;
    return left;
}

// Escape is tested first, so it cancels even if the button came up at the same moment. Only the
// left button keeps the drag alive: once MK_LBUTTON is missing from the keys, OLE is told to drop.
HRESULT QKWindowsDropSource::QueryContinueDrag(BOOL escape, DWORD keys) {
    if (escape)
        return DRAGDROP_S_CANCEL;
    if ((keys & MK_LBUTTON) == 0)
        return DRAGDROP_S_DROP;
    return S_OK;
}

HRESULT QKWindowsDropSource::GiveFeedback(DWORD) {
    return DRAGDROP_S_USEDEFAULTCURSORS;
}

// ---------------------------------------------------------------------------------------
// Registration and the drag out.

void *QKWindowsRegisterDropTarget(HWND window, QKStack *stack) {
    if (window == nullptr)
        return nullptr;
    // RegisterDragDrop needs OLE initialized on the calling thread, hence this call before each
    // registration.
    OleInitialize(nullptr);
    QKWindowsDropTarget *target = new (std::nothrow) QKWindowsDropTarget(stack);
    if (target == nullptr)
        return nullptr;
    if (RegisterDragDrop(window, target) != S_OK) {
        // The target starts with one reference, so after a failed registration this release
        // destroys it.
        target->Release();
        return nullptr;
    }
    return target;
}

void QKWindowsRevokeDropTarget(HWND window, void *target) {
    if (target == nullptr)
        return;
    // Revoking drops OLE's own reference, and the release below drops the caller's. A null window
    // skips the first half only.
    if (window != nullptr)
        RevokeDragDrop(window);
    static_cast<QKWindowsDropTarget *>(target)->Release();
}

// The image's current frame as the drag image: the shell's source helper is given a bitmap
// made from it, keyed on 0x010101.
static IDragSourceHelper *AttachDragImage(QKObject *image_object, const QKPoint *offset, IDataObject *data,
                                          HWND window) {
    if (image_object == nullptr || image_object->getType() != kQKObjectTypeImage)
        return nullptr;
    void *service = nullptr;
    if (CoCreateInstance(kDragDropHelper, nullptr, CLSCTX_INPROC_SERVER, kDragSourceHelper, &service) != S_OK)
        return nullptr;
    IDragSourceHelper *helper = static_cast<IDragSourceHelper *>(service);
    QKImage *image = static_cast<QKImage *>(image_object);
    image->openRep();
    QKImageBitmap *bitmap = nullptr;
    QKDataRef dib = nullptr;
    // The pixels are read between lock and unlock, and the drag image is made as separate data in
    // dib. A failed lock leaves dib null, and the drag goes on without a picture.
    if (image->lockBitmap(bitmap, false)) {
        QKWindowsBitmapToDragImage(*bitmap, dib);
        image->unlockBitmap(bitmap);
    }
    image->closeRep();
    if (dib != nullptr && QKDataGetByteCount(dib) >= sizeof(BITMAPINFOHEADER)) {
        const BITMAPINFO *info = reinterpret_cast<const BITMAPINFO *>(QKDataGetBytePtr(dib));
        // The pixels are taken to follow the header directly, so the DIB must carry no colour
        // table or masks between the two.
        const uint8_t *pixels = QKDataGetBytePtr(dib) + info->bmiHeader.biSize;
        HDC dc = GetDC(window);
        HBITMAP made = CreateDIBitmap(dc, &info->bmiHeader, CBM_INIT, pixels, info, DIB_RGB_COLORS);
        ReleaseDC(window, dc);
        if (made != nullptr) {
            SHDRAGIMAGE drag = {};
            drag.sizeDragImage.cx = info->bmiHeader.biWidth;
            // A top-down DIB has a negative height, so -32 becomes 32 here; the shell wants a
            // positive size.
            drag.sizeDragImage.cy = -info->bmiHeader.biHeight;
            if (offset != nullptr)
                drag.ptOffset = POINT{offset->x, offset->y};
            drag.hbmpDragImage = made;
            drag.crColorKey = 0x010101;
            helper->InitializeFromBitmap(&drag, data);
            DeleteObject(made);
        }
    }
    QKValueRelease(dib);
    return helper;
}

uint32_t QKWindowsDisplay::doDragDrop(QKWindowRef window, QKPasteboard *source, uint32_t allowed_actions,
                                      QKObject *image, const QKPoint *image_offset) {
    OleInitialize(nullptr);
    QKWindowsDropSource *drop_source = new (std::nothrow) QKWindowsDropSource;
    QKWindowsDataObject *data = new (std::nothrow) QKWindowsDataObject;
    // The drop source is born with one reference. The data object gets this method's reference
    // here, so that one Release each gives both up, on the failure path and at the end.
    if (data != nullptr)
        data->AddRef();
    if (drop_source == nullptr || data == nullptr || !data->fillFromPasteboard(source)) {
        if (drop_source != nullptr)
            drop_source->Release();
        if (data != nullptr)
            data->Release();
        return 0;
    }
    HWND handle = window != nullptr ? window->handle : m_hidden_window;
    IDragSourceHelper *helper = AttachDragImage(image, image_offset, data, handle);
    // Rebuilt bit by bit because the numbering differs: engine move with link, 5, becomes effect
    // mask 6.
    DWORD allowed = ((allowed_actions & kQKDragActionMove) ? DROPEFFECT_MOVE : 0) |
                    ((allowed_actions & kQKDragActionCopy) ? DROPEFFECT_COPY : 0) |
                    ((allowed_actions & kQKDragActionLink) ? DROPEFFECT_LINK : 0);
    DWORD effect = DROPEFFECT_NONE;
    // Blocks in OLE's modal loop until the drop or the cancel. Dragging over one of the program's
    // own stack windows calls that window's drop target from inside this call.
    HRESULT result = DoDragDrop(data, drop_source, allowed, &effect);
    // Only a completed drop reports an action; a cancelled drag or an error gives 0, whatever
    // effect holds.
    uint32_t performed = result == DRAGDROP_S_DROP ? QKWindowsDragActionForEffect(effect) : 0;
    if (helper != nullptr)
        helper->Release();
    data->Release();
    drop_source->Release();
    return performed;
}
