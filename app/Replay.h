// Replays: a session's seed, data folder hash, command-line actions and every finger event the
// engine saw (with its frame), plus the frame times and scene-load frames of a window session, so
// that playing it back gives the identical trace, headless or in the window.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/input/Pointer.h"
#include "platform/math/Vec.h"

namespace eng {
class Engine;
}

namespace app {

struct ReplayEvent {
  uint64_t frame = 0;  // the frame whose input stage saw it
  eng::PointerInput::Kind kind = eng::PointerInput::Kind::Down;
  eng::Vec2 position{0, 0};
};

struct Replay {
  uint64_t seed = 1;
  std::string dataHash;                             // DataHash of the folder it was recorded on
  std::vector<std::string> arguments;               // the command line, for whoever reads the file
  std::vector<std::pair<std::string, int>> prefs;   // every preference at the start (saved ones and --pref)
  std::vector<std::string> calls;                   // --call actions (T=PATH:Operation[=ARG])
  eng::Vec2 screen{540, 960};
  uint64_t frames = 0;
  std::vector<float> frameTimes;                    // one per frame; empty: fixed 1/60 s frames
  std::vector<ReplayEvent> events;                  // in order
  std::vector<std::pair<uint64_t, uint64_t>> sceneOps;  // (frame, scene operations completed by its end)

  // The time step of frame `frame` (from 1).
  float FrameTime(uint64_t frame) const;
  // How many scene operations may have completed by the end of `frame`.
  uint64_t SceneOpsBy(uint64_t frame) const;
};

// A hash of the data folder's files (their paths and bytes), as 16 hex digits.
std::string DataHash(const std::filesystem::path& dataDir);

// Queues a recorded finger event on the engine's pointer.
void PushEvent(eng::Engine& engine, const ReplayEvent& event);

// Adds what one frame showed (call after each engine step with that step's time).
void RecordFrame(Replay& replay, const eng::Engine& engine, float dt, bool variableTime);

// The replay as JSON text, and back; ReadReplay sets `error` (naming the file and what is wrong)
// and returns false for a file that cannot be read or is damaged.
std::string ReplayText(const Replay& replay);
bool ReadReplay(const std::filesystem::path& file, Replay& replay, std::string& error);
// The same for the text of a replay file; `label` names it in the error.
bool ParseReplay(std::string_view text, const std::string& label, Replay& replay, std::string& error);

}  // namespace app
