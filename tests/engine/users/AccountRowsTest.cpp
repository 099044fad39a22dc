// The transfer scripts' rows as the program reads them: only a row whole in every part counts,
// whatever a stored name holds, and the pass file reads back as it was written.
#include "users/AccountRows.h"

#include <gtest/gtest.h>

using namespace odslift;

namespace {

TEST(AccountRows, OnlyAWholeRowIsOne) {
    using Kind = AccountRow::Kind;
    const struct {
        const char* line;
        std::optional<Kind> kind;
        const char* name;
    } cases[] = {
        {"KONTO                           ODSLIFT|KONTA|FB2", Kind::Source, ""},
        {"KONTO                           ODSLIFT|NIE-BAZA-KONT", Kind::NotSecurity, ""},
        {"KONTO                           ODSLIFT|HASLO|4A414E|0123456789ABCDEF0123",
         Kind::Password, "JAN"},
        {"ODSLIFT|OK|4A414E\r", Kind::Created, "JAN"},
        {"KONTO                           ODSLIFT|BLAD|4A414E|ISTNIEJE|23000|336723987   ",
         Kind::Failed, "JAN"},
        {"KONTO                           ODSLIFT|KONIEC|12", Kind::End, ""},
        // isql's own lines, and names that look like rows: a name is never a row's text.
        {"", std::nullopt, ""},
        {"KONTO", std::nullopt, ""},
        {"Statement failed, SQLSTATE = 22001", std::nullopt, ""},
        {"KONTOODSLIFT|OK|4A414E", std::nullopt, ""},
        {"  ODSLIFT|OK|4A414E", std::nullopt, ""},
        {"ODSLIFT|OK|JAN", std::nullopt, ""},
        {"ODSLIFT|OK|4a414e", std::nullopt, ""},
        {"ODSLIFT|OK|4A414", std::nullopt, ""},
        {"ODSLIFT|OK|", std::nullopt, ""},
        {"ODSLIFT|OK|4A414E|extra", std::nullopt, ""},
        {"ODSLIFT|HASLO|4A414E|Jan#2024", std::nullopt, ""},
        {"ODSLIFT|HASLO|4A414E|0123456789ABCDEF012", std::nullopt, ""},
        {"ODSLIFT|BLAD|4A414E|ZNIKNAL|23000|1", std::nullopt, ""},
        {"ODSLIFT|BLAD|4A414E|INNY|23 000|1", std::nullopt, ""},
        {"ODSLIFT|KONTA|FB9", std::nullopt, ""},
        {"ODSLIFT|KONIEC|-1", std::nullopt, ""},
        {"ODSLIFT|KONIEC|99999999999", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        const auto row = ReadAccountRow(c.line);
        ASSERT_EQ(row.has_value(), c.kind.has_value()) << c.line;
        if (!row)
            continue;
        EXPECT_EQ(row->kind, *c.kind) << c.line;
        EXPECT_EQ(row->name, c.name) << c.line;
    }
    const auto failed = ReadAccountRow("ODSLIFT|BLAD|4A414E|INNY|42000|335544569");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->cause, AccountCause::Refused);
    EXPECT_EQ(failed->sqlState, "42000");
    EXPECT_EQ(failed->gdsCode, "335544569");
}

// Each account comes to one outcome; a listing that lost or gained a row is not complete.
TEST(AccountRows, TheListingAddsUpOrSaysItDoesNot) {
    const auto read = [](const std::vector<std::string>& lines) {
        AccountListing listing;
        for (const auto& l : lines)
            listing.Read(l);
        return listing;
    };
    const AccountListing whole =
        read({"", "KONTO   ODSLIFT|KONTA|FB2", "KONTO   ODSLIFT|HASLO|41|0123456789ABCDEF0123",
              "KONTO   ODSLIFT|OK|41", "KONTO   ODSLIFT|BLAD|42|DLUGA||",
              "KONTO   ODSLIFT|HASLO|43|FEDCBA9876543210FEDC",
              "KONTO   ODSLIFT|BLAD|43|ISTNIEJE|23000|1", "KONTO   ODSLIFT|KONIEC|3", ""});
    EXPECT_TRUE(whole.Complete());
    const AccountsTransfer t = whole.Outcome();
    EXPECT_EQ(t.carried, 1);
    ASSERT_EQ(t.notCarried.size(), 2u);
    EXPECT_EQ(t.notCarried[0].name, "B");
    EXPECT_EQ(t.notCarried[0].cause, AccountCause::NameTooLong);
    EXPECT_EQ(t.notCarried[1].cause, AccountCause::Exists);
    // Only the carried account keeps its password.
    EXPECT_EQ(whole.KeptPasswords(),
              (std::vector<std::pair<std::string, std::string>>{{"A", "0123456789ABCDEF0123"}}));
    EXPECT_EQ(whole.ToolOutput(), (LineList{"", ""}));

    // Cut short after a password: that account may exist, so its password stays kept.
    const AccountListing cut =
        read({"ODSLIFT|KONTA|FB3", "ODSLIFT|HASLO|41|0123456789ABCDEF0123",
              "Statement failed, SQLSTATE = 08006", "Error reading data from the connection."});
    EXPECT_FALSE(cut.Complete());
    ASSERT_EQ(cut.Outcome().notCarried.size(), 1u);
    EXPECT_EQ(cut.Outcome().notCarried[0].cause, AccountCause::Unconfirmed);
    EXPECT_EQ(cut.KeptPasswords().size(), 1u);
    EXPECT_EQ(cut.ToolOutput().size(), 2u);

    // A count that does not match what came.
    EXPECT_FALSE(read({"ODSLIFT|KONTA|FB2", "ODSLIFT|OK|41", "ODSLIFT|KONIEC|2"}).Complete());
    EXPECT_TRUE(read({"ODSLIFT|NIE-BAZA-KONT"}).NotSecurity());
}

// A name shown as it is typed at a login, and read back from the pass file exactly.
TEST(AccountRows, PassFileNamesReadBackExactly) {
    const struct {
        const char* name;
        const char* shown;
    } cases[] = {
        {"JAN", "JAN"},
        {"O'BRIEN", "O'BRIEN"},
        {"anna", "\"anna\""},
        {"Statement failed; zzz", "\"Statement failed; zzz\""},
        {"O\"Quote", "\"O\"\"Quote\""},
        {"Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87", "\"Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87\""},
        {"A\nB", "\"A\\x0AB\""},
        {"ODSLIFT|HASLO|41|0123456789ABCDEF0123", "ODSLIFT|HASLO|41|0123456789ABCDEF0123"},
    };
    std::string file = PassFileHeading();
    for (const auto& c : cases) {
        EXPECT_EQ(AccountNameShown(c.name), c.shown) << c.name;
        file += PassFileLine(c.name, "00112233445566778899");
    }
    const auto read = ReadPassFile(file);
    ASSERT_EQ(read.size(), std::size(cases));
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].first, cases[i].name);
        EXPECT_EQ(read[i].second, "00112233445566778899");
    }
}

} // namespace
