// Test support for the engine core: a journal of lifecycle hooks, a component that writes each of
// its hooks into it (and can run an action when a hook fires), a guard that counts the live frames
// of timed sequences, and a fixture that marks frames in the journal.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/data/TypeRegistry.h"
#include "support/EngineFixture.h"

namespace core_testing {

using Lines = std::vector<std::string>;

// The hooks of one test in the order they ran, one line each ("A.Enabled"), with a "frame N" line
// written by the fixture before each frame it steps.
struct Journal {
  Lines lines;
  bool closed = false;  // set while the engine is torn down after the test: nothing more is written

  // The lines so far; the journal starts over.
  Lines Take() { return std::exchange(lines, {}); }
  // How many lines equal `line`.
  int Count(const std::string& line) const {
    int n = 0;
    for (auto& l : lines) n += l == line;
    return n;
  }

  // The journal components made from scene files write into.
  static inline Journal* current = nullptr;
};

// Writes "<name>.<Hook>" for each hook into the journal, its name being the one given or else its
// entity's name. When(hook, action) runs the action every time that hook fires, after the line.
class Recorder : public eng::Component {
 public:
  Recorder() = default;
  explicit Recorder(std::string name) : name_(std::move(name)) {}

  std::string Name() const { return name_.empty() ? GetEntity().Name() : name_; }
  void When(const std::string& hook, std::function<void()> action) { actions_[hook] = std::move(action); }
  // The operation that delayed calls by name use.
  void Ping() { Note("Ping"); }

  bool recordFrames = true;  // false: OnFrame is counted but not written
  int frames = 0;

 protected:
  void OnCreated() override { Note("Created"); }
  void OnEnabled() override { Note("Enabled"); }
  void OnStarted() override { Note("Started"); }
  void OnFrame() override {
    ++frames;
    if (recordFrames) Note("Frame");
    else Run("Frame");
  }
  void OnDisabled() override { Note("Disabled"); }
  void OnDestroyed() override { Note("Destroyed"); }
  void OnQuit() override { Note("Quit"); }

 private:
  void Note(const std::string& hook) {
    if (!journal_ || journal_->closed) return;
    journal_->lines.push_back(Name() + "." + hook);
    Run(hook);
  }
  void Run(const std::string& hook) {
    if (!journal_ || journal_->closed) return;
    auto it = actions_.find(hook);
    if (it == actions_.end() || !it->second) return;
    std::function<void()> action = it->second;  // the action may replace itself
    action();
  }

  std::string name_;
  Journal* journal_ = Journal::current;
  std::map<std::string, std::function<void()>> actions_;
};

// Made as a local of a timed sequence: counts up while the sequence's frame exists, so a test can
// tell that stopping the sequence destroyed its frame.
class FrameGuard {
 public:
  explicit FrameGuard(int& live) : live_(live) { ++live_; }
  ~FrameGuard() { --live_; }
  FrameGuard(const FrameGuard&) = delete;
  FrameGuard& operator=(const FrameGuard&) = delete;

 private:
  int& live_;
};

// "what@N": what happened, at which frame.
inline std::string At(const std::string& what) {
  return what + "@" + std::to_string(eng::Engine::Current().FrameCount());
}

class CoreTest : public testing_support::EngineTest {
 protected:
  CoreTest() { Journal::current = &journal; }
  ~CoreTest() override {
    journal.closed = true;  // the engine's teardown runs hooks whose actions may name test locals
    engine.reset();
    Journal::current = nullptr;
  }

  // Starts the engine with Recorder registered for scene files (with its operation "Ping").
  eng::Engine& StartCore() {
    Start();
    engine->Types().AddComponentType<Recorder>("Recorder").Operation("Ping", &Recorder::Ping);
    return *engine;
  }
  // Steps fixed frames, writing "frame N" into the journal before each.
  void Frame(int n = 1) {
    for (int i = 0; i < n; ++i) {
      journal.lines.push_back("frame " + std::to_string(engine->FrameCount() + 1));
      engine->Step(testing_support::kFrame);
    }
  }

  Journal journal;
};

}  // namespace core_testing
