/*
 * Decides whether user accounts can be copied, going by the security databases in the catalogue,
 * and builds the command texts for the copy. CopyUsersRule rests on SecuritySourceKind;
 * TransferCommands only composes strings and runs nothing.
 */
#include "UserTransfer.h"

#include "ToolPaths.h"

namespace odslift {
namespace {

std::string UpperAscii(std::string s) {
    // Only a to z change, so the bytes of multibyte UTF-8 letters stay intact.
    for (auto& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return s;
}

} // namespace

int SecuritySourceKind(const TDatabaseCatalogue& catalogue) {
    for (int i = 0; i < catalogue.Count(); ++i) {
        const std::string upper = UpperAscii(catalogue.Entry(i).Text);
        // The first match decides. A longer path before SECURITY.FDB still matches but does not
        // equal the legacy entry, so it gives 1.
        if (upper.find("SECURITY.FDB\t  [FB") != std::string::npos)
            return upper == UpperAscii(LegacySecurityEntry) ? 2 : 1;
    }
    return 0;
}

TCopyUsersDecision CopyUsersRule(const TDatabaseCatalogue& catalogue, bool copyUsersOn) {
    TCopyUsersDecision d;
    int kind = 0;
    // With the option off kind stays 0, so every flag stays false and no message is asked for.
    if (copyUsersOn) {
        kind = SecuritySourceKind(catalogue);
        d.CopyUsers = kind != 0;
        d.ShowUnavailable = kind == 0;
    }
    d.PassFileAllowed = d.CopyUsers && kind == 2;
    d.WritePassFile = d.PassFileAllowed;
    return d;
}

TTransferCommands TransferCommands(int n, OsType os, const std::string& legacyName) {
    const std::string num = std::to_string(n);
    // The number picks both folder and file name: 5 gives security5.fdb.
    const std::string security = KitPath(n, "security" + num + ".fdb", os);
    TTransferCommands c;
    c.plainScript = " /C \"" + IsqlPath(n, os) + "\" -i " + KitPath(n, "copy_users.sql", os) +
                    " -u SYSDBA -ch UTF8 " + security;
    c.fb2Script = " /C \"" + IsqlPath(n, os) + "\" -i " + KitPath(n, "copy_users_fb2.sql", os) +
                  " -u SYSDBA " + ResultsPath(legacyName, os);
    c.copyToResults = " /C copy /Y \"" + security + "\" \"" + ResultsPath("", os) + "\" ";
    c.resetFromCopy = " /C copy /Y \"" + security + ".copy\" \"" + security + "\" ";
    c.passFile = ResultsPath("pass.txt", os);
    return c;
}

} // namespace odslift
