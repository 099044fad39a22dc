#include "ConversionSettings.h"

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
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind(key, 0) == 0)
            return line.substr(key.size());
    }
    return {};
}

} // namespace odslift
