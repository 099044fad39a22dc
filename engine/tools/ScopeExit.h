// Runs a piece of code when a scope ends, on every path out of it (a return, an exception): the
// one helper for what must be undone or waited for.
#pragma once

#include <utility>

namespace odslift {

template <typename F> class TScopeExit {
public:
    explicit TScopeExit(F f) : f_(std::move(f)) {}
    TScopeExit(const TScopeExit&) = delete;
    TScopeExit& operator=(const TScopeExit&) = delete;
    ~TScopeExit() { f_(); }

private:
    F f_;
};

} // namespace odslift
