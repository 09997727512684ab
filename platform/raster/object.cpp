#include "platform/raster/object.h"

#include "foundation/operator_new.h"

void QKRasterObject::release() const {
    // The last release sees every write made through the other references.
    if (m_references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void *QKRasterObject::operator new(size_t size) noexcept { return QKOperatorNew(size); }

void QKRasterObject::operator delete(void *block) noexcept { QKOperatorDelete(block); }
