// A library of the tests' own that nothing on the system provides, for a program that needs it.
#ifdef _WIN32
#define ODSLIFT_EXPORT __declspec(dllexport)
#else
#define ODSLIFT_EXPORT __attribute__((visibility("default")))
#endif

extern "C" ODSLIFT_EXPORT int OdsliftNeededAnswer() {
    return 0;
}
