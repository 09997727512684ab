// The printer device and the null printer that the display base makes.
//
// Minimal form (printing): the printer device base (its settings and the job flow) is not
// built yet (the printing issue); this holds the device operations a concrete printer
// implements.
#pragma once

#include "foundation/foundation.h"

#include <cstddef>
#include <cstdint>

class QKPrintJobDevice;
struct QKWindowRecord;

// Dialog results: 0 done, 1 cancelled, 2 could not be opened. Device results: 0 success,
// 2 cancelled, 3 failed.
constexpr int32_t kQKPrinterDialogUnavailable = 2;
constexpr int32_t kQKPrinterDeviceFailed = 3;

class QKPrinter {
public:
    virtual ~QKPrinter() {}
    virtual void resetDevice() = 0;
    virtual void finalizeDevice() = 0;
    virtual bool selectDeviceByName(QKStringRef name) = 0;
    virtual bool selectDeviceBySettings(QKDataRef settings) = 0;
    // A native C string that the caller frees with QKMemoryDeallocate; null when memory runs out.
    virtual char *copyDeviceName() = 0;
    // A block the caller frees with QKMemoryDeallocate.
    virtual bool copyDeviceSettings(void *&r_bytes, size_t &r_length) = 0;
    virtual void syncDevice() = 0;
    virtual int32_t runPrinterDialog(bool sheet, QKWindowRecord *owner) = 0;
    virtual int32_t runPageSetupDialog(bool sheet, QKWindowRecord *owner) = 0;
    virtual int32_t openDevice(QKStringRef title, QKPrintJobDevice *&r_device) = 0;
    virtual int32_t closeDevice(QKPrintJobDevice *device) = 0;
};

// No device: an empty name, queries that answer 0, dialogs that cannot open, jobs that fail.
class QKNullPrinter : public QKPrinter {
public:
    void resetDevice() override {}
    void finalizeDevice() override {}
    bool selectDeviceByName(QKStringRef name) override { return false; }
    bool selectDeviceBySettings(QKDataRef settings) override { return false; }
    char *copyDeviceName() override;
    bool copyDeviceSettings(void *&r_bytes, size_t &r_length) override;
    void syncDevice() override {}
    int32_t runPrinterDialog(bool sheet, QKWindowRecord *owner) override { return kQKPrinterDialogUnavailable; }
    int32_t runPageSetupDialog(bool sheet, QKWindowRecord *owner) override { return kQKPrinterDialogUnavailable; }
    int32_t openDevice(QKStringRef title, QKPrintJobDevice *&r_device) override;
    int32_t closeDevice(QKPrintJobDevice *device) override { return kQKPrinterDeviceFailed; }
};
