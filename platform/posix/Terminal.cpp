// The terminal: whether standard output is one, and a secret read from it without echo.
#include "../Platform.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace odslift::platform {

bool StdoutIsTerminal() {
    return ::isatty(STDOUT_FILENO) == 1;
}

// Works on /dev/tty instead of the standard streams, so the prompt and the answer still reach the
// user when those are redirected. Without a controlling terminal the open fails and nullopt comes
// back.
std::optional<std::string> ReadSecretFromTerminal(const std::string& prompt) {
    const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (tty < 0)
        return std::nullopt;
    termios old{};
    const bool haveModes = ::tcgetattr(tty, &old) == 0;
    // Echo is switched off only when the modes could be read, because that saved copy is needed to
    // restore them.
    if (haveModes) {
        termios quiet = old;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(tty, TCSAFLUSH, &quiet);
    }
    (void)!::write(tty, prompt.data(), prompt.size());
    std::string line;
    char c = 0;
    while (::read(tty, &c, 1) == 1 && c != '\n')
        line += c;
    if (haveModes)
        ::tcsetattr(tty, TCSAFLUSH, &old);
    (void)!::write(tty, "\n", 1);
    ::close(tty);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

} // namespace odslift::platform
