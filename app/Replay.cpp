// Replay files: writing them as JSON and reading them back with every value checked.
#include "app/Replay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/data/DataFile.h"
#include "platform/data/FieldCodec.h"

namespace app {

namespace {

// Records a session so it can be played back frame by frame, and converts the record to JSON text
// and back. RecordFrame is called after each frame and adds to a Replay, which ReplayText writes
// out; ReadReplay loads a file and passes its text to ParseReplay, which checks types and ranges
// while filling a Replay. In playback, FrameTime, SceneOpsBy and PushEvent give the engine what
// the record holds for a frame. Frames are counted from 1 throughout.
constexpr float kFixedFrame = 1.0f / 60.0f;
constexpr int kReplayVersion = 1;
// 64 MiB (64 times 1,048,576 bytes), the limit ReadReplay sets on the file it loads.
constexpr size_t kMaxReplayBytes = 64u << 20;

// These words are the file format: ParseReplay compares against the same three, so both must
// change together.
const char* KindName(eng::PointerInput::Kind kind) {
  switch (kind) {
    case eng::PointerInput::Kind::Down: return "down";
    case eng::PointerInput::Kind::Up: return "up";
    case eng::PointerInput::Kind::Move: return "move";
  }
  // Reached only by a value outside the enum.
  return "down";
}

}  // namespace

float Replay::FrameTime(uint64_t frame) const {
  // An empty list means the session ran in fixed frames; a frame outside the list also gets the
  // fixed time.
  if (frameTimes.empty() || frame == 0 || frame > frameTimes.size()) return kFixedFrame;
  return frameTimes[frame - 1];
}

// Gives the running total as of a frame, not the number done in it. With entries (3, 1) and (7,
// 4), frame 2 gives 0, frame 5 gives 1 and frame 7 gives 4. Stopping early relies on entries being
// in frame order, as RecordFrame adds them.
uint64_t Replay::SceneOpsBy(uint64_t frame) const {
  uint64_t done = 0;
  for (const auto& [f, count] : sceneOps) {
    if (f > frame) break;
    done = count;
  }
  return done;
}

std::string DataHash(const std::filesystem::path& dataDir) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (std::filesystem::recursive_directory_iterator it(dataDir, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) files.push_back(it->path());
  // Directory iteration has no set order, so without sorting the same data could give different
  // hashes.
  std::sort(files.begin(), files.end());
  uint64_t hash = 1469598103934665603ull;  // FNV-1a
  auto mix = [&hash](std::string_view bytes) {
    for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
  };
  for (const auto& file : files) {
    // The path is taken relative to the data folder and with forward slashes, so the folder's
    // location does not affect the hash.
    mix(std::filesystem::relative(file, dataDir, ec).generic_string());
    // The zero byte separates name from content; otherwise "ab" holding "c" would hash like "a"
    // holding "bc".
    mix(std::string_view("\0", 1));
    std::string bytes;
    // A file that cannot be read adds its name alone.
    if (eng::ReadRegularFile(file, eng::kMaxDataFileBytes, bytes).empty()) mix(bytes);
  }
  // 16 hex digits and the terminator; the format pads with zeros, so the text has a fixed length.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

void PushEvent(eng::Engine& engine, const ReplayEvent& e) {
  switch (e.kind) {
    case eng::PointerInput::Kind::Down: engine.Pointer().PushDown(e.position); break;
    case eng::PointerInput::Kind::Up: engine.Pointer().PushUp(e.position); break;
    case eng::PointerInput::Kind::Move: engine.Pointer().PushMove(e.position); break;
  }
}

void RecordFrame(Replay& replay, const eng::Engine& engine, float dt, bool variableTime) {
  const uint64_t frame = engine.FrameCount();
  replay.frames = frame;
  if (variableTime) replay.frameTimes.push_back(dt);
  for (const auto& e : engine.Pointer().FrameEvents())
    replay.events.push_back(ReplayEvent{frame, e.kind, e.position});
  const uint64_t done = engine.SceneOpsCompleted();
  // An entry is added only when the total changes. Totals of 0, 0, 1, 1, 3 over frames 1 to 5 are
  // stored as (3, 1) and (5, 3).
  if (replay.sceneOps.empty() ? done > 0 : replay.sceneOps.back().second != done) replay.sceneOps.emplace_back(frame, done);
}

std::string ReplayText(const Replay& r) {
  nlohmann::ordered_json j;
  j["replay"] = kReplayVersion;
  j["seed"] = r.seed;
  j["dataHash"] = r.dataHash;
  j["arguments"] = r.arguments;
  // Created as an object because a default JSON value is null, which ParseReplay would refuse for
  // a session without preferences. The two arrays below are created explicitly for the same
  // reason.
  nlohmann::ordered_json prefs = nlohmann::ordered_json::object();
  for (const auto& [k, v] : r.prefs) prefs[k] = v;
  j["prefs"] = prefs;
  j["calls"] = r.calls;
  j["screen"] = {r.screen.x, r.screen.y};
  j["frames"] = r.frames;
  j["frameTimes"] = r.frameTimes;
  nlohmann::ordered_json events = nlohmann::ordered_json::array();
  for (const ReplayEvent& e : r.events) events.push_back({e.frame, KindName(e.kind), e.position.x, e.position.y});
  j["events"] = events;
  nlohmann::ordered_json ops = nlohmann::ordered_json::array();
  for (const auto& [frame, count] : r.sceneOps) ops.push_back({frame, count});
  j["sceneOps"] = ops;
  return j.dump() + "\n";
}

bool ReadReplay(const std::filesystem::path& file, Replay& r, std::string& error) {
  const std::string label = file.generic_string();
  std::string text;
  if (std::string why = eng::ReadRegularFile(file, kMaxReplayBytes, text); !why.empty()) {
    error = label + ": " + why;
    return false;
  }
  return ParseReplay(text, label, r, error);
}

// Fills r while checking, so after a false return r may be partly overwritten and must not be
// used.
bool ParseReplay(std::string_view text, const std::string& label, Replay& r, std::string& error) {
  eng::ParsedFile parsed = eng::ParseJsonText(text, label);
  if (!parsed.error.empty()) {
    error = parsed.error + " (not a replay file, or a damaged one)";
    return false;
  }
  const nlohmann::json& j = parsed.doc;
  // Returns false so that each refusal can set the message and leave in one statement.
  auto bad = [&](const std::string& what) {
    error = label + ": " + what + " (a damaged replay file)";
    return false;
  };
  // Accepts integers from 0 up in either signedness; a number written as 3.0 is a float and is
  // refused.
  auto whole = [](const nlohmann::json& v) { return v.is_number_unsigned() || (v.is_number_integer() && v.get<int64_t>() >= 0); };
  if (!j.is_object() || !j.contains("replay") || j["replay"] != kReplayVersion)
    return bad("expected an object with \"replay\": " + std::to_string(kReplayVersion));
  // Reading a missing key of a const JSON object with [] is undefined, so all keys are confirmed
  // before any is read.
  for (const char* key : {"seed", "dataHash", "arguments", "prefs", "calls", "screen", "frames", "frameTimes", "events", "sceneOps"})
    if (!j.contains(key)) return bad(std::string("no \"") + key + "\"");
  // The checks below look at the containers, not every element. An "arguments" list with a number
  // in it throws in get, and the catch turns that into an ordinary refusal.
  try {
    if (!whole(j["seed"]) || !j["dataHash"].is_string() || !j["arguments"].is_array() || !j["prefs"].is_object() ||
        !j["calls"].is_array() || !j["screen"].is_array() || j["screen"].size() != 2 || !whole(j["frames"]) ||
        !j["frameTimes"].is_array() || !j["events"].is_array() || !j["sceneOps"].is_array())
      return bad("a value of the wrong type");
    r.seed = j["seed"].get<uint64_t>();
    r.dataHash = j["dataHash"].get<std::string>();
    r.arguments = j["arguments"].get<std::vector<std::string>>();
    r.prefs.clear();
    for (auto it = j["prefs"].begin(); it != j["prefs"].end(); ++it) {
      const std::optional<int> v = eng::IntValue(it.value());
      if (!v) return bad("prefs." + eng::Clip(it.key()) + ": expected an integer");
      r.prefs.emplace_back(it.key(), *v);
    }
    r.calls = j["calls"].get<std::vector<std::string>>();
    for (const auto& v : j["screen"])
      if (!v.is_number() || !(v.get<double>() > 0 && v.get<double>() < 100000)) return bad("screen: expected two sizes in pixels");
    r.screen = {j["screen"][0].get<float>(), j["screen"][1].get<float>()};
    r.frames = j["frames"].get<uint64_t>();
    // At 60 frames a second the limit is about 19 days of play.
    if (r.frames > 100000000) return bad("frames: too many");
    r.frameTimes.clear();
    for (const auto& v : j["frameTimes"]) {
      if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < 0 || v.get<double>() > 1)
        return bad("frameTimes: expected times from 0 to 1 s");
      r.frameTimes.push_back(v.get<float>());
    }
    // Either no times at all, for fixed frames, or exactly one for each frame.
    if (!r.frameTimes.empty() && r.frameTimes.size() != r.frames) return bad("frameTimes: one per frame expected");
    r.events.clear();
    uint64_t last = 0;
    for (const auto& e : j["events"]) {
      if (!e.is_array() || e.size() != 4 || !whole(e[0]) || !e[1].is_string() || !e[2].is_number() || !e[3].is_number())
        return bad("events: expected [frame, \"down\"|\"move\"|\"up\", x, y]");
      ReplayEvent ev;
      ev.frame = e[0].get<uint64_t>();
      const std::string kind = e[1].get<std::string>();
      if (kind == "down") ev.kind = eng::PointerInput::Kind::Down;
      else if (kind == "up") ev.kind = eng::PointerInput::Kind::Up;
      else if (kind == "move") ev.kind = eng::PointerInput::Kind::Move;
      else return bad("events: unknown kind '" + eng::Clip(kind) + "'");
      // Equal frames are allowed, as one frame can hold several events. Playback walks the list
      // with a single cursor, so an event that went back in time would hold up all those after it.
      if (ev.frame < last || ev.frame == 0 || ev.frame > r.frames) return bad("events: frames out of order or range");
      last = ev.frame;
      ev.position = {e[2].get<float>(), e[3].get<float>()};
      r.events.push_back(ev);
    }
    r.sceneOps.clear();
    for (const auto& o : j["sceneOps"]) {
      if (!o.is_array() || o.size() != 2 || !whole(o[0]) || !whole(o[1])) return bad("sceneOps: expected [frame, count]");
      r.sceneOps.emplace_back(o[0].get<uint64_t>(), o[1].get<uint64_t>());
    }
  } catch (const std::exception& e) {
    return bad(eng::Clip(e.what(), 200));
  }
  return true;
}

}  // namespace app
