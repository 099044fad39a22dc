// A file known by what it is, not by how its name is spelled: the report that never replaces
// a database, wynik as a link or a mount point, a result held open through another path, the
// program folder's SECURITY.FDB under any path and its result wherever it lies.
#include "Holders.h"
#include "odslift/ToolPaths.h"
#include "support/TestSupport.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace odslift;
using namespace odslift::test;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

std::string Batch(const std::string& args, int* status) {
    return Shell("'" + std::string(ODSLIFT_BATCH) + "' " + args + " 2>&1", status);
}

class Identity : public KitWorkspace {};

TEST_F(Identity, TheReportReplacesNothingItDidNotWrite) {
    fs::create_directories("dane");
    MakeStandInDatabase("baza.fdb", 12, 0, "precious");
    MakeStandInDatabase("dane/d.fdb", 13, 1, "d");
    fs::create_symlink(work / "dane/d.fdb", "link.json");
    WriteFile("notatki.txt", "my notes\n");
    const std::string before = ReadFile("baza.fdb");
    const struct {
        const char* args;
        const char* says;
    } cases[] = {
        // The report's name forgotten: the database is taken for it.
        {"--report baza.fdb", "it is the database"},
        {"--report dane/d.fdb dane/d.fdb", "it is the database"},
        {"--report link.json dane", "it is the database"},
        {"--report wynik/r.json dane", "it lies below"},
        {"--report notatki.txt dane", "it exists and is not a report of odslift-batch"},
    };
    for (const auto& c : cases) {
        int status = -1;
        const std::string out = Batch(std::string("--to 5.0 ") + c.args, &status);
        EXPECT_EQ(status, 2) << c.args << "\n" << out;
        EXPECT_THAT(out, HasSubstr("refusing to write the report")) << c.args << "\n" << out;
        EXPECT_THAT(out, HasSubstr(c.says)) << c.args << "\n" << out;
        EXPECT_FALSE(fs::exists("wynik")) << c.args;
    }
    EXPECT_EQ(ReadFile("baza.fdb"), before);
    EXPECT_EQ(ReadFile("notatki.txt"), "my notes\n");

    // A run writes its report whole; a later refused run replaces it with its refusal, so that
    // no script reads the earlier success as its own.
    int status = -1;
    std::string out = Batch("--to 5.0 --report r.json dane", &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_THAT(ReadFile("r.json"), HasSubstr("{\"totals\":{\"converted\":1,"))
        << ReadFile("r.json");
    EXPECT_FALSE(fs::exists("r.json.w-toku"));
    out = Batch("--to 5.0 --report r.json dane", &status); // wynik is not empty: refused
    EXPECT_EQ(status, 2) << out;
    EXPECT_EQ(ReadFile("r.json").rfind("{\"refused\":\"", 0), 0u) << ReadFile("r.json");
    EXPECT_THAT(ReadFile("r.json"), HasSubstr("give --clean")) << ReadFile("r.json");
}

TEST_F(Identity, WynikAsALinkKeepsTheLinkAndEmptiesWhereItLeads) {
    fs::create_directories("gdzie-indziej/stare");
    WriteFile("gdzie-indziej/stare/x.fdb", "earlier result");
    fs::create_directory_symlink(work / "gdzie-indziej", "wynik");
    MakeStandInDatabase("a.fdb", 12, 0, "a");
    ScanProgramFolders(*engine, host);
    StartConversion(*engine, host);
    EXPECT_TRUE(fs::is_symlink("wynik"));
    EXPECT_FALSE(fs::exists("gdzie-indziej/stare"));
    EXPECT_EQ(StandInData("gdzie-indziej/a.fdb"), "a");
    EXPECT_GE(Find("Katalog \"wynik\" jest dowiązaniem: wyniki trafią do " +
                   work / "gdzie-indziej" + "."),
              0)
        << host.LogText();
    EXPECT_GE(Find("Przekonwertowane bazy: 1 z 1"), 0) << host.LogText();
}

TEST_F(Identity, WynikAsAMountPointIsEmptiedAndStaysMounted) {
    fs::create_directories("dysk/stare");
    fs::create_directories("wynik");
    WriteFile("dysk/stare/x.fdb", "earlier result");
    MakeStandInDatabase("a.fdb", 12, 0, "a");
    BindMount mounted(work / "dysk", work / "wynik");
    NEED_MOUNT(mounted);
    ScanProgramFolders(*engine, host);
    for (int run = 0; run < 2; ++run) { // and every later run the same
        host.log.clear();
        StartConversion(*engine, host);
        EXPECT_TRUE(host.boxes.empty()) << host.boxes[0].text;
        EXPECT_GE(Find("Przekonwertowane bazy: 1 z 1"), 0) << host.LogText();
        EXPECT_FALSE(fs::exists("dysk/stare"));
        EXPECT_EQ(StandInData("dysk/a.fdb"), "a"); // on the mounted disk
    }
}

// The files held below wynik are known by identity: a client attached to a result through
// another path to the same folder (wynik a bind mount of it) keeps its file.
TEST_F(Identity, AResultHeldThroughAnotherPathIsNeverDeleted) {
    if (!HaveRealFirebird3())
        GTEST_SKIP() << "Debian's Firebird 3.0 is not installed";
    fs::create_directories("dysk");
    fs::create_directories("wynik");
    MakeRealFb3Database(work / "dysk/trzymana.fdb", "CREATE TABLE T (ID INTEGER);");
    MakeStandInDatabase("a.fdb", 12, 0, "a");
    BindMount mounted(work / "dysk", work / "wynik");
    NEED_MOUNT(mounted);
    AttachedClient client("/usr/bin/isql-fb", work / "dysk/trzymana.fdb",
                          "INSERT INTO T VALUES (7); COMMIT;");
    ASSERT_TRUE(client.Attached());
    ScanProgramFolders(*engine, host);
    StartConversion(*engine, host);
    ASSERT_EQ(host.boxes.size(), 1u) << host.LogText();
    EXPECT_THAT(host.boxes[0].text,
                HasSubstr("jest otwarty przez proces " + std::to_string(client.Pid())))
        << host.boxes[0].text;
    EXPECT_TRUE(fs::exists("dysk/trzymana.fdb"));
    client.Detach();
    EXPECT_THAT(RealIsqlQuery(work / "dysk/trzymana.fdb", "SELECT COUNT(*) FROM T WHERE ID = 7;"),
                HasSubstr("1"));
}

// Given by its full path, the working folder's own Firebird 2 SECURITY.FDB is that database:
// the Firebird 2 script reads its accounts from its result, wherever the result lies.
TEST_F(Identity, SecurityByAnyPathAndItsResultWhereverItLies) {
    MakeStandInDatabase("SECURITY.FDB", 11, 2, "legacy users");
    TempDir other;
    MakeStandInDatabase(other / "app.fdb", 12, 0, "app");
    int status = -1;
    const std::string out = Batch("--to 4.0 --copy-users --pass-file --report r.json '" +
                                      work / "SECURITY.FDB" + "' '" + other / "app.fdb" + "'",
                                  &status);
    ASSERT_EQ(status, 0) << out;
    // The results' common root is above both folders, so SECURITY.FDB's result is in a
    // folder below wynik.
    std::string result;
    for (const auto& e : fs::recursive_directory_iterator("wynik"))
        if (e.path().filename() == "SECURITY.FDB")
            result = e.path().string();
    ASSERT_FALSE(result.empty());
    ASSERT_NE(result, "wynik/SECURITY.FDB");
    EXPECT_THAT(ReadFile("wynik/security4.fdb"), HasSubstr("users from " + result))
        << ReadFile("wynik/security4.fdb");
    EXPECT_THAT(ReadFile("wynik/pass.txt"), HasSubstr("JAN"));
}

// The plan names the account transfer's commands after the databases', and touches nothing.
TEST_F(Identity, TheDryRunShowsTheTransfer) {
    MakeStandInDatabase("SECURITY.FDB", 11, 2, "legacy users");
    int status = -1;
    const std::string out = Batch("--to 4.0 --dry-run --copy-users", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_THAT(out, HasSubstr("\naccounts: /C \"\"4_0/bin/isql\" -bail -i "
                               "4_0/bin/copy_users_fb2.sql -u SYSDBA \"wynik/SECURITY.FDB\"\"\n"
                               "accounts: /C copy /Y \"4_0/bin/security4.fdb\" \"wynik/\" \n"
                               "accounts: /C copy /Y \"4_0/bin/security4.fdb.copy\" "
                               "\"4_0/bin/security4.fdb\" \n"))
        << out;
    EXPECT_FALSE(fs::exists("wynik"));
}

// isql that ends with 0 after a failed statement: the transfer failed all the same, and says
// why, in the summary, the batch's status and the report.
TEST_F(Identity, ATransferScriptThatFailsIsAFailure) {
    MakeStandInDatabase("SECURITY.FDB", 11, 2, "legacy users");
    WriteFile("4_0/bin/copy_users_fb2.sql",
              "-- OUTPUT: Statement failed, SQLSTATE = 28000\n"
              "-- OUTPUT: Your user name and password are not defined\n");
    int status = -1;
    const std::string out = Batch("--to 4.0 --copy-users --report r.json", &status);
    EXPECT_EQ(status, 1) << out;
    EXPECT_THAT(out, HasSubstr("copy-users failed: ")) << out;
    EXPECT_THAT(out, HasSubstr("Your user name and password are not defined")) << out;
    EXPECT_THAT(ReadFile("r.json"), HasSubstr("\"copyUsers\":{\"status\":\"failed\""))
        << ReadFile("r.json");
    EXPECT_THAT(ReadFile("wynik/odslift-batch.log"),
                HasSubstr("Błąd kopiowania użytkowników (kod 0): "));
}

// A folder deeper than the system lets a path name is not passed over in silence.
TEST_F(Identity, AFolderTooDeepToReadIsNamed) {
    const std::string level(200, 'g');
    fs::create_directories("tief");
    {
        ScopedCwd down(work / "tief");
        for (int i = 0; i < 22; ++i) { // 22 levels of 201 bytes: past the 4096 a path may have
            ASSERT_EQ(::mkdir(level.c_str(), 0755), 0);
            ASSERT_EQ(::chdir(level.c_str()), 0);
        }
        MakeStandInDatabase("gleboka.fdb", 13, 1, "deep");
    }
    AddFolderTree(*engine, host, work / "tief");
    EXPECT_EQ(engine->Catalogue().Count(), 0);
    bool named = false;
    for (const auto& l : host.log)
        named |= l.rfind("Nie można odczytać katalogu " + work / "tief", 0) == 0 &&
                 l.find("(File name too long); jego bazy nie zostały dodane.") != std::string::npos;
    EXPECT_TRUE(named) << host.LogText();
    Shell("rm -rf '" + work / "tief" + "'");
}

// A source that another process holds open for writing while its backup runs converts, and the
// block says who held it and that the result holds the data of the backup's start.
TEST_F(Identity, ASourceHeldOpenMeanwhileIsNamed) {
    MakeStandInDatabase("a.fdb", 12, 0, "a");
    const pid_t holder = ::fork();
    if (holder == 0) {
        const int fd = ::open("a.fdb", O_RDWR);
        (void)fd;
        ::pause();
        ::_exit(0);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (platform::HoldersOf("a.fdb").empty() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_FALSE(platform::HoldersOf("a.fdb").empty());
    const std::string name = platform::HoldersOf("a.fdb").front().program;
    ScanProgramFolders(*engine, host);
    StartConversion(*engine, host);
    ::kill(holder, SIGKILL);
    WaitFor(holder);
    EXPECT_GE(
        Find("Baza była otwarta przez proces " + name + " (" + std::to_string(holder) +
             ") w trakcie backupu: wynik zawiera jej dane z chwili rozpoczęcia backupu, bez zmian "
             "zapisanych później."),
        0)
        << host.LogText();
    EXPECT_GE(Find("Przekonwertowane bazy: 1 z 1"), 0) << host.LogText();
}

class RealIdentity : public KitWorkspace {
protected:
    void SetUp() override {
        ODSLIFT_NEED_REAL_KITS();
        KitWorkspace::SetUp();
    }
    void LayOut() override { LayOutRealKit(work.Path()); }
};

// A name that is not UTF-8, on another disk than the working folder: the real tools cannot
// take it and no second name can be made for them; the box says so instead of "not recognised".
TEST_F(RealIdentity, ANameTheToolsRefuseOnAnotherDiskSaysWhy) {
    fs::create_directories("inny");
    if (::mount("tmpfs", (work / "inny").c_str(), "tmpfs", 0, "size=8m") != 0)
        GTEST_SKIP() << "a tmpfs mount needs root: " << std::strerror(errno);
    const std::string name = work / "inny/z\xb3y.fdb"; // "zły" in the old Windows code page
    MakeRealDatabase(5, work / "inny/zly.fdb", "CREATE TABLE T (ID INTEGER);");
    fs::rename(work / "inny/zly.fdb", name);
    AddFiles(*engine, host, {name});
    ::umount2((work / "inny").c_str(), MNT_DETACH);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_THAT(
        host.boxes[0].text,
        HasSubstr("nazwa nie jest w UTF-8, a narzędzia Firebird przyjmują tylko takie; plik "
                  "leży na innym dysku niż katalog roboczy"))
        << host.boxes[0].text;
}

} // namespace
