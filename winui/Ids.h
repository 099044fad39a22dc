// The identifiers of the native window's controls and menu items, and of the dialogs' controls,
// taken from their places in form/Layout.h; shared with the view's test, which drives the
// window through them by name.
#pragma once

#include "form/Layout.h"

#include <string_view>
#include <windows.h>

namespace odslift::winui {

inline constexpr int FirstControlId = 101, FirstMenuId = 201, FirstDialogControlId = 301;

constexpr int ControlId(std::string_view name) {
    return FirstControlId + form::IndexOf(form::MainWindowLayout, name);
}

constexpr int MenuId(std::string_view name) {
    return FirstMenuId + form::MenuIndexOf(name);
}

// A dialog's OK and Cancel are the system's IDOK and IDCANCEL, as the dialog manager expects.
constexpr int DialogControlId(const form::TWindow& dialog, std::string_view name) {
    const int i = form::IndexOf(dialog, name);
    if (i < 0)
        return -1;
    switch (dialog.controls[static_cast<std::size_t>(i)].command) {
    case form::TCommand::Accept:
        return IDOK;
    case form::TCommand::Cancel:
        return IDCANCEL;
    default:
        return FirstDialogControlId + i;
    }
}

} // namespace odslift::winui
