/*
 * Does text conversion, case-insensitive comparison and error messages through Win32, with UTF-16
 * as the form in between. Linguistic comparison, case folding and keys follow the user's locale,
 * while EqualsOrdinalIgnoreCase does not depend on it.
 */
#include "../Platform.h"
#include "../TextUtil.h"
#include "Wide.h"

namespace odslift::platform {

char32_t FoldCase(char32_t cp) {
    if (cp < 0x80)
        return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
    // Beyond 0xFFFF a character takes two UTF-16 units and does not fit the single wchar_t used
    // below, so it is returned unchanged.
    if (cp > 0xFFFF)
        return cp;
    // out starts as a copy of in, so a failed mapping returns the character as it was.
    wchar_t in = static_cast<wchar_t>(cp), out = in;
    LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_LOWERCASE, &in, 1, &out, 1);
    return out;
}

std::string DecodeAnsi(std::string_view bytes) {
    return Narrow(Widen(bytes, CP_ACP));
}
void DecodeAnsiInPlace(std::string& text) {
    text = DecodeAnsi(text);
}
std::string EncodeAnsi(std::string_view utf8) {
    return Narrow(Widen(utf8), CP_ACP);
}

int CompareIgnoreCase(std::string_view a, std::string_view b) {
    const std::wstring wa = Widen(a), wb = Widen(b);
    const int r =
        CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, wa.data(), static_cast<int>(wa.size()),
                       wb.data(), static_cast<int>(wb.size()));
    // CSTR_EQUAL is 2, and the results 1, 2 and 3 become -1, 0 and 1.
    return r - CSTR_EQUAL;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return CompareIgnoreCase(a, b) == 0;
}

bool EqualsOrdinalIgnoreCase(std::string_view a, std::string_view b) {
    const std::wstring wa = Widen(a), wb = Widen(b);
    return CompareStringOrdinal(wa.data(), static_cast<int>(wa.size()), wb.data(),
                                static_cast<int>(wb.size()), TRUE) == CSTR_EQUAL;
}

// The key is in upper case, whereas FoldCase gives lower case, so keys are to be compared only
// with other keys.
std::string CaseFoldKey(std::string_view text) {
    std::wstring w = Widen(text);
    // LCMapStringW rejects a length of zero. Source and target may be the same buffer for a plain
    // case mapping, which keeps the length.
    if (!w.empty())
        LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_UPPERCASE, w.data(), static_cast<int>(w.size()),
                     w.data(), static_cast<int>(w.size()));
    return Narrow(w);
}

std::tm UtcTime(std::time_t when) {
    std::tm utc{};
    // The Windows gmtime_s takes the result first and the time second, the reverse of gmtime_r.
    gmtime_s(&utc, &when);
    return utc;
}

std::string SystemErrorText(const std::error_code& code) {
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in buffer, hence
    // the pointer to a pointer. IGNORE_INSERTS leaves marks such as %1 in place, as no arguments
    // are passed for them.
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, static_cast<DWORD>(code.value()), 0,
                                   reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // Narrow makes its own string, so the system's buffer can be freed right after. With no
    // message for the code, the library's text is used.
    std::string text = n ? Narrow(std::wstring_view(buffer, n)) : code.message();
    if (buffer)
        LocalFree(buffer);
    return TrimSystemText(text);
}

} // namespace odslift::platform
