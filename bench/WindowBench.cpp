// The window's event loop during a real conversion: a 10 ms timer ticks in the window's loop
// while a real Firebird 3 database of about 200 MB is converted to 5.0 through the button, and
// the longest gap between two ticks is reported (goal <= 100 ms). Nothing here asserts a time.
//   odslift-bench-window [MB]
#include "support/TestSupport.h"
#include "ui/Main.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;
using namespace odslift;
using namespace odslift::test;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int megabytes = argc > 1 ? std::atoi(argv[1]) : 200;
    if (RealKitsFolder().empty()) {
        std::printf("window: skipped, %s\n", RealKitsMissingText().c_str());
        return 0;
    }
    TempDir dir;
    LayOutRealKit(dir.Path());
    ScopedCwd cwd(dir.Path());
    ScopedEnv comspec("COMSPEC", InterpreterPath());
    const int rows = megabytes * 1024 / 2;
    MakeRealFb3Database(dir / "big.fdb",
                        "CREATE TABLE T (ID INTEGER, TXT VARCHAR(2000) CHARACTER SET WIN1250);\n"
                        "SET TERM ^;\nEXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < " +
                            std::to_string(rows) +
                            ") DO BEGIN INSERT INTO T VALUES (:I, LPAD('zażółć ' || :I, 1900, "
                            "UUID_TO_CHAR(GEN_UUID()))); I = I + 1; END END^\nSET TERM ;^\n");
    ui::TMainForm form(dir.Path() + "/");
    form.Engine().OpenFolder = [](const std::string&) {};
    form.show();
    double longest = 0;
    long ticks = 0;
    auto last = Clock::now();
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        if (ticks++ > 0)
            longest = std::max(longest, std::chrono::duration<double>(now - last).count());
        last = now;
    });
    auto* button = form.findChild<QPushButton*>(QStringLiteral("BitBtnExecute"));
    const auto start = Clock::now();
    QTimer::singleShot(0, [&] {
        while (!form.StartupDone()) // the start-up scan, once the window is shown
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        timer.start();
        last = Clock::now();
        button->click(); // returns when the conversion has ended
        timer.stop();
        app.quit();
    });
    QApplication::exec();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("window: %.0f MB real Firebird 3 database converted through the button in %.2f s  "
                "10 ms timer: %ld ticks, longest gap %.1f ms (goal <= 100)\n",
                static_cast<double>(fs::file_size("big.fdb")) / (1 << 20), seconds, ticks,
                longest * 1e3);
    return 0;
}
