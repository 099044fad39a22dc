// What the main window's decisions need of a window, and nothing more: each toolkit's view
// (Qt on Linux, native controls on Windows) implements it, and TMainFormLogic decides.
#pragma once

#include "odslift/IEngineHost.h"

#include <optional>
#include <string>
#include <vector>

namespace odslift {
enum class MessageIcon { Warning, Information };
}

namespace odslift::form {

struct TListItem {
    std::string text; // the entry text, its tab handed to the list as it is
    bool checked = false;
    bool enabled = true;
    std::string
        tip; // after a run: why it failed or what it warns of (a tooltip where there is one)
};

enum class TCheckBox { CopyUsers, PassTxt, BackupLog };
enum class TLabel { Checked, CopyUsersWarning, Outcome };

// What the parameters dialog edits; on OK the view gives back what the user left there, as typed.
struct TParameters {
    std::string backup, restore;
    bool verify = false;
    bool fastUpgrade = false;
};

class IMainView {
public:
    virtual ~IMainView() = default;
    // The check list, whole; it keeps the selection and scroll position where it can.
    virtual void SetItems(const std::vector<TListItem>& items) = 0;
    virtual bool IsChecked(TCheckBox box) const = 0;
    // Sets a check mark without running the box's handler.
    virtual void SetChecked(TCheckBox box, bool checked) = 0;
    virtual void SetEnabled(TCheckBox box, bool enabled) = 0;
    virtual void SetCaption(TCheckBox box, const std::string& caption) = 0;
    virtual void SetLabel(TLabel label, const std::string& text, bool enabled) = 0;
    virtual void SetExecuteButton(const std::string& caption, bool enabled) = 0;
    // Adds a paragraph at the end of the log, as IEngineHost::AppendLog says.
    virtual void AppendLog(const std::string& text) = 0;
    // Modal to the whole application; one OK button.
    virtual void ShowMessageBox(const std::string& caption, const std::string& text,
                                MessageIcon icon) = 0;
    // The program's information box ("Informacja" in the menu): a message box of its own kind,
    // which a view may size for its long text.
    virtual void ShowInformation(const std::string& caption, const std::string& text) = 0;
    // An error box for a failure that left a handler.
    virtual void ShowError(const std::string& text) = 0;
    // A question with the buttons "Tak" and "Nie"; true for "Tak".
    virtual bool AskYesNo(const std::string& caption, const std::string& text) = 0;
    // A masked input box; empty when it was cancelled or closed.
    virtual std::optional<std::string> InputPassword(const std::string& caption,
                                                     const std::string& prompt,
                                                     const std::string& initial) = 0;
    // The file dialog (several files, the database filter); empty when cancelled.
    virtual std::vector<std::string> PickFiles() = 0;
    // The folder picker; empty when cancelled.
    virtual std::optional<std::string> PickFolder() = 0;
    // The parameters dialog on the two strings; true, with the strings changed, on OK.
    virtual bool EditParameters(TParameters& parameters) = 0;
    virtual void SetWaitCursor(bool on) = 0;
    // The progress row: hidden, or a bar at `fraction` (0 to 1) and one line of text.
    virtual void SetProgress(bool visible, double fraction, const std::string& text) = 0;
    // Lets the toolkit handle what is pending once.
    virtual void ProcessEvents() = 0;
    // Closes the window, as the user's close does.
    virtual void Close() = 0;
    // Takes the window away at once and ends the program without waiting for the tools that
    // it could not stop (they end when the system lets them; a result being restored keeps its
    // in-progress marker).
    virtual void Abandon() = 0;
};

} // namespace odslift::form
