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
#include <QFileDialog>
#include <QFontDatabase>
#include <QInputDialog>
#include <QMessageBox>
#include <QMouseEvent>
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

} // namespace

TMainForm::TMainForm(std::string programFolder, QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::MainForm>()),
      engine_(*this, std::move(programFolder)) {
    ui_->setupUi(this);
    // The layout is made for Tahoma 8 pt; without Tahoma the system's face at 8 pt comes closest.
    QFont face = font();
    if (QFontDatabase::families().contains(QStringLiteral("Tahoma")))
        face.setFamily(QStringLiteral("Tahoma"));
    face.setPointSize(8);
    setFont(face);
    QFont small = ui_->LabelCopyUsers->font();
    small.setPointSizeF(7.5);
    ui_->LabelCopyUsers->setFont(small);
    ui_->LabelChecked->adjustSize();
    ui_->CheckBoxBackupLog->setText(ui_->Action1->text());

    // The client area is 365 x 632 below the menu bar; the window is centred on the screen.
    resize(365, 632 + menuBar()->sizeHint().height());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    anchors_ = new TAnchors(ui_->ClientArea, QSize(365, 632));
    anchors_->Anchor(ui_->CheckListBoxFiles, AnchorLeft | AnchorTop | AnchorRight);
    anchors_->Anchor(ui_->RadioGroupDestVer, AnchorLeft | AnchorTop | AnchorRight);
    anchors_->Anchor(ui_->MemoInfo, AnchorLeft | AnchorTop | AnchorRight | AnchorBottom);
    anchors_->Anchor(ui_->BitBtnExecute, AnchorLeft | AnchorBottom);
    anchors_->Anchor(ui_->BitBtn2, AnchorLeft | AnchorBottom);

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
    // While a tool runs the window refuses to close, silently.
    if (!FCanClose)
        event->ignore();
    else
        event->accept();
}

void TMainForm::FormDestroy() { engine_.FDictionary.clear(); }

void TMainForm::BitBtnExecuteClick() { engine_.StartConversion(); }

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

void TMainForm::SetBusy(bool on) {
    busyCount_ += on ? 1 : -1;
    if (busyCount_ < 0)
        busyCount_ = 0;
    FCanClose = busyCount_ == 0;
    ui_->BitBtnExecute->setEnabled(busyCount_ == 0);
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
