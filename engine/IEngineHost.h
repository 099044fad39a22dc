// What the engine needs of the window, and nothing more.
#pragma once

#include <string>

namespace odslift {

enum class MessageIcon { Warning, Information };

class IEngineHost {
public:
    virtual ~IEngineHost() = default;
    // Adds `text` at the end of the log, followed by a line break.
    virtual void AppendLog(const std::string& text) = 0;
    // Lets the event loop handle what is pending once, then returns.
    virtual void ProcessPendingEvents() = 0;
    // Nested: the busy state ends with the SetBusy(false) matching the first SetBusy(true).
    virtual void SetBusy(bool on) = 0;
    virtual void SetWaitCursor(bool on) = 0;
    // Modal to the whole application; returns when the box is closed.
    virtual void ShowMessageBox(const std::string& caption, const std::string& text,
                                MessageIcon icon) = 0;
};

// Holds the wait cursor for a scope, restoring it on every path.
class TWaitCursor {
public:
    explicit TWaitCursor(IEngineHost& host) : host_(host) { host_.SetWaitCursor(true); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
    ~TWaitCursor() {
        try {
            host_.SetWaitCursor(false);
        } catch (...) {
            // A cursor that cannot be restored must not hide the failure that brought us here.
        }
    }

private:
    IEngineHost& host_;
};

} // namespace odslift
