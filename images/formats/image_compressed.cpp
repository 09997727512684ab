#include "images/formats/image_compressed.h"

#include "foundation/foundation.h"

void QKImageCompressedDestroy(QKImageCompressed *record) {
    if (record == nullptr)
        return;
    QKMemoryDeallocate(record->data);
    if (record->planes != nullptr)
        for (uint32_t i = 0; i < record->color_count; i++)
            QKMemoryDeallocate(record->planes[i]);
    QKMemoryDeallocate(record->planes);
    QKMemoryDeallocate(record->plane_sizes);
    QKMemoryDeallocate(record->colors);
    QKMemoryDeallocate(record->mask);
    QKMemoryDeallocate(record);
}
