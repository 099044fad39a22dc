// The short reasons in both front ends' words: the window's Polish and the batch's English are
// made side by side, so neither may be missing, and the English one says nothing in Polish
// (the program's own words; a tool's words and the names given stand as they are).
#include "words/Messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace odslift;

namespace {

// A letter of the Polish alphabet that English has not.
bool HasPolishLetter(const std::string& text) {
    for (const char* letter :
         {"ą", "ć", "ę", "ł", "ń", "ó", "ś", "ź", "ż", "Ą", "Ć", "Ę", "Ł", "Ń", "Ó", "Ś", "Ź", "Ż"})
        if (text.find(letter) != std::string::npos)
            return true;
    return false;
}

TEST(Messages, EveryShortReasonHasBothWordingsAndTheEnglishIsEnglish) {
    const msg::Shown path("dane/a.fdb"), folder("/praca/wynik");
    const std::vector<NamedObject> objects = {{NamedObject::Type::Trigger, "T_DDL", ""},
                                              {NamedObject::Type::Index, "IX_A", "T"}};
    const Reason tool = Reason::Verbatim("gbak: ERROR:x");
    const std::vector<std::pair<const char*, Reason>> reasons = {
        {"ToolDidNotStart", msg::ToolDidNotStart("3_0/bin/gbak")},
        {"CopyFailedReason", msg::CopyFailedReason("No space left")},
        {"UpgradeFailed", msg::UpgradeFailed(1, "gfix: x")},
        {"OfflineReason", msg::OfflineReason(path, "x")},
        {"NoSpaceReason", msg::NoSpaceReason()},
        {"StoppedByUser", msg::StoppedByUser()},
        {"HeldReason", msg::HeldReason("firebird (1)", tool)},
        {"RestoreFailedAt",
         msg::RestoreFailedAt("procedure", "P", "x", "Firebird 3.0", "Firebird 4.0")},
        {"DdlTriggersNotInTarget",
         msg::DdlTriggersNotInTarget(objects, "Firebird 2.5", "Firebird 3.0", tool)},
        {"PartialIndicesNotInTarget",
         msg::PartialIndicesNotInTarget(objects, "Firebird 4.0", "Firebird 5.0", tool)},
        {"BothIdentitiesInTable", msg::BothIdentitiesInTable("D")},
        {"NamesTooLongForTarget", msg::NamesTooLongForTarget(objects, "Firebird 3.0", 31, "x")},
        {"TypeNotInTarget", msg::TypeNotInTarget("INT128", "Firebird 3.0", tool, objects)},
        {"ToolsSaidNothing", msg::ToolsSaidNothing(1)},
        {"TrialFailed", msg::TrialFailed("Firebird 3.0", 1, "x")},
        {"TrialBackupFailed", msg::TrialBackupFailed("x")},
        {"ResultDoesNotOpen", msg::ResultDoesNotOpen("Firebird 5.0", "x")},
        {"ResultsLinkRefused", msg::ResultsLinkRefused(folder, path, false)},
        {"ResultsFileHeld", msg::ResultsFileHeld(folder, path, 12, "isql", 0)},
        {"ResultsNotEmptied", msg::ResultsNotEmptied(folder, msg::ResultsStillThere())},
        {"ResultsFileNotRemoved", msg::ResultsFileNotRemoved(folder, path, "x")},
        {"LockNotTaken", msg::LockNotTaken(path, folder, "x")},
        {"RunUnderWay", msg::RunUnderWay(folder, "odslift (12)")},
        {"NoKitForRun", msg::NoKitForRun(folder, "5_0/bin/gstat")},
        {"NothingChecked", msg::NothingChecked(folder)},
        {"SourceInResults", msg::SourceInResults(path, folder)},
        {"TrialFolderNotCreated", msg::TrialFolderNotCreated(folder)},
        {"LostDataReason", LostDataReason(objects, TargetVersion::Fb30)},
        {"UnsafePath", msg::UnsafePath(path).reason},
        {"CheckedDuringRun", msg::CheckedDuringRun().reason},
        {"SourceGone", msg::SourceGone(path).reason},
        {"ResultNameTaken", msg::ResultNameTaken(path).reason},
        {"NotWritable", msg::NotWritable(path, "x").reason},
        {"ToolMissing", msg::ToolMissing("3_0/bin/gbak").reason},
        {"TooLittleSpace", msg::TooLittleSpace(folder, "1 MB", "2 MB").reason},
    };
    for (const auto& [name, r] : reasons) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(r.pl.empty());
        EXPECT_FALSE(r.en.empty());
        EXPECT_NE(r.pl, r.en);
        EXPECT_FALSE(HasPolishLetter(r.en)) << r.en;
    }
}

} // namespace
