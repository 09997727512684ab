// The null printer that the display base makes.
#pragma once

#include "runtime/printer.h"

// No device: an empty name, queries that answer 0, dialogs that cannot open, jobs that fail.
class QKNullPrinter : public QKPrinter {
public:
    void resetDevice() override {}
    void finalizeDevice() override {}
    bool selectDeviceByName(QKStringRef) override { return false; }
    bool selectDeviceBySettings(QKDataRef) override { return false; }
    char *copyDeviceName() override;
    bool copyDeviceSettings(void *&r_bytes, size_t &r_length) override;
    void syncDevice() override { m_changed = false; }
    int32_t runPrinterDialog(bool, QKWindowRecord *) override { return kQKPrinterDialogUnavailable; }
    int32_t runPageSetupDialog(bool, QKWindowRecord *) override { return kQKPrinterDialogUnavailable; }
    int32_t openDevice(QKStringRef title, QKPrintJobDevice *&r_device) override;
    int32_t closeDevice(QKPrintJobDevice *) override { return kQKPrinterDeviceFailed; }
};
