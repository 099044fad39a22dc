#pragma once

#include <QDialog>
#include <string>

class QLineEdit;

namespace odslift::ui {

// Edits the two strings of extra switches for backup and restore; on OK it keeps what was
// typed, as typed, for its owner to store. Its controls are those of form::ParamsDialogLayout.
class TFormParams : public QDialog {
    Q_OBJECT
public:
    TFormParams(QWidget* owner, std::string backup, std::string restore);

    void done(int result) override; // the dialog's close: keeps the texts on OK
    const std::string& Backup() const { return backup_; }
    const std::string& Restore() const { return restore_; }

private:
    void FormClose(int result);
    QLineEdit *backupEdit_ = nullptr, *restoreEdit_ = nullptr;
    std::string backup_, restore_;
};

} // namespace odslift::ui
