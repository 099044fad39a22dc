#include "ParamsF.h"

#include "Main.h"

#include "engine/ConversionSettings.h"
#include "ui_ParamsF.h"

namespace odslift::ui {

TFormParams::TFormParams(QWidget* owner) : QDialog(owner), ui_(std::make_unique<Ui::FormParams>()) {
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
    ui_->LabeledEditBackup->setText(QString::fromStdString(ProgramSwitches().BackupParams));
    ui_->LabeledEditRestore->setText(QString::fromStdString(ProgramSwitches().RestoreParams));
}

void TFormParams::FormClose(int result) {
    if (result != QDialog::Accepted)
        return;
    // Stored as typed: no trimming, no checks.
    ProgramSwitches().BackupParams = ui_->LabeledEditBackup->text().toStdString();
    ProgramSwitches().RestoreParams = ui_->LabeledEditRestore->text().toStdString();
}

void TFormParams::done(int result) {
    FormClose(result);
    QDialog::done(result);
}

} // namespace odslift::ui
