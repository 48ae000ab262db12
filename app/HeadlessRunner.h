// The headless runner: the whole game with no window, fixed 1/60 s frames for a number of
// simulated seconds, optional autoplay presses, scripted actions (DriveScript.h) and a trace on
// standard output.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/Autoplay.h"
#include "app/DriveScript.h"
#include "app/Replay.h"
#include "app/Screenshot.h"
#include "platform/core/Engine.h"

namespace eng {
class RecordingComplianceService;
}  // namespace eng

namespace app {

struct HeadlessOptions {
  std::filesystem::path dataDir;
  std::filesystem::path saveDir;
  uint64_t seed = 1;
  double seconds = 10;
  bool agree = false;  // press the consent screen's agree control half a second in
  bool trace = false;
  bool traceContacts = false;  // the trace also shows physics contact enters and exits
  std::vector<std::pair<std::string, int>> prefs;  // stored before the game starts
  DriveScript script;  // taps, holds, calls and snapshots at set times
  std::vector<ScreenshotRequest> screenshots;       // pictures of the frame at given times
  std::optional<AutoplayMode> autoplay;  // the bot steers the crowd (Autoplay.h)
  int autoplayMistake = -1;              // best play runs the other way through this row (0: the first)
  std::vector<std::string> arguments;    // the command line as given (kept in replays)
  std::vector<std::string> callTexts;    // the --call values as given (kept in replays)
  std::filesystem::path recordFile;      // --record: where the session's replay goes
  std::optional<Replay> replay;          // --replay: the session to play back instead of the options' actions
  bool watch = false;                    // --watch: reload the level when its files change (window)
  bool untilStageEnd = false;            // headless: end the run in the frame after the stage is won or lost
};

// A replay of a session about to start with `options` on a screen of `screen` pixels.
Replay NewRecording(const HeadlessOptions& options, eng::Vec2 screen);
// The options with a replay's seed, preferences and --call actions; its finger events stand in
// for the taps, holds, drags, agree press and autoplay.
HeadlessOptions ReplayedOptions(const HeadlessOptions& options);

// The headless screen: a phone held upright, in pixels.
inline constexpr float kHeadlessScreenWidth = 540, kHeadlessScreenHeight = 960;

class Trace;

// What every run (headless or in a window) starts with: the engine's configuration from the
// options (the game's types, the data and save folders, the seed) for a screen size and a scene
// read mode (with --replay: the recorded screen, no save folder, and the recorded frames of the
// scene operations); then, once the engine is made, its compliance service, the trace on that service and
// on contacts when asked for, and the preferences given on the command line.
eng::EngineConfig RunConfig(const HeadlessOptions& options, eng::Vec2 screenSize, eng::SceneReadMode reads);
void StartRun(eng::Engine& engine, const HeadlessOptions& options,
              std::unique_ptr<eng::RecordingComplianceService> service, Trace& trace);

// The screen centre of the first interactable control bound to `operation` (e.g. "OnClickAgree").
std::optional<eng::Vec2> FindControl(eng::Engine& engine, std::string_view operation);

// Runs the game and returns the process exit code.
int RunHeadless(const HeadlessOptions& options);

}  // namespace app
