// The accounts of a legacy security database carried by the program's own transfer scripts and
// the real Firebird 3.0, 4.0 and 5.0 tools, and each carried account logging in through a real
// server of the target version with the password the transfer gave it.
#include "odslift/Engine.h"
#include "support/TestSupport.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <netinet/in.h>
#include <regex>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace odslift;
using namespace odslift::test;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

std::string KitFolder(int version) {
    return version == 2 ? "2_5" : std::to_string(version) + "_0";
}

// Adds an account to a Firebird 2.5 security database with 2.5's own gsec, embedded.
void AddLegacyAccount(const std::string& securityDb, const std::string& args) {
    const fs::path fb = fs::path(RealKitsFolder()) / "2_5" / "fb";
    int status = -1;
    const std::string out = Shell(
        "env -u ISC_USER -u ISC_PASSWORD FIREBIRD=" + ShellQuoted(fb.string()) +
            " FIREBIRD_LOCK=${FBKIT_LOCK_ROOT:-/tmp}/firebird-kit-2_5 LD_LIBRARY_PATH=" +
            ShellQuoted((fb / "lib").string()) + " " + ShellQuoted((fb / "bin" / "gsec").string()) +
            " -database " + ShellQuoted(securityDb) + " " + args + " 2>&1",
        &status);
    if (status != 0 || !out.empty())
        throw std::runtime_error("gsec " + args + ": " + out);
}

// A legacy security database: 2.5's own security2.fdb with the accounts given by gsec.
void MakeLegacySecurity(const std::string& path, const std::vector<std::string>& accounts) {
    fs::create_directories(fs::path(path).parent_path().empty() ? fs::path(".")
                                                                : fs::path(path).parent_path());
    fs::copy_file(fs::path(RealKitsFolder()) / "2_5" / "fb" / "security2.fdb", path,
                  fs::copy_options::overwrite_existing);
    for (const auto& a : accounts)
        AddLegacyAccount(fs::absolute(path).string(), a);
}

// The accounts and passwords of pass.txt, one line each: the name as it is typed at a login
// (bare, or in double quotes), its password.
std::map<std::string, std::string> PassFileAccounts(const std::string& text) {
    std::map<std::string, std::string> accounts;
    std::istringstream in(text);
    const std::regex row("^(\"(?:[^\"]|\"\")*\"|\\S+) +([0-9A-F]{20})\\r?$");
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_match(line, m, row))
            accounts[m[1]] = m[2];
    }
    return accounts;
}

// Rows of a Firebird 2.5 security database's own table of accounts, written by 2.5's isql:
// names gsec would refuse or cut, as the database itself takes them.
void AddLegacyRows(const std::string& securityDb, const std::vector<std::string>& names,
                   const std::string& firstName = "") {
    std::string sql;
    for (const auto& n : names) {
        std::string quoted;
        for (const char c : n)
            quoted += c == '\'' ? std::string("''") : std::string(1, c);
        sql += "INSERT INTO RDB$USERS (RDB$USER_NAME, RDB$PASSWD, RDB$FIRST_NAME) VALUES ('" +
               quoted + "', 'x', '" + firstName + "');\n";
    }
    const std::string out = RealQuery(2, fs::absolute(securityDb).string(), sql + "COMMIT;");
    if (out.find_first_not_of(" \n") != std::string::npos)
        throw std::runtime_error("isql 2.5: " + out);
}

// The account names in a security database's SRP table, read as a plain table.
std::string SrpAccounts(int version, const std::string& db) {
    return RealQuery(version, db,
                     "SELECT 'ACC|' || LIST(TRIM(PLG$USER_NAME), '|') || '|' FROM "
                     "(SELECT PLG$USER_NAME FROM PLG$SRP ORDER BY 1);");
}
std::string AccountsLine(const std::string& out) {
    const auto at = out.find("ACC|");
    return at == std::string::npos ? out : out.substr(at, out.find('\n', at) - at);
}

// A free TCP port on 127.0.0.1 (the system's choice; the server takes it a moment later).
int FreePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    const bool ok = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0;
    ::close(s);
    return ok ? ntohs(a.sin_port) : -1;
}

bool Accepts(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

// A real server of `version` on a port of its own, with a Firebird root, a lock folder and a
// security database of its own: the kit folder's root (`kit`/fb) by hard links and a
// firebird.conf that names the rest. Ended by its process id.
class RealServer {
public:
    RealServer(int version, const fs::path& kit, const fs::path& dir,
               const std::string& securityDb) {
        const fs::path root = dir / "root";
        fs::create_directories(root);
        std::string conf;
        for (auto it = fs::recursive_directory_iterator(kit / "fb");
             it != fs::recursive_directory_iterator(); ++it) {
            const fs::path rel = it->path().lexically_relative(kit / "fb");
            if (it->is_directory())
                fs::create_directories(root / rel);
            else if (rel == "firebird.conf")
                conf = ReadFile(it->path().string());
            else
                fs::create_hard_link(it->path(), root / rel);
        }
        // The settings this server takes from us, and the rest as the kit has them.
        std::istringstream in(conf);
        std::string kept;
        const std::regex ours("^\\s*(RemoteBindAddress|RemoteServicePort|SecurityDatabase)\\b.*");
        for (std::string line; std::getline(in, line);)
            if (!std::regex_match(line, ours))
                kept += line + "\n";
        port_ = FreePort();
        WriteFile((root / "firebird.conf").string(),
                  kept + "RemoteBindAddress = 127.0.0.1\nRemoteServicePort = " +
                      std::to_string(port_) + "\nSecurityDatabase = " + securityDb + "\n");
        fs::create_directories(dir / "lock");
        const std::string fb = (fs::path(RealKitsFolder()) / KitFolder(version) / "fb").string();
        const std::string program =
            version == 3 ? std::string("/usr/sbin/firebird") : fb + "/bin/firebird";
        const std::string log = (dir / "server.log").string();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setenv("FIREBIRD", root.c_str(), 1);
            ::setenv("FIREBIRD_LOCK", (dir / "lock").c_str(), 1);
            if (version != 3)
                ::setenv("LD_LIBRARY_PATH", (fb + "/lib").c_str(), 1);
            if (std::freopen(log.c_str(), "w", stdout) && std::freopen(log.c_str(), "a", stderr))
                ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Ready when it takes a connection; a server that ends first says why in its log.
        for (int i = 0; i < 1200 && pid_ > 0; ++i) {
            if (Accepts(port_))
                return;
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        why_ = "the server did not start: " + ReadFile(log);
    }
    RealServer(const RealServer&) = delete;
    RealServer& operator=(const RealServer&) = delete;
    ~RealServer() {
        if (pid_ <= 0)
            return;
        // Its own shutdown first; a server whose shutdown does not end (Firebird's handler of
        // SIGTERM can wait on a thread of its own for ever) is ended after 10 s.
        ::kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 200; ++i) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
    }
    bool Runs() const { return why_.empty(); }
    const std::string& Why() const { return why_; }
    // `user` logs in with `password` to `db` through this server: the name the server gives
    // the attachment, or what the client said.
    std::string LogIn(const std::string& isql, const std::string& db, const std::string& user,
                      const std::string& password) const {
        return Shell("echo 'SELECT CURRENT_USER FROM RDB$DATABASE;' | env -u ISC_USER -u "
                     "ISC_PASSWORD " +
                     ShellQuoted(isql) + " -q -u " + ShellQuoted(user) + " -p " +
                     ShellQuoted(password) + " " +
                     ShellQuoted("127.0.0.1/" + std::to_string(port_) + ":" + db) + " 2>&1");
    }

private:
    int port_ = -1;
    pid_t pid_ = -1;
    std::string why_;
};

// The working folder's kit made of the real tools, with their real security databases and the
// program's transfer scripts.
class RealUsers : public KitWorkspace {
protected:
    void SetUp() override {
        ODSLIFT_NEED_REAL_KITS();
        KitWorkspace::SetUp();
    }
    void LayOut() override { LayOutRealKit(work.Path()); }
    std::string KitSecurity(int version) const {
        return KitFolder(version) + "/bin/security" + std::to_string(version) + ".fdb";
    }
};

const std::vector<std::string> LegacyAccounts = {
    "-add JAN -pw Jan2024x -fname Jan -lname Kowalski",
    "-add anna -pw Oska7x -fname Anna -mname Maria -lname Nowak",
    "-add \"O'BRIEN\" -pw obr1en", // a quote in a name
};

// The program folder's Firebird 2 security database, converted and carried to every target
// that takes accounts: the accounts are in the result's security database, pass.txt holds one
// line each, and each logs in through a real server of the target with its new password.
TEST_F(RealUsers, LegacyAccountsLogInThroughARealServer) {
    if (!fs::exists("/usr/sbin/firebird")) {
        const char* missing = "Debian's firebird3.0-server is not installed (scripts/install-deps)";
        if (RealKitsRequired())
            FAIL() << missing;
        GTEST_SKIP() << missing;
    }
    MakeLegacySecurity("SECURITY.FDB", LegacyAccounts);
    for (const int version : {3, 4, 5}) {
        SCOPED_TRACE("Firebird " + std::to_string(version) + ".0");
        host.log.clear();
        engine->ClearCatalogue();
        ScanProgramFolders(*engine, host);
        ASSERT_EQ(engine->Catalogue().Count(), 1) << host.LogText();
        SetTarget(static_cast<TargetVersion>(version - 2));
        const auto d = engine->CopyUsersRule(true);
        ASSERT_TRUE(d.WritePassFile);
        engine->ChangeSettings([&](TConversionSettings& s) { s.CopyUsers = d.CopyUsers; });
        engine->ChangeSettings([&](TConversionSettings& s) { s.WritePassFile = d.WritePassFile; });
        const std::string pristine = ReadFile(KitSecurity(version));
        StartConversion(*engine, host);
        EXPECT_GE(Find("Przekonwertowane bazy: 1 z 1"), 0) << host.LogText();
        EXPECT_THAT(host.LogText(), Not(HasSubstr("Błąd kopiowania użytkowników")))
            << host.LogText();

        const auto accounts = PassFileAccounts(ReadFile("wynik/pass.txt"));
        ASSERT_EQ(accounts.size(), 3u) << ReadFile("wynik/pass.txt");
        for (const auto& [name, password] : accounts)
            EXPECT_THAT(host.LogText(), Not(HasSubstr(password))) << name;
        const std::string result = "wynik/security" + std::to_string(version) + ".fdb";
        EXPECT_EQ(AccountsLine(SrpAccounts(version, result)),
                  version == 3 ? "ACC|ANNA|JAN|O'BRIEN|" : "ACC|ANNA|JAN|O'BRIEN|SYSDBA|");
        // The kit's own security database is as it was.
        EXPECT_EQ(ReadFile(KitSecurity(version)), pristine);

        const fs::path serverDir = work / ("server" + std::to_string(version));
        fs::create_directories(serverDir);
        const std::string security = (serverDir / "security.fdb").string();
        const std::string db = (serverDir / "login.fdb").string();
        fs::copy_file(result, security);
        fs::copy_file("wynik/SECURITY.FDB", db);
        const RealServer server(version, work / KitFolder(version), serverDir, security);
        ASSERT_TRUE(server.Runs()) << server.Why();
        const std::string isql = work / (KitFolder(version) + "/bin/isql");
        for (const auto& [name, password] : accounts) {
            const std::string said = server.LogIn(isql, db, name, password);
            EXPECT_THAT(said, HasSubstr("\n" + name + " ")) << name << ": " << said;
        }
        EXPECT_THAT(server.LogIn(isql, db, "JAN", "wrong"),
                    HasSubstr("Your user name and password"));
    }
}

// A security database listed by another path is read by the plain script from its own result;
// an account the target already has is named in the summary, and the others are carried.
TEST_F(RealUsers, AnotherSecurityDatabaseAndAClashAreNamed) {
    MakeLegacySecurity("stare/SECURITY.FDB",
                       {"-add PIOTR -pw Piotr1x -fname Piotr", "-add JAN -pw Jan2024x"});
    const std::string kit = KitSecurity(5);
    // The kit's own isql: its engine's security database is the kit's.
    int status = -1;
    const std::string made =
        Shell("echo \"CREATE USER JAN PASSWORD 'jest1jest';\" | 5_0/bin/isql -q "
              "-u SYSDBA " +
                  kit + " 2>&1",
              &status);
    ASSERT_EQ(status, 0) << made;
    ASSERT_EQ(AccountsLine(SrpAccounts(5, kit)), "ACC|JAN|SYSDBA|");
    fs::copy_file(kit, kit + ".copy", fs::copy_options::overwrite_existing);
    const std::string pristine = ReadFile(kit);
    AddFiles(*engine, host, {work / "stare/SECURITY.FDB"});
    ASSERT_EQ(engine->Catalogue().Count(), 1) << host.LogText();
    SetTarget(TargetVersion::Fb50);
    ASSERT_EQ(engine->SecuritySourceKind(), SecuritySource::Listed);
    const auto d = engine->CopyUsersRule(true);
    engine->ChangeSettings([&](TConversionSettings& s) { s.CopyUsers = d.CopyUsers; });
    engine->ChangeSettings([&](TConversionSettings& s) { s.WritePassFile = d.WritePassFile; });
    StartConversion(*engine, host);
    EXPECT_GE(Find("Przekonwertowane bazy: 1 z 1"), 0) << host.LogText();
    const std::string log = host.LogText();
    EXPECT_THAT(log, HasSubstr("Nie przeniesiono konta JAN: jest już w bazie bezpieczeństwa "
                               "Firebird 5.0"))
        << log;
    EXPECT_GE(Find("Konta: przeniesiono 1 do wynik/security5.fdb, nie przeniesiono 1 (JAN: jest "
                   "już w bazie bezpieczeństwa Firebird 5.0); nowe hasła w wynik/pass.txt"),
              0)
        << log;
    const auto accounts = PassFileAccounts(ReadFile("wynik/pass.txt"));
    ASSERT_EQ(accounts.size(), 1u) << ReadFile("wynik/pass.txt");
    EXPECT_EQ(accounts.begin()->first, "PIOTR");
    EXPECT_EQ(AccountsLine(SrpAccounts(5, "wynik/security5.fdb")), "ACC|JAN|PIOTR|SYSDBA|");
    EXPECT_EQ(ReadFile(kit), pristine);
}

// Names that imitate the script's rows and isql's messages, names and first names longer than
// the target takes, and accounts by the hundred that the target has already: through the batch,
// each account is carried or named with its cause, no password is anywhere but in pass.txt, and
// each carried account logs in through a real server with its password.
TEST_F(RealUsers, EveryAccountIsCarriedOrNamed) {
    if (!fs::exists("/usr/sbin/firebird")) {
        const char* missing = "Debian's firebird3.0-server is not installed (scripts/install-deps)";
        if (RealKitsRequired())
            FAIL() << missing;
        GTEST_SKIP() << missing;
    }
    MakeLegacySecurity("SECURITY.FDB", {});
    const std::vector<std::string> odd = {
        "Statement failed, SQLSTATE = X",
        "Statement failed; zzz",
        "ODSLIFT|OK|4A414E",
        "Zażółć gęślą",
        "O\"Quote",
    };
    AddLegacyRows("SECURITY.FDB", odd);
    // Longer than 3.0 takes (31 bytes), one of them a row of the script's own.
    const std::vector<std::string> longNames = {"BARDZO_DLUGA_NAZWA_UZYTKOWNIKA_PONAD_31",
                                                "ODSLIFT|HASLO|4A414E|0123456789ABCDEF0123"};
    AddLegacyRows("SECURITY.FDB", longNames);
    AddLegacyRows("SECURITY.FDB", {"DLUGIEIMIE"},
                  "Bardzo długie imię, które ma ponad trzydzieści dwa znaki");
    std::vector<std::string> many;
    for (int i = 1; i <= 220; ++i)
        many.push_back("K" + std::to_string(1000 + i));
    AddLegacyRows("SECURITY.FDB", many);

    for (const int version : {3, 4, 5}) {
        SCOPED_TRACE("Firebird " + std::to_string(version) + ".0");
        const std::string kit = KitSecurity(version);
        const std::string pristine = ReadFile(kit + ".copy");
        // The first 200 are in the kit's security database already.
        std::string made;
        for (int i = 0; i < 200; ++i)
            made += "CREATE USER " + many[static_cast<std::size_t>(i)] + " PASSWORD 'jest1jest';\n";
        // The working folder's own isql: its engine's security database is the kit's.
        WriteFile("made.sql", made + "COMMIT;\n");
        const std::string said = Shell("ISC_USER=SYSDBA " + KitFolder(version) +
                                       "/bin/isql -q -i made.sql " + kit + " 2>&1");
        ASSERT_EQ(said.find_first_not_of(" \n"), std::string::npos) << said;
        fs::copy_file(kit, kit + ".copy", fs::copy_options::overwrite_existing);
        const std::string withClashes = ReadFile(kit);

        int status = -1;
        const std::string out =
            Shell("'" + std::string(ODSLIFT_BATCH) + "' --to " + std::to_string(version) +
                      ".0 --copy-users --report r.json SECURITY.FDB 2>&1",
                  &status);
        EXPECT_EQ(status, 1) << out; // accounts not carried keep the status from 0
        const auto accounts = PassFileAccounts(ReadFile("wynik/pass.txt"));
        const std::size_t carried = odd.size() + 20 + (version == 3 ? 0 : longNames.size());
        EXPECT_EQ(accounts.size(), carried) << ReadFile("wynik/pass.txt");
        const std::string notCarried = version == 3 ? "203" : "201";
        EXPECT_THAT(out, HasSubstr("accounts: " + std::to_string(carried) +
                                   " carried into wynik/security" + std::to_string(version) +
                                   ".fdb, " + notCarried + " not carried ("))
            << out;
        EXPECT_THAT(out, HasSubstr("DLUGIEIMIE: a first, middle or last name is longer than 32 "
                                   "characters"));
        EXPECT_THAT(out, HasSubstr("K1001: already in the target; K1002: already in the target"));
        EXPECT_THAT(out, HasSubstr("; K1200: already in the target"));
        if (version == 3)
            EXPECT_THAT(out, HasSubstr(longNames[0] +
                                       ": the name is too long for Firebird 3.0 (39 bytes; it "
                                       "takes 31 bytes)"));
        EXPECT_THAT(out, HasSubstr("; new passwords in wynik/pass.txt")) << out;
        const std::string report = ReadFile("r.json");
        EXPECT_THAT(report, HasSubstr("{\"copyUsers\":{\"status\":\"failed\",\"carried\":" +
                                      std::to_string(carried)))
            << report;
        EXPECT_THAT(report,
                    HasSubstr("{\"account\":\"K1200\",\"cause\":\"already in the target\"}"));
        for (const auto& [name, password] : accounts) {
            EXPECT_THAT(out, Not(HasSubstr(password))) << name;
            EXPECT_THAT(report, Not(HasSubstr(password))) << name;
            EXPECT_THAT(ReadFile("wynik/odslift-batch.log"), Not(HasSubstr(password))) << name;
        }
        EXPECT_EQ(ReadFile(kit), withClashes);

        const fs::path serverDir = work / ("server" + std::to_string(version));
        fs::create_directories(serverDir);
        const std::string security = (serverDir / "security.fdb").string();
        const std::string db = (serverDir / "login.fdb").string();
        fs::copy_file("wynik/security" + std::to_string(version) + ".fdb", security);
        fs::copy_file("wynik/SECURITY.FDB", db);
        {
            const RealServer server(version, work / KitFolder(version), serverDir, security);
            ASSERT_TRUE(server.Runs()) << server.Why();
            const std::string isql = work / (KitFolder(version) + "/bin/isql");
            for (const auto& [name, password] : accounts) {
                std::string bare = name;
                if (bare.front() == '"') {
                    bare = bare.substr(1, bare.size() - 2);
                    for (auto at = bare.find("\"\""); at != std::string::npos;
                         at = bare.find("\"\"", at + 1))
                        bare.erase(at, 1);
                }
                const std::string answer = server.LogIn(isql, db, name, password);
                EXPECT_THAT(answer, HasSubstr("\n" + bare + " ")) << name << ": " << answer;
            }
        }
        WriteFile(kit, pristine);
        WriteFile(kit + ".copy", pristine);
        fs::remove_all("wynik");
        fs::remove("r.json");
    }
}

// An application database that is merely named SECURITY.FDB gives no accounts.
TEST_F(RealUsers, AnApplicationDatabaseNamedSecurityIsRefused) {
    MakeRealDatabase(2, work / "SECURITY.FDB",
                     "CREATE TABLE USERS (USER_NAME VARCHAR(31), PASSWD VARCHAR(20));\n"
                     "INSERT INTO USERS VALUES ('klient1', 'a');\n"
                     "INSERT INTO USERS VALUES ('klient2', 'b');");
    const std::string kit = KitSecurity(5);
    const std::string pristine = ReadFile(kit);
    int status = -1;
    const std::string out = Shell(
        "'" + std::string(ODSLIFT_BATCH) + "' --to 5.0 --copy-users SECURITY.FDB 2>&1", &status);
    EXPECT_EQ(status, 1) << out;
    EXPECT_THAT(out, HasSubstr("copy-users failed: no account was carried: SECURITY.FDB is not a "
                               "security database"))
        << out;
    EXPECT_THAT(out, Not(HasSubstr("accounts: "))) << out;
    EXPECT_EQ(AccountsLine(SrpAccounts(5, "wynik/security5.fdb")), "ACC|SYSDBA|");
    EXPECT_EQ(ReadFile(kit), pristine);
}

// The processes whose working folder is `folder`, this one left out: what a run there still has.
std::vector<int> ProcessesIn(const fs::path& folder) {
    std::vector<int> found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(name) == static_cast<int>(::getpid()))
            continue;
        std::error_code gone;
        if (fs::read_symlink(e.path() / "cwd", gone) == folder)
            found.push_back(std::stoi(name));
    }
    return found;
}

// The batch killed while it creates the accounts: the kit's own security database keeps what
// the run made, and the pass file the passwords it had. The next start drops whatever account
// has no password there, puts the accounts into wynik and the kit's file back, and refuses to
// empty wynik; every account then in wynik logs in with its password.
TEST_F(RealUsers, AKilledTransferLeavesNoAccountWithoutItsPassword) {
    MakeLegacySecurity("SECURITY.FDB", {});
    std::vector<std::string> names;
    for (int i = 1; i <= 600; ++i)
        names.push_back("U" + std::to_string(10000 + i));
    AddLegacyRows("SECURITY.FDB", names);
    const std::string kit = KitSecurity(5);
    const std::string pristine = ReadFile(kit);

    const pid_t batch = ::fork();
    if (batch == 0) {
        if (std::freopen("first.out", "w", stdout) && std::freopen("first.out", "a", stderr))
            ::execl(ODSLIFT_BATCH, ODSLIFT_BATCH, "--to", "5.0", "--copy-users", "SECURITY.FDB",
                    static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(batch, 0);
    // Killed once a hundred accounts have their passwords in the pass file.
    bool ended = false;
    for (int i = 0; i < 12000; ++i) {
        if (PassFileAccounts(ReadFile("wynik/pass.txt")).size() >= 100)
            break;
        int status = 0;
        if (::waitpid(batch, &status, WNOHANG) == batch) {
            ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(ended) << "the batch ended before it was killed: " << ReadFile("first.out");
    ::kill(batch, SIGKILL);
    int status = 0;
    ::waitpid(batch, &status, 0);
    // Its isql goes on until its next row finds nobody reading.
    for (int i = 0; i < 6000 && !ProcessesIn(work.Path()).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(ProcessesIn(work.Path()).empty());
    ASSERT_NE(ReadFile(kit), pristine) << "the kill came before any account was made";
    ASSERT_TRUE(fs::exists(kit + ".odslift-konta"));

    const std::string out = Shell(
        "'" + std::string(ODSLIFT_BATCH) + "' --to 5.0 --copy-users SECURITY.FDB 2>&1", &status);
    EXPECT_EQ(status, 2) << out;
    EXPECT_THAT(out, HasSubstr("note: a killed account transfer had left accounts in "
                               "5_0/bin/security5.fdb: they are in wynik/security5.fdb, their new "
                               "passwords in wynik/pass.txt, and 5_0/bin/security5.fdb was put "
                               "back from its pristine copy"))
        << out;
    EXPECT_THAT(out, HasSubstr("take the accounts out of wynik, then run again")) << out;
    EXPECT_EQ(ReadFile(kit), pristine);
    EXPECT_FALSE(fs::exists(kit + ".odslift-konta"));

    // The accounts in wynik are exactly the ones with a password in pass.txt.
    const auto accounts = PassFileAccounts(ReadFile("wynik/pass.txt"));
    ASSERT_GE(accounts.size(), 100u);
    std::string expected = "ACC|SYSDBA|";
    for (const auto& [name, password] : accounts)
        expected += name + "|";
    EXPECT_EQ(AccountsLine(SrpAccounts(5, "wynik/security5.fdb")), expected);

    const fs::path serverDir = work / "server";
    fs::create_directories(serverDir);
    const std::string security = (serverDir / "security.fdb").string();
    const std::string db = (serverDir / "login.fdb").string();
    fs::copy_file("wynik/security5.fdb", security);
    fs::copy_file("wynik/SECURITY.FDB", db);
    const RealServer server(5, work / KitFolder(5), serverDir, security);
    ASSERT_TRUE(server.Runs()) << server.Why();
    const std::string isql = work / "5_0/bin/isql";
    std::size_t n = 0;
    for (const auto& [name, password] : accounts)
        if (n++ % 20 == 0 || n == accounts.size())
            EXPECT_THAT(server.LogIn(isql, db, name, password), HasSubstr("\n" + name + " "))
                << name;
}

} // namespace
