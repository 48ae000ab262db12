// The window front-end: the game in a resizable portrait window, in real time at the target frame
// rate, with the mouse as the finger and the compliance pages as overlays.
#pragma once

#include "app/HeadlessRunner.h"

namespace app {

// Where a window session's replay goes in the save folder when --record names no file.
inline constexpr const char* kLastSessionReplay = "last-session.replay.json";

// Runs until the window is closed or Escape is pressed, or, when `timed`, until options.seconds
// of real time have passed (a replay: until its last frame). Each session writes its replay.
// Returns the process exit code.
int RunWindow(const HeadlessOptions& options, bool timed);

}  // namespace app
