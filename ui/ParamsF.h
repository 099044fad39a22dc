#pragma once

#include <QDialog>
#include <memory>
#include <string>

namespace Ui {
class FormParams;
}

namespace odslift::ui {

// Edits the two strings of extra switches for backup and restore; on OK it keeps what was
// typed, as typed, for its owner to store.
class TFormParams : public QDialog {
    Q_OBJECT
public:
    TFormParams(QWidget* owner, std::string backup, std::string restore);
    ~TFormParams() override;

    void done(int result) override; // the dialog's close: keeps the texts on OK
    const std::string& Backup() const { return backup_; }
    const std::string& Restore() const { return restore_; }

private:
    void FormCreate();
    void FormClose(int result);
    std::unique_ptr<Ui::FormParams> ui_;
    std::string backup_, restore_;
};

} // namespace odslift::ui
