/*
 * Reads and rewrites key=value lines of a settings text file, and looks through a string of
 * switches for characters that a command line would act on. A read opens the file afresh and takes
 * the first line of its key, so a change on disk shows at the next call. A write uses the same
 * line reader, changes one key, carries the lines of other keys over and puts the new text in
 * place by a rename.
 */
#include "odslift/ConversionSettings.h"

#include "platform/Platform.h"
#include "platform/TextUtil.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <vector>

namespace odslift {

namespace {

constexpr std::string_view Bom = "\xEF\xBB\xBF"; // Notepad writes one before the first key

// The file's lines without their line ends (and without the mark before the first).
std::vector<std::string> SettingsLines(const std::string& settingsFile) {
    std::ifstream in(std::filesystem::path(settingsFile), std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (lines.empty() && line.rfind(Bom, 0) == 0)
            line.erase(0, Bom.size());
        // Binary reading leaves the '\r' of a CRLF line in place; kept, it would turn "1" into
        // "1\r" and a flag would read as off.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::optional<std::string> ReadSetting(const std::string& settingsFile, const std::string& key) {
    // The key must start the line in the same letter case, with '=' right behind it; the rest is
    // the value as it stands, so key=a=b gives "a=b".
    for (const auto& line : SettingsLines(settingsFile))
        if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 &&
            line[key.size()] == '=')
            return line.substr(key.size() + 1);
    return std::nullopt;
}

} // namespace

std::optional<char> CommandCharacterIn(std::string_view switches, OsType os) {
    // The percent sign counts on Windows alone, where cmd expands %NAME% even between double
    // quotes.
    for (const char c : switches) {
        if (std::string_view("&|<>^\"\r\n").find(c) != std::string_view::npos ||
            (c == '%' && os == OsType::Windows))
            return c;
    }
    return std::nullopt;
}

std::string ShownCharacter(char c) {
    if (c == '\n')
        return "\\n";
    if (c == '\r')
        return "\\r";
    return std::string("'") + c + "'";
}

std::string ReadDefaultAdminPassword(const std::string& settingsFile) {
    const std::string value = ReadSetting(settingsFile, "DefaultAdminPassword").value_or("");
    // UTF-8 when it is valid UTF-8, else text of the system's ANSI code page.
    return platform::IsValidUtf8(value) ? value : platform::DecodeAnsi(value);
}

bool ReadVerifyResults(const std::string& settingsFile) {
    // Only exactly "1" turns it on; a missing file or key reads as off.
    return ReadSetting(settingsFile, VerifyResultsKey).value_or("0") == "1";
}

bool ReadFastUpgrade(const std::string& settingsFile) {
    return ReadSetting(settingsFile, FastUpgradeKey).value_or("0") == "1";
}

std::string WriteSetting(const std::string& settingsFile, const std::string& key,
                         const std::string& value) {
    std::string text;
    bool replaced = false;
    for (const auto& line : SettingsLines(settingsFile)) {
        const bool ofKey = line.size() > key.size() && line.compare(0, key.size(), key) == 0 &&
                           line[key.size()] == '=';
        if (ofKey && replaced)
            continue; // a second line of the same key would only be ignored
        text += ofKey ? key + "=" + value : line;
        text += "\r\n";
        replaced |= ofKey;
    }
    if (!replaced)
        text += key + "=" + value + "\r\n";
    // The text goes to a second file first, so a failed write leaves the settings as they were. An
    // empty return means success.
    const std::string fresh = settingsFile + ".nowy";
    if (const auto ec = platform::WriteWholeFile(fresh, text, true))
        return platform::SystemErrorText(ec);
    if (const auto ec = platform::RenameFile(fresh, settingsFile)) {
        platform::RemoveFile(fresh);
        return platform::SystemErrorText(ec);
    }
    return {};
}

} // namespace odslift
