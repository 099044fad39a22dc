// The main window and its dialogs as both views draw them: every control's name, kind,
// caption, place, face, anchors, first state and the command its click gives, the menu with
// its commands, and the texts of the file and folder dialogs. Toolkit-free and constexpr, so
// that a view builds its controls from it and a test can look up what it drives by name.
#pragma once

#include "odslift/Versions.h"

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace odslift::form {

enum TAnchor { AnchorLeft = 1, AnchorTop = 2, AnchorRight = 4, AnchorBottom = 8 };

struct TRect {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const TRect&) const = default;
};

// Where a control laid out at `design` goes when its window is `dw` wider and `dh` higher than
// the layout: anchored to both sides of an axis it stretches (never below zero), to the far side
// only it moves, to the near side only (or neither) it stays.
TRect Reanchor(const TRect& design, int anchors, int dw, int dh);

// What a click on a control or menu item asks of the form (TMainFormLogic::Command).
enum class TCommand {
    None,
    AddFiles,
    AddFolder,
    AddProgramFolder,
    CheckAll,
    Check25, // ... Check50: the four "Zaznacz bazy" items in version order
    Check30,
    Check40,
    Check50,
    UncheckAll,
    ClearList,
    CheckSelected, // the trial of the metadata only
    Parameters,
    Information,
    Execute,
    CloseWindow,
    Target25, // ... Target50: the four radio buttons in target order
    Target30,
    Target40,
    Target50,
    CopyUsers,
    PassTxt,
    BackupLog,
    Accept, // a dialog's OK, its default button
    Cancel, // a dialog's Cancel, also Esc and the title bar's close
};

enum class TKind {
    Label,
    CheckList,
    GroupBox,
    Radio,
    CheckBox,
    Memo,
    Button,
    ProgressBar,
    Edit,
    SecretEdit
};
enum class TFace { Normal, Bold, Small }; // Tahoma 8 pt, its bold, 7.5 pt

inline constexpr int AnchorDefault = AnchorLeft | AnchorTop;

struct TControl {
    std::string_view name = {};
    TKind kind = TKind::Label;
    std::string_view caption = {};
    TRect rect = {};              // layout pixels at 96 dpi, inside `parent`
    std::string_view parent = {}; // a group box's name, or empty for the client area
    int anchors = AnchorDefault;
    TFace face = TFace::Normal;
    bool checked = false, enabled = true;
    bool wrap = false; // a label whose caption breaks into lines
    TCommand command = TCommand::None;
};

struct TWindow {
    std::string_view name, title;
    int width, height; // the client area in layout pixels
    std::span<const TControl> controls;
};

// The menu bar: entries of level 0 stand in the bar; a level 0 entry without a command opens
// the popup of the level 1 entries that follow it. An entry without a caption is a separator.
struct TMenuItem {
    std::string_view name = {}, caption = {};
    int level = 0;
    TCommand command = TCommand::None;
};

struct TFileFilter {
    std::string_view name, patterns; // patterns separated by ';'
};

namespace layout {

inline constexpr int ProgressRowTop = 632; // the layout ends here; the progress row below it

// The controls above the target radio buttons, the radio buttons (one a target, made from the
// version rows below), and the controls below them.
inline constexpr TControl ControlsAboveTargets[] = {
    {"Label1",
     TKind::Label,
     "Lista baz znajdujących się w katalogach do konwersji:",
     {8, 8, 257, 13}},
    {"LabelChecked", TKind::Label, "0", {316, 8, 40, 13}, {}, AnchorDefault, TFace::Bold},
    {"CheckListBoxFiles",
     TKind::CheckList,
     "",
     {8, 27, 349, 273},
     {},
     AnchorLeft | AnchorTop | AnchorRight},
    // The selected database's outcome after a run, and why, when there is something to say.
    {"LabelOutcome",
     TKind::Label,
     "",
     {8, 303, 349, 13},
     {},
     AnchorLeft | AnchorTop | AnchorRight,
     TFace::Small},
    {"RadioGroupDestVer",
     TKind::GroupBox,
     "Konwertuj bazy do: ",
     {8, 322, 349, 66},
     {},
     AnchorLeft | AnchorTop | AnchorRight},
};

inline constexpr TControl ControlsBelowTargets[] = {
    {"CheckBoxCopyUsers",
     TKind::CheckBox,
     "Utwórz plik z security5.fdb i kopiuj użytkowników z bazy security.fdb",
     {8, 390, 349, 17},
     {},
     AnchorDefault,
     TFace::Normal,
     false,
     true,
     false,
     TCommand::CopyUsers},
    {"LabelCopyUsers",
     TKind::Label,
     "Uwaga! Kopiowanie wykonuje się z pliku security.fdb znajdującego się w katalogu programu "
     "OdsLift!",
     {34, 409, 306, 24},
     {},
     AnchorDefault,
     TFace::Small,
     false,
     false,
     true},
    {"Label2", TKind::Label, "Logi:", {8, 437, 23, 13}},
    {"CheckBoxPassTxt",
     TKind::CheckBox,
     "Twórz plik pass.txt",
     {95, 437, 121, 17},
     {},
     AnchorDefault,
     TFace::Normal,
     true,
     false,
     false,
     TCommand::PassTxt},
    {"CheckBoxBackupLog",
     TKind::CheckBox,
     "Twórz plik backup.log",
     {226, 437, 121, 17},
     {},
     AnchorDefault,
     TFace::Normal,
     false,
     true,
     false,
     TCommand::BackupLog},
    {"MemoInfo",
     TKind::Memo,
     "",
     {8, 456, 349, 141},
     {},
     AnchorLeft | AnchorTop | AnchorRight | AnchorBottom},
    {"BitBtnExecute",
     TKind::Button,
     "Konwertuj",
     {8, 602, 249, 25},
     {},
     AnchorLeft | AnchorBottom,
     TFace::Normal,
     false,
     true,
     false,
     TCommand::Execute},
    {"BitBtn2",
     TKind::Button,
     "Zamknij",
     {282, 602, 75, 25},
     {},
     AnchorLeft | AnchorBottom,
     TFace::Normal,
     false,
     true,
     false,
     TCommand::CloseWindow},
    {"ProgressBarRun",
     TKind::ProgressBar,
     "",
     {8, ProgressRowTop, 120, 14},
     {},
     AnchorLeft | AnchorBottom},
    {"LabelProgress",
     TKind::Label,
     "",
     {134, ProgressRowTop, 223, 14},
     {},
     AnchorLeft | AnchorRight | AnchorBottom},
};

// The menu: the items above the "Zaznacz bazy <version>" items (one a target, made from the
// version rows below), those items, and the items below them.
inline constexpr TMenuItem MenuAboveTargets[] = {
    {"Wskaplik1", "Pliki", 0},
    {"Wskabazy1", "Dodaj bazy", 1, TCommand::AddFiles},
    {"Dodajbazyzkataloguipodkatalogw1", "Dodaj bazy z katalogu", 1, TCommand::AddFolder},
    {"Odczytajbazyzpodkatalogwprogramumigracji2530401", "Dodaj bazy z katalogu programu", 1,
     TCommand::AddProgramFolder},
    {"N3", "", 1},
    {"MenuItemCheckAll", "Zaznacz wszystko", 1, TCommand::CheckAll},
};

inline constexpr TMenuItem MenuBelowTargets[] = {
    {"MenuItemUncheckAll", "Odznacz wszystko", 1, TCommand::UncheckAll},
    {"N4", "", 1},
    {"MenuItemTrial", "Sprawdź zaznaczone bazy (bez konwersji)", 1, TCommand::CheckSelected},
    {"N1", "", 1},
    {"MenuItemClear", "Wyczyść liste", 1, TCommand::ClearList},
    {"Parametry1", "Parametry", 0, TCommand::Parameters},
    {"Informacja1", "Informacja", 0, TCommand::Information},
};

inline constexpr TControl ParamsControls[] = {
    {"LabeledEditBackupLabel", TKind::Label, "Parametry backup: -z -b -g -v -y", {8, 8, 593, 13}},
    {"LabeledEditBackup", TKind::Edit, "", {8, 24, 593, 21}},
    {"LabeledEditRestoreLabel", TKind::Label, "Parametry restore: -z -c -v", {8, 56, 593, 13}},
    {"LabeledEditRestore", TKind::Edit, "", {8, 72, 593, 21}},
    {"CheckBoxVerify",
     TKind::CheckBox,
     "Sprawdzaj wyniki (wersja i liczba wierszy)",
     {8, 100, 593, 17}},
    {"CheckBoxFastUpgrade",
     TKind::CheckBox,
     "Bazy 4.0 do 5.0: kopia pliku i gfix -upgrade (szybko, bez przebudowy)",
     {8, 122, 593, 17}},
    {"BitBtn1",
     TKind::Button,
     "OK",
     {8, 146, 75, 25},
     {},
     AnchorDefault,
     TFace::Normal,
     false,
     true,
     false,
     TCommand::Accept},
    {"BitBtn2",
     TKind::Button,
     "Anuluj",
     {526, 146, 75, 25},
     {},
     AnchorDefault,
     TFace::Normal,
     false,
     true,
     false,
     TCommand::Cancel},
};

// The password box of the native view; the Qt view asks through the toolkit's input dialog.
inline constexpr TControl PasswordControls[] = {
    {"PasswordPrompt",
     TKind::Label,
     "",
     {8, 8, 344, 40},
     {},
     AnchorDefault,
     TFace::Normal,
     false,
     true,
     true},
    {"PasswordEdit", TKind::SecretEdit, "", {8, 52, 344, 21}},
    {"PasswordOk",
     TKind::Button,
     "OK",
     {196, 80, 75, 25},
     {},
     AnchorDefault,
     TFace::Normal,
     false,
     true,
     false,
     TCommand::Accept},
    {"PasswordCancel",
     TKind::Button,
     "Anuluj",
     {277, 80, 75, 25},
     {},
     AnchorDefault,
     TFace::Normal,
     false,
     true,
     false,
     TCommand::Cancel},
};

inline constexpr TFileFilter DatabaseFilters[] = {
    {"Firebird", "*.fdb;*.fdr;*.fdd;*.fdw;*.fdz"},
    {"Wszystkie pliki", "*"},
};

// ---- The parts made from the version rows: one target, one radio button and one menu item --

// A name or caption made at compile time, held where a control's string_view points into it.
struct TMadeText {
    char text[40] = {};
    std::size_t size = 0;
    constexpr TMadeText& operator+=(std::string_view more) {
        for (const char c : more)
            if (c != '_') // "2_5" is spelled "25" in names
                text[size++] = c;
        return *this;
    }
    constexpr std::string_view View() const { return {text, size}; }
};

constexpr TMadeText Made(std::string_view a, std::string_view b) {
    TMadeText t;
    t += a;
    t += b;
    return t;
}

template <typename Make> constexpr std::array<TMadeText, TargetCount> PerTarget(Make make) {
    std::array<TMadeText, TargetCount> texts{};
    for (int i = 0; i < TargetCount; ++i)
        texts[static_cast<std::size_t>(i)] = make(Targets[static_cast<std::size_t>(i)]);
    return texts;
}

inline constexpr std::string_view Digits = "0123456789";
inline constexpr auto RadioNames = PerTarget([](const TargetRow& t) {
    return Made("RadioDestVer", Digits.substr(static_cast<std::size_t>(TargetIndex(t.target)), 1));
});
inline constexpr auto RadioCaptions =
    PerTarget([](const TargetRow& t) { return Made("Firebird ", RowOf(t.kit).version); });
inline constexpr auto CheckItemNames =
    PerTarget([](const TargetRow& t) { return Made("MenuItemCheck", RowOf(t.kit).folder); });
inline constexpr auto CheckItemCaptions =
    PerTarget([](const TargetRow& t) { return Made("Zaznacz bazy ", RowOf(t.kit).version); });

// The radio buttons side by side in their group box, the default target's checked.
inline constexpr int RadioLeft = 8, RadioStep = 85, RadioWidth = 82;

constexpr TCommand TargetCommand(int i) {
    return static_cast<TCommand>(static_cast<int>(TCommand::Target25) + i);
}
constexpr TCommand CheckCommand(int i) {
    return static_cast<TCommand>(static_cast<int>(TCommand::Check25) + i);
}

template <std::size_t A, std::size_t B>
constexpr std::array<TControl, A + TargetCount + B> WithTargets(const TControl (&above)[A],
                                                                const TControl (&below)[B]) {
    std::array<TControl, A + TargetCount + B> all{};
    std::size_t n = 0;
    for (const auto& c : above)
        all[n++] = c;
    for (int i = 0; i < TargetCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        all[n++] = {RadioNames[k].View(),
                    TKind::Radio,
                    RadioCaptions[k].View(),
                    {RadioLeft + RadioStep * i, 28, RadioWidth, 17},
                    "RadioGroupDestVer",
                    AnchorDefault,
                    TFace::Normal,
                    Targets[k].target == DefaultTarget,
                    true,
                    false,
                    TargetCommand(i)};
    }
    for (const auto& c : below)
        all[n++] = c;
    return all;
}

template <std::size_t A, std::size_t B>
constexpr std::array<TMenuItem, A + TargetCount + B> WithTargets(const TMenuItem (&above)[A],
                                                                 const TMenuItem (&below)[B]) {
    std::array<TMenuItem, A + TargetCount + B> all{};
    std::size_t n = 0;
    for (const auto& m : above)
        all[n++] = m;
    for (int i = 0; i < TargetCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        all[n++] = {CheckItemNames[k].View(), CheckItemCaptions[k].View(), 1, CheckCommand(i)};
    }
    for (const auto& m : below)
        all[n++] = m;
    return all;
}

inline constexpr auto MainControls = WithTargets(ControlsAboveTargets, ControlsBelowTargets);
inline constexpr auto MainMenu = WithTargets(MenuAboveTargets, MenuBelowTargets);

constexpr int TargetGroupWidth() {
    for (const auto& c : ControlsAboveTargets)
        if (c.name == "RadioGroupDestVer")
            return c.rect.width;
    return 0;
}
static_assert(RadioLeft + RadioStep * (TargetCount - 1) + RadioWidth <= TargetGroupWidth(),
              "the target radio buttons do not fit in their group box");

// A target more than the commands and the group box have room for does not build: its
// commands go after Target50 and Check50, and the group box grows.
static_assert(TargetCount ==
                  static_cast<int>(TCommand::Target50) - static_cast<int>(TCommand::Target25) + 1,
              "a target row needs its Target and Check commands in TCommand");
static_assert(TargetCount ==
                  static_cast<int>(TCommand::Check50) - static_cast<int>(TCommand::Check25) + 1,
              "a target row needs its Target and Check commands in TCommand");

} // namespace layout

inline constexpr TWindow MainWindowLayout{"MainForm", "OdsLift", 365, 650,
                                          std::span<const TControl>(layout::MainControls)};
inline constexpr TWindow ParamsDialogLayout{"FormParams", "Parametry", 608, 177,
                                            layout::ParamsControls};
inline constexpr TWindow PasswordDialogLayout{"PasswordBox", "", 360, 110,
                                              layout::PasswordControls};
inline constexpr std::span<const TMenuItem> MainMenuLayout{layout::MainMenu};
inline constexpr std::span<const TFileFilter> DatabaseFileFilters{layout::DatabaseFilters};

inline constexpr std::string_view PickFilesTitle = "Wskaż bazy Firebird";
inline constexpr std::string_view PickFolderTitle = "Wybierz katalog";
inline constexpr std::string_view PickFolderAccept = "Dodaj bazy z katalogu i podkatalogów";
inline constexpr std::string_view YesCaption = "Tak", NoCaption = "Nie";

// The position of the control named `name` in `window`, or -1.
constexpr int IndexOf(const TWindow& window, std::string_view name) {
    for (std::size_t i = 0; i < window.controls.size(); ++i)
        if (window.controls[i].name == name)
            return static_cast<int>(i);
    return -1;
}

constexpr int MenuIndexOf(std::string_view name) {
    for (std::size_t i = 0; i < MainMenuLayout.size(); ++i)
        if (MainMenuLayout[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// The control's place in its window's client area (a group box's children are laid out inside it).
constexpr TRect ClientRect(const TWindow& window, const TControl& c) {
    TRect r = c.rect;
    if (!c.parent.empty())
        if (const int p = IndexOf(window, c.parent); p >= 0) {
            r.left += window.controls[static_cast<std::size_t>(p)].rect.left;
            r.top += window.controls[static_cast<std::size_t>(p)].rect.top;
        }
    return r;
}

// The target a radio button's command selects (0 for 2.5 ... 3 for 5.0), or -1.
constexpr int TargetOfCommand(TCommand c) {
    return c >= TCommand::Target25 && c <= TCommand::Target50
               ? static_cast<int>(c) - static_cast<int>(TCommand::Target25)
               : -1;
}

} // namespace odslift::form
