// Stacks of the older card-stack format over arbitrary bytes: the whole input is the file
// (raw, MacBinary or BinHex). A conversion either fails with status 2 and no stack, or gives
// a stack whose id counter is the highest id seen; that stack is saved into memory, read
// back and saved again, and both saves must be the same bytes.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_allocation.h"
#include "fuzz_check.h"
#include "fuzz_engine.h"
#include "fuzz_stack_save.h"
#include "platform/services/file_streams.h"
#include "stacks/dispatcher.h"
#include "stacks/hypercard/hypercard_import.h"
#include "stacks/stack.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    QKFuzzEngineInitialize(__builtin_frame_address(0));
    QKStack *first = new QKStack;
    first->assignNameFromCString("Installer");
    QKdispatcher->appendStack(first);
    QKFuzzInstallAllocationBound();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 20))
        return 0;
    QKMemoryFileHandle stream(data, uint32_t(size));
    QKStringRef path = nullptr;
    CHECK(QKStringCreateWithCString("folder/fuzzed.stack", path));
    QKStack *stack = nullptr;
    uint32_t status = QKHyperCardStackImport(path, &stream, stack);
    QKValueRelease(path);
    CHECK(status == kQKHyperCardOk || status == kQKHyperCardRefused);
    CHECK((status == kQKHyperCardOk) == (stack != nullptr));
    CHECK(QKhypercard.log.rfind("Loading stack folder/fuzzed.stack...", 0) == 0);
    if (stack == nullptr)
        return 0;
    CHECK(stack->getId() == QKhypercard.highest_id);
    CHECK(stack->getCards() != nullptr);
    std::string first = QKFuzzSaveStack(stack, 7000);
    QKFileHandle *in = QKSystemOpenMemoryFile(first.data(), uint32_t(first.size()));
    QKStack *reread = nullptr;
    CHECK(QKdispatcher->readStackFromStream(in, reread) == 0);
    QKSystemCloseFile(in);
    std::string second = QKFuzzSaveStack(reread, 7000);
    CHECK(first == second);
    QKdispatcher->destroyStack(reread, true);
    delete stack;
    return 0;
}
