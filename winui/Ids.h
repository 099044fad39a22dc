// The control and menu identifiers of the native Windows window, shared with its test, which
// drives the window through them.
#pragma once

namespace odslift::winui {

enum ControlId : int {
    IdLabel1 = 101,
    IdLabelChecked,
    IdCheckListBoxFiles,
    IdRadioGroupDestVer,
    IdRadioDestVer0, // ... IdRadioDestVer0 + 3
    IdCheckBoxCopyUsers = IdRadioDestVer0 + 4,
    IdLabelCopyUsers,
    IdLabel2,
    IdCheckBoxPassTxt,
    IdCheckBoxBackupLog,
    IdMemoInfo,
    IdBitBtnExecute,
    IdBitBtn2,
    IdProgressBar,
    IdLabelProgress,
};

enum MenuId : int {
    IdWskabazy1 = 201,
    IdDodajbazyzkataloguipodkatalogw1,
    IdOdczytajbazyzpodkatalogwprogramumigracji2530401,
    IdMenuItemCheckAll,
    IdMenuItemCheck25, // ... IdMenuItemCheck25 + 3 for 3.0, 4.0, 5.0
    IdMenuItemUncheckAll = IdMenuItemCheck25 + 4,
    IdMenuItemClear,
    IdParametry1,
    IdInformacja1,
};

// The parameters dialog's two fields.
enum ParamsId : int { IdLabeledEditBackup = 301, IdLabeledEditRestore, IdPasswordEdit };

} // namespace odslift::winui
