// Engine-wide log. Everything goes through one process-wide sink: the default writes one line per
// message to standard error; the engine, tools and tests swap in their own.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace nl {

enum class LogLevel { Info, Warning, Error };

// "info", "warning" or "error".
std::string_view ToString(LogLevel level);

struct Log {
    using Sink = std::function<void(LogLevel, std::string_view)>;

    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }
    // Safe from any thread. The sink is called outside the lock, so a sink may log in turn.
    static void Write(LogLevel level, std::string_view text);
    // Installs `sink` and returns the one it replaces. An empty sink means the default, and an
    // empty return value means the default was installed, so restoring the return value always works.
    static Sink SetSink(Sink sink);
    // The default sink: "info: ...", "warning: ...", "error: ..." lines on standard error.
    static void DefaultSink(LogLevel level, std::string_view text);
};

// Records every message while alive (optionally still passing them on to the sink it replaced) and
// puts that sink back when destroyed. Captures nest; destroy them in reverse order.
class LogCapture {
  public:
    struct Entry {
        LogLevel level;
        std::string text;
    };

    explicit LogCapture(bool forward = false);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // A snapshot: other threads may still be logging.
    std::vector<Entry> entries() const;
    // True if any message contains `text`.
    bool Contains(std::string_view text) const;
    bool Contains(LogLevel level, std::string_view text) const;
    std::size_t Count(LogLevel level) const;
    std::size_t size() const;
    void Clear();

  private:
    void Record(LogLevel level, std::string_view text);

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    Log::Sink previous_;
    bool forward_;
};

}  // namespace nl
