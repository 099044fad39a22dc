// Implementation here is operating-system independent.
#include "Platform.h"
#include "TextUtil.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace odslift::platform {

// The rest keeps its leading blank: `"a b" /c x` gives `a b` and ` /c x`. A line that starts with
// a blank gives an empty program and the whole line as the rest.
std::pair<std::string, std::string> SplitCommandLine(std::string_view line) {
    if (!line.empty() && line.front() == '"') {
        const auto close = line.find('"', 1);
        // Without a closing quote, everything after the opening one is the program.
        if (close == std::string_view::npos)
            return {std::string(line.substr(1)), {}};
        return {std::string(line.substr(1, close - 1)), std::string(line.substr(close + 1))};
    }
    const auto blank = line.find_first_of(" \t");
    if (blank == std::string_view::npos)
        return {std::string(line), {}};
    return {std::string(line.substr(0, blank)), std::string(line.substr(blank))};
}

// Cuts the chunk at its first zero byte, then stores it twice: in `fresh_` for a listener, and in
// the blocks for the final result. Only `fresh_` is locked, so Take must not run while another
// thread may still append.
void OutputCollector::Append(const char* data, std::size_t n) {
    const void* zero = std::memchr(data, 0, n);
    if (zero)
        n = static_cast<std::size_t>(static_cast<const char*>(zero) - data);
    if (arrived_) {
        {
            const std::lock_guard<std::mutex> lock(freshLock_);
            fresh_.append(data, n);
        }
        // Called after `freshLock_` is released, because the listener takes a lock of its own and
        // the two must not nest.
        arrived_();
    }
    while (n > 0) {
        // A block is reserved in full and never grows past that, so bytes already stored are not
        // copied again as output grows. A chunk may straddle two blocks: with 100 bytes free, 256
        // bytes put 100 here and carry 156 on.
        if (blocks_.empty() || blocks_.back().size() == BlockSize) {
            blocks_.emplace_back();
            blocks_.back().reserve(BlockSize);
        }
        const std::size_t take = std::min(n, BlockSize - blocks_.back().size());
        blocks_.back().append(data, take);
        data += take;
        n -= take;
        size_ += take;
    }
}

// The swap empties `fresh_` under the lock, so each byte is handed out once; the result is empty
// when nothing new came.
std::string OutputCollector::TakeFresh() {
    const std::lock_guard<std::mutex> lock(freshLock_);
    std::string taken;
    taken.swap(fresh_);
    return taken;
}

// Leaves the collector empty. A single block is moved out without a copy.
std::string OutputCollector::Take() {
    std::string all;
    if (blocks_.size() == 1) {
        all = std::move(blocks_.front());
    } else {
        all.reserve(size_);
        for (auto& b : blocks_) {
            all += b;
            // Swapping with a temporary gives the block's memory back at once, which keeps the
            // peak low while `all` fills up.
            std::string().swap(b);
        }
    }
    blocks_.clear();
    size_ = 0;
    return all;
}

// A second thread reads the output to its end while the calling thread loops, runs the callbacks
// and ends the process on request. `m` guards `done` and `fresh`. The result says whether a stop
// was asked for, not whether force was needed.
bool SuperviseRun(const std::function<void()>& readToEnd, const RunControl* control,
                  const std::function<void(bool force)>& terminate,
                  const std::function<std::string()>& stillRunning, OutputCollector* collector) {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    // Output that a listener waits for wakes the loop at once, not at its next turn.
    bool fresh = false;
    const bool tapped = collector && control && control->output;
    if (tapped)
        collector->KeepFresh([&] {
            // Runs on the reader thread, from inside Append.
            const std::lock_guard<std::mutex> lock(m);
            fresh = true;
            cv.notify_all();
        });
    auto hand = [&] {
        if (std::string bytes = collector->TakeFresh(); !bytes.empty())
            control->output(bytes);
    };
    std::thread reader([&] {
        readToEnd();
        const std::lock_guard<std::mutex> lock(m);
        done = true;
        cv.notify_all();
    });
    bool stopped = false;
    std::chrono::steady_clock::time_point stoppedAt;
    bool forced = false, overdue = false;
    try {
        std::unique_lock<std::mutex> lock(m);
        while (!done) {
            cv.wait_for(lock, std::chrono::milliseconds(30), [&] { return done || fresh; });
            // Cleared before the bytes are taken: output that arrives later sets it again and is
            // not missed.
            fresh = false;
            if (done || !control)
                continue;
            // The callbacks run without the lock; otherwise a slow one would block the reader as
            // it reports new output or the end.
            lock.unlock();
            if (control->keepAlive)
                control->keepAlive();
            if (tapped)
                hand();
            // One stage at most per turn, and both limits count from the stop: a stop at 0 s is
            // forced in the first turn after 2 s and reported overdue in the first after 5 s, if
            // the output has not ended by then.
            if (!stopped && control->stopRequested && control->stopRequested()) {
                stopped = true;
                stoppedAt = std::chrono::steady_clock::now();
                terminate(false);
            } else if (stopped && !forced &&
                       std::chrono::steady_clock::now() - stoppedAt > std::chrono::seconds(2)) {
                forced = true;
                terminate(true);
            } else if (stopped && !overdue &&
                       std::chrono::steady_clock::now() - stoppedAt > std::chrono::seconds(5)) {
                // A tool that even the forced end does not end: stuck in the system (a file
                // system that does not answer). The caller says so and may stop waiting.
                overdue = true;
                if (control->stopOverdue)
                    control->stopOverdue(stillRunning ? stillRunning() : std::string());
            }
            lock.lock();
        }
    } catch (...) {
        // Unwinding has already released `m`, so the reader can finish. It must be joined before
        // the exception goes on, since it uses locals of this function and destroying a joinable
        // thread ends the program.
        terminate(true);
        reader.join();
        throw;
    }
    // The loop leaves on `done` without handing out the last bytes; after the join no more can
    // come, so this last call gets the rest.
    reader.join();
    if (tapped)
        hand();
    return stopped;
}

// The name is appended directly, so `programFolder` must end with a separator.
std::string DefaultInterpreter(const std::string& programFolder) {
    const std::string path =
        programFolder + (HostOs == OsType::Windows ? "odslift-cmd.exe" : "odslift-cmd");
    return path.find_first_of(" \t") == std::string::npos ? path : "\"" + path + "\"";
}

std::string TrimSystemText(std::string text) {
    // The cast matters: where char is signed, the bytes of a non-ASCII letter are negative and
    // would be cut as blanks. "Access denied.\r\n" becomes "Access denied".
    while (!text.empty() && (static_cast<unsigned char>(text.back()) < 33 || text.back() == '.'))
        text.pop_back();
    return text;
}

bool IsValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t cp = 0;
        const std::size_t len = DecodeUtf8(bytes, i, cp);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

// Each byte that starts no valid sequence becomes U+FFFD, and decoding resumes at the next byte:
// E2 82 41 gives two replacements and "A". The output may outgrow the reserve, as a replacement
// takes three bytes.
std::string SanitizeUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        char32_t cp = 0;
        const std::size_t len = DecodeUtf8(bytes, i, cp);
        if (len == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(bytes.substr(i, len));
            i += len;
        }
    }
    return out;
}

std::string ShownText(std::string_view bytes) {
    const std::string text = SanitizeUtf8(bytes);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        // Never 0 here, because the text was sanitized first; the loop therefore always advances.
        const std::size_t len = DecodeUtf8(text, i, cp);
        // C0 and C1 controls and DEL: a terminal would act on them.
        if (cp == '\n') {
            out += "\\n";
        } else if (cp == '\r') {
            out += "\\r";
        } else if (cp == '\t') {
            out += "\\t";
        } else if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) {
            // Two hex digits are enough, as these code points lie below 0xA0. The code point is
            // shown, not its bytes: U+0085, stored as C2 85, becomes \x85.
            constexpr const char* Hex = "0123456789abcdef";
            out += "\\x";
            out += Hex[(cp >> 4) & 0xF];
            out += Hex[cp & 0xF];
        } else {
            out.append(text, i, len);
        }
        i += len;
    }
    return out;
}

// Returns the length of the sequence at `i`, or 0 when it is invalid; `i` must lie inside `s`.
// After a 0, `cp` may hold a partial value and must not be used.
std::size_t DecodeUtf8(std::string_view s, std::size_t i, char32_t& cp) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t len;
    char32_t min;
    // `min` is the smallest code point that needs this length; a smaller result means an overlong
    // form.
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > s.size())
        return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Refuses C0 80 (an overlong zero), ED A0 80 (the surrogate D800) and values past the end of
    // Unicode.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

// Does not check `cp`: the caller must pass a valid code point. U+20AC takes the third branch and
// gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// An empty prefix matches any text. The two positions advance separately, since the cases of a
// letter may differ in byte length.
bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    // Compare code point by code point so that a prefix never ends inside a character.
    std::size_t i = 0, j = 0;
    while (j < prefix.size()) {
        if (i >= text.size())
            return false;
        char32_t a = 0, b = 0;
        std::size_t la = DecodeUtf8(text, i, a), lb = DecodeUtf8(prefix, j, b);
        // An invalid byte counts as U+FFFD and one byte long, so the loop advances and any two
        // invalid bytes match.
        if (la == 0)
            a = 0xFFFD, la = 1;
        if (lb == 0)
            b = 0xFFFD, lb = 1;
        if (FoldCase(a) != FoldCase(b))
            return false;
        i += la;
        j += lb;
    }
    return true;
}

} // namespace odslift::platform

namespace odslift::platform {

// The rename itself tests whether a name is free, so no other process can take it between a check
// and the move. The number goes after the whole name: "a.log", then "a.log-2".
MovedTo RenameToFreeName(const std::string& from, const std::string& to) {
    for (int n = 1; n < FreeNameTries; ++n) {
        const std::string name = n == 1 ? to : to + "-" + std::to_string(n);
        const std::error_code ec = RenameNoReplace(from, name);
        if (!ec)
            return {name, {}};
        // Only a taken name is worth another try; any other error ends the search.
        if (ec != std::errc::file_exists)
            return {{}, ec};
    }
    return {{}, std::make_error_code(std::errc::file_exists)};
}

} // namespace odslift::platform
