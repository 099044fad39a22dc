// A step as planned: what its path, name, switches and folder refuse, the command and the fast
// way it takes, and the notes and commands a plan shows of it.
#include "conversion/StepPlanner.h"
#include "odslift/OwnNames.h"
#include "results/ResultsFolder.h"
#include "support/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

using namespace odslift;
using namespace odslift::test;
using ::testing::HasSubstr;

namespace {

// Holds the inputs of one plan with defaults that give a runnable step, so a test changes only
// what it is about. dir must stay declared before source, whose initialiser uses it.
struct Planned {
    TempDir dir;
    std::string source = dir / "zrodlo.fdb";
    VersionCode code = VersionCode::Fb3;
    TConversionSettings settings;
    RunMode mode = runmodes::Converting;
    int workers = 1;
    bool planned = true; // the source's folder is in the plan

    // The file has to exist because the planner tells a missing file from one that is no database.
    // Its content does not matter: the version comes from code.
    Planned() { WriteFile(source, "a database"); }
    ConversionStep Plan(const std::string& path) const {
        TOutputPlan folders;
        if (planned)
            folders[EntryDirectory(path)] = "wynik";
        // A new planner is built at each call, so changes to settings, mode, workers or code
        // between two calls take effect. The version reader ignores the path and returns the
        // current code.
        const StepPlanner planner(settings, mode, folders, workers,
                                  [this](const std::string&) { return code; });
        return planner.Plan(path);
    }
    ConversionStep Plan() const { return Plan(source); }
};

TEST(StepPlanner, WhatTheStepRefusesBeforeComposing) {
    struct Case {
        const char* name;
        // Changes the fixture and returns the path to plan, so it has to run before Plan.
        std::function<std::string(Planned&)> arrange; // the path planned
        std::string en;
    };
    // The long name has 250 letters and ".fdb", 254 bytes in all, which fits the usual limit of
    // 255. The suffix .w-toku would bring it to 261.
    const Case cases[] = {
        {"a quote in the path", [](Planned& p) { return p.dir / "zly\"plik.fdb"; },
         "the path cannot be passed safely to a command"},
        {"a name the result's own suffixes make too long",
         [](Planned& p) { return p.dir / (std::string(250, 'n') + ".fdb"); },
         "the file name is too long"},
        {"a restore switch that ends the command",
         [](Planned& p) {
             p.settings.Switches.RestoreParams = "-v & rm -rf x";
             return p.source;
         },
         "the restore switches hold the character"},
        {"a folder that the plan does not hold",
         [](Planned& p) {
             p.planned = false;
             return p.source;
         },
         "checked while the run went on"},
        {"a file that is no longer a database",
         [](Planned& p) {
             p.code = VersionCode::Unknown;
             return p.source;
         },
         "the file is no longer a database"},
        {"a file that is gone",
         [](Planned& p) {
             p.code = VersionCode::Unknown;
             // This file was never written. The code is Unknown as in the case above, so only the
             // file's absence changes the reason.
             return p.dir / "nie-ma.fdb";
         },
         "the file is gone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case keeps one case's switches or code out of the next.
        Planned p;
        const std::string path = c.arrange(p);
        const ConversionStep step = p.Plan(path);
        // A refusal may show as run being false or as an empty command text; the test accepts
        // either.
        EXPECT_FALSE(step.run && !step.command.commandText.empty());
        EXPECT_THAT(step.reason.en, HasSubstr(c.en));
        EXPECT_FALSE(step.reason.pl.empty());
    }
}

TEST(StepPlanner, TheCommandTheFastWayAndTheNotes) {
    Planned p;
    p.settings.Target = TargetVersion::Fb50;
    p.workers = 2;
    ConversionStep step = p.Plan();
    ASSERT_TRUE(step.run);
    EXPECT_EQ(step.outputDir, "wynik");
    EXPECT_EQ(step.code, VersionCode::Fb3);
    EXPECT_THAT(step.command.commandText, HasSubstr("zrodlo.fdb"));
    // The source is 3.0, whose gbak takes no workers, so this switch belongs to the 5.0 restore.
    EXPECT_THAT(step.command.commandText, HasSubstr("-par 2"));
    EXPECT_THAT(step.notes, ::testing::Contains(HasSubstr("-par 2")));
    EXPECT_FALSE(step.fast);
    EXPECT_TRUE(step.afterPipe.empty());

    // A 4.0 source with the fast way asked: the copy and 5.0's upgrade, and no workers' note,
    // which only a pipe has.
    p.code = VersionCode::Fb4;
    p.settings.FastUpgrade = true;
    step = p.Plan();
    EXPECT_TRUE(step.fast);
    EXPECT_THAT(step.upgradeCommand, HasSubstr("-upgrade"));
    // The upgrade is run on the copy under its in-progress name, not on the source.
    EXPECT_THAT(step.upgradeCommand, HasSubstr("zrodlo.fdb" + std::string(InProgressSuffix)));
    EXPECT_THAT(step.notes, Not(::testing::Contains(HasSubstr("-par 2"))));
    // The trial backs up the metadata only: never the fast way.
    p.mode = runmodes::MetadataTrial;
    // FastUpgrade is still set and the source is still 4.0, so the mode alone turns the fast way
    // off.
    EXPECT_FALSE(p.Plan().fast);
}

TEST(StepPlanner, AWayDownPlansItsComparisonWithTheSource) {
    Planned p;
    p.settings.Target = TargetVersion::Fb25;
    const ConversionStep step = p.Plan();
    ASSERT_TRUE(step.run);
    // ASSERT and not EXPECT, because the lines below index into the list. Only the first two of
    // the four commands are looked at.
    ASSERT_EQ(step.afterPipe.size(), 4u);
    EXPECT_THAT(step.afterPipe[0], HasSubstr(step.command.workingPath)); // the rows counted
    EXPECT_THAT(step.afterPipe[1], HasSubstr("zrodlo.fdb"));             // the source's copy
    EXPECT_TRUE(GoesDown(TargetVersion::Fb25, VersionCode::Fb3));
    EXPECT_FALSE(GoesDown(TargetVersion::Fb50, VersionCode::Fb3));
    // The trial compares nothing: its result has no rows.
    p.mode = runmodes::MetadataTrial;
    EXPECT_TRUE(p.Plan().afterPipe.empty());
}

#ifndef _WIN32
TEST(StepPlanner, ANameTheToolsCannotTakeGoesUnderASecondName) {
    Planned p;
    // The byte 0xFF occurs in no valid UTF-8 text, which makes this a name the tools cannot be
    // given.
    const std::string path = p.dir / "baza\xff.fdb";
    WriteFile(path, "a database");
    const ConversionStep step = p.Plan(path);
    ASSERT_TRUE(step.run);
    EXPECT_FALSE(step.bridge.empty());
    EXPECT_THAT(step.command.commandText, HasSubstr(step.bridge));
    EXPECT_THAT(step.command.commandText, Not(HasSubstr("baza\xff")));
    // The second name serves only the command; the result still gets the source's own name, byte
    // for byte.
    EXPECT_EQ(step.FinalPath(), std::string("wynik/baza\xff.fdb"));
}
#endif

} // namespace
