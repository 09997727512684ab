/*
 * Settings and device outputs are cleared before failure is reported, so no stale pointer or
 * length remains.
 */
#include "runtime/null_printer.h"

char *QKNullPrinter::copyDeviceName() {
    char *name;
    // Room for the terminator alone; null means the allocation failed.
    if (!QKMemoryAllocate(1, name))
        return nullptr;
    name[0] = '\0';
    return name;
}

bool QKNullPrinter::copyDeviceSettings(void *&r_bytes, size_t &r_length) {
    r_bytes = nullptr;
    r_length = 0;
    return false;
}

int32_t QKNullPrinter::openDevice(QKStringRef title, QKPrintJobDevice *&r_device) {
    r_device = nullptr;
    return kQKPrinterDeviceFailed;
}
