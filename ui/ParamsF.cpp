#include "ParamsF.h"

#include "Main.h"

#include "ui_ParamsF.h"

namespace odslift::ui {

TFormParams::TFormParams(QWidget* owner, std::string backup, std::string restore)
    : QDialog(owner), ui_(std::make_unique<Ui::FormParams>()), backup_(std::move(backup)),
      restore_(std::move(restore)) {
    ui_->setupUi(this);
    // A dialog does not take its owner's face: it is set as the main window's.
    setFont(WindowFont());
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(608, 131);
    connect(ui_->BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate();
}

TFormParams::~TFormParams() = default;

void TFormParams::FormCreate() {
    ui_->LabeledEditBackup->setText(QString::fromStdString(backup_));
    ui_->LabeledEditRestore->setText(QString::fromStdString(restore_));
}

void TFormParams::FormClose(int result) {
    if (result != QDialog::Accepted)
        return;
    // Kept as typed: no trimming, no checks.
    backup_ = ui_->LabeledEditBackup->text().toStdString();
    restore_ = ui_->LabeledEditRestore->text().toStdString();
}

void TFormParams::done(int result) {
    FormClose(result);
    QDialog::done(result);
}

} // namespace odslift::ui
