// Where a conversion is, from the backup's own verbose lines: the table it writes, of how many,
// then the restore's indices once the backup has ended.
#include "odslift/Engine.h"
#include "odslift/Words.h"
#include "support/TestSupport.h"
#include "tools/BackupProgress.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace odslift;
using namespace odslift::test;

namespace {

// The texts a real backup's message file gives, read in small pieces as it grows, in order and
// each once.
std::vector<std::string> PhasesOf(const std::string& messages) {
    BackupProgress p;
    std::vector<std::string> seen;
    for (std::size_t at = 0; at < messages.size(); at += 37) {
        p.Feed(messages.substr(at, 37));
        const std::string text = msg::PhaseText(p.Phase());
        if (!text.empty() && (seen.empty() || seen.back() != text))
            seen.push_back(text);
    }
    return seen;
}

class RealProgress : public KitWorkspace {
protected:
    void SetUp() override {
        ODSLIFT_NEED_REAL_KITS();
        KitWorkspace::SetUp();
    }
    void LayOut() override { LayOutRealKit(work.Path()); }
};

TEST_F(RealProgress, TheBackupsLinesNameEachTableOfAll) {
    std::string sql;
    for (int i = 0; i < 40; ++i)
        sql += "CREATE TABLE K" + std::to_string(100 + i) + " (ID INTEGER);\n";
    sql += "COMMIT;\nINSERT INTO K105 VALUES (1);\n";
    for (const int version : {2, 5}) {
        SCOPED_TRACE(version);
        const std::string db = work / ("many" + std::to_string(version) + ".fdb");
        const std::string messages = db + ".log";
        MakeRealDatabase(version, db, sql);
        int status = -1;
        Shell("ISC_USER=SYSDBA '" + RealTool(version, "gbak") + "' -z -b -g -v -y '" + messages +
                  "' '" + db + "' stdout >/dev/null",
              &status);
        ASSERT_EQ(status, 0);
        const auto phases = PhasesOf(ReadFile(messages));
        ASSERT_EQ(phases.size(), 41u);
        for (int i = 0; i < 40; ++i) {
            const std::string text = phases[static_cast<std::size_t>(i)];
            EXPECT_EQ(text.rfind("tabela " + std::to_string(i + 1) + " z 40: K", 0), 0u) << text;
        }
        EXPECT_EQ(phases.back(), "indeksy");
    }
}

// Seen while it runs, one by one and side by side: a backup held at its table's data, then a
// restore held after the backup has ended.
TEST_F(KitWorkspace, TheProgressNamesTheTableThenTheIndices) {
    MakeStandInDatabase("a.fdb", 12, 0, "a\nb\n");
    ScanProgramFolders(*engine, host);
    ASSERT_EQ(engine->Catalogue().Count(), 1);
    const struct {
        const char* stall;
        const char* phase;
    } cases[] = {{"ODSLIFT_STANDIN_STALL_BACKUP", "tabela 1 z 1: DATA"},
                 {"ODSLIFT_STANDIN_STALL_RESTORE", "indeksy"}};
    for (const auto& c : cases) {
        for (const int jobs : {1, 2}) {
            SCOPED_TRACE(std::string(c.stall) + " jobs " + std::to_string(jobs));
            ScopedEnv stall(c.stall, std::string("1"));
            std::string seen;
            auto look = [&](const RunProgress& p) {
                if (msg::PhaseText(p.phase) == c.phase && !engine->StopRequested()) {
                    seen = msg::PhaseText(p.phase);
                    engine->RequestStop();
                }
            };
            host.onKeepAlive = look;
            host.onJobsRunning = [&](const std::vector<RunProgress>& running) {
                for (const auto& p : running)
                    look(p);
            };
            engine->ResetStop();
            host.log.clear();
            std::unique_ptr<platform::FolderLock> lock;
            std::optional<Refusal> refusal;
            const auto run = engine->Prepare(runmodes::Converting, lock, refusal);
            ASSERT_TRUE(run) << refusal->text;
            run->Run(jobs);
            lock.reset();
            EXPECT_EQ(seen, c.phase) << host.LogText();
        }
    }
}

} // namespace
