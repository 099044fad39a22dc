/*
 * Builds the parameters dialog from the shared layout description, fills its controls from a
 * private copy of the parameters, and writes the controls back into that copy when the dialog ends
 * accepted. The layout's commands tie its buttons to accept or reject; both end in done, where the
 * copy is updated before the base class closes the dialog. The owner reads the result through
 * Parameters() afterwards.
 */
#include "ParamsF.h"

#include "Controls.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>

namespace odslift::ui {

TFormParams::TFormParams(QWidget* owner, form::TParameters parameters)
    : QDialog(owner), parameters_(std::move(parameters)) {
    const form::TWindow& layout = form::ParamsDialogLayout;
    // A dialog does not take its owner's face: it is set as the main window's.
    setFont(WindowFont());
    setWindowTitle(
        QString::fromUtf8(layout.title.data(), static_cast<qsizetype>(layout.title.size())));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(layout.width, layout.height);
    const QHash<QString, QWidget*> made = BuildControls(layout, this, nullptr);
    for (const form::TControl& c : layout.controls) {
        auto* b = qobject_cast<QAbstractButton*>(
            made.value(QString::fromLatin1(c.name.data(), c.name.size())));
        if (b && c.command == form::TCommand::Accept)
            connect(b, &QAbstractButton::clicked, this, &QDialog::accept);
        else if (b && c.command == form::TCommand::Cancel)
            connect(b, &QAbstractButton::clicked, this, &QDialog::reject);
    }
    // These names and control types must match the layout's: an unknown name or another type gives
    // a null pointer here.
    backupEdit_ = qobject_cast<QLineEdit*>(made.value(QStringLiteral("LabeledEditBackup")));
    restoreEdit_ = qobject_cast<QLineEdit*>(made.value(QStringLiteral("LabeledEditRestore")));
    verify_ = qobject_cast<QCheckBox*>(made.value(QStringLiteral("CheckBoxVerify")));
    fastUpgrade_ = qobject_cast<QCheckBox*>(made.value(QStringLiteral("CheckBoxFastUpgrade")));
    backupEdit_->setText(QString::fromStdString(parameters_.backup));
    restoreEdit_->setText(QString::fromStdString(parameters_.restore));
    verify_->setChecked(parameters_.verify);
    fastUpgrade_->setChecked(parameters_.fastUpgrade);
}

void TFormParams::FormClose(int result) {
    if (result != QDialog::Accepted)
        return;
    // Kept as typed: no trimming, no checks.
    parameters_.backup = backupEdit_->text().toStdString();
    parameters_.restore = restoreEdit_->text().toStdString();
    parameters_.verify = verify_->isChecked();
    parameters_.fastUpgrade = fastUpgrade_->isChecked();
}

// Closing passes through here: accept and reject call done, and Esc and the title bar's close go
// to reject. The copy is updated before the base call, because that emits accepted and finished,
// whose receivers may already read Parameters().
void TFormParams::done(int result) {
    FormClose(result);
    QDialog::done(result);
}

} // namespace odslift::ui
