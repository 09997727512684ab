// Writes field seeds with the engine's own savers: field records for the field record
// fuzzer (a version byte, then the record with its tag), a group record holding fields for
// the stack-file fuzzer (its record selector, then the group record after its tag) and
// pickles of fields and such a group for the pickle fuzzer.
//
//   field_seeds CORPUS_FOLDER
//
// Each seed is CORPUS_FOLDER/<fuzzer>/engine-<name>.
#include <cstdint>
#include <string>

#include "control_seeds.h"
#include "text/field/field.h"
#include "text/model/paragraph.h"
#include "text/model/paragraph_attributes.h"

namespace {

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

bool WriteSeeds() {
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
            std::string record = QKSeedRecord(fields[f], kVersions[v] < 2400 ? 2400 : kVersions[v]);
            if (record.empty())
                ok = false;
            else
                ok = QKSeedWrite("field_record", std::string(kNames[f]) + "-" + std::to_string(kVersions[v]),
                           std::string(1, char(kVersions[v] < 2400 ? 4 : kIndexes[v])) + record) &&
                     ok;
        }

    QKGroup *group = new QKGroup;
    group->assignNameFromCString("holder");
    group->setRect({0, 0, 200, 120});
    group->appendChild(new QKField(*cards));
    group->appendChild(new QKField(*list));
    ok = QKSeedWriteGroupRecords(group, "field") && ok;
    ok = QKSeedWritePickles("fields", {cards, list, group}) && ok;
    delete cards;
    delete list;
    delete group;
    return ok;
}

} // namespace

int main(int argc, char **argv) {
    return QKSeedMain(argc, argv, "field_seeds", __builtin_frame_address(0), WriteSeeds);
}
