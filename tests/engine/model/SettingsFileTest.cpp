// The settings file: its keys read and written, every other line kept.
#include "odslift/ConversionSettings.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace odslift;

TEST(SettingsFile, DefaultAdminPassword) {
    odslift::test::TempDir dir;
    const std::string ini = dir / "odslift.ini";
    const struct {
        const char* name;
        std::string bytes, value;
    } cases[] = {
        {"plain", "DefaultAdminPassword=lanternox\r\n", "lanternox"},
        {"byte-order mark before the first key",
         "\xEF\xBB\xBF"
         "DefaultAdminPassword=tajne\r\n",
         "tajne"},
        {"UTF-8 value", "X=1\nDefaultAdminPassword=hasło\n", "hasło"},
        // Not UTF-8: text of the system's ANSI code page (UTF-8 on Linux, so the byte that
        // cannot be decoded becomes U+FFFD; Windows decodes it as its code page does).
        {"ANSI value", "DefaultAdminPassword=has\xB3o\r\n",
         odslift::platform::DecodeAnsi("has\xB3o")},
        {"missing key", "Other=1\r\n", ""},
    };
    for (const auto& c : cases) {
        odslift::test::WriteFile(ini, c.bytes);
        EXPECT_EQ(ReadDefaultAdminPassword(ini), c.value) << c.name;
    }
}
