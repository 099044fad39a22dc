// Helpers that every platform implementation shares.
#pragma once

#include "Platform.h"

#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace odslift::platform {

// The parts one after another, built up in one string: GCC 12 warns falsely (-Wrestrict) on a
// literal added to a temporary string, which this spares every caller.
inline std::string Concat(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const auto part : parts)
        text += part;
    return text;
}

// Cuts trailing characters below 33 and full stops from a system message.
std::string TrimSystemText(std::string text);
bool IsValidUtf8(std::string_view bytes);
// Keeps valid UTF-8 as it is and turns every invalid byte into U+FFFD.
std::string SanitizeUtf8(std::string_view bytes);
// A name as a person is shown it, on one line: valid UTF-8 as it is, an invalid byte as U+FFFD,
// and a control character as an escape (\n, \r, \t, \x1b), so that no name breaks a line of a
// log or a report, or speaks to a terminal.
std::string ShownText(std::string_view bytes);
// Length of the valid UTF-8 sequence at `i` (its code point in `cp`), or 0 when invalid.
std::size_t DecodeUtf8(std::string_view s, std::size_t i, char32_t& cp);
void AppendUtf8(std::string& out, char32_t cp);
// Simple case folding of one code point (per platform).
char32_t FoldCase(char32_t cp);

// Collects a tool's output in blocks of 1 MiB, so that a growing buffer never holds the text
// two and three times over while it is copied into a larger one; Take() joins the blocks
// into one string of the exact size.
class OutputCollector {
public:
    // Appends the bytes of one read, cut at its first zero byte.
    void Append(const char* data, std::size_t n);
    std::string Take();
    // Keeps, beside the blocks, what arrived since the last call of TakeFresh (which another
    // thread may call while Append runs), and calls `arrived` after each Append that added some.
    void KeepFresh(std::function<void()> arrived) { arrived_ = std::move(arrived); }
    std::string TakeFresh();

private:
    static constexpr std::size_t BlockSize = 1 << 20;
    std::vector<std::string> blocks_;
    std::size_t size_ = 0;
    std::function<void()> arrived_;
    std::mutex freshLock_;
    std::string fresh_;
};

// Runs `readToEnd` on a thread of its own and, until it returns, calls the control's
// keepAlive on the calling thread every 30 ms. Once stopRequested() says so, `terminate(false)`
// is called, and `terminate(true)` 2 s later if the output has not ended by then. Returns
// whether the run was stopped. With `collector`, the control's output hears what it collected, as
// it arrives. When the output has still not ended 5 s after the stop was asked
// for, the control's stopOverdue hears once what `stillRunning()` names. A failure of the
// control ends the process tree, waits for the reader and is passed on.
bool SuperviseRun(const std::function<void()>& readToEnd, const RunControl* control,
                  const std::function<void(bool force)>& terminate,
                  const std::function<std::string()>& stillRunning,
                  OutputCollector* collector = nullptr);

} // namespace odslift::platform
