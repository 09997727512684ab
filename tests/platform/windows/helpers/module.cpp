// A library for the module-loading tests: one export that tells it apart from any other.
extern "C" __declspec(dllexport) int QKTestModuleAnswer() {
    return 42;
}
