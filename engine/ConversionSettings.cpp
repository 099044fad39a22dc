#include "ConversionSettings.h"

#include "platform/Platform.h"
#include "platform/TextUtil.h"

#include <fstream>

namespace odslift {

TSwitchStrings& ProgramSwitches() {
    static TSwitchStrings switches;
    return switches;
}

std::string ReadDefaultAdminPassword(const std::string& settingsFile) {
    std::ifstream in(settingsFile, std::ios::binary);
    std::string line;
    constexpr std::string_view key = "DefaultAdminPassword=";
    constexpr std::string_view bom = "\xEF\xBB\xBF"; // Notepad writes one before the first key
    bool first = true;
    while (std::getline(in, line)) {
        if (first && line.rfind(bom, 0) == 0)
            line.erase(0, bom.size());
        first = false;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind(key, 0) != 0)
            continue;
        const std::string value = line.substr(key.size());
        // UTF-8 when it is valid UTF-8, else text of the system's ANSI code page.
        return platform::IsValidUtf8(value) ? value : platform::DecodeAnsi(value);
    }
    return {};
}

} // namespace odslift
