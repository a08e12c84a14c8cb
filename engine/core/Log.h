#pragma once
// Info, warning and error lines to stderr and to a capture that tests and the summary read.
#include <fmt/format.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
    LogLevel level;
    std::string text;
};

class Log {
public:
    template <class... Args>
    void Info(fmt::format_string<Args...> format, Args&&... args) {
        Write(LogLevel::Info, fmt::format(format, std::forward<Args>(args)...));
    }
    template <class... Args>
    void Warning(fmt::format_string<Args...> format, Args&&... args) {
        Write(LogLevel::Warning, fmt::format(format, std::forward<Args>(args)...));
    }
    template <class... Args>
    void Error(fmt::format_string<Args...> format, Args&&... args) {
        Write(LogLevel::Error, fmt::format(format, std::forward<Args>(args)...));
    }
    // Logs a warning the first time `key` is seen, so a per-frame fault does not flood the log.
    void WarningOnce(const std::string& key, const std::string& text);
    void Write(LogLevel level, std::string text);

    const std::vector<LogEntry>& Entries() const { return entries; }
    int Count(LogLevel level) const;
    // True when any captured line of `level` contains `part`.
    bool Contains(LogLevel level, const std::string& part) const;
    void Clear();

    bool echoToStderr = true;  // tests switch this off to keep their output short
    bool capture = true;       // long runs may switch this off; counts are kept either way
    LogLevel echoLevel = LogLevel::Info;

private:
    std::vector<LogEntry> entries;
    int counts[3] = {0, 0, 0};
    std::unordered_set<std::string> warnedOnce;
};

const char* ToString(LogLevel level);

}  // namespace engine
