// UTF-8 to UTF-16 and back, at the Win32 calls only.
#pragma once

#include <string>
#include <string_view>
#include <windows.h>

namespace odslift::platform {

inline std::wstring Widen(std::string_view s, UINT codePage = CP_UTF8) {
    // The conversion call treats a length of 0 as an error, so empty text is answered here.
    if (s.empty())
        return {};
    // The first call only measures. The length is passed, so no terminator is counted: the two
    // UTF-8 bytes of "é" give n = 1.
    const int n =
        MultiByteToWideChar(codePage, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

inline std::string Narrow(std::wstring_view w, UINT codePage = CP_UTF8) {
    if (w.empty())
        return {};
    // The last two arguments must be null for UTF-8; for other code pages the system's default
    // character stands in for what cannot be mapped.
    const int n = WideCharToMultiByte(codePage, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(codePage, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                        nullptr);
    return s;
}

// Owns a kernel handle.
class ScopedHandle {
public:
    explicit ScopedHandle(HANDLE h = nullptr) : h_(h) {}
    // A copy would close the same handle a second time.
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    ~ScopedHandle() { Close(); }
    HANDLE Get() const { return h_; }
    void Close() {
        // Win32 calls report failure as null or as INVALID_HANDLE_VALUE, depending on the call;
        // neither is closed.
        if (h_ && h_ != INVALID_HANDLE_VALUE)
            CloseHandle(h_);
        // Cleared so that the destructor, or a second Close, does nothing.
        h_ = nullptr;
    }

private:
    HANDLE h_;
};

} // namespace odslift::platform
