#pragma once

#include "form/IMainView.h"

#include <QDialog>
#include <string>

class QCheckBox;
class QLineEdit;

namespace odslift::ui {

// Edits the two strings of extra switches for backup and restore and the result check; on OK
// it keeps what was typed, as typed, for its owner to store. Its controls are those of
// form::ParamsDialogLayout.
class TFormParams : public QDialog {
    Q_OBJECT
public:
    TFormParams(QWidget* owner, form::TParameters parameters);

    void done(int result) override; // the dialog's close: keeps the texts on OK
    const form::TParameters& Parameters() const { return parameters_; }

private:
    void FormClose(int result);
    QLineEdit *backupEdit_ = nullptr, *restoreEdit_ = nullptr;
    QCheckBox* verify_ = nullptr;
    QCheckBox* fastUpgrade_ = nullptr;
    form::TParameters parameters_;
};

} // namespace odslift::ui
