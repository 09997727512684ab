// What the control seed writers share: the corpus folder and its seed files, control
// records saved as the record fuzzers save them, the stack-file fuzzer's group records,
// the pickle fuzzer's pickles and the writer's main.
//
//   <writer> CORPUS_FOLDER
//
// Each seed is CORPUS_FOLDER/<fuzzer>/engine-<name>.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <string>

#include "../control_record_save.h"
#include "../fuzz_engine.h"
#include "stacks/group.h"
#include "stacks/object_pickle.h"

inline std::string g_seed_folder;

inline bool QKSeedWrite(const std::string &fuzzer, const std::string &name, const std::string &bytes) {
    std::ofstream out(g_seed_folder + "/" + fuzzer + "/engine-" + name, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

// The record from its tag on and the end tag; empty when it could not be saved.
inline std::string QKSeedRecord(QKControl *control, uint32_t version) {
    std::string bytes;
    QKFuzzSaveControlRecord(control, version, bytes);
    return bytes;
}

// Seeds of a record fuzzer that reads a version index (7000, 5500, 2000, 1300) and the
// record after its tag: <name>-<version> for each control and version the control saves
// at. From `lowest` down a version is saved at `lowest`, as the fuzzer saves what it reads.
template <class T>
bool QKSeedWriteRecords(const char *fuzzer, const char *const *names, T *const *controls, uint32_t count,
                        uint32_t lowest) {
    static const uint32_t kVersions[4] = {7000, 5500, 2000, 1300};
    bool ok = true;
    for (uint32_t c = 0; c < count; c++)
        for (uint32_t v = 0; v < 4; v++) {
            uint32_t version = kVersions[v] < lowest ? lowest : kVersions[v];
            std::string record = QKSeedRecord(controls[c], version);
            if (record.empty())
                continue;
            std::string name = std::string(names[c]) + "-" + std::to_string(kVersions[v]);
            ok = QKSeedWrite(fuzzer, name, std::string(1, char(v)) + record.substr(1)) && ok;
        }
    return ok;
}

// The stack-file fuzzer's group record at 7000 and 5500: selector 1, version index 7 or 5,
// kind 1, then the group record after its tag.
inline bool QKSeedWriteGroupRecords(QKGroup *group, const std::string &prefix) {
    bool ok = true;
    for (uint32_t vi : {7u, 5u}) {
        uint32_t version = vi == 7 ? 7000 : 5500;
        std::string record = QKSeedRecord(group, version);
        if (!record.empty())
            ok = QKSeedWrite("stack_files", prefix + "-group-record-" + std::to_string(version),
                             std::string(1, char(1 | vi << 2 | 1 << 5)) + record.substr(1)) &&
                 ok;
    }
    return ok;
}

// The pickle fuzzer's <prefix>-7000 and <prefix>-legacy: the objects pickled in order.
inline bool QKSeedWritePickles(const std::string &prefix, std::initializer_list<QKObject *> objects) {
    bool ok = true;
    for (bool legacy : {false, true}) {
        QKObjectPickle *pickle = QKObjectPickleBegin(legacy);
        for (QKObject *object : objects)
            QKObjectPickleWrite(pickle, object, 0);
        QKDataRef data = nullptr;
        if (QKObjectPickleFinish(pickle, data)) {
            ok = QKSeedWrite("object_pickle", prefix + (legacy ? "-legacy" : "-7000"),
                             std::string(reinterpret_cast<const char *>(QKDataGetBytePtr(data)),
                                         QKDataGetByteCount(data))) &&
                 ok;
            QKValueRelease(data);
        } else
            ok = false;
        QKLogicalFontTableClear();
    }
    return ok;
}

// A writer's main: `write` makes and writes its seeds, false when one could not be written.
// `stack_top` is main's frame, the engine's stack base.
inline int QKSeedMain(int argc, char **argv, const char *writer, void *stack_top, bool (*write)()) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", writer);
        return 2;
    }
    g_seed_folder = argv[1];
    QKFuzzEngineInitialize(stack_top);
    bool ok = write();
    if (!ok)
        std::fprintf(stderr, "%s: a seed could not be written\n", writer);
    return ok ? 0 : 1;
}
