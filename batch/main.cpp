// odslift-batch: the conversion of the window's "Konwertuj" from a shell, without a display:
// the same engine, plan, results folder and commands, with conversions side by side, a check
// of every result and a report a script can read. main parses the command line, sets up the
// process and hands over to the run.
#include "Options.h"
#include "Run.h"
#include "platform/Platform.h"

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;
using namespace odslift;
using namespace odslift::batch;

int main(int argc, char** argv) {
    platform::EnsureStandardDescriptors();
    Options o;
    {
        const ParseOutcome parsed =
            ParseOptions(std::vector<std::string>(argv + 1, argv + argc), o);
        std::fputs(parsed.out.c_str(), stdout);
        std::fputs(parsed.err.c_str(), stderr);
        if (parsed.exitStatus)
            return *parsed.exitStatus;
    }
    if (!platform::GetEnv("COMSPEC"))
        platform::SetEnv("COMSPEC", platform::DefaultInterpreter(platform::ProgramFolder()));
    // The sources and the report are named before the working directory moves to the kit.
    for (auto& p : o.paths)
        p = platform::FullPath(p);
    const std::string reportFile = o.report.empty() ? std::string() : platform::FullPath(o.report);
    if (!o.kit.empty()) {
        std::error_code ec;
        fs::current_path(fs::path(o.kit), ec);
        if (ec)
            return Usage("cannot work in '" + o.kit + "': " + platform::SystemErrorText(ec));
    }
    return BatchJob(o, reportFile).Run();
}
