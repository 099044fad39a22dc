#include "Main.h"

#include "Anchors.h"
#include "ParamsF.h"
#include "engine/ToolPaths.h"
#include "ui_Main.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QInputDialog>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

namespace odslift::ui {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Message texts use CR LF between lines; the toolkit breaks lines at LF.
QString DisplayText(const std::string& s) {
    return Q(s).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

const char* const InformationText =
    "Przed użyciem programu należy wskazać bazy do konwersji lub konwertowane bazy skopiować do "
    "katalogu z programem migracji - ODSLIFT.\r\n"
    "Do migracji \"w górę\" lub w ramach tej samej wersji bazy, serwer firebird może nie być "
    "uruchomiony. Podczas migracji \"w dół\" do Firebird 2.5 wymagane jest uruchomienie serwera "
    "w wersji Firebird 2.5.\r\n"
    "Przekonwertowane bazy zostaną utworzone w katalogu \"wynik\", który zostanie wyświetlony "
    "po zakończeniu zadania.\r\n"
    "\r\n"
    "Uwaga! Zalecane jest, aby bazy znajdowały się na lokalnych dyskach z uprawnieniem do "
    "zapisu.\r\n"
    "Bazy muszą być dostępne na wyłączność co oznacza, że nie powinny być otwarte przez żaden "
    "inny proces.";

// The progress row under the window's layout: a bar and one line of text.
constexpr int ProgressRowHeight = 18;

QString Duration(std::chrono::steady_clock::time_point since) {
    const auto s = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::steady_clock::now() - since)
                       .count();
    return s >= 3600 ? QStringLiteral("%1:%2:%3")
                           .arg(s / 3600)
                           .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                           .arg(s % 60, 2, 10, QLatin1Char('0'))
                     : QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

QFont WindowFont() {
    // The layout is made for Tahoma 8 pt. Debian's fonts-wine brings a Tahoma of the same
    // metrics; without any Tahoma the system's face at 8 pt comes closest.
    static const bool loaded = [] {
        for (const char* f : {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"})
            if (QFile::exists(QString::fromUtf8(f)))
                QFontDatabase::addApplicationFont(QString::fromUtf8(f));
        return true;
    }();
    (void)loaded;
    QFont face = QApplication::font();
    if (QFontDatabase::families().contains(QStringLiteral("Tahoma")))
        face.setFamily(QStringLiteral("Tahoma"));
#ifdef _WIN32
    face.setPointSize(8);
#else
    // 8 pt is 11 px at 96 dpi. Drawn by FreeType, Tahoma's advances at 11 px run about 2 %
    // wider than the hinted ones of Windows, and the toolkit's check boxes take a few pixels
    // more than the classic ones: at 11 px "Twórz plik backup.log" needs 130 of its 121 pixels.
    // At 10 px every caption of the layout is whole.
    face.setPixelSize(10);
#endif
    return face;
}

TMainForm::TMainForm(std::string programFolder, QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::MainForm>()),
      engine_(*this, std::move(programFolder)) {
    ui_->setupUi(this);
    setFont(WindowFont());
    QFont small = ui_->LabelCopyUsers->font();
    if (small.pixelSize() > 0)
        small.setPixelSize(small.pixelSize() - 1); // 7.5 pt against the window's 8
    else
        small.setPointSizeF(7.5);
    ui_->LabelCopyUsers->setFont(small);
    // Red while it applies; greyed like any disabled text when it does not.
    QPalette red = ui_->LabelCopyUsers->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive})
        red.setColor(group, QPalette::WindowText, Qt::red);
    ui_->LabelCopyUsers->setPalette(red);
    ui_->LabelChecked->adjustSize();
    ui_->CheckBoxBackupLog->setText(ui_->Action1->text());

    // The client area is 365 x 632 below the menu bar, and the progress row below that; the
    // window is centred on the screen.
    progressBar_ = new QProgressBar(ui_->ClientArea);
    progressBar_->setObjectName(QStringLiteral("ProgressBarRun"));
    progressBar_->setGeometry(8, 632, 120, ProgressRowHeight - 4);
    progressBar_->setRange(0, 1000);
    progressBar_->setTextVisible(false);
    progressText_ = new QLabel(ui_->ClientArea);
    progressText_->setObjectName(QStringLiteral("LabelProgress"));
    progressText_->setGeometry(134, 632, 223, ProgressRowHeight - 4);
    ClearProgress();
    resize(365, 632 + ProgressRowHeight + menuBar()->sizeHint().height());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    anchors_ = new TAnchors(ui_->ClientArea, QSize(365, 632 + ProgressRowHeight));
    anchors_->Anchor(ui_->CheckListBoxFiles, AnchorLeft | AnchorTop | AnchorRight);
    anchors_->Anchor(ui_->RadioGroupDestVer, AnchorLeft | AnchorTop | AnchorRight);
    anchors_->Anchor(ui_->MemoInfo, AnchorLeft | AnchorTop | AnchorRight | AnchorBottom);
    anchors_->Anchor(ui_->BitBtnExecute, AnchorLeft | AnchorBottom);
    anchors_->Anchor(ui_->BitBtn2, AnchorLeft | AnchorBottom);
    anchors_->Anchor(progressBar_, AnchorLeft | AnchorBottom);
    anchors_->Anchor(progressText_, AnchorLeft | AnchorRight | AnchorBottom);

    // The four "Zaznacz bazy" items share one handler, which reads the code from the tag.
    ui_->MenuItemCheck25->setData(2);
    ui_->MenuItemCheck30->setData(3);
    ui_->MenuItemCheck40->setData(4);
    ui_->MenuItemCheck50->setData(5);
    for (QAction* a : {ui_->MenuItemCheck25, ui_->MenuItemCheck30, ui_->MenuItemCheck40,
                       ui_->MenuItemCheck50})
        connect(a, &QAction::triggered, this, [this, a] { Handle([this, a] { MenuItemCheck40Click(a); }); });
    auto on = [this](QAction* a, void (TMainForm::*handler)()) {
        connect(a, &QAction::triggered, this, [this, handler] { Handle([this, handler] { (this->*handler)(); }); });
    };
    on(ui_->Wskabazy1, &TMainForm::Wskabazy1Click);
    on(ui_->Dodajbazyzkataloguipodkatalogw1, &TMainForm::Dodajbazyzkataloguipodkatalogw1Click);
    on(ui_->Odczytajbazyzpodkatalogwprogramumigracji2530401,
       &TMainForm::Odczytajbazyzpodkatalogwprogramumigracji2530401Click);
    on(ui_->MenuItemCheckAll, &TMainForm::MenuItemCheckAllClick);
    on(ui_->MenuItemUncheckAll, &TMainForm::MenuItemUncheckAllClick);
    on(ui_->MenuItemClear, &TMainForm::MenuItemClearClick);
    on(ui_->Parametry1, &TMainForm::Parametry1Click);
    on(ui_->Informacja1, &TMainForm::Informacja1Click);
    on(ui_->Action1, &TMainForm::Action1Execute);

    connect(ui_->BitBtnExecute, &QPushButton::clicked, this, [this] { Handle([this] { BitBtnExecuteClick(); }); });
    connect(ui_->BitBtn2, &QPushButton::clicked, this, &QWidget::close);
    ui_->CheckListBoxFiles->viewport()->installEventFilter(this);
    connect(ui_->CheckListBoxFiles, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* item) { Handle([this, item] { CheckListBoxFilesItemChanged(item); }); });

    auto* group = new QButtonGroup(this);
    group->setObjectName(QStringLiteral("RadioGroupDestVerButtons"));
    const QList<QRadioButton*> radios = {ui_->RadioDestVer0, ui_->RadioDestVer1,
                                         ui_->RadioDestVer2, ui_->RadioDestVer3};
    for (int i = 0; i < radios.size(); ++i)
        group->addButton(radios[i], i);
    // Selecting the target already selected changes nothing, so only a change counts.
    connect(group, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked && id != targetIndex_)
            Handle([this, id] { RadioGroupDestVerClick(id); });
    });
    connect(ui_->CheckBoxCopyUsers, &QCheckBox::clicked, this,
            [this] { Handle([this] { CheckBoxCopyUsersClick(); }); });
    connect(ui_->CheckBoxBackupLog, &QCheckBox::toggled, this,
            [this](bool c) { engine_.Settings.WriteBackupLog = c; });
    connect(ui_->CheckBoxPassTxt, &QCheckBox::toggled, this,
            [this](bool c) { engine_.Settings.WritePassFile = c; });
    // The checked-count label is refreshed whenever the application becomes idle.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            [this] { Action1Update(); });

    engine_.Settings.DefaultAdminPassword =
        ReadDefaultAdminPassword(engine_.ProgramFolder() + SettingsFileName);
    engine_.Catalogue.OnChanged = [this] { RedrawCheckList(); };
    FormCreate();
}

TMainForm::~TMainForm() {
    engine_.Catalogue.OnChanged = nullptr;
    FormDestroy();
}

void TMainForm::Handle(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        ShowException(e);
    } catch (...) {
        ShowException(std::runtime_error("Nieznany błąd"));
    }
}

void TMainForm::ShowException(const std::exception& e) {
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(),
                    DisplayText(e.what()), QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

// ---- handlers ---------------------------------------------------------------------------------

void TMainForm::FormCreate() {
    FCanClose = true;
    // What the start-up scan found is listed; a failure of it says nothing.
    try {
        // Started outside the kit's folder the list stays empty: the log says why.
        engine_.ReportMissingKit();
        engine_.ScanProgramFolders();
    } catch (...) {
    }
    Action1Update();
}

void TMainForm::closeEvent(QCloseEvent* event) { FormClose(event); }

void TMainForm::FormClose(QCloseEvent* event) {
    // During a conversion the user decides: stop it and close, or go on.
    if (converting_) {
        event->ignore();
        QMessageBox box(QMessageBox::Question, QStringLiteral("OdsLift"),
                        QStringLiteral("Trwa konwersja. Przerwać ją i zamknąć program?"),
                        QMessageBox::NoButton, this);
        box.setObjectName(QStringLiteral("CloseQuestion"));
        QPushButton* yes = box.addButton(QStringLiteral("Tak"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("Nie"), QMessageBox::NoRole);
        box.setDefaultButton(no);
        box.setEscapeButton(no);
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
        if (box.clickedButton() == yes && converting_) {
            closeAfterStop_ = true;
            engine_.Runner.RequestStop();
        }
        return;
    }
    // While a tool runs the window refuses to close, silently.
    if (!FCanClose)
        event->ignore();
    else
        event->accept();
}

void TMainForm::FormDestroy() { engine_.FDictionary.clear(); }

void TMainForm::BitBtnExecuteClick() {
    // While a conversion runs the button stops it.
    if (converting_) {
        engine_.Runner.RequestStop();
        return;
    }
    struct Converting {
        TMainForm& form;
        explicit Converting(TMainForm& f) : form(f) {
            form.converting_ = true;
            form.UpdateExecuteButton();
        }
        ~Converting() {
            form.converting_ = false;
            form.ClearProgress();
            form.UpdateExecuteButton();
        }
    };
    {
        Converting scope(*this);
        engine_.StartConversion();
    }
    if (closeAfterStop_) {
        closeAfterStop_ = false;
        close();
    }
}

void TMainForm::UpdateExecuteButton() {
    ui_->BitBtnExecute->setText(converting_ ? QStringLiteral("Przerwij") : QStringLiteral("Konwertuj"));
    ui_->BitBtnExecute->setEnabled(converting_ || busyCount_ == 0);
}

void TMainForm::ShowProgress(const TRunProgress& p) {
    if (!converting_ || p.database == 0)
        return;
    // The output's size against the source's, below 100 % until the database is done.
    const double share = p.sourceBytes > 0 ? static_cast<double>(p.outputBytes) /
                                                 static_cast<double>(p.sourceBytes)
                                           : 0.0;
    progressBar_->setVisible(true);
    progressBar_->setValue(static_cast<int>(std::min(share, 0.99) * 1000));
    const QString text = QStringLiteral("%1 z %2  %3  %4 MB  %5 / %6")
                             .arg(p.database)
                             .arg(p.databases)
                             .arg(Q(p.path))
                             .arg(static_cast<double>(p.outputBytes) / (1 << 20), 0, 'f', 1)
                             .arg(Duration(p.databaseStart), Duration(p.runStart));
    progressText_->setText(text);
    progressText_->setToolTip(text);
}

void TMainForm::ClearProgress() {
    progressBar_->setValue(0);
    progressBar_->setVisible(false);
    progressText_->clear();
    progressText_->setToolTip(QString());
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_->CheckListBoxFiles->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto button = static_cast<QMouseEvent*>(event)->button();
        Handle([this, button] { CheckListBoxFilesMouseDown(button); });
        if (button == Qt::RightButton)
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::CheckListBoxFilesMouseDown(Qt::MouseButton button) {
    if (button == Qt::RightButton)
        engine_.Catalogue.ToggleAll();
}

void TMainForm::CheckListBoxFilesItemChanged(QListWidgetItem* item) {
    if (redrawing_)
        return;
    const int row = ui_->CheckListBoxFiles->row(item);
    if (row < 0 || row >= engine_.Catalogue.Count())
        return;
    const bool checked = item->checkState() == Qt::Checked;
    if (engine_.Catalogue.Entry(row).Checked != checked)
        engine_.Catalogue.SetChecked(row, checked);
}

void TMainForm::RadioGroupDestVerClick(int t) {
    targetIndex_ = t;
    engine_.Settings.Target = t;
    if (t == 0) {
        const QString initial = Q(engine_.Settings.DefaultAdminPassword);
        QInputDialog box(this);
        box.setObjectName(QStringLiteral("PasswordBox"));
        box.setWindowTitle(QStringLiteral("Downgrade do wersji 2_5"));
        box.setLabelText(QStringLiteral(
            "Downgrade do wersji 2_5 musi być wykonywany przy uruchomionym serwerze "
            "Firebird2.5.\nJeśli serwer jest uruchomiony wprowadź hasło do użytkownika SYSDBA:"));
        box.setTextEchoMode(QLineEdit::Password);
        box.setTextValue(initial);
        box.setWindowModality(Qt::ApplicationModal);
        // OK gives what was typed; Cancel, Esc and closing the box give the initial text.
        const QString password = box.exec() == QDialog::Accepted ? box.textValue() : initial;
        engine_.Settings.FPassword25 = password.toStdString();
        engine_.Catalogue.ApplyTarget(0);
        ui_->CheckBoxCopyUsers->setEnabled(false);
        if (ui_->CheckBoxCopyUsers->isChecked()) {
            ui_->CheckBoxCopyUsers->setChecked(false);
            CheckBoxCopyUsersClick();
        }
    } else {
        engine_.Catalogue.ApplyTarget(t);
        ui_->CheckBoxCopyUsers->setEnabled(true);
        ui_->CheckBoxCopyUsers->setText(QStringLiteral("Utwórz plik z security") +
                                        QString::number(t + 2) +
                                        QStringLiteral(".fdb i kopiuj użytkowników z bazy security.fdb"));
    }
    RedrawCheckList();
}

void TMainForm::CheckBoxCopyUsersClick() {
    QCheckBox* box = ui_->CheckBoxCopyUsers;
    const TCopyUsersDecision d = engine_.CopyUsersRule(box->isChecked());
    if (!d.CopyUsers && box->isChecked())
        box->setChecked(false); // setChecked does not run this handler again
    engine_.Settings.CopyUsers = box->isChecked();
    if (d.ShowUnavailable)
        ShowMessageBox(UnavailableCaption, UnavailableText, MessageIcon::Information);
    ui_->CheckBoxPassTxt->setEnabled(d.PassFileAllowed);
    ui_->CheckBoxPassTxt->setChecked(d.WritePassFile);
    engine_.Settings.WritePassFile = d.WritePassFile;
    ui_->LabelCopyUsers->setEnabled(box->isChecked());
}

void TMainForm::Wskabazy1Click() {
    QFileDialog dialog(this, QStringLiteral("Wskaż bazy Firebird"));
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters({QStringLiteral("Firebird (*.fdb *.fdr *.fdd *.fdw *.fdz)"),
                           QStringLiteral("Wszystkie pliki (*)")});
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setSizeGripEnabled(true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    std::vector<std::string> paths;
    for (const QString& f : dialog.selectedFiles())
        paths.push_back(QDir::toNativeSeparators(f).toStdString());
    engine_.AddFiles(paths);
}

void TMainForm::Dodajbazyzkataloguipodkatalogw1Click() {
    QFileDialog dialog(this, QStringLiteral("Wybierz katalog"));
    dialog.setObjectName(QStringLiteral("FileOpenDialog1"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true); // keeps the OK button's label
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Dodaj bazy z katalogu i podkatalogów"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    engine_.AddFolderTree(QDir::toNativeSeparators(dialog.selectedFiles().first()).toStdString());
}

void TMainForm::Odczytajbazyzpodkatalogwprogramumigracji2530401Click() {
    engine_.ScanProgramFolders();
}

void TMainForm::MenuItemCheckAllClick() { engine_.Catalogue.CheckAll(true); }

void TMainForm::MenuItemCheck40Click(QObject* Sender) {
    const auto* item = qobject_cast<QAction*>(Sender);
    if (item)
        engine_.Catalogue.CheckByVersion(item->data().toInt());
}

void TMainForm::MenuItemUncheckAllClick() { engine_.Catalogue.CheckAll(false); }

void TMainForm::MenuItemClearClick() { engine_.Catalogue.Clear(); }

void TMainForm::Parametry1Click() {
    // Owned by the window, created afresh each time, shown modally.
    auto* params = new TFormParams(this);
    params->setObjectName(QStringLiteral("FormParams"));
    params->exec();
}

void TMainForm::Informacja1Click() {
    QMessageBox box(QMessageBox::Information, QStringLiteral("Informacja"),
                    DisplayText(InformationText), QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("InformationBox"));
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void TMainForm::Action1Update() {
    const QString count = QString::number(engine_.Catalogue.CheckedCount());
    if (ui_->LabelChecked->text() != count) {
        ui_->LabelChecked->setText(count);
        ui_->LabelChecked->adjustSize();
    }
}

void TMainForm::RedrawCheckList() {
    QListWidget* list = ui_->CheckListBoxFiles;
    redrawing_ = true;
    const int count = engine_.Catalogue.Count();
    while (list->count() > count)
        delete list->takeItem(list->count() - 1);
    for (int i = 0; i < count; ++i) {
        const TCatalogueEntry& e = engine_.Catalogue.Entry(i);
        QListWidgetItem* item = list->item(i);
        if (!item) {
            item = new QListWidgetItem(list);
        }
        const QString text = Q(e.Text); // the tab inside stays as it is
        if (item->text() != text)
            item->setText(text);
        Qt::ItemFlags flags = Qt::ItemIsUserCheckable | Qt::ItemIsSelectable;
        if (e.Enabled)
            flags |= Qt::ItemIsEnabled;
        item->setFlags(flags);
        item->setCheckState(e.Checked ? Qt::Checked : Qt::Unchecked);
    }
    redrawing_ = false;
}

// ---- IEngineHost ------------------------------------------------------------------------------

void TMainForm::AppendLog(const std::string& text) {
    // One call adds one paragraph below the last: text holding line breaks shows as several
    // lines, and text ending in one is followed by an empty line.
    QString t = Q(text);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QTextCursor cursor(ui_->MemoInfo->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
    cursor.insertText(t);
    ui_->MemoInfo->verticalScrollBar()->setValue(ui_->MemoInfo->verticalScrollBar()->maximum());
}

void TMainForm::ProcessPendingEvents() { QApplication::processEvents(); }

void TMainForm::KeepAlive(const TRunProgress& progress) {
    // The row a few times a second; the events at every call.
    const auto now = std::chrono::steady_clock::now();
    if (progress.database > 0 && now - lastProgress_ >= std::chrono::milliseconds(250)) {
        lastProgress_ = now;
        ShowProgress(progress);
    }
    QApplication::processEvents();
}

void TMainForm::SetBusy(bool on) {
    busyCount_ += on ? 1 : -1;
    if (busyCount_ < 0)
        busyCount_ = 0;
    FCanClose = busyCount_ == 0;
    UpdateExecuteButton();
}

void TMainForm::SetWaitCursor(bool on) {
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void TMainForm::ShowMessageBox(const std::string& caption, const std::string& text,
                               MessageIcon icon) {
    QMessageBox box(icon == MessageIcon::Warning ? QMessageBox::Warning : QMessageBox::Information,
                    Q(caption), DisplayText(text), QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace odslift::ui
