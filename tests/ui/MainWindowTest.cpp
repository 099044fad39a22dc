// The window on the stand-in kit, found by its component names, drawn off screen.
#include "form/WindowFlows.h"
#include "support/TestSupport.h"
#include "ui/Main.h"
#include "ui/ParamsF.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>
#include <QtTest>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace odslift;
using namespace odslift::test;
using odslift::ui::TMainForm;

namespace {

std::vector<QTimer*> pendingWatchers;

// Runs `act` on the next modal dialog that opens (the code that opens it blocks meanwhile).
void OnNextModal(std::function<void(QWidget*)> act) {
    auto* timer = new QTimer;
    pendingWatchers.push_back(timer);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            timer->stop();
            std::erase(pendingWatchers, timer);
            timer->deleteLater();
            act(w);
        }
    });
    timer->start();
}

// Lets the event loop go idle once, as it does between a person's actions.
void Idle() {
    QEventLoop loop;
    QTimer::singleShot(30, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDir> dir;
    std::unique_ptr<ScopedCwd> cwd;
    std::unique_ptr<ScopedEnv> comspec;
    std::unique_ptr<ScopedEnv> tmpdir;

    std::string Folder() const { return dir->Path() + "/"; }
    std::unique_ptr<TMainForm> Start() {
        auto form = std::make_unique<TMainForm>(Folder());
        form->Logic().OpenFolder = [](const std::string&) {};
        form->show();
        // The start-up scan runs once the window is on screen; wait for its end.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!form->StartupDone() && std::chrono::steady_clock::now() < until)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!form->StartupDone())
            qFatal("the start-up scan did not end");
        return form;
    }
    template <typename T> static T* Find(TMainForm& f, const char* name) {
        T* w = f.findChild<T*>(QString::fromLatin1(name));
        if (!w)
            qFatal("no component %s", name);
        return w;
    }
    void DemoFolder() {
        LayOutKit(dir->Path());
        MakeStandInDatabase("SECURITY.FDB", 11, 2);
        MakeStandInDatabase("klienci.fdb", 12, 0, "klienci");
        MakeStandInDatabase("4_0/magazyn.fdb", 13, 0, "magazyn");
        WriteFile("odslift.ini", "DefaultAdminPassword=geheim\r\n");
    }

private slots:
    void init() {
        dir = std::make_unique<TempDir>();
        cwd = std::make_unique<ScopedCwd>(dir->Path());
        // The scripts of this test's runs in a temporary folder of their own (see KitWorkspace).
        fs::create_directories(dir->Path() + "/.tmp");
        tmpdir = std::make_unique<ScopedEnv>("TMPDIR", dir->Path() + "/.tmp");
        comspec = std::make_unique<ScopedEnv>("COMSPEC", InterpreterPath());
    }
    void cleanup() {
        tmpdir.reset();
        for (QTimer* t : pendingWatchers)
            delete t;
        pendingWatchers.clear();
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        comspec.reset();
        cwd.reset();
        dir.reset();
    }

    void startsWithoutAKit() {
        MakeStandInDatabase("klienci.fdb", 12, 0);
        auto form = Start();
        QCOMPARE(Find<QListWidget>(*form, "CheckListBoxFiles")->count(), 0);
        Idle();
        QCOMPARE(Find<QLabel>(*form, "LabelChecked")->text(), QStringLiteral("0"));
        // The log says why the list is empty, in one line below its first empty one.
        const QString log = Find<QPlainTextEdit>(*form, "MemoInfo")->toPlainText();
        QCOMPARE(log.count(QLatin1Char('\n')), 1);
        QVERIFY(log.startsWith(QStringLiteral("\nW katalogu roboczym ")));
        QVERIFY(log.contains(QStringLiteral("2_5, 3_0, 4_0 i 5_0")));
    }

    void showsTheWindowBeforeTheScan() {
        DemoFolder();
        TMainForm form(Folder());
        form.show();
        // On screen, empty: the scan runs from the event loop, once the window can paint.
        QVERIFY(form.isVisible());
        QVERIFY(!form.StartupDone());
        QCOMPARE(Find<QListWidget>(form, "CheckListBoxFiles")->count(), 0);
        QStringList rows;
        auto* row = Find<QLabel>(form, "LabelProgress");
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!row->text().isEmpty() && (rows.isEmpty() || rows.back() != row->text()))
                rows << row->text();
        });
        watch.start(1);
        QTRY_VERIFY_WITH_TIMEOUT(form.StartupDone(), 60000);
        QCOMPARE(Find<QListWidget>(form, "CheckListBoxFiles")->count(), 3);
        QVERIFY(!rows.isEmpty());
        QVERIFY2(rows.front().startsWith(QStringLiteral("Szukanie baz: ")),
                 qPrintable(rows.front()));
        QVERIFY(row->text().isEmpty());
    }

    void startsInADemoFolder() {
        DemoFolder();
        auto form = Start();
        auto* list = Find<QListWidget>(*form, "CheckListBoxFiles");
        QCOMPARE(list->count(), 3);
        QStringList texts;
        for (int i = 0; i < list->count(); ++i) {
            texts << list->item(i)->text();
            QCOMPARE(list->item(i)->checkState(), Qt::Checked);
        }
        QVERIFY(texts.contains(QStringLiteral("SECURITY.FDB\t  [FB2]")));
        QVERIFY(texts.contains(QStringLiteral("4_0/magazyn.fdb\t  [FB4]")));
        Idle();
        QCOMPARE(Find<QLabel>(*form, "LabelChecked")->text(), QStringLiteral("3"));
        QVERIFY(Find<QLabel>(*form, "LabelChecked")->font().bold());
        QVERIFY(Find<QLabel>(*form, "LabelCopyUsers")->font().pixelSize() <
                form->font().pixelSize());
        QCOMPARE(form->windowTitle(), QStringLiteral("OdsLift"));
        // The layout's 365 x 632 and the progress row below it, empty when nothing runs.
        QCOMPARE(Find<QWidget>(*form, "ClientArea")->size(), QSize(365, 650));
        QCOMPARE(Find<QLabel>(*form, "LabelProgress")->geometry().top(), 632);
        QVERIFY(Find<QLabel>(*form, "LabelProgress")->text().isEmpty());
        // Anchors: the log stretches, the buttons keep their distance to the bottom.
        auto* memo = Find<QPlainTextEdit>(*form, "MemoInfo");
        auto* button = Find<QPushButton>(*form, "BitBtnExecute");
        form->resize(form->width() + 100, form->height() + 50);
        QTRY_COMPARE(memo->size(), QSize(449, 191));
        QCOMPARE(button->pos(), QPoint(8, 652));
        QCOMPARE(list->width(), 449);
    }

    // Every menu item and every control that gives a command reaches its handler in the form.
    void eventsReachTheirHandlers() {
        DemoFolder();
        auto form = Start();
        auto& engine = form->Engine();
        const auto checkedCodes = [&engine] {
            QList<int> codes;
            for (int i = 0; i < engine.Catalogue().Count(); ++i)
                if (engine.Catalogue().Entry(i).Checked)
                    codes << TagNumber(engine.Catalogue().Entry(i).Code);
            return codes;
        };
        const auto trigger = [&](const char* name) { Find<QAction>(*form, name)->trigger(); };
        trigger("MenuItemUncheckAll");
        QVERIFY(checkedCodes().isEmpty());
        trigger("MenuItemCheck40");
        QCOMPARE(checkedCodes(), QList<int>{4});
        trigger("MenuItemCheckAll");
        QCOMPARE(checkedCodes().size(), 3);
        QString shown;
        OnNextModal([&](QWidget* w) {
            shown = w->objectName() + "|" + w->windowTitle();
            qobject_cast<QDialog*>(w)->accept();
        });
        trigger("Informacja1");
        QCOMPARE(shown, QStringLiteral("InformationBox|Informacja"));

        Find<QCheckBox>(*form, "CheckBoxBackupLog")->click();
        QVERIFY(engine.Settings().WriteBackupLog);
        Find<QCheckBox>(*form, "CheckBoxCopyUsers")->click();
        QVERIFY(engine.Settings().CopyUsers);
        Find<QCheckBox>(*form, "CheckBoxPassTxt")->click();
        QVERIFY(!engine.Settings().WritePassFile);

        // The 2.5 button asks for the server's password in the toolkit's input box.
        QString prompt;
        OnNextModal([&](QWidget* w) {
            auto* box = qobject_cast<QInputDialog*>(w);
            QVERIFY(box);
            prompt = box->windowTitle() + "|" + box->labelText();
            QCOMPARE(box->textEchoMode(), QLineEdit::Password);
            box->setTextValue(QStringLiteral("typed"));
            box->accept();
        });
        Find<QRadioButton>(*form, "RadioDestVer0")->click();
        QCOMPARE(engine.Settings().FPassword25, std::string("typed"));
        QCOMPARE(prompt,
                 QStringLiteral("Downgrade do wersji 2_5|Downgrade do wersji 2_5 musi być "
                                "wykonywany przy uruchomionym serwerze Firebird2.5.\nJeśli "
                                "serwer jest uruchomiony wprowadź hasło do użytkownika SYSDBA:"));
        Find<QRadioButton>(*form, "RadioDestVer2")->click();
        QCOMPARE(engine.Settings().Target, TargetVersion::Fb40);
        QCOMPARE(Find<QCheckBox>(*form, "CheckBoxCopyUsers")->text(),
                 QStringLiteral(
                     "Utwórz plik z security4.fdb i kopiuj użytkowników z bazy security.fdb"));

        trigger("MenuItemClear");
        QCOMPARE(Find<QListWidget>(*form, "CheckListBoxFiles")->count(), 0);
        trigger("Odczytajbazyzpodkatalogwprogramumigracji2530401");
        QCOMPARE(Find<QListWidget>(*form, "CheckListBoxFiles")->count(), 3);
        Find<QPushButton>(*form, "BitBtn2")->click();
        QVERIFY(!form->isVisible());
    }

    // What the form sets through the view runs no handler: a check box the form clears, a
    // radio button it selects, a box it checks.
    void aProgrammaticChangeRunsNoHandler() {
        LayOutKit(dir->Path());
        auto form = Start();
        // Without SECURITY.FDB the form clears the box the user checked and says why, once.
        int boxes = 0;
        QString text;
        std::function<void(QWidget*)> answer = [&](QWidget* w) {
            ++boxes;
            text = w->windowTitle() + "|" + static_cast<QMessageBox*>(w)->text();
            qobject_cast<QDialog*>(w)->accept();
            OnNextModal(answer); // a second box would be answered and counted too
        };
        OnNextModal(answer);
        Find<QCheckBox>(*form, "CheckBoxCopyUsers")->click();
        QTest::qWait(200);
        QCOMPARE(boxes, 1);
        QCOMPARE(text, QStringLiteral(
                           "Informacja|Opcja niedostępna w przypadku braku pliku SECURITY.FDB.\n"
                           "Plik z użytkownikami generowany jest z pliku SECURITY.FDB "
                           "znajdującego się w głównym katalogu programu ODSLIFT."));
        QVERIFY(!Find<QCheckBox>(*form, "CheckBoxCopyUsers")->isChecked());
        for (QTimer* t : pendingWatchers)
            delete t;
        pendingWatchers.clear();

        form::IMainView& view = *form;
        view.SetChecked(form::TCheckBox::CopyUsers, true);
        view.SetChecked(form::TCheckBox::BackupLog, true);
        QVERIFY(Find<QCheckBox>(*form, "CheckBoxCopyUsers")->isChecked());
        QVERIFY(!form->Engine().Settings().CopyUsers);
        QVERIFY(!form->Engine().Settings().WriteBackupLog);
        form->SetRadioIndex(0); // no password box, no change of target
        QVERIFY(Find<QRadioButton>(*form, "RadioDestVer0")->isChecked());
        QCOMPARE(form->Engine().Settings().Target, TargetVersion::Fb50);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    void rightClickAndDisabledEntries() {
        LayOutKit(dir->Path());
        auto form = Start();
        auto* list = Find<QListWidget>(*form, "CheckListBoxFiles");
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, QPoint(50, 5));
        QCOMPARE(list->count(), 0);
        MakeStandInDatabase("a.fdb", 11, 2);
        MakeStandInDatabase("b.fdb", 13, 1);
        form::ScanProgramFolders(form->Engine(), form->Logic()); // both checked
        QCOMPARE(list->count(), 2);
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, QPoint(50, 5));
        QCOMPARE(form->Engine().Catalogue().CheckedCount(), 0);
        QCOMPARE(list->item(0)->checkState(), Qt::Unchecked);
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, QPoint(50, 5));
        QCOMPARE(form->Engine().Catalogue().CheckedCount(), 2);

        // The user toggles an enabled entry's box, never a disabled one's.
        form->Engine().ChangeSettings([](TConversionSettings& s) { s.FPassword25.clear(); });
        OnNextModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
        Find<QRadioButton>(*form, "RadioDestVer0")->click();
        const int v5 = form->Engine().Catalogue().Entry(0).Code == VersionCode::Fb5 ? 0 : 1;
        const int v2 = 1 - v5;
        auto clickBox = [&](int row) {
            const QRect r = list->visualItemRect(list->item(row));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              QPoint(r.left() + 10, r.center().y()));
        };
        QVERIFY(!form->Engine().Catalogue().Entry(v5).Checked);
        clickBox(v5);
        QVERIFY(!form->Engine().Catalogue().Entry(v5).Checked);
        QVERIFY(form->Engine().Catalogue().Entry(v2).Checked);
        clickBox(v2);
        QVERIFY(!form->Engine().Catalogue().Entry(v2).Checked);
        Idle();
        QCOMPARE(Find<QLabel>(*form, "LabelChecked")->text(), QStringLiteral("0"));
    }

    void parametersDialog() {
        auto form = Start();
        auto* menuAction = form->findChild<QAction*>(QStringLiteral("Parametry1"));
        QVERIFY(menuAction);
        auto edit = [&](std::function<void(QDialog*, QLineEdit*, QLineEdit*)> act) {
            OnNextModal([act](QWidget* w) {
                auto* d = qobject_cast<QDialog*>(w);
                QCOMPARE(d->windowTitle(), QStringLiteral("Parametry"));
                act(d, d->findChild<QLineEdit*>(QStringLiteral("LabeledEditBackup")),
                    d->findChild<QLineEdit*>(QStringLiteral("LabeledEditRestore")));
            });
            menuAction->trigger();
        };
        QString shownBackup, shownRestore;
        // Cancel keeps the old values.
        edit([&](QDialog* d, QLineEdit* b, QLineEdit* r) {
            shownBackup = b->text();
            shownRestore = r->text();
            b->setText("-ig");
            r->setText("");
            d->findChild<QPushButton*>(QStringLiteral("BitBtn2"))->click();
        });
        QCOMPARE(shownBackup, QString());
        QCOMPARE(shownRestore, QStringLiteral("-fix_fss_m WIN1250"));
        QCOMPARE(form->Engine().Settings().Switches.RestoreParams,
                 std::string("-fix_fss_m WIN1250"));
        // OK with an emptied restore field.
        edit([&](QDialog* d, QLineEdit*, QLineEdit* r) {
            r->setText("");
            d->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
        });
        QCOMPARE(form->Engine().Settings().Switches.RestoreParams, std::string());
        // Enter in a field stores both texts, as typed.
        edit([&](QDialog*, QLineEdit* b, QLineEdit* r) {
            b->setText(" -ig -nt ");
            r->setText("-fix_fss_d WIN1250");
            QTest::keyClick(r, Qt::Key_Return);
        });
        QCOMPARE(form->Engine().Settings().Switches.BackupParams, std::string(" -ig -nt "));
        QCOMPARE(form->Engine().Settings().Switches.RestoreParams,
                 std::string("-fix_fss_d WIN1250"));
        // Esc and the title bar's close store nothing.
        edit([&](QDialog*, QLineEdit* b, QLineEdit*) {
            b->setText("changed");
            QTest::keyClick(b, Qt::Key_Escape);
        });
        edit([&](QDialog* d, QLineEdit* b, QLineEdit*) {
            b->setText("changed");
            d->close();
        });
        QCOMPARE(form->Engine().Settings().Switches.BackupParams, std::string(" -ig -nt "));
        // The result check's box, off at first; OK with it checked keeps it.
        bool shownVerify = true;
        edit([&](QDialog* d, QLineEdit*, QLineEdit*) {
            auto* box = d->findChild<QCheckBox*>(QStringLiteral("CheckBoxVerify"));
            shownVerify = box->isChecked();
            QCOMPARE(box->text(), QStringLiteral("Sprawdzaj wyniki (wersja i liczba wierszy)"));
            box->click();
            d->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
        });
        QVERIFY(!shownVerify);
        QVERIFY(form->Engine().Settings().VerifyResults);
        QVERIFY(ReadFile("odslift.ini").find("SprawdzajWyniki=1") != std::string::npos);
    }

    // The system's request to end (SIGTERM) while the start-up scan probes: the program ends
    // with status 130, as it does during a conversion, once the scan has listed what it probed.
    void terminationDuringTheStartUpScan() {
        DemoFolder();
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            // Every probe takes its time, so the scan is still running when it is asked.
            ::setenv("ODSLIFT_STANDIN_SLEEP_MS", "3000", 1);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            ::execl(ODSLIFT_APP, ODSLIFT_APP, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // The scan's tools run beside the program.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (ProcessesIn(dir->Path()).size() < 2 && std::chrono::steady_clock::now() < until)
            QTest::qWait(20);
        QVERIFY(ProcessesIn(dir->Path()).size() >= 2);
        ::kill(pid, SIGTERM);
        int status = 0;
        pid_t ended = 0;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 &&
               std::chrono::steady_clock::now() < limit)
            QTest::qWait(20);
        if (ended != pid)
            ::kill(pid, SIGKILL);
        QCOMPARE(ended, pid);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 130);
    }

    void conversionThroughTheButton() {
        DemoFolder();
        auto form = Start();
        auto* button = Find<QPushButton>(*form, "BitBtnExecute");
        bool closed = true, buttonEnabledMeanwhile = false;
        QString captionMeanwhile;
        // A close request while the conversion runs asks first; "Nie" changes nothing, and the
        // next request asks again.
        int asked = 0;
        QTimer::singleShot(0, form.get(), [&] {
            buttonEnabledMeanwhile = button->isEnabled();
            captionMeanwhile = button->text();
            bool any = false;
            for (int i = 0; i < 3; ++i) {
                OnNextModal([&asked](QWidget* box) {
                    QCOMPARE(box->objectName(), QStringLiteral("CloseQuestion"));
                    QVERIFY(static_cast<QMessageBox*>(box)->text() ==
                            QStringLiteral("Trwa konwersja. Przerwać ją i zamknąć program?"));
                    ++asked;
                    for (QAbstractButton* b : static_cast<QMessageBox*>(box)->buttons())
                        if (b->text() == QStringLiteral("Nie"))
                            b->click();
                });
                // The "Zamknij" button twice, then the title bar's close.
                if (i < 2)
                    Find<QPushButton>(*form, "BitBtn2")->click();
                else
                    any |= form->close();
            }
            closed = any || !form->isVisible();
        });
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!closed);
        QCOMPARE(asked, 3);
        QVERIFY(buttonEnabledMeanwhile);
        QCOMPARE(captionMeanwhile, QStringLiteral("Przerwij"));
        QVERIFY(form->isVisible());
        QVERIFY(button->isEnabled());
        QCOMPARE(button->text(), QStringLiteral("Konwertuj"));
        // The log shows every line the form sent, below its first, empty one: the ways down
        // that the kit offers, said at start (and, on a machine of more cores, that its 5.0
        // engine allows one worker), then the run.
        const QString log = Find<QPlainTextEdit>(*form, "MemoInfo")->toPlainText();
        QStringList lines = log.split(QLatin1Char('\n'));
        lines.removeIf(
            [](const QString& l) { return l.contains(QStringLiteral("MaxParallelWorkers")); });
        QVERIFY2(lines.size() > 3 && lines[0].isEmpty() &&
                     lines[1].startsWith(
                         QStringLiteral("Zestaw narzędzi przenosi bazy do starszych wersji: ")) &&
                     lines[2] == QStringLiteral("Usuwanie plików z katalogu \"wynik\""),
                 qPrintable(log));
        QVERIFY(log.endsWith(QStringLiteral("Konwwersja zakończona")));
        QVERIFY(form->close()); // no longer busy
    }

    // After the run: each row's outcome beside its tag, a failed one's reason in its tooltip and,
    // while it is selected, on the line under the list.
    void outcomesInTheList() {
        DemoFolder();
        auto form = Start();
        auto* list = Find<QListWidget>(*form, "CheckListBoxFiles");
        QVERIFY(list->count() > 1);
        const QString gone = list->item(0)->text().section(QLatin1Char('\t'), 0, 0);
        QVERIFY(QFile::remove(gone));
        QTest::mouseClick(Find<QPushButton>(*form, "BitBtnExecute"), Qt::LeftButton);
        QVERIFY2(list->item(0)->text().endsWith(QStringLiteral("  błąd")),
                 qPrintable(list->item(0)->text()));
        QCOMPARE(list->item(0)->toolTip(), QStringLiteral("pliku już nie ma"));
        QVERIFY2(list->item(1)->text().endsWith(QStringLiteral("  przekonwertowana")),
                 qPrintable(list->item(1)->text()));
        list->setCurrentRow(0);
        auto* line = Find<QLabel>(*form, "LabelOutcome");
        QCOMPARE(line->text(), QStringLiteral("błąd: pliku już nie ma"));
        QVERIFY(line->isVisible());
        list->setCurrentRow(1);
        QCOMPARE(line->text(), QStringLiteral("przekonwertowana"));
    }

    // A long run: the event loop goes on, the row shows progress, and "Przerwij" or the close
    // question's "Tak" end the run.
    void longRunStaysAliveAndStops_data() {
        QTest::addColumn<bool>("byClosing");
        QTest::newRow("Przerwij") << false;
        QTest::newRow("close, Tak") << true;
    }
    void longRunStaysAliveAndStops() {
        QFETCH(bool, byClosing);
        DemoFolder();
        ScopedEnv stall("ODSLIFT_STANDIN_STALL_RESTORE", std::string("1"));
        auto form = Start();
        auto* button = Find<QPushButton>(*form, "BitBtnExecute");
        auto* row = Find<QLabel>(*form, "LabelProgress");
        int ticks = 0;
        QTimer ticker;
        ticker.setInterval(10);
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start();
        QString rowMeanwhile;
        // Once the row shows the stalled restore (and half a second has passed), stop it.
        QElapsedTimer clock;
        clock.start();
        QTimer watcher;
        watcher.setInterval(20);
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            if (row->text().isEmpty() || clock.elapsed() < 500)
                return;
            watcher.stop();
            rowMeanwhile = row->text();
            if (!byClosing) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
            OnNextModal([](QWidget* box) {
                for (QAbstractButton* b : static_cast<QMessageBox*>(box)->buttons())
                    if (b->text() == QStringLiteral("Tak"))
                        b->click();
            });
            form->close();
        });
        watcher.start();
        QTest::mouseClick(button, Qt::LeftButton);
        // The loop ran all along (it would not tick at all while a blocking run waited).
        QVERIFY2(ticks > 5, qPrintable(QString::number(ticks)));
        QVERIFY2(rowMeanwhile.startsWith(QStringLiteral("1 z 3  ")), qPrintable(rowMeanwhile));
        QVERIFY(row->text().isEmpty());
        const QString log = Find<QPlainTextEdit>(*form, "MemoInfo")->toPlainText();
        QVERIFY(log.contains(QStringLiteral(
            "Konwersja przerwana przez użytkownika.\nPrzekonwertowane bazy: 0 z 1\n")));
        QVERIFY(log.endsWith(QStringLiteral("Konwwersja zakończona")));
        QCOMPARE(log.count(QString(38, QLatin1Char('='))), 1); // the others never started
        QCOMPARE(form->isVisible(), !byClosing);
        QCOMPARE(button->text(), QStringLiteral("Konwertuj"));
    }

    // Every caption fits its component in the window's face.
    void captionsFit() {
        DemoFolder();
        auto form = Start();
        auto* params = new odslift::ui::TFormParams(form.get(), {"", "-fix_fss_m WIN1250", false});
        QCOMPARE(params->font(), form->font());
        for (QWidget* window : std::initializer_list<QWidget*>{form.get(), params}) {
            for (QWidget* w : window->findChildren<QWidget*>()) {
                if (w->objectName().isEmpty() || w->objectName() == "LabelChecked" ||
                    w->objectName() == "LabelProgress")
                    continue;
                // The room a caption needs: its text, and for a push button a margin on each
                // side, for a check box or radio button its indicator and the gap after it.
                QString text;
                int extra = 0;
                if (auto* l = qobject_cast<QLabel*>(w); l && !l->wordWrap()) {
                    text = l->text();
                } else if (auto* b = qobject_cast<QPushButton*>(w)) {
                    text = b->text();
                    extra = 2 * w->style()->pixelMetric(QStyle::PM_ButtonMargin);
                } else if (auto* c = qobject_cast<QAbstractButton*>(w)) {
                    text = c->text();
                    extra = c->sizeHint().width() - w->fontMetrics().horizontalAdvance(text);
                }
                const int needs = w->fontMetrics().horizontalAdvance(text) + extra;
                if (text.isEmpty())
                    continue;
                QVERIFY2(needs <= w->width(),
                         qPrintable(w->objectName() + ": " + text + " needs " +
                                    QString::number(needs) + " of " + QString::number(w->width()) +
                                    " in " + w->font().family()));
            }
        }
        // The word-wrapped warning fits its two lines.
        auto* warning = Find<QLabel>(*form, "LabelCopyUsers");
        QVERIFY(warning->heightForWidth(warning->width()) <= warning->height());
        // Red while it applies, greyed when it does not.
        QVERIFY(!warning->isEnabled());
        QVERIFY(warning->palette().color(QPalette::Disabled, QPalette::WindowText) !=
                QColor(Qt::red));
        QCOMPARE(warning->palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::red));
        delete params;
    }

    void failureInAHandlerShowsAMessage() {
        LayOutKit(dir->Path());
        MakeStandInDatabase("a.fdb", 12, 0);
        auto form = Start();
        // A file where the results folder must be: the conversion fails with a message.
        WriteFile("wynik", "not a folder");
        fs::permissions(dir->Path(), fs::perms::owner_all);
        QString shown;
        OnNextModal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            QVERIFY(box);
            shown = box->text();
            box->accept();
        });
        QTest::mouseClick(Find<QPushButton>(*form, "BitBtnExecute"), Qt::LeftButton);
        QVERIFY2(shown.contains(QStringLiteral("wynik")), qPrintable(shown));
        QVERIFY(form->isVisible());
        QVERIFY(Find<QPushButton>(*form, "BitBtnExecute")->isEnabled());
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
