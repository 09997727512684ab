// Secure mode's category checks: true when the category is allowed; otherwise the check
// adds its error (disk 679, network 680, process 681, printing 684, privacy 685) at the
// given line and column to the execution error list and answers false.
//
// Minimal form: secure mode itself comes with the issue 'Engine execution core, secure
// mode, command pattern ...'; until then the disk check reads the kernel's disk bit and the
// other four categories are always allowed.
#pragma once

#include <cstdint>

bool QKSecureModeCheckDisk(uint16_t line, uint16_t column);
bool QKSecureModeCheckNetwork(uint16_t line, uint16_t column);
bool QKSecureModeCheckProcess(uint16_t line, uint16_t column);
bool QKSecureModeCheckPrinting(uint16_t line, uint16_t column);
bool QKSecureModeCheckPrivacy(uint16_t line, uint16_t column);
