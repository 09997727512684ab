// Writes field seeds with the engine's own savers: field records for the field record
// fuzzer (a version byte, then the record with its tag), a group record holding fields for
// the stack-file fuzzer (its record selector, then the group record after its tag) and
// pickles of fields and such a group for the pickle fuzzer.
//
//   field_seeds CORPUS_FOLDER
//
// Each seed is CORPUS_FOLDER/<fuzzer>/engine-<name>.
#include <cstdio>
#include <fstream>
#include <string>

#include "../fuzz_engine.h"
#include "controls/scrollbar.h"
#include "objects/object_record.h"
#include "platform/services/file_streams.h"
#include "stacks/group.h"
#include "stacks/logical_font_table.h"
#include "stacks/object_pickle.h"
#include "stacks/record_children.h"
#include "text/field/field.h"
#include "text/model/paragraph.h"
#include "text/model/paragraph_attributes.h"

namespace {

std::string g_folder;

bool Write(const std::string &fuzzer, const std::string &name, const std::string &bytes) {
    std::ofstream out(g_folder + "/" + fuzzer + "/engine-" + name, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

std::string Record(QKControl *control, uint32_t version) {
    QKFileHandle *out = QKSystemOpenWritableMemoryFile();
    QKstackfileversion = version;
    QKsaveoffset = {0, 0};
    uint32_t status = QKRecordSaveControl(control, out, 0, false);
    if (status == kQKStreamOk)
        status = QKStreamWriteUInt8(kQKRecordTagEnd, out);
    QKstackfileversion = 7000;
    std::string bytes;
    if (status == kQKStreamOk)
        bytes.assign(static_cast<const char *>(out->getNative()), size_t(out->getSize()));
    QKSystemCloseFile(out);
    QKLogicalFontTableClear();
    return bytes;
}

void SetText(QKField *field, uint32_t card, const char *text) {
    QKStringRef s = nullptr;
    QKStringCreateWithNativeChars(text, uint32_t(std::char_traits<char>::length(text)), s);
    field->setText(card, s, false);
    QKValueRelease(s);
}

QKField *Field(const char *name, uint32_t flags) {
    QKField *field = new QKField;
    field->assignNameFromCString(name);
    field->setRect({10, 20, 160, 90});
    field->setFlag(true, flags);
    return field;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fputs("usage: field_seeds CORPUS_FOLDER\n", stderr);
        return 2;
    }
    g_folder = argv[1];
    QKFuzzEngineInitialize(__builtin_frame_address(0));
    bool ok = true;
    // Per-card text with a list item, tab stops and alignments, a direction.
    QKField *cards = Field("cards", kQKFieldFlagDontWrap);
    SetText(cards, 1001, "first\tcard\nsecond line");
    SetText(cards, 1002, "other card");
    QKParagraphSetListStyle(*cards->getParagraphs(1001), 4);
    const uint16_t stops[] = {24, 60};
    const int32_t alignments[] = {1, 2, 3};
    cards->setTabStops(stops, 2);
    cards->setTabAlignments(alignments, 3);
    cards->setTextDirection(1);
    // A shared list with its vertical scrollbar.
    QKField *list = Field("list", 0);
    QKStringRef items = nullptr;
    QKStringCreateWithCString("one\ntwo\nthree", items);
    list->setupAsMenuList(items, true, 16);
    QKValueRelease(items);
    QKField *fields[] = {cards, list};
    static const char *const kNames[] = {"cards", "list"};
    // The fuzzer's version indexes: 2000 (1), 5500 (2), 7000 (4).
    static const uint32_t kIndexes[] = {1, 2, 4};
    static const uint32_t kVersions[] = {2000, 5500, 7000};
    for (uint32_t f = 0; f < 2; f++)
        for (uint32_t v = 0; v < 3; v++) {
            std::string record = Record(fields[f], kVersions[v] < 2400 ? 2400 : kVersions[v]);
            if (record.empty())
                ok = false;
            else
                ok = Write("field_record", std::string(kNames[f]) + "-" + std::to_string(kVersions[v]),
                           std::string(1, char(kVersions[v] < 2400 ? 4 : kIndexes[v])) + record) &&
                     ok;
        }

    QKGroup *group = new QKGroup;
    group->assignNameFromCString("holder");
    group->setRect({0, 0, 200, 120});
    group->appendChild(new QKField(*cards));
    group->appendChild(new QKField(*list));
    // The stack-file fuzzer's group record at 7000 and 5500: selector 1, version index 7
    // or 5, kind 1.
    for (uint32_t vi : {7u, 5u}) {
        uint32_t version = vi == 7 ? 7000 : 5500;
        std::string record = Record(group, version);
        if (!record.empty())
            ok = Write("stack_files", "field-group-record-" + std::to_string(version),
                       std::string(1, char(1 | vi << 2 | 1 << 5)) + record.substr(1)) &&
                 ok;
    }
    for (bool legacy : {false, true}) {
        QKObjectPickle *pickle = QKObjectPickleBegin(legacy);
        QKObjectPickleWrite(pickle, cards, 0);
        QKObjectPickleWrite(pickle, list, 0);
        QKObjectPickleWrite(pickle, group, 0);
        QKDataRef data = nullptr;
        if (QKObjectPickleFinish(pickle, data)) {
            ok = Write("object_pickle", std::string("fields-") + (legacy ? "legacy" : "7000"),
                       std::string(reinterpret_cast<const char *>(QKDataGetBytePtr(data)), QKDataGetByteCount(data))) &&
                 ok;
            QKValueRelease(data);
        } else
            ok = false;
        QKLogicalFontTableClear();
    }
    delete cards;
    delete list;
    delete group;
    if (!ok)
        std::fputs("field_seeds: a seed could not be written\n", stderr);
    return ok ? 0 : 1;
}
