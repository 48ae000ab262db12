// Tests for the engine log: listeners and LogCapture get every line in order with its level, text
// passes through unchanged, logging from listeners and threads is safe, and the console is stderr.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/Log.h"

namespace eng {

// How gtest shows a LogLine in failure messages (internal linkage: other suites may define their
// own).
static void PrintTo(const LogLine& line, std::ostream* out) {
  *out << (line.level == LogLevel::Error ? "Error: " : "Info: ") << line.text;
}

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Keeps the console quiet for a test and turns it back on (its default) afterwards.
class QuietConsole {
 public:
  // The console switch is shared by the whole process; listeners get their lines whether it is on
  // or off, so a LogCapture works while the console is quiet.
  QuietConsole() { Log::SetConsoleEnabled(false); }
  // Being a destructor, this also runs when a failed ASSERT leaves the test early. It sets the
  // switch to true whatever it was before, so these objects are not meant to be nested.
  ~QuietConsole() { Log::SetConsoleEnabled(true); }
};

TEST(LogTest, InfoAndErrorLinesArriveInOrderWithTheirLevel) {
  QuietConsole quiet;
  LogCapture capture;
  Log::Info("loading level 3");
  Log::Error("missing template");
  Log::Info("ready");

  // Lines() keeps both levels interleaved as they were logged, while Errors() and Infos() each
  // pick one level and keep its order.
  EXPECT_THAT(capture.Lines(), ElementsAre(LogLine{LogLevel::Info, "loading level 3"},
                                           LogLine{LogLevel::Error, "missing template"},
                                           LogLine{LogLevel::Info, "ready"}));
  EXPECT_THAT(capture.Errors(), ElementsAre("missing template"));
  EXPECT_THAT(capture.Infos(), ElementsAre("loading level 3", "ready"));

  capture.Clear();
  Log::Info("after clear");
  EXPECT_THAT(capture.Infos(), ElementsAre("after clear"));
}

TEST(LogTest, RemovedListenerGetsNoFurtherLines) {
  QuietConsole quiet;
  std::vector<std::string> seen;
  // The text arrives as a view, so the listener copies it into a string to keep it past the call.
  const int id =
      Log::AddListener([&](LogLevel, std::string_view text) { seen.emplace_back(text); });
  Log::Info("before");
  Log::RemoveListener(id);
  Log::Info("after");
  EXPECT_THAT(seen, ElementsAre("before"));
}

TEST(LogTest, TextReachesListenersAndConsoleByteForByte) {
  // These are texts that a formatting step could change. The one with a zero byte is given its
  // length of 10 because a plain literal would end at that byte.
  const std::vector<std::string> texts = {
      "结算 完成",                      // UTF-8
      "coins {} {0} {:>8} 100% %s %v",  // format syntax of fmt, printf and spdlog patterns
      std::string("nul\0inside", 10),
      "",
  };
  Log::SetConsoleEnabled(true);
  LogCapture capture;
  testing::internal::CaptureStderr();
  for (const auto& text : texts) Log::Info(text);
  const std::string console = testing::internal::GetCapturedStderr();

  EXPECT_EQ(capture.Infos(), texts);
  // An empty text is found in any output, so for that case only the exact comparison above proves
  // something.
  for (const auto& text : texts) EXPECT_THAT(console, HasSubstr(text));
}

TEST(LogTest, ConsoleWritesToStderrOnlyWhileEnabledAndNeverToStdout) {
  Log::SetConsoleEnabled(true);
  LogCapture capture;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  Log::Info("shown on console");
  Log::SetConsoleEnabled(false);
  Log::Error("kept off console");
  // Turning the console on again both tests the switch and leaves it at its default for later
  // tests.
  Log::SetConsoleEnabled(true);
  Log::Error("shown again");
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string out = testing::internal::GetCapturedStdout();

  EXPECT_THAT(err, HasSubstr("shown on console"));
  EXPECT_THAT(err, HasSubstr("shown again"));
  EXPECT_THAT(err, Not(HasSubstr("kept off console")));
  EXPECT_EQ(out, "");
  EXPECT_THAT(capture.Errors(), ElementsAre("kept off console", "shown again"));
}

TEST(LogTest, LineLoggedFromAListenerArrivesAfterTheCurrentLineReachedEveryone) {
  QuietConsole quiet;
  // Registered before the capture, so a recursive delivery would put "pong" ahead of "ping".
  const int echo = Log::AddListener([](LogLevel, std::string_view text) {
    // The listener hears its own "pong" as well; reacting to "ping" alone keeps it from answering
    // itself without end.
    if (text == "ping") Log::Error("pong");
  });
  LogCapture capture;
  Log::Info("ping");
  Log::Info("next");
  Log::RemoveListener(echo);

  // "pong" waits until "ping" has reached the capture, yet it is still delivered ahead of "next",
  // which is logged after the first call returns.
  EXPECT_THAT(capture.Lines(),
              ElementsAre(LogLine{LogLevel::Info, "ping"}, LogLine{LogLevel::Error, "pong"},
                          LogLine{LogLevel::Info, "next"}));
}

TEST(LogTest, ListenerCanRemoveItselfWhileBeingCalled) {
  QuietConsole quiet;
  int calls = 0;
  // Declared first and captured by reference, because AddListener returns the id only after the
  // lambda has been made.
  int id = 0;
  id = Log::AddListener([&](LogLevel, std::string_view) {
    ++calls;
    Log::RemoveListener(id);
  });
  Log::Info("one");
  Log::Info("two");
  EXPECT_EQ(calls, 1);
}

TEST(LogTest, ThrowingListenerDoesNotKeepTheLineFromTheOthers) {
  QuietConsole quiet;
  // Registered ahead of the capture, so the exception is thrown before the capture has had its
  // turn.
  const int thrower = Log::AddListener(
      [](LogLevel, std::string_view) { throw std::runtime_error("listener failed"); });
  LogCapture capture;
  testing::internal::CaptureStderr();  // spdlog reports the exception there
  Log::Info("still delivered");
  (void)testing::internal::GetCapturedStderr();
  Log::RemoveListener(thrower);

  EXPECT_THAT(capture.Infos(), ElementsAre("still delivered"));
}

TEST(LogTest, ListenersSeeEveryLineInTheSameOrderWhenThreadsLogTogether) {
  QuietConsole quiet;
  constexpr int kThreads = 4;
  constexpr int kLinesEach = 250;
  // Two captures are needed to compare the order: each must see the lines of all threads
  // interleaved in the same way.
  LogCapture first;
  LogCapture second;
  {
    // A jthread joins when it is destroyed, so the end of this block waits for all four threads
    // before anything is counted.
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      // The thread number is captured by value, since the loop changes t while the threads run.
      threads.emplace_back([t] {
        for (int n = 0; n < kLinesEach; ++n) Log::Info(std::to_string(t) + ":" + std::to_string(n));
      });
    }
  }

  ASSERT_EQ(first.Lines().size(), static_cast<std::size_t>(kThreads * kLinesEach));
  EXPECT_EQ(first.Lines(), second.Lines());
  // Threads may interleave freely, but the lines of one thread must keep their order; this holds
  // the number expected next from each.
  std::vector<int> nextFromThread(kThreads, 0);
  for (const auto& line : first.Lines()) {
    const auto colon = line.text.find(':');
    const int thread = std::stoi(line.text.substr(0, colon));
    EXPECT_EQ(std::stoi(line.text.substr(colon + 1)), nextFromThread[thread]++) << line.text;
  }
}

}  // namespace
}  // namespace eng
