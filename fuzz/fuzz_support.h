// What the fuzz targets share: how a target says that an input broke a promise of the code under test
// (rather than merely being refused), and a quiet log. The checks of each target live in
// <name>_target.h, so the regression test replays kept inputs through exactly the same code.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/core/log.h"

namespace nl::fuzz {

// What happens to a broken promise: under libFuzzer the process aborts (a crash, with the input saved);
// the regression test installs a handler that throws instead, so one kept input fails one test.
using BrokenHandler = void (*)(const std::string& promise, const std::string& seen);
inline BrokenHandler& OnBroken() {
    static BrokenHandler handler = nullptr;
    return handler;
}

[[noreturn]] inline void Broken(std::string_view promise, std::string_view seen = {}) {
    if (BrokenHandler handler = OnBroken()) handler(std::string(promise), std::string(seen));
    std::fprintf(stderr, "\n==fuzz== broken: %.*s\n", static_cast<int>(promise.size()), promise.data());
    if (!seen.empty())
        std::fprintf(stderr, "==fuzz== seen: %.*s\n", static_cast<int>(seen.size()), seen.data());
    std::abort();
}

inline void Expect(bool holds, std::string_view promise, std::string_view seen = {}) {
    if (!holds) Broken(promise, seen);
}

// Readers report every input they refuse; millions of those would drown libFuzzer's own output.
inline void QuietLog() {
    static const bool once = [] {
        Log::SetSink([](LogLevel, std::string_view) {});
        return true;
    }();
    (void)once;
}

// The first non-finite number in a document, as its JSON pointer; empty when there is none.
inline std::string NonFiniteNumber(const nlohmann::json& j, const std::string& at) {
    if (j.is_number_float()) return std::isfinite(j.get<double>()) ? std::string() : at.empty() ? "/" : at;
    if (j.is_array()) {
        for (size_t i = 0; i < j.size(); ++i)
            if (std::string bad = NonFiniteNumber(j[i], at + "/" + std::to_string(i)); !bad.empty())
                return bad;
    } else if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it)
            if (std::string bad = NonFiniteNumber(it.value(), at + "/" + it.key()); !bad.empty()) return bad;
    }
    return {};
}

}  // namespace nl::fuzz
