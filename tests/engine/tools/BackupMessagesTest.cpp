// What the program reads from a backup's message file, on the lines gbak writes there in every
// version from 2.5 to 5.0.
#include "tools/BackupMessages.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <map>

using namespace odslift;

namespace {

// The counts within one table are running totals, so the last one stands: 10000, 20000 and 25000
// give 25000, not their sum. "writing table select" starts no count, and an empty table still gets
// an entry with 0.
TEST(BackupMessages, TheTablesRows) {
    test::TempDir dir;
    const std::string file = dir / "b.log";
    test::WriteFile(file, "gbak:readied database x for backup\r\n"
                          "gbak:    writing table select\n"
                          "gbak:    writing data for table select\n"
                          "gbak:1 records written\n"
                          "gbak:    writing data for table Małe tabele\n"
                          "gbak:10000 records written\n"
                          "gbak:20000 records written\n"
                          "gbak:25000 records written\n"
                          "gbak:    writing index RDB$PRIMARY1\n"
                          "gbak:    writing data for table PUSTA\n"
                          "gbak:0 records written\n");
    const auto counts = BackupRowCounts(file);
    ASSERT_TRUE(counts);
    EXPECT_EQ(*counts, (std::map<std::string, long long>{
                           {"select", 1}, {"Małe tabele", 25000}, {"PUSTA", 0}}));
    // A log without readable messages gives no value at all, not an empty map, so it cannot pass
    // for a backup without tables. A missing file ends the same way.
    test::WriteFile(file, "gbak:can't format message 12:170 -- message file x not found\n");
    EXPECT_FALSE(BackupRowCounts(file));
    EXPECT_FALSE(BackupRowCounts(dir / "missing.log"));
}

TEST(BackupMessages, TheGeneratorsValues) {
    const test::TempDir dir;
    const std::string log = dir / "backup.log";
    // A name may hold a space and runs up to " value ", so "G 2" is read whole, and the CR after
    // -4 does not spoil the number. The last line must add no entry.
    test::WriteFile(log, "gbak:writing id generators\n"
                         "gbak:    writing generator G1 value 10\n"
                         "gbak:    writing generator G 2 value -4\r\n"
                         "gbak:    writing generator RDB$1 value 0\n"
                         "gbak:writing data for table T\n"
                         "gbak:    writing generator value of nothing\n");
    const auto values = BackupGeneratorValues(log);
    ASSERT_TRUE(values.has_value());
    EXPECT_EQ(*values, (std::map<std::string, long long>{{"G1", 10}, {"G 2", -4}, {"RDB$1", 0}}));
    // The heading alone, with no generator line after it, gives nullopt and not an empty map.
    test::WriteFile(log, "gbak:writing id generators\ngbak:writing exceptions\n");
    EXPECT_FALSE(BackupGeneratorValues(log).has_value());
}

} // namespace
