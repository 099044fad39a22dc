#include "ParamsF.h"

#include "Controls.h"

#include <QAbstractButton>
#include <QLineEdit>

namespace odslift::ui {

TFormParams::TFormParams(QWidget* owner, std::string backup, std::string restore)
    : QDialog(owner), backup_(std::move(backup)), restore_(std::move(restore)) {
    const form::TWindow& layout = form::ParamsDialogLayout;
    // A dialog does not take its owner's face: it is set as the main window's.
    setFont(WindowFont());
    setWindowTitle(QString::fromUtf8(layout.title.data(), static_cast<qsizetype>(layout.title.size())));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(layout.width, layout.height);
    const QHash<QString, QWidget*> made = BuildControls(layout, this, nullptr);
    for (const form::TControl& c : layout.controls) {
        auto* b = qobject_cast<QAbstractButton*>(made.value(QString::fromLatin1(c.name.data(), c.name.size())));
        if (b && c.command == form::TCommand::Accept)
            connect(b, &QAbstractButton::clicked, this, &QDialog::accept);
        else if (b && c.command == form::TCommand::Cancel)
            connect(b, &QAbstractButton::clicked, this, &QDialog::reject);
    }
    backupEdit_ = qobject_cast<QLineEdit*>(made.value(QStringLiteral("LabeledEditBackup")));
    restoreEdit_ = qobject_cast<QLineEdit*>(made.value(QStringLiteral("LabeledEditRestore")));
    backupEdit_->setText(QString::fromStdString(backup_));
    restoreEdit_->setText(QString::fromStdString(restore_));
}

void TFormParams::FormClose(int result) {
    if (result != QDialog::Accepted)
        return;
    // Kept as typed: no trimming, no checks.
    backup_ = backupEdit_->text().toStdString();
    restore_ = restoreEdit_->text().toStdString();
}

void TFormParams::done(int result) {
    FormClose(result);
    QDialog::done(result);
}

} // namespace odslift::ui
