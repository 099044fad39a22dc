// The console: whether standard output is one, and a secret read from it without echo.
#include "../Platform.h"
#include "Wide.h"

#include <cstdio>
#include <io.h>

namespace odslift::platform {

bool StdoutIsTerminal() {
    return _isatty(_fileno(stdout)) != 0;
}

std::optional<std::string> ReadSecretFromTerminal(const std::string& prompt) {
    // CONIN$ names the console itself, so the secret is read from the keyboard even when standard
    // input is redirected; nullopt means no console could be opened.
    HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE)
        return std::nullopt;
    ScopedHandle console(in);
    DWORD mode = 0;
    const bool haveMode = GetConsoleMode(in, &mode) != 0;
    // Only the echo bit is cleared, so line editing stays as it was; the saved mode goes back
    // after the loop.
    if (haveMode)
        SetConsoleMode(in, mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    std::fputs(prompt.c_str(), stderr);
    std::wstring line;
    wchar_t c = 0;
    DWORD n = 0;
    // Enter arrives as \r\n: the \r is dropped and the \n ends the line. A failed read ends it
    // too.
    while (ReadConsoleW(in, &c, 1, &n, nullptr) && n == 1 && c != L'\n')
        if (c != L'\r')
            line += c;
    if (haveMode)
        SetConsoleMode(in, mode);
    // The user's Enter was not echoed, so the cursor still stands behind the prompt.
    std::fputs("\n", stderr);
    return Narrow(line);
}

} // namespace odslift::platform
