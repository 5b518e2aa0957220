#include "platform/core/log.h"

#include <cstdio>
#include <memory>
#include <utility>

namespace nl {

namespace {

// The one piece of process-wide state in the log. Held by shared_ptr so Write can call the sink
// outside the lock while SetSink replaces it on another thread.
struct SinkSlot {
    std::mutex mutex;
    std::shared_ptr<const Log::Sink> sink;  // Null means the default sink.
};

// Never destroyed, so a message logged from another static's destructor still has a sink.
SinkSlot& Slot() {
    static SinkSlot* slot = new SinkSlot;
    return *slot;
}

}  // namespace

std::string_view ToString(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "log";
}

void Log::DefaultSink(LogLevel level, std::string_view text) {
    // One write per line so messages from different threads never interleave mid-line.
    std::string line;
    std::string_view prefix = ToString(level);
    line.reserve(prefix.size() + 2 + text.size() + 1);
    line.append(prefix).append(": ").append(text).push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void Log::Write(LogLevel level, std::string_view text) {
    std::shared_ptr<const Sink> sink;
    {
        std::lock_guard<std::mutex> lock(Slot().mutex);
        sink = Slot().sink;
    }
    if (sink)
        (*sink)(level, text);
    else
        DefaultSink(level, text);
}

Log::Sink Log::SetSink(Sink sink) {
    std::shared_ptr<const Sink> next = sink ? std::make_shared<const Sink>(std::move(sink)) : nullptr;
    std::shared_ptr<const Sink> previous;
    {
        std::lock_guard<std::mutex> lock(Slot().mutex);
        previous = std::exchange(Slot().sink, std::move(next));
    }
    return previous ? *previous : Sink{};
}

LogCapture::LogCapture(bool forward) : forward_(forward) {
    previous_ = Log::SetSink([this](LogLevel level, std::string_view text) { Record(level, text); });
}

LogCapture::~LogCapture() {
    Log::SetSink(std::move(previous_));
}

void LogCapture::Record(LogLevel level, std::string_view text) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.push_back({level, std::string(text)});
    }
    if (!forward_) return;
    if (previous_)
        previous_(level, text);
    else
        Log::DefaultSink(level, text);
}

std::vector<LogCapture::Entry> LogCapture::entries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_;
}

bool LogCapture::Contains(std::string_view text) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Entry& e : entries_)
        if (e.text.find(text) != std::string::npos) return true;
    return false;
}

bool LogCapture::Contains(LogLevel level, std::string_view text) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Entry& e : entries_)
        if (e.level == level && e.text.find(text) != std::string::npos) return true;
    return false;
}

std::size_t LogCapture::Count(LogLevel level) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t n = 0;
    for (const Entry& e : entries_) n += e.level == level;
    return n;
}

std::size_t LogCapture::size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.size();
}

void LogCapture::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
}

}  // namespace nl
