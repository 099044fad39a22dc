// The check of a converted database that --verify asks for: the result must probe as the
// target's generation, and every table must hold as many rows as in the source (counted with
// each side's own isql).
#pragma once

#include "Engine.h"

#include <string>

namespace odslift {

struct TResultChecks {
    bool run = false;
    std::string ods, rows; // "ok", or what failed
};

class TResultCheck {
public:
    // Writes the counting script to a temporary file of its own, removed with this object.
    explicit TResultCheck(TEngine& engine);
    TResultCheck(const TResultCheck&) = delete;
    TResultCheck& operator=(const TResultCheck&) = delete;
    ~TResultCheck();

    // Both checks of a converted step; the reason of the first that failed, or empty.
    std::string Check(const TConversionStep& step, TargetVersion target, TResultChecks& checks);

private:
    TEngine& engine_;
    std::string script_;
};

} // namespace odslift
