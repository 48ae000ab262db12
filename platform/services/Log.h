// The engine's information log and error log. Every line goes to the console (stderr) and to any
// registered listeners; LogCapture collects the lines for tests. Built over spdlog.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

enum class LogLevel { Info, Error };

struct LogLine {
  LogLevel level;
  std::string text;

  bool operator==(const LogLine&) const = default;
};

// Lines are UTF-8 and reach the console and the listeners byte for byte; nothing in the text is
// treated as a format string.
//
// Threads: any thread may log. Lines are delivered one at a time, so every listener sees every line
// and all listeners see the same order. The listener list has its own mutex, which is held only
// while the list is changed or copied, never while a listener runs; so a listener may add or
// remove listeners, including itself. A line logged from inside a listener is not delivered
// recursively: it is queued and delivered (console and listeners) right after the current line
// has reached every listener. A listener that throws does not stop the others from getting the
// line; the exception is reported on stderr by spdlog's error handler.
class Log {
 public:
  static void Info(std::string_view text);
  static void Error(std::string_view text);

  using Listener = std::function<void(LogLevel, std::string_view)>;

  // Returns an id for RemoveListener. The listener receives lines logged after this call. The first
  // listener of the process also receives, inside this call, the lines logged before it (up to
  // 100), so that start-up errors (build list, preference file) reach a trace attached later.
  static int AddListener(Listener l);

  // Once this returns the listener is never called again: if another thread is delivering a line
  // at that moment, this waits for that delivery to finish. Called from inside a listener, it takes
  // effect at once (the listener being run finishes its call). Unknown ids are ignored. Because of
  // the wait, do not call it while holding a lock that a listener may take.
  static void RemoveListener(int id);

  // Console output goes to stderr; stdout is reserved for machine-readable output. On by default.
  // Listeners get lines either way.
  static void SetConsoleEnabled(bool on);
};

// Collects every log line while it lives; for tests.
// Lines() hands out the collection itself: read it while no other thread is logging.
// Errors() and Infos() return copies and may be called at any time.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogLine>& Lines() const;
  std::vector<std::string> Errors() const;  // texts of error lines, in order
  std::vector<std::string> Infos() const;   // texts of info lines, in order
  void Clear();

 private:
  std::vector<std::string> TextsOf(LogLevel level) const;

  mutable std::mutex mutex_;
  std::vector<LogLine> lines_;
  int listenerId_ = 0;
};

}  // namespace eng
