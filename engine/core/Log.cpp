/*
 * Counts each line by level, then echoes it to stderr and stores it, each under its own switch.
 */
#include "engine/core/Log.h"

#include <cstdio>

namespace engine {

const char* ToString(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}

void Log::Write(LogLevel level, std::string text) {
    // The enum value is the index, so counts needs one slot per LogLevel.
    ++counts[static_cast<int>(level)];
    if (echoToStderr && level >= echoLevel) std::fprintf(stderr, "[%s] %s\n", ToString(level), text.c_str());
    // Moves the text away, so this must follow the echo.
    if (capture) entries.push_back({level, std::move(text)});
}

void Log::WarningOnce(const std::string& key, const std::string& text) {
    if (warnedOnce.insert(key).second) Write(LogLevel::Warning, text);
}

int Log::Count(LogLevel level) const { return counts[static_cast<int>(level)]; }

bool Log::Contains(LogLevel level, const std::string& part) const {
    for (const LogEntry& e : entries)
        if (e.level == level && e.text.find(part) != std::string::npos) return true;
    return false;
}

void Log::Clear() {
    entries.clear();
    counts[0] = counts[1] = counts[2] = 0;
    // Forgetting the keys lets WarningOnce report the same fault again.
    warnedOnce.clear();
}

}  // namespace engine
