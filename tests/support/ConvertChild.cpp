// A whole program around the engine, without a window, for the tests that need a real process
// to start with odd descriptors, to move to another folder or to kill: it starts as the
// program does (standard descriptors, the interpreter beside it as COMSPEC), lists the
// databases of its working folder, converts every one of them to the target given as its
// argument (default 3: Firebird 5.0) and prints the log.
#include "form/WindowFlows.h"
#include "odslift/Engine.h"
#include "odslift/Versions.h"
#include "platform/Platform.h"

#include <cstdio>
#include <cstdlib>

using namespace odslift;

namespace {

class PrintingHost : public form::IWindowHost {
public:
    void AppendLog(const std::string& text) override {
        std::printf("%s\n", text.c_str());
        std::fflush(stdout);
    }
    void ProcessPendingEvents() override {}
    void SetBusy(bool) override {}
    void SetWaitCursor(bool) override {}
    void ShowMessageBox(const std::string& caption, const std::string& text, MessageIcon) override {
        std::printf("[%s] %s\n", caption.c_str(), text.c_str());
    }
};

} // namespace

int main(int argc, char** argv) {
    platform::EnsureStandardDescriptors();
    if (!platform::GetEnv("COMSPEC"))
        platform::SetEnv("COMSPEC", platform::DefaultInterpreter(platform::ProgramFolder()));
    PrintingHost host;
    Engine engine(host, platform::FullPath(".") + "/");
    engine.SetTarget(
        TargetNumbered(argc > 1 ? std::atoi(argv[1]) : 3).value_or(TargetVersion::Fb50));
    engine.ReportMissingKit();
    form::ScanProgramFolders(engine, host);
    form::StartConversion(engine, host, {});
    return 0;
}
