#include "Main.h"

#include <cstdio>
#include <cstdlib>

#include "Anchors.h"
#include "form/Layout.h"
#include "ParamsF.h"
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
#include <QShowEvent>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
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

// The progress row under the window's layout: a bar and one line of text.
constexpr int ProgressRowHeight = 18;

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
    : QMainWindow(parent), ui_(std::make_unique<Ui::MainForm>()) {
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
    SetProgress(false, 0, "");
    resize(365, 632 + ProgressRowHeight + menuBar()->sizeHint().height());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    anchors_ = new TAnchors(ui_->ClientArea, QSize(365, 632 + ProgressRowHeight));
    for (QWidget* w : {static_cast<QWidget*>(ui_->CheckListBoxFiles), static_cast<QWidget*>(ui_->RadioGroupDestVer),
                       static_cast<QWidget*>(ui_->MemoInfo), static_cast<QWidget*>(ui_->BitBtnExecute),
                       static_cast<QWidget*>(ui_->BitBtn2), static_cast<QWidget*>(progressText_)})
        anchors_->Anchor(w, form::MainWindowAnchors(w->objectName().toStdString()));
    anchors_->Anchor(progressBar_, form::MainWindowAnchors("ProgressBar"));

    logic_ = std::make_unique<form::TMainFormLogic>(*this, std::move(programFolder));
    form::TMainFormLogic& f = *logic_;
    // Every event goes to its handler in the form, through the default failure handler.
    auto on = [this, &f](QAction* a, void (form::TMainFormLogic::*handler)()) {
        connect(a, &QAction::triggered, this, [&f, handler] { f.Handle([&f, handler] { (f.*handler)(); }); });
    };
    // The four "Zaznacz bazy" items share one handler, which takes the code from the tag.
    const std::pair<QAction*, int> tagged[] = {{ui_->MenuItemCheck25, 2}, {ui_->MenuItemCheck30, 3},
                                               {ui_->MenuItemCheck40, 4}, {ui_->MenuItemCheck50, 5}};
    for (const auto& [a, tag] : tagged) {
        a->setData(tag);
        connect(a, &QAction::triggered, this, [&f, a = a] {
            f.Handle([&f, a] { f.MenuItemCheck40Click(a->data().toInt()); });
        });
    }
    on(ui_->Wskabazy1, &form::TMainFormLogic::Wskabazy1Click);
    on(ui_->Dodajbazyzkataloguipodkatalogw1, &form::TMainFormLogic::Dodajbazyzkataloguipodkatalogw1Click);
    on(ui_->Odczytajbazyzpodkatalogwprogramumigracji2530401,
       &form::TMainFormLogic::Odczytajbazyzpodkatalogwprogramumigracji2530401Click);
    on(ui_->MenuItemCheckAll, &form::TMainFormLogic::MenuItemCheckAllClick);
    on(ui_->MenuItemUncheckAll, &form::TMainFormLogic::MenuItemUncheckAllClick);
    on(ui_->MenuItemClear, &form::TMainFormLogic::MenuItemClearClick);
    on(ui_->Parametry1, &form::TMainFormLogic::Parametry1Click);
    on(ui_->Informacja1, &form::TMainFormLogic::Informacja1Click);

    connect(ui_->BitBtnExecute, &QPushButton::clicked, this,
            [&f] { f.Handle([&f] { f.BitBtnExecuteClick(); }); });
    connect(ui_->BitBtn2, &QPushButton::clicked, this, &QWidget::close);
    ui_->CheckListBoxFiles->viewport()->installEventFilter(this);
    connect(ui_->CheckListBoxFiles, &QListWidget::itemChanged, this, [this, &f](QListWidgetItem* item) {
        if (redrawing_)
            return;
        const int row = ui_->CheckListBoxFiles->row(item);
        const bool checked = item->checkState() == Qt::Checked;
        f.Handle([&f, row, checked] { f.CheckListBoxFilesItemChanged(row, checked); });
    });

    auto* group = new QButtonGroup(this);
    group->setObjectName(QStringLiteral("RadioGroupDestVerButtons"));
    const QList<QRadioButton*> radios = {ui_->RadioDestVer0, ui_->RadioDestVer1,
                                         ui_->RadioDestVer2, ui_->RadioDestVer3};
    for (int i = 0; i < radios.size(); ++i)
        group->addButton(radios[i], i);
    connect(group, &QButtonGroup::idToggled, this, [&f](int id, bool checked) {
        if (checked)
            f.Handle([&f, id] { f.RadioGroupDestVerClick(id); });
    });
    connect(ui_->CheckBoxCopyUsers, &QCheckBox::clicked, this,
            [&f] { f.Handle([&f] { f.CheckBoxCopyUsersClick(); }); });
    connect(ui_->CheckBoxBackupLog, &QCheckBox::toggled, this, [&f] { f.CheckBoxBackupLogClick(); });
    connect(ui_->CheckBoxPassTxt, &QCheckBox::toggled, this, [&f] { f.CheckBoxPassTxtClick(); });
    // The checked-count label is refreshed whenever the application becomes idle.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            [&f] { f.Action1Update(); });
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The window first: the start-up scan runs once it is on screen, and paints as it goes.
    if (!created_) {
        created_ = true;
        QTimer::singleShot(0, this, [this] {
            logic_->FormCreate();
            startupDone_ = true;
        });
    }
}

TMainForm::~TMainForm() { logic_->FormDestroy(); }

void TMainForm::closeEvent(QCloseEvent* event) {
    if (logic_->FormClose())
        event->accept();
    else
        event->ignore();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_->CheckListBoxFiles->viewport() && event->type() == QEvent::MouseButtonPress) {
        const bool right = static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
        logic_->Handle([this, right] { logic_->CheckListBoxFilesMouseDown(right); });
        if (right)
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- the view ---------------------------------------------------------------------------------

QCheckBox* TMainForm::Box(form::TCheckBox box) const {
    switch (box) {
    case form::TCheckBox::CopyUsers:
        return ui_->CheckBoxCopyUsers;
    case form::TCheckBox::PassTxt:
        return ui_->CheckBoxPassTxt;
    case form::TCheckBox::BackupLog:
        break;
    }
    return ui_->CheckBoxBackupLog;
}

void TMainForm::SetItems(const std::vector<form::TListItem>& items) {
    QListWidget* list = ui_->CheckListBoxFiles;
    redrawing_ = true;
    const int count = static_cast<int>(items.size());
    while (list->count() > count)
        delete list->takeItem(list->count() - 1);
    for (int i = 0; i < count; ++i) {
        const form::TListItem& e = items[static_cast<std::size_t>(i)];
        QListWidgetItem* item = list->item(i);
        if (!item)
            item = new QListWidgetItem(list);
        const QString text = Q(e.text); // the tab inside stays as it is
        if (item->text() != text)
            item->setText(text);
        Qt::ItemFlags flags = Qt::ItemIsUserCheckable | Qt::ItemIsSelectable;
        if (e.enabled)
            flags |= Qt::ItemIsEnabled;
        item->setFlags(flags);
        item->setCheckState(e.checked ? Qt::Checked : Qt::Unchecked);
    }
    redrawing_ = false;
}

void TMainForm::SetRadioIndex(int index) {
    const QList<QRadioButton*> radios = {ui_->RadioDestVer0, ui_->RadioDestVer1,
                                         ui_->RadioDestVer2, ui_->RadioDestVer3};
    if (index >= 0 && index < radios.size()) {
        const QSignalBlocker quiet(radios[index]->group());
        radios[index]->setChecked(true);
    }
}

bool TMainForm::IsChecked(form::TCheckBox box) const { return Box(box)->isChecked(); }

void TMainForm::SetChecked(form::TCheckBox box, bool checked) {
    // setChecked runs no clicked handler; the toggled ones only keep the settings.
    Box(box)->setChecked(checked);
}

void TMainForm::SetEnabled(form::TCheckBox box, bool enabled) { Box(box)->setEnabled(enabled); }

void TMainForm::SetCaption(form::TCheckBox box, const std::string& caption) {
    Box(box)->setText(Q(caption));
}

void TMainForm::SetLabel(form::TLabel label, const std::string& text, bool enabled) {
    QLabel* l = label == form::TLabel::Checked ? ui_->LabelChecked : ui_->LabelCopyUsers;
    if (l->text() != Q(text)) {
        l->setText(Q(text));
        if (label == form::TLabel::Checked)
            l->adjustSize();
    }
    l->setEnabled(enabled);
}

void TMainForm::SetExecuteButton(const std::string& caption, bool enabled) {
    ui_->BitBtnExecute->setText(Q(caption));
    ui_->BitBtnExecute->setEnabled(enabled);
}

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

void TMainForm::ShowMessageBox(const std::string& caption, const std::string& text,
                               MessageIcon icon) {
    QMessageBox box(icon == MessageIcon::Warning ? QMessageBox::Warning : QMessageBox::Information,
                    Q(caption), DisplayText(text), QMessageBox::Ok, this);
    box.setObjectName(caption == "Informacja" && text.rfind("Przed użyciem", 0) == 0
                          ? QStringLiteral("InformationBox")
                          : QStringLiteral("MessageBox"));
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void TMainForm::ShowError(const std::string& text) {
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), DisplayText(text),
                    QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

bool TMainForm::AskYesNo(const std::string& caption, const std::string& text) {
    QMessageBox box(QMessageBox::Question, Q(caption), Q(text), QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("CloseQuestion"));
    QPushButton* yes = box.addButton(QStringLiteral("Tak"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("Nie"), QMessageBox::NoRole);
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    return box.clickedButton() == yes;
}

std::optional<std::string> TMainForm::InputPassword(const std::string& caption,
                                                    const std::string& prompt,
                                                    const std::string& initial) {
    QInputDialog box(this);
    box.setObjectName(QStringLiteral("PasswordBox"));
    box.setWindowTitle(Q(caption));
    box.setLabelText(Q(prompt));
    box.setTextEchoMode(QLineEdit::Password);
    box.setTextValue(Q(initial));
    box.setWindowModality(Qt::ApplicationModal);
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.textValue().toStdString();
}

std::vector<std::string> TMainForm::PickFiles() {
    QFileDialog dialog(this, QStringLiteral("Wskaż bazy Firebird"));
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters({QStringLiteral("Firebird (*.fdb *.fdr *.fdd *.fdw *.fdz)"),
                           QStringLiteral("Wszystkie pliki (*)")});
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setSizeGripEnabled(true);
    std::vector<std::string> paths;
    if (dialog.exec() == QDialog::Accepted)
        for (const QString& f : dialog.selectedFiles())
            paths.push_back(QDir::toNativeSeparators(f).toStdString());
    return paths;
}

std::optional<std::string> TMainForm::PickFolder() {
    QFileDialog dialog(this, QStringLiteral("Wybierz katalog"));
    dialog.setObjectName(QStringLiteral("FileOpenDialog1"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true); // keeps the OK button's label
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Dodaj bazy z katalogu i podkatalogów"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(dialog.selectedFiles().first()).toStdString();
}

bool TMainForm::EditParameters(std::string& backup, std::string& restore) {
    // Owned by the window, created afresh each time, shown modally.
    auto* params = new TFormParams(this, backup, restore);
    params->setObjectName(QStringLiteral("FormParams"));
    if (params->exec() != QDialog::Accepted)
        return false;
    backup = params->Backup();
    restore = params->Restore();
    return true;
}

void TMainForm::SetWaitCursor(bool on) {
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void TMainForm::SetProgress(bool visible, double fraction, const std::string& text) {
    progressBar_->setVisible(visible);
    progressBar_->setValue(visible ? static_cast<int>(fraction * 1000) : 0);
    progressText_->setText(visible ? Q(text) : QString());
    progressText_->setToolTip(visible ? Q(text) : QString());
}

void TMainForm::ProcessEvents() { QApplication::processEvents(); }

void TMainForm::Close() { close(); }

void TMainForm::Abandon() {
    hide();
    QApplication::processEvents();
    std::fflush(nullptr);
    // Nothing may wait for the tools now: no destructor, no thread joined. The interpreter
    // ends the tools' process group when it sees this process go.
    std::_Exit(0);
}

} // namespace odslift::ui
