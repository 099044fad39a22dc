// OdsLift: initialises the application, creates the main window and runs the event loop.
// The program takes no command-line options.
#include "platform/Platform.h"
#include "ui/Main.h"

#include <QApplication>

int main(int argc, char** argv) {
    // Started with a standard descriptor closed (some launchers and services do that), the
    // first pipe would take its number and every tool would read or write the wrong end.
    odslift::platform::EnsureStandardDescriptors();
    // Every tool runs through the interpreter that COMSPEC names. Linux has none, so the one
    // installed beside the program stands in when the variable is unset.
    if (odslift::HostOs == odslift::OsType::Posix && !odslift::platform::GetEnv("COMSPEC"))
        odslift::platform::SetEnv("COMSPEC",
                                  odslift::platform::DefaultInterpreter(odslift::platform::ProgramFolder()));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("OdsLift"));
    odslift::ui::TMainForm form;
    form.setObjectName(QStringLiteral("MainForm"));
    form.show();
    return QApplication::exec();
}
