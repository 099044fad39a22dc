// OdsLift: initialises the application, creates the main window and runs the event loop.
// The program takes no command-line options.
#include "platform/Platform.h"
#include "ui/Main.h"

#include <QApplication>

int main(int argc, char** argv) {
    // Every tool runs through the interpreter that COMSPEC names. Linux has none, so the one
    // installed beside the program stands in when the variable is unset.
    if (odslift::HostOs == odslift::OsType::Posix && !odslift::platform::GetEnv("COMSPEC"))
        odslift::platform::SetEnv("COMSPEC", odslift::platform::ProgramFolder() + "odslift-cmd");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("OdsLift"));
    odslift::ui::TMainForm form;
    form.setObjectName(QStringLiteral("MainForm"));
    form.show();
    return QApplication::exec();
}
