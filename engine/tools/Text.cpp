#include "tools/Text.h"
#include "odslift/OwnNames.h"
#include "words/Messages.h"

#include "platform/Platform.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <stdexcept>

namespace odslift {

namespace detail {

bool EqualsAsciiIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

std::string TemporaryScriptPattern(const std::string& prefix) {
    std::error_code ec;
    return (std::filesystem::temp_directory_path(ec) / (prefix + "<pid>-<time>.sql")).string();
}

std::string WriteTemporaryScript(const std::string& prefix, const std::string& text) {
    namespace fs = std::filesystem;
    // "<prefix><pid>-<time>.sql": the process that wrote it is named, so that a later run can
    // tell the script of a run that was killed from one in use.
    // Scripts written at once on two threads get times of their own.
    static std::atomic<long long> last{0};
    const long long now = std::chrono::system_clock::now().time_since_epoch().count();
    long long before = last.load(), time = 0;
    do {
        time = std::max(now, before + 1);
    } while (!last.compare_exchange_weak(before, time));
    std::string path =
        (fs::temp_directory_path() / (prefix + std::to_string(platform::CurrentProcessId()) + "-" +
                                      std::to_string(time) + ".sql"))
            .string();
    if (const auto ec = platform::WriteWholeFile(path, text, true))
        throw std::runtime_error(
            msg::FileNotWritten(msg::Shown(path), platform::SystemErrorText(ec)));
    return path;
}

} // namespace detail

} // namespace odslift
