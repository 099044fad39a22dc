/*
 * Converts text between the locale's character set and UTF-8, and compares UTF-8 text without
 * regard to case. DecodeAnsi and EncodeAnsi look up the character set first and run iconv through
 * Convert only when it is not UTF-8. Comparisons and keys go through Folded, which decodes and
 * folds one code point at a time, so equality, order and keys agree with each other.
 */
#include "../Platform.h"
#include "../TextUtil.h"

#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <wctype.h>

namespace odslift::platform {
namespace {

// The character set of the locale that the environment names, read once. The plain C locale
// ("ANSI_X3.4-1968") is a subset of UTF-8 and is treated as UTF-8, which is what the tools
// of a modern system print.
const std::string& LocaleCharset() {
    static const std::string charset = [] {
        std::string name = "UTF-8";
        if (locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr))) {
            // The returned name belongs to loc, so it is copied into the string before freelocale.
            if (const char* cs = nl_langinfo_l(CODESET, loc))
                name = cs;
            freelocale(loc);
        }
        if (name == "ANSI_X3.4-1968" || name == "ASCII" || name == "utf8")
            name = "UTF-8";
        return name;
    }();
    return charset;
}

bool IsUtf8(const std::string& cs) {
    return cs == "UTF-8";
}

std::string Convert(std::string_view bytes, const char* to, const char* from, bool toUtf8) {
    iconv_t cd = iconv_open(to, from);
    // With no converter for this pair, decoding still yields UTF-8 through SanitizeUtf8, while
    // encoding hands the bytes back unconverted.
    if (cd == reinterpret_cast<iconv_t>(-1))
        return toUtf8 ? SanitizeUtf8(bytes) : std::string(bytes);
    std::string out;
    std::string in(bytes);
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    char buf[4096];
    while (inLeft > 0) {
        char* outPtr = buf;
        std::size_t outLeft = sizeof buf;
        const std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buf, static_cast<std::size_t>(outPtr - buf));
        // E2BIG only means that buf is full: iconv has already moved inPtr and inLeft, so the next
        // turn goes on with an empty buffer. Other errors stop at a byte that must be stepped over
        // here, or the loop would never end.
        if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // An invalid or incomplete sequence: replace one byte and go on.
            out += toUtf8 ? "\xEF\xBF\xBD" : "?";
            ++inPtr;
            --inLeft;
        }
    }
    iconv_close(cd);
    return out;
}

locale_t Utf8Locale() {
    // Made once and kept for the life of the process. It is null where the system has no C.UTF-8,
    // and FoldCase then leaves everything beyond ASCII unchanged.
    static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return loc;
}

std::u32string Folded(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        char32_t cp = 0;
        std::size_t len = DecodeUtf8(s, i, cp);
        if (len == 0)
            cp = 0xDC00 + static_cast<unsigned char>(s[i]), len = 1; // keep invalid bytes distinct
        out += FoldCase(cp);
        i += len;
    }
    return out;
}

} // namespace

char32_t FoldCase(char32_t cp) {
    if (cp < 0x80)
        return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
    if (locale_t loc = Utf8Locale())
        return static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), loc));
    return cp;
}

std::string DecodeAnsi(std::string_view bytes) {
    const std::string& cs = LocaleCharset();
    if (IsUtf8(cs))
        return SanitizeUtf8(bytes);
    return Convert(bytes, "UTF-8", cs.c_str(), true);
}

void DecodeAnsiInPlace(std::string& text) {
    // Text that is already valid UTF-8 is left as it is, without a copy.
    if (IsUtf8(LocaleCharset()) && IsValidUtf8(text))
        return;
    text = DecodeAnsi(text);
}

std::string EncodeAnsi(std::string_view utf8) {
    const std::string& cs = LocaleCharset();
    if (IsUtf8(cs))
        return std::string(utf8);
    return Convert(utf8, (cs + "//TRANSLIT").c_str(), "UTF-8", false);
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return Folded(a) == Folded(b);
}

std::string CaseFoldKey(std::string_view text) {
    std::string key;
    for (const char32_t cp : Folded(text))
        AppendUtf8(key, cp);
    return key;
}
bool EqualsOrdinalIgnoreCase(std::string_view a, std::string_view b) {
    return EqualsIgnoreCase(a, b);
}
int CompareIgnoreCase(std::string_view a, std::string_view b) {
    // The order is that of the folded code points, not the collation of a language: "Z" sorts
    // before "é", since 0x7A is less than 0xE9.
    const auto fa = Folded(a), fb = Folded(b);
    return fa < fb ? -1 : (fb < fa ? 1 : 0);
}

std::tm UtcTime(std::time_t when) {
    std::tm utc{};
    gmtime_r(&when, &utc);
    return utc;
}

std::string SystemErrorText(const std::error_code& code) {
    return TrimSystemText(code.message());
}

} // namespace odslift::platform
