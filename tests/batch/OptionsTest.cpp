// odslift-batch's command line and report, in process: the option table's parse and help, and
// report lines that stay valid JSON for every file name.
#include "batch/Options.h"
#include "batch/Report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace odslift;
using namespace odslift::batch;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

TEST(BatchOptions, CommandLines) {
    const struct {
        std::vector<std::string> args;
        // Empty when the line is accepted and the run may go on; 0 after --help or --version, 2
        // for a refused line.
        std::optional<int> exit;
        const char* says; // in what is printed, or nullptr
    } cases[] = {
        {{"--to", "5.0", "dane"}, std::nullopt, nullptr},
        {{"--to=2.5", "--jobs=3", "--clean", "--", "--dziwna"}, std::nullopt, nullptr},
        {{"--help"}, 0, "  --jobs N               convert N databases side by side (default 1)\n"},
        {{"--version"}, 0, "odslift-batch "},
        {{"dane"}, 2, "the target is missing"},
        {{"--to", "6.0"}, 2, "'6.0' is not a target: 2.5, 3.0, 4.0 or 5.0"},
        {{"--to"}, 2, "option '--to' requires a version"},
        {{"--to", "5.0", "--frob"}, 2, "unknown option '--frob'"},
        {{"--to", "5.0", "--jobs", "0"}, 2, "'0' is not a number of jobs from 1 to 64"},
        {{"--to", "5.0", "--jobs", "x"}, 2, "'x' is not a number of jobs"},
        {{"--to", "5.0", "--jobs", " 2"}, 2, "' 2' is not a number of jobs from 1 to 64"},
        {{"--to", "5.0", "--jobs=+2"}, 2, "'+2' is not a number of jobs"},
        {{"--to", "5.0", "--report", ""}, 2, "an empty file name is not one"},
        {{"--to", "5.0", "--kit="}, 2, "an empty folder name is not one"},
        // A switch text is switches: what would make the line more than one command is refused.
        {{"--to", "5.0", "--backup-params", "\"bazy/k.fdb\" \"x.fbk\" && rd /s /q victim &&"},
         2,
         "--backup-params holds '\"', which gbak's switches never hold"},
        {{"--to", "5.0", "--restore-params", "-v | /usr/bin/touch x"},
         2,
         "--restore-params holds '|'"},
        {{"--to", "5.0", "--restore-params", "-fix_fss_m WIN1250\n-v"}, 2, "holds \\n"},
        {{"--to", "5.0", "--restore-params", "-page_size 16384 -par 2 -fix_fss_d WIN1250"},
         std::nullopt,
         nullptr},
        {{"--to", "5.0", "--clean=yes"}, 2, "option '--clean' takes no argument"},
        {{"--to", "2.5", "--copy-users"}, 2, "--copy-users needs a target of 3.0 to 5.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        // Fresh for each case, so no value set by one line can help or spoil the next.
        Options o;
        const ParseOutcome r = ParseOptions(c.args, o);
        EXPECT_EQ(r.exitStatus, c.exit);
        if (c.says) {
            // Both texts are joined, so a case does not say which of the two carries its words.
            EXPECT_THAT((r.out + r.err), HasSubstr(c.says)) << r.out << r.err;
        }
    }
    // The table looks only at status and text; this second parse checks the values that are
    // stored. ASSERT_FALSE tests whether a status is present at all, so an exit status of 0 would
    // fail here too.
    Options o;
    ASSERT_FALSE(
        ParseOptions({"--to=2.5", "--jobs=3", "--clean", "--restore-params", "", "--", "--dziwna"},
                     o)
            .exitStatus);
    EXPECT_EQ(o.target, TargetVersion::Fb25);
    EXPECT_EQ(o.jobs, 3);
    EXPECT_TRUE(o.clean);
    // An empty switch text is a valid value, unlike the empty names that --report and --kit refuse
    // above.
    EXPECT_EQ(o.restoreParams, "");
    // After "--" a word that starts with dashes is a path, not an unknown option.
    EXPECT_EQ(o.paths, (std::vector<std::string>{"--dziwna"}));
    // Every option of the table is in the help, each on a line of its own.
    const std::string help = HelpText();
    // The line break and two blanks before a name pin it to the start of a help line, and the
    // blank after it keeps a longer option from matching in its place.
    for (const char* name :
         {"--to VERSION", "--backup-params TEXT", "--restore-params TEXT", "--backup-log",
          "--copy-users", "--pass-file", "--password-env NAME", "--kit DIR", "--clean", "--dry-run",
          "--jobs N", "--verify", "--report FILE", "--verbose", "--help", "--version"})
        EXPECT_THAT(help, HasSubstr(std::string("\n  ") + name + " ")) << name;
}

TEST(BatchReport, EveryFileNameGivesValidJson) {
    // Valid UTF-8; a lone byte E9, which is not; quotes, a backslash and a control character,
    // which are valid but need escaping; and FF FE, bytes that never occur in UTF-8.
    const std::string names[] = {"dane/zwykła.fdb", std::string("dane/caf\xe9.fdb"),
                                 std::string("dane/\"cudzysłów\"\\\x01.fdb"),
                                 std::string("\xff\xfe.fdb")};
    for (const auto& name : names) {
        Record r;
        r.source = name;
        r.output = "wynik/" + name;
        r.status = "failed";
        // The reason carries the raw name as well, so free text has to survive the same bytes; it
        // is checked only by the parse.
        r.reason = "nie można otworzyć " + name;
        r.code = VersionCode::Fb3;
        const std::string line = ReportLine(r, TargetVersion::Fb50);
        nlohmann::json j;
        // The parser throws on ill-formed UTF-8 and on unescaped control characters, so parsing at
        // all proves that neither reached the line.
        ASSERT_NO_THROW(j = nlohmann::json::parse(line)) << line;
        // The name's bytes come back exactly: as text when it is valid UTF-8, else from hex.
        auto recovered = [&](const char* key) {
            // For "source" this looks for "sourceHex", whose presence marks a name that could not
            // be written as text.
            const std::string hexKey = std::string(key) + "Hex";
            if (!j.contains(hexKey))
                return j[key].get<std::string>();
            const std::string hex = j[hexKey].get<std::string>();
            std::string bytes;
            // Two digits make one byte: "ff" gives 255, which the cast turns back into the byte
            // FF.
            for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
                bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
            return bytes;
        };
        EXPECT_EQ(recovered("source"), name);
        // The prefix is plain ASCII, so the output is valid UTF-8 exactly when the name is, and
        // takes the same way back.
        EXPECT_EQ(recovered("output"), "wynik/" + name);
        EXPECT_EQ(j["target"], "5.0");
    }
    // The arguments are converted, failed, skipped and interrupted. Parsing and dumping sorts the
    // keys by name, so "interrupted" comes before "skipped" here whatever their order in the line.
    EXPECT_EQ(
        nlohmann::json::parse(TotalsLine(1, 2, 3, true)).dump(),
        R"({"totals":{"converted":1,"failed":2,"interrupted":true,"skipped":3,"warnings":0}})");
}

} // namespace
