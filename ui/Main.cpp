/*
 * Builds the main window from the form's layout tables, connects its widgets to the logic object
 * and carries out what that object asks of its view. Input travels from a Qt signal or event
 * filter to logic_, and results come back through the IMainView methods. The constructor depends
 * on its order: widgets first, then the logic, then the connections that refer to it. redrawing_
 * is shared by SetItems and the list handlers, so that the view's own list changes are not taken
 * for the user's.
 */
#include "Main.h"

#include "Controls.h"
#include "ParamsF.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace odslift::ui {
namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}
// The length is passed on because a string_view need not end in a zero byte.
QString Q(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Message texts use CR LF between lines; the toolkit breaks lines at LF.
QString DisplayText(const std::string& s) {
    return Q(s).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Finds a built control by its layout name. An unknown name or a widget of another class both give
// null, which the assertion catches in builds that keep assertions.
template <typename T> T* Get(const QHash<QString, QWidget*>& made, const char* name) {
    auto* w = qobject_cast<T*>(made.value(QString::fromLatin1(name)));
    Q_ASSERT(w);
    return w;
}

} // namespace

TMainForm::TMainForm(std::string programFolder, QWidget* parent) : QMainWindow(parent) {
    const form::TWindow& layout = form::MainWindowLayout;
    setWindowTitle(Q(layout.title));
    setFont(WindowFont());
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(client);
    // Growth is measured from the layout's size, not from whatever size the client area has at
    // this moment. The client owns the object as its Qt parent.
    auto* anchors = new TAnchors(client, QSize(layout.width, layout.height));
    const QHash<QString, QWidget*> made = BuildControls(layout, client, anchors);
    list_ = Get<QListWidget>(made, "CheckListBoxFiles");
    memo_ = Get<QPlainTextEdit>(made, "MemoInfo");
    labelChecked_ = Get<QLabel>(made, "LabelChecked");
    labelCopyUsers_ = Get<QLabel>(made, "LabelCopyUsers");
    labelOutcome_ = Get<QLabel>(made, "LabelOutcome");
    copyUsers_ = Get<QCheckBox>(made, "CheckBoxCopyUsers");
    passTxt_ = Get<QCheckBox>(made, "CheckBoxPassTxt");
    backupLog_ = Get<QCheckBox>(made, "CheckBoxBackupLog");
    execute_ = Get<QPushButton>(made, "BitBtnExecute");
    progressBar_ = Get<QProgressBar>(made, "ProgressBarRun");
    progressText_ = Get<QLabel>(made, "LabelProgress");
    labelChecked_->adjustSize();
    // Red while it applies; greyed like any disabled text when it does not.
    QPalette red = labelCopyUsers_->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive})
        red.setColor(group, QPalette::WindowText, Qt::red);
    labelCopyUsers_->setPalette(red);
    SetProgress(false, 0, "");

    // The logic gets this window as its view, so the widget pointers used by the view methods have
    // to be set before this line.
    logic_ = std::make_unique<form::TMainFormLogic>(*this, std::move(programFolder));
    form::TMainFormLogic& f = *logic_;

    BuildMenu(f);
    ConnectControls(layout, made, f);

    // The client area is the layout's, the menu bar above it; centred on the screen.
    resize(layout.width, layout.height + menuBar()->sizeHint().height());
    // The centre of rect() is half the window's size, so the difference is the new top left
    // corner. On a 1920 by 1080 area at 0,0 a window of 600 by 400 gives 959,539 less 299,199,
    // which is 660,340.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// The menu bar, each item forwarding its command.
void TMainForm::BuildMenu(form::TMainFormLogic& f) {
    // The menu table is flat: a level 0 entry without a command opens a popup, and the deeper
    // entries after it go into the popup opened last.
    QMenu* popup = nullptr;
    for (const form::TMenuItem& m : form::MainMenuLayout) {
        if (m.level == 0 && m.command == form::TCommand::None) {
            popup = menuBar()->addMenu(Q(m.caption));
            popup->setObjectName(Q(m.name));
            continue;
        }
        // A level 0 entry with a command sits directly on the menu bar, and so does a deeper one
        // that comes before the first popup.
        QMenu* into = m.level == 0 ? nullptr : popup;
        // An empty caption stands for a separator, which is drawn inside a popup only.
        if (m.caption.empty()) {
            if (into)
                into->addSeparator();
            continue;
        }
        auto* a = new QAction(Q(m.caption), this);
        a->setObjectName(Q(m.name));
        if (into)
            into->addAction(a);
        else
            menuBar()->addAction(a);
        // The command is copied into the handler, while the logic is held by reference and so has
        // to stay the same object for as long as the items can be triggered.
        connect(a, &QAction::triggered, this, [&f, c = m.command] { f.Command(c); });
    }
}

// Every control that gives a command forwards the user's click; a check made by the form through
// the view runs no handler.
void TMainForm::ConnectControls(const form::TWindow& layout, const QHash<QString, QWidget*>& made,
                                form::TMainFormLogic& f) {
    // The group keeps the target buttons exclusive and reports a change by id, the id being the
    // target's index.
    auto* group = new QButtonGroup(this);
    group->setObjectName(QStringLiteral("RadioGroupDestVerButtons"));
    for (const form::TControl& c : layout.controls) {
        QWidget* w = made.value(Q(c.name));
        // A target's index serves both as its place in radios_ and as its id in the group. Other
        // buttons are connected one by one if they carry a command; labels, lists and text fields
        // fail the cast and are passed over.
        if (const int t = form::TargetOfCommand(c.command); t >= 0) {
            radios_[t] = qobject_cast<QRadioButton*>(w);
            group->addButton(radios_[t], t);
        } else if (auto* b = qobject_cast<QAbstractButton*>(w);
                   b && c.command != form::TCommand::None) {
            connect(b, &QAbstractButton::clicked, this, [&f, cmd = c.command] { f.Command(cmd); });
        }
    }
    // A change of target toggles two buttons, the old one off and the new one on, so the check on
    // the state leaves one command per change. The id is added to Target25: id 2 gives the second
    // command after it. The target commands must therefore stay consecutive in TCommand and in
    // index order.
    connect(group, &QButtonGroup::idToggled, this, [&f](int id, bool checked) {
        if (checked)
            f.Command(static_cast<form::TCommand>(static_cast<int>(form::TCommand::Target25) + id));
    });
    // An item view receives its mouse events on the viewport, so a filter on the list itself would
    // not see the presses.
    list_->viewport()->installEventFilter(this);
    // Qt also sends itemChanged for new text, flags or tooltips, hence the test of redrawing_.
    connect(list_, &QListWidget::itemChanged, this, [this, &f](QListWidgetItem* item) {
        if (redrawing_)
            return;
        // Row and state are read here and copied, so the handler does not need the item, even if
        // the list is refilled while it runs.
        const int row = list_->row(item);
        const bool checked = item->checkState() == Qt::Checked;
        f.Handle([&f, row, checked] { f.CheckListBoxFilesItemChanged(row, checked); });
    });
    // Deleting rows can move the current one, so changes during a refill are ignored. The row is
    // -1 when no item is current, and it is passed on like that.
    connect(list_, &QListWidget::currentRowChanged, this, [this, &f](int row) {
        if (!redrawing_)
            f.Handle([&f, row] { f.CheckListBoxFilesSelected(row); });
    });
    // The checked-count label is refreshed whenever the application becomes idle.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            [&f] { f.UpdateCheckedCount(); });
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The window first: the start-up scan runs once it is on screen, and paints as it goes.
    if (!created_) {
        // A show event comes again whenever a hidden window is shown. The flag is set before the
        // timer fires, so a second show in between does not queue another start.
        created_ = true;
        QTimer::singleShot(0, this, [this] {
            logic_->FormCreate();
            startupDone_ = true;
        });
    }
}

// FormDestroy runs while the logic, its view and the widgets are all still whole. Only after this
// body is logic_ released, and the child widgets follow in Qt's base destructors.
TMainForm::~TMainForm() {
    logic_->FormDestroy();
}

// An ignored close event leaves the window open, so the result of FormClose decides.
void TMainForm::closeEvent(QCloseEvent* event) {
    if (logic_->FormClose())
        event->accept();
    else
        event->ignore();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    // The filter sees a press before the list does. A right press ends here, so the list neither
    // selects nor ticks anything for it; other buttons go on to the list once the logic has been
    // told.
    if (watched == list_->viewport() && event->type() == QEvent::MouseButtonPress) {
        const bool right = static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
        logic_->Handle([this, right] { logic_->CheckListBoxFilesMouseDown(right); });
        if (right)
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- the view ---------------------------------------------------------------------------------

QCheckBox* TMainForm::Box(form::TCheckBox box) const {
    // BackupLog leaves the switch for the final return, which gives the function a value on every
    // path.
    switch (box) {
    case form::TCheckBox::CopyUsers:
        return copyUsers_;
    case form::TCheckBox::PassTxt:
        return passTxt_;
    case form::TCheckBox::BackupLog:
        break;
    }
    return backupLog_;
}

void TMainForm::SetItems(const std::vector<form::TListItem>& items) {
    QListWidget* list = list_;
    // Set before the first removal and cleared after the last change, as each step in between can
    // fire the list's signals.
    redrawing_ = true;
    const int count = static_cast<int>(items.size());
    // Rows are reused in place, so a remaining current row survives a refill. With 5 rows shown
    // and 3 wanted, rows 4 and 3 are deleted and rows 0 to 2 updated.
    while (list->count() > count)
        delete list->takeItem(list->count() - 1);
    for (int i = 0; i < count; ++i) {
        const form::TListItem& e = items[static_cast<std::size_t>(i)];
        // Past the end item() gives null, and an item constructed with the list as parent is
        // appended. As i counts upwards, the new item lands in row i.
        QListWidgetItem* item = list->item(i);
        if (!item)
            item = new QListWidgetItem(list);
        const QString text = Q(e.text); // the tab inside stays as it is
        if (item->text() != text)
            item->setText(text);
        // Without ItemIsEnabled the user can neither select nor tick the row, but its check mark
        // still shows.
        Qt::ItemFlags flags = Qt::ItemIsUserCheckable | Qt::ItemIsSelectable;
        if (e.enabled)
            flags |= Qt::ItemIsEnabled;
        item->setFlags(flags);
        item->setCheckState(e.checked ? Qt::Checked : Qt::Unchecked);
        if (item->toolTip() != Q(e.tip))
            item->setToolTip(Q(e.tip));
    }
    redrawing_ = false;
}

void TMainForm::SetRadioIndex(int index) {
    // An index outside the range leaves the selection as it is.
    if (index >= 0 && index < TargetCount) {
        // Blocking the group silences idToggled, so no target command runs. The button itself is
        // not blocked, and the group still unchecks the previous one.
        const QSignalBlocker quiet(radios_[index]->group());
        radios_[index]->setChecked(true);
    }
}

bool TMainForm::IsChecked(form::TCheckBox box) const {
    return Box(box)->isChecked();
}

void TMainForm::SetChecked(form::TCheckBox box, bool checked) {
    // setChecked runs no clicked handler; the toggled ones only keep the settings.
    Box(box)->setChecked(checked);
}

void TMainForm::SetEnabled(form::TCheckBox box, bool enabled) {
    Box(box)->setEnabled(enabled);
}

void TMainForm::SetCaption(form::TCheckBox box, const std::string& caption) {
    Box(box)->setText(Q(caption));
}

void TMainForm::SetLabel(form::TLabel label, const std::string& text, bool enabled) {
    QLabel* l = label == form::TLabel::Checked            ? labelChecked_
                : label == form::TLabel::CopyUsersWarning ? labelCopyUsers_
                                                          : labelOutcome_;
    // A repeated call with the same text does no layout work. Only the checked-count label is
    // fitted to its text; the other two keep their rectangles from the layout.
    if (l->text() != Q(text)) {
        l->setText(Q(text));
        if (label == form::TLabel::Checked)
            l->adjustSize();
    }
    l->setEnabled(enabled);
}

void TMainForm::SetExecuteButton(const std::string& caption, bool enabled) {
    execute_->setText(Q(caption));
    execute_->setEnabled(enabled);
}

void TMainForm::AppendLog(const std::string& text) {
    // One call adds one paragraph below the last: text holding line breaks shows as several
    // lines, and text ending in one is followed by an empty line.
    QString t = Q(text);
    // CR LF has to go first: with single CRs replaced first, each pair would turn into two line
    // breaks.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // A separate cursor appends at the end wherever the memo's visible cursor stands.
    QTextCursor cursor(memo_->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
    cursor.insertText(t);
    // Scrolling to the maximum keeps the newest line in view.
    memo_->verticalScrollBar()->setValue(memo_->verticalScrollBar()->maximum());
}

void TMainForm::ShowMessageBox(const std::string& caption, const std::string& text,
                               MessageIcon icon) {
    QMessageBox box(icon == MessageIcon::Warning ? QMessageBox::Warning : QMessageBox::Information,
                    Q(caption), DisplayText(text), QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setWindowModality(Qt::ApplicationModal);
    // exec runs an event loop of its own: the call returns once the box is closed, while timers
    // and the idle refresh go on.
    box.exec();
}

void TMainForm::ShowInformation(const std::string& caption, const std::string& text) {
    QMessageBox box(QMessageBox::Information, Q(caption), DisplayText(text), QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("InformationBox"));
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void TMainForm::ShowError(const std::string& text) {
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), DisplayText(text),
                    QMessageBox::Ok);
    // The box has no parent, so it is application modality that blocks the main window.
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

bool TMainForm::AskYesNo(const std::string& caption, const std::string& text) {
    QMessageBox box(QMessageBox::Question, Q(caption), Q(text), QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("CloseQuestion"));
    QPushButton* yes = box.addButton(Q(form::YesCaption), QMessageBox::YesRole);
    QPushButton* no = box.addButton(Q(form::NoCaption), QMessageBox::NoRole);
    // No is both the default and the escape button, so closing the box or pressing Esc counts as
    // no. With custom buttons the answer is read from clickedButton, not from the result of exec.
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
    // No value means cancelled, which differs from an accepted empty password: that comes back as
    // an empty string.
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.textValue().toStdString();
}

std::vector<std::string> TMainForm::PickFiles() {
    QFileDialog dialog(this, Q(form::PickFilesTitle));
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    QStringList filters;
    // Qt expects the patterns in parentheses with spaces between them: a name "Data" with patterns
    // "*.a;*.b" becomes "Data (*.a *.b)".
    for (const form::TFileFilter& f : form::DatabaseFileFilters)
        filters << Q(f.name) + QStringLiteral(" (") +
                       Q(f.patterns).replace(QLatin1Char(';'), QLatin1Char(' ')) +
                       QStringLiteral(")");
    dialog.setNameFilters(filters);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setSizeGripEnabled(true);
    // Stays empty when the dialog is cancelled, so the caller needs no separate sign for that.
    std::vector<std::string> paths;
    if (dialog.exec() == QDialog::Accepted)
        for (const QString& f : dialog.selectedFiles())
            paths.push_back(QDir::toNativeSeparators(f).toStdString());
    return paths;
}

std::optional<std::string> TMainForm::PickFolder() {
    QFileDialog dialog(this, Q(form::PickFolderTitle));
    dialog.setObjectName(QStringLiteral("FileOpenDialog1"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true); // keeps the OK button's label
    dialog.setLabelText(QFileDialog::Accept, Q(form::PickFolderAccept));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(dialog.selectedFiles().first()).toStdString();
}

bool TMainForm::EditParameters(form::TParameters& parameters) {
    // Owned by the window, created afresh each time, shown modally.
    auto* params = new TFormParams(this, parameters);
    params->setObjectName(QStringLiteral("FormParams"));
    if (params->exec() != QDialog::Accepted)
        return false;
    // The caller's parameters are overwritten here only after the dialog was accepted.
    parameters = params->Parameters();
    return true;
}

void TMainForm::SetWaitCursor(bool on) {
    // Qt stacks override cursors, so two calls with true need two with false. A call with false
    // and nothing on the stack does nothing.
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void TMainForm::SetProgress(bool visible, double fraction, const std::string& text) {
    progressBar_->setVisible(visible);
    // The bar's range is 0 to 1000 and fraction runs from 0 to 1: 0.4256 gives 425, as the cast
    // drops the rest. Hiding the bar also resets it to 0.
    progressBar_->setValue(visible ? static_cast<int>(fraction * 1000) : 0);
    progressText_->setText(visible ? Q(text) : QString());
    progressText_->setToolTip(visible ? Q(text) : QString());
}

void TMainForm::ProcessEvents() {
    // Pending clicks are delivered too, so the logic can be entered again before its current call
    // has returned.
    QApplication::processEvents();
}

void TMainForm::Close() {
    // Goes through closeEvent, so FormClose is asked here as well.
    close();
}

void TMainForm::Abandon() {
    hide();
    // Lets the hiding take effect on screen. _Exit runs no exit handlers and need not flush C
    // streams, so both steps must come before it.
    QApplication::processEvents();
    std::fflush(nullptr);
    // Nothing may wait for the tools now: no destructor, no thread joined. The interpreter
    // ends the tools' process group when it sees this process go.
    std::_Exit(0);
}

} // namespace odslift::ui
