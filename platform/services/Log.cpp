// The log over spdlog: one logger with two sinks, a stderr console sink that can be switched off
// and a sink that hands each line to the registered listeners.
#include "platform/services/Log.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <exception>
#include <memory>
#include <utility>

namespace eng {
namespace {

// True while this thread runs listeners; lines it logs meanwhile wait in t_pending.
thread_local bool t_delivering = false;
thread_local std::deque<LogLine> t_pending;

class DeliveringScope {
 public:
  DeliveringScope() { t_delivering = true; }
  ~DeliveringScope() { t_delivering = false; }
  DeliveringScope(const DeliveringScope&) = delete;
  DeliveringScope& operator=(const DeliveringScope&) = delete;
};

struct ListenerEntry {
  ListenerEntry(int entryId, Log::Listener fn) : id(entryId), listener(std::move(fn)) {}
  int id;
  Log::Listener listener;
  std::atomic<bool> active{true};  // cleared on removal, so a copied list skips it
};

// base_sink locks its mutex_ around sink_it_, which serialises deliveries: that lock is what
// gives every listener the same order. listMutex_ only guards the list itself.
class ListenerSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  int Add(Log::Listener listener) {
    std::vector<LogLine> early;
    std::shared_ptr<ListenerEntry> entry;
    int id = 0;
    {
      std::lock_guard lock(listMutex_);
      id = nextId_++;
      entry = std::make_shared<ListenerEntry>(id, std::move(listener));
      listeners_.push_back(entry);
      if (!hadListener_) early.swap(early_);
      hadListener_ = true;
    }
    if (!early.empty()) {
      // The first listener hears what was logged before it, in order, as one delivery.
      std::unique_lock<std::mutex> serial(mutex_, std::defer_lock);
      if (!t_delivering) serial.lock();
      DeliveringScope delivering;
      for (const LogLine& line : early) {
        try {
          entry->listener(line.level, line.text);
        } catch (...) {
        }
      }
    }
    return id;
  }

  void Remove(int id) {
    {
      std::lock_guard lock(listMutex_);
      const auto it = std::find_if(listeners_.begin(), listeners_.end(),
                                   [id](const auto& entry) { return entry->id == id; });
      if (it == listeners_.end()) return;
      (*it)->active = false;
      listeners_.erase(it);
    }
    // Wait out a delivery in progress on another thread. This thread's own delivery (a listener
    // removing a listener) already holds the lock, and the cleared flag is enough there.
    if (!t_delivering) {
      std::lock_guard wait(mutex_);
    }
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    std::vector<std::shared_ptr<ListenerEntry>> snapshot;
    const LogLevel level = msg.level >= spdlog::level::err ? LogLevel::Error : LogLevel::Info;
    const std::string_view text(msg.payload.data(), msg.payload.size());
    {
      std::lock_guard lock(listMutex_);
      if (!hadListener_) {
        if (early_.size() < kMaxEarlyLines) early_.push_back(LogLine{level, std::string(text)});
        return;
      }
      snapshot = listeners_;
    }

    DeliveringScope delivering;
    std::exception_ptr firstFailure;
    for (const auto& entry : snapshot) {
      if (!entry->active) continue;
      try {
        entry->listener(level, text);
      } catch (...) {
        if (!firstFailure) firstFailure = std::current_exception();
      }
    }
    if (firstFailure) std::rethrow_exception(firstFailure);
  }

  void flush_() override {}

 private:
  static constexpr size_t kMaxEarlyLines = 100;
  std::mutex listMutex_;
  std::vector<std::shared_ptr<ListenerEntry>> listeners_;
  int nextId_ = 1;
  bool hadListener_ = false;   // set once the first listener is added
  std::vector<LogLine> early_;  // lines logged before that, for the first listener

};

struct LogState {
  LogState()
      : console(std::make_shared<spdlog::sinks::stderr_color_sink_mt>()),
        listeners(std::make_shared<ListenerSink>()),
        logger(
            std::make_shared<spdlog::logger>("eng", spdlog::sinks_init_list{console, listeners})) {
    console->set_pattern("[%H:%M:%S.%e] [%^%l%$] %v");
    logger->set_level(spdlog::level::info);
  }

  std::shared_ptr<spdlog::sinks::stderr_color_sink_mt> console;
  std::shared_ptr<ListenerSink> listeners;
  std::shared_ptr<spdlog::logger> logger;  // not registered with spdlog, so no name clashes
};

// Created on first use and never destroyed, so logging stays valid during static destruction.
LogState& State() {
  static LogState* const state = new LogState();
  return *state;
}

spdlog::level::level_enum ToSpdlog(LogLevel level) {
  return level == LogLevel::Error ? spdlog::level::err : spdlog::level::info;
}

void Write(LogLevel level, std::string_view text) {
  if (t_delivering) {
    t_pending.push_back(LogLine{level, std::string(text)});
    return;
  }
  auto& logger = *State().logger;
  // The string_view overload passes the text through without formatting it.
  logger.log(ToSpdlog(level), spdlog::string_view_t(text.data(), text.size()));
  while (!t_pending.empty()) {
    const LogLine line = std::move(t_pending.front());
    t_pending.pop_front();
    logger.log(ToSpdlog(line.level), spdlog::string_view_t(line.text.data(), line.text.size()));
  }
}

}  // namespace

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }

void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

int Log::AddListener(Listener l) { return State().listeners->Add(std::move(l)); }

void Log::RemoveListener(int id) { State().listeners->Remove(id); }

void Log::SetConsoleEnabled(bool on) {
  State().console->set_level(on ? spdlog::level::trace : spdlog::level::off);
}

LogCapture::LogCapture() {
  listenerId_ = Log::AddListener([this](LogLevel level, std::string_view text) {
    std::lock_guard lock(mutex_);
    lines_.push_back(LogLine{level, std::string(text)});
  });
}

LogCapture::~LogCapture() { Log::RemoveListener(listenerId_); }

const std::vector<LogLine>& LogCapture::Lines() const { return lines_; }

std::vector<std::string> LogCapture::Errors() const { return TextsOf(LogLevel::Error); }

std::vector<std::string> LogCapture::Infos() const { return TextsOf(LogLevel::Info); }

void LogCapture::Clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

std::vector<std::string> LogCapture::TextsOf(LogLevel level) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> texts;
  for (const auto& line : lines_) {
    if (line.level == level) texts.push_back(line.text);
  }
  return texts;
}

}  // namespace eng
