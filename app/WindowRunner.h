// The window front-end: the game in a resizable portrait window, in real time at the target frame
// rate, with the mouse as the finger and the compliance pages as overlays.
#pragma once

#include <memory>

#include "app/HeadlessRunner.h"

namespace app {

// Where a window session's replay goes in the save folder when --record names no file.
inline constexpr const char* kLastSessionReplay = "last-session.replay.json";

// Runs until the window is closed or Escape is pressed, or, when `timed`, until options.seconds
// of real time have passed (a replay: until its last frame). Each session writes its replay.
// Returns the process exit code.
int RunWindow(const HeadlessOptions& options, bool timed);

// One window session, for a loop that is not RunWindow's own (the browser calls a frame at a time):
// Open, then per frame TakeEvents, Step (once or more), Draw, while Running; then Finish.
class WindowSession {
 public:
  WindowSession(const HeadlessOptions& options, bool timed);
  ~WindowSession();
  // Opens the window, the sound and the first scene; false (with an error line) when there is no window.
  bool Open();
  // The window's waiting events: the finger, Escape, closing, a new size.
  void TakeEvents();
  // One engine step of `dt` seconds (a replay's own frame time instead), then the scripted
  // actions, the bot, the level watch and the screenshots of that time.
  void Step(float dt);
  // Draws the frame and shows it.
  void Draw();
  // False once the window was closed, Escape pressed, the timed run or the replay is over.
  bool Running() const;
  int TargetFrameRate() const;
  // Quits the engine and writes the session's replay; returns the process exit code.
  int Finish();

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace app
