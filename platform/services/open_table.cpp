#include "platform/services/open_table.h"

#include <cstring>

#include "platform/services/file_handle.h"
#include "platform/services/file_streams.h"
#include "platform/services/system_services.h"

QKOpenTable QKopenfiles = {.entries = nullptr, .count = 0};
QKOpenTable QKopenprocesses = {.entries = nullptr, .count = 0};

QKOpenEntry *QKOpenTableReserve(QKOpenTable &x_table) {
    if (x_table.count == UINT16_MAX)
        return nullptr;
    void *grown = x_table.entries;
    if (!QKMemoryReallocate(grown, (uint32_t(x_table.count) + 1) * sizeof(QKOpenEntry), grown) || grown == nullptr)
        return nullptr;
    x_table.entries = static_cast<QKOpenEntry *>(grown);
    QKOpenEntry *entry = &x_table.entries[x_table.count];
    memset(entry, 0, sizeof(*entry));
    return entry;
}

void QKOpenTableCommit(QKOpenTable &x_table) {
    x_table.count++;
}

void QKOpenTableRemove(QKOpenTable &x_table, uint32_t index) {
    if (index >= x_table.count)
        return;
    QKValueRelease(x_table.entries[index].name);
    memmove(&x_table.entries[index], &x_table.entries[index + 1],
            (x_table.count - index - 1) * sizeof(QKOpenEntry));
    x_table.count--;
}

bool QKOpenTableFind(const QKOpenEntry *records, uint32_t count, QKNameRef name, uint32_t &r_index) {
    for (uint32_t i = count; i > 0; i--) {
        if (records[i - 1].name == name) {
            r_index = i - 1;
            return true;
        }
    }
    return false;
}

bool QKOpenFilesFind(QKNameRef name, uint32_t &r_index) {
    return QKOpenTableFind(QKopenfiles.entries, QKopenfiles.count, name, r_index);
}

bool QKOpenFilesClose(QKNameRef name) {
    uint32_t index;
    if (!QKOpenFilesFind(name, index))
        return false;
    QKOpenEntry &entry = QKopenfiles.entries[index];
    if (entry.read_handle != nullptr)
        QKSystemCloseFile(entry.read_handle);
    else
        QKSystemCloseFile(entry.write_handle);
    QKOpenTableRemove(QKopenfiles, index);
    return true;
}

bool QKOpenProcessesFind(QKNameRef name, uint32_t &r_index) {
    QKOpenProcessesSweep();
    return QKOpenTableFind(QKopenprocesses.entries, QKopenprocesses.count, name, r_index);
}

void QKOpenProcessesSweep() {
    // Before the services are made no process can have been started.
    if (QKSystemServices *services = QKSystemGetServices())
        services->checkProcesses();
    for (uint32_t i = 0; i < QKopenprocesses.count;) {
        QKOpenEntry &entry = QKopenprocesses.entries[i];
        if (entry.process_id != 0 || (entry.read_handle != nullptr && !QKSystemIsAtEndOfFile(entry.read_handle))) {
            i++;
            continue;
        }
        QKSystemCloseFile(entry.read_handle);
        QKSystemCloseFile(entry.write_handle);
        QKOpenTableRemove(QKopenprocesses, i);
    }
}
