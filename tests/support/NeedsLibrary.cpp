// A program that needs the tests' own library (Needed.cpp) and finds it nowhere: as a kit's tool
// copied without its DLLs or a wrapper whose library is gone, the system's loader refuses it
// (0xC0000135 on Windows, 127 on POSIX) before it prints anything.
extern "C" int OdsliftNeededAnswer();

int main() {
    return OdsliftNeededAnswer();
}
