// OdsLift: initialises the application, creates the main window and runs the event loop.
// The program takes no command-line options.
#include "ui/Main.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QTimer>

#include <atomic>
#include <csignal>

namespace {

std::atomic<bool> terminationAsked{false};

extern "C" void OnTermination(int) {
    terminationAsked = true;
}

} // namespace

int main(int argc, char** argv) {
    // Started with a standard descriptor closed (some launchers and services do that), the
    // first pipe would take its number and every tool would read or write the wrong end.
    odslift::platform::EnsureStandardDescriptors();
    // Every tool runs through the interpreter that COMSPEC names. Linux has none, so the one
    // installed beside the program stands in when the variable is unset.
    if (odslift::HostOs == odslift::OsType::Posix && !odslift::platform::GetEnv("COMSPEC"))
        odslift::platform::SetEnv(
            "COMSPEC", odslift::platform::DefaultInterpreter(odslift::platform::ProgramFolder()));
#ifndef _WIN32
    // SIGTERM and SIGHUP (a closed terminal, a dropped session) end a conversion as a stop
    // does, with its summary, then the program, with status 130. The handler only notes it,
    // from before the window exists; the event loop, which also runs all through a
    // conversion, the start-up scan and every box, acts on it.
    std::signal(SIGTERM, OnTermination);
    std::signal(SIGHUP, OnTermination);
#endif
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("OdsLift"));
    odslift::ui::TMainForm form;
    form.setObjectName(QStringLiteral("MainForm"));
    form.show();
#ifndef _WIN32
    QTimer watch;
    bool told = false;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!terminationAsked)
            return;
        if (form.Logic().Converting()) {
            // The run stops, settles its databases and writes its summary; then the window
            // closes.
            if (!told)
                form.Logic().Terminate();
            told = true;
            return;
        }
        // No run to settle: every event loop ends, an open box's included, and the program
        // with them once the start-up scan (if it runs) has listed what it probed.
        QApplication::exit(130);
    });
    watch.start(100);
#endif
    const int status = QApplication::exec();
    return terminationAsked ? 130 : status;
}
