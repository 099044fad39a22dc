// Runs a piece of code when a scope ends, on every path out of it (a return, an exception): the
// one helper for what must be undone or waited for.
#pragma once

#include <utility>

namespace odslift {

template <typename F> class ScopeExit {
public:
    explicit ScopeExit(F f) : f_(std::move(f)) {}
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ~ScopeExit() { f_(); }

private:
    F f_;
};

} // namespace odslift
