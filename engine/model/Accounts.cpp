#include "odslift/Accounts.h"

namespace odslift {

std::string AccountNameShown(std::string_view name) {
    // Firebird takes a name given bare in capitals: one without small letters, blanks or double
    // quotes logs in as it stands.
    const auto plain = [](unsigned char c) {
        return c > 0x20 && c < 0x7F && c != '"' && !(c >= 'a' && c <= 'z');
    };
    bool bare = !name.empty();
    for (const char c : name)
        bare = bare && plain(static_cast<unsigned char>(c));
    if (bare)
        return std::string(name);
    std::string shown = "\"";
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            static const char digits[] = "0123456789ABCDEF";
            shown += "\\x";
            shown += digits[u >> 4];
            shown += digits[u & 15];
        } else {
            shown += c;
            if (c == '"')
                shown += '"';
        }
    }
    return shown + "\"";
}

} // namespace odslift
