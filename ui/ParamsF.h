#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class FormParams;
}

namespace odslift::ui {

// Edits the program-wide extra switches for backup and restore; stores them on OK only.
class TFormParams : public QDialog {
    Q_OBJECT
public:
    explicit TFormParams(QWidget* owner);
    ~TFormParams() override;

    void done(int result) override; // the dialog's close: stores on OK

private:
    void FormCreate();
    void FormClose(int result);
    std::unique_ptr<Ui::FormParams> ui_;
};

} // namespace odslift::ui
