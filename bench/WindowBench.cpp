// The window with the real Firebird kits. Nothing here asserts a time.
//   odslift-bench-window convert [MB]  a 10 ms timer ticks in the window's loop while a real
//                                      Firebird 3 database of about MB (200) is converted to 5.0
//                                      through the button; the longest gap between two ticks
//                                      (goal <= 100 ms)
//   odslift-bench-window startup [n]   n (300) real databases of 2.5, 3.0, 4.0 and 5.0 in the
//                                      program folder: the time until the window is first
//                                      painted (goal <= 0.5 s) and until its list is complete,
//                                      against a bash loop of 5_0/bin/gstat -h over the same
//                                      files (goal <= 0.6 on 2 cores)
//   odslift-bench-window               both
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

namespace {

// Counts the paint events that reach a widget.
class PaintWatch : public QObject {
public:
    Clock::time_point first;
    bool painted = false;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && !painted) {
            painted = true;
            first = Clock::now();
        }
        return false;
    }
};

void Startup(QApplication& app, int n) {
    TempDir dir;
    LayOutRealKit(dir.Path());
    ScopedCwd cwd(dir.Path());
    ScopedEnv comspec("COMSPEC", InterpreterPath());
    // One real database of each generation, copied: n files in the program folder and its
    // version folders, as an administrator gathers them.
    std::vector<std::string> files;
    const char* folders[] = {"2_5", "3_0", "4_0", "5_0"};
    for (int v = 2; v <= 5; ++v)
        MakeRealDatabase(v, dir / ("model" + std::to_string(v) + ".src"),
                         "CREATE TABLE T (ID INTEGER);");
    for (int i = 0; i < n; ++i) {
        const int v = 2 + i % 4;
        const std::string f = (i % 2 ? std::string(folders[v - 2]) + "/" : std::string()) + "baza" +
                              std::to_string(i) + ".fdb";
        fs::copy_file(dir / ("model" + std::to_string(v) + ".src"), f);
        files.push_back(f);
    }
    std::string loop = "for f in";
    for (const auto& f : files)
        loop += " " + f;
    loop += "; do 5_0/bin/gstat -h \"$f\" >/dev/null 2>&1; done\n";
    WriteFile("loop.sh", loop);
    // The same calls two at a time, as many as the machine has cores here: the limit of side by
    // side on 2 cores.
    std::string list;
    for (const auto& f : files)
        list += f + "\n";
    WriteFile("files.txt", list);
    const std::string xargs = "xargs -d '\\n' -P2 -n1 5_0/bin/gstat -h < files.txt >/dev/null 2>&1";
    double bash = 1e9, sideBySide = 1e9, painted = 1e9, listed = 1e9;
    int count = 0;
    for (int round = 0; round < 3; ++round) {
        const auto a = Clock::now();
        if (std::system("bash loop.sh") != 0)
            std::printf("startup: the bash loop failed\n");
        bash = std::min(bash, std::chrono::duration<double>(Clock::now() - a).count());
        const auto b = Clock::now();
        // gstat ends with a status of its own for the older generations: not a failure here.
        if (std::system(xargs.c_str()) == -1)
            std::printf("startup: xargs could not be started\n");
        sideBySide = std::min(sideBySide, std::chrono::duration<double>(Clock::now() - b).count());

        const auto start = Clock::now();
        ui::TMainForm form(dir.Path() + "/");
        PaintWatch watch; // the first paint of any of the window's widgets
        app.installEventFilter(&watch);
        form.show();
        while (!form.StartupDone())
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        listed = std::min(listed, std::chrono::duration<double>(Clock::now() - start).count());
        if (watch.painted)
            painted = std::min(painted, std::chrono::duration<double>(watch.first - start).count());
        app.removeEventFilter(&watch);
        count = form.Engine().Catalogue().Count();
    }
    std::printf("startup: %d real databases, %d listed  first paint %.3f s (goal <= 0.5)  list "
                "complete %.2f s  bash gstat -h loop %.2f s  ratio %.3f (goal <= 0.6 on 2 cores)  "
                "xargs -P2 %.2f s  ratio %.3f (goal <= 1.1)\n",
                n, count, painted, listed, bash, listed / bash, sideBySide, listed / sideBySide);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (RealKitsFolder().empty()) {
        std::printf("window: skipped, %s\n", RealKitsMissingText().c_str());
        return 0;
    }
    const std::string what = argc > 1 ? argv[1] : "all";
    const int number = argc > 2 ? std::atoi(argv[2]) : 0;
    if (what == "startup" || what == "all")
        Startup(app, number > 0 ? number : 300);
    if (what != "convert" && what != "all")
        return 0;
    const int megabytes = number > 0 ? number : 200;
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
    form.Logic().OpenFolder = [](const std::string&) {};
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
