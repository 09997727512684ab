// Object pickles over arbitrary bytes: QKObjectUnpickle must not crash, leak or make an
// allocation the input cannot account for (a malloc hook traps any block larger than a
// floor plus a small multiple of the input). What reads is pickled again, read and pickled
// a third time: the second and third pickles must be the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/foundation.h"
#include "fuzz_allocation.h"
#include "fuzz_check.h"
#include "fuzz_engine.h"
#include "stacks/dispatcher.h"
#include "runtime/globals.h"
#include "script/error_list.h"
#include "script/variable.h"
#include "stacks/logical_font_table.h"
#include "stacks/object_pickle.h"
#include "stacks/stack.h"
#include "formats/stream_primitives.h"

static QKStack *s_owner = nullptr;

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    QKFuzzEngineInitialize(__builtin_frame_address(0));
    // The destination: a stack with a card.
    s_owner = new QKStack;
    s_owner->assignNameFromCString("Destination");
    QKCard *card = new QKCard;
    card->setId(s_owner->newId());
    s_owner->addCard(card);
    QKdispatcher->appendStack(s_owner);
    QKFuzzInstallAllocationBound();
    return 0;
}

// Each object of the ring pickled in turn at 7000; empty when a save fails.
static std::string PickleRing(QKObject *ring) {
    QKObjectPickle *writer = QKObjectPickleBegin(false);
    CHECK(writer != nullptr);
    QKObject *object = ring;
    do {
        QKObjectPickleWrite(writer, object, 0);
        object = static_cast<QKObject *>(object->next());
    } while (object != ring);
    QKDataRef data = nullptr;
    if (!QKObjectPickleFinish(writer, data))
        return std::string();
    std::string bytes(reinterpret_cast<const char *>(QKDataGetBytePtr(data)), QKDataGetByteCount(data));
    QKValueRelease(data);
    return bytes;
}

static QKObject *Unpickle(const std::string &bytes) {
    QKDataRef data = nullptr;
    CHECK(QKDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), data));
    QKObject *ring = QKObjectUnpickle(data, s_owner->getCurrentCard());
    QKValueRelease(data);
    return ring;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    QKFuzzBoundAllocations(size);
    QKDataRef input = nullptr;
    CHECK(QKDataCreateWithBytes(data, uint32_t(size), input));
    QKObject *ring = QKObjectUnpickle(input, s_owner->getCurrentCard());
    QKValueRelease(input);
    QKFuzzLiftAllocationBound();
    if (ring != nullptr) {
        // Only records that save again can be compared (custom values have no record).
        std::string second = PickleRing(ring);
        if (!second.empty()) {
            QKObject *again = Unpickle(second);
            CHECK(again != nullptr);
            CHECK(PickleRing(again) == second);
            QKObjectUnpickleFreeRing(again);
        }
        QKObjectUnpickleFreeRing(ring);
    }
    QKStreamTranslateChars = false;
    QKLogicalFontTableClear();
    QKPlatformResultClear();
    if (QKexecutionerrors != nullptr)
        QKexecutionerrors->clear();
    if (QKparseerrors != nullptr)
        QKparseerrors->clear();
    return 0;
}
