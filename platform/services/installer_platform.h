// What the installer's built-in commands ask of the system, beyond the services object:
// process and module listing, delete-access probes, the notification balloon and the
// program's own file. The Windows layer installs the table at start; without one every query
// answers its failure and the balloon shows nothing.
#pragma once

#include <cstdint>

#include "foundation/foundation.h"

struct QKInstallerPlatform {
    // Lines "<program path>,<file description>" of the running processes that have a module
    // of that full path (compared caselessly) loaded; true with the text (empty when none).
    bool (*list_tasks_with_module)(QKStringRef module_path, QKStringRef &r_list);
    // "HKCU\...", "HKCR\..." or "HKLM\...": true when the key opens with delete access or
    // does not exist.
    bool (*can_delete_key)(QKStringRef key_path);
    // True when the existing file opens with delete access and no sharing.
    bool (*can_delete_file)(QKStringRef file_path);
    // The balloon of the application's notification icon; nothing without an icon.
    void (*show_balloon)(QKStringRef title, QKStringRef message);
    // Marks the file (or empty folder) at the native path to be deleted when the system next
    // starts, as installers remove their own running program; true when it was marked.
    bool (*schedule_delete)(QKStringRef native_path);
    // The native path of the running program's own file, whose whole image start-up checks
    // before anything else; none (or false) where there is no such file, as in tests.
    bool (*image_path)(QKStringRef &r_native_path);
    // Runs a copy of the program from the temporary folder with the same arguments and waits
    // until the copy reports its exit status (relaunch_done) or ends: an uninstaller does so to
    // remove its own file and folder. The copy is deleted when it ends; where the system
    // refuses that, it is marked for deletion at the next start and r_marked says so. In the
    // copy itself this answers at once with r_relayed and the original program's native path.
    // False when no copy could be made or run.
    bool (*relaunch)(bool &r_relayed, int32_t &r_status, QKStringRef &r_original, bool &r_marked);
    // In the copy: hands the status to the waiting original and waits (up to the timeout)
    // until the original has ended, so that its file can go. False when this is no copy or
    // the original did not end in time.
    bool (*relaunch_done)(int32_t status, uint32_t timeout_ms);
};

void QKInstallerSetPlatform(const QKInstallerPlatform *platform);
// Null when none is installed.
const QKInstallerPlatform *QKInstallerGetPlatform();
