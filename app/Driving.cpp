// Running the scripted actions of a headless run.
#include "app/Driving.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "app/Snapshot.h"
#include "platform/core/Engine.h"
#include "platform/data/TypeRegistry.h"
#include "platform/services/Log.h"
#include "platform/ui/Canvas.h"

namespace app {

namespace {
// Plays a script against the engine as the simulated clock passes each action's time. The
// constructor flattens calls, presses and snapshots into one sorted queue, which Run walks with a
// cursor; drags stay outside it because they span many frames. A press made by RunDown leaves its
// release in ups_, and a later Run sends it. All input goes into the engine's pointer between
// frames, so the next frame is the first to see it.
constexpr double kEarly = 1e-6;  // clock slack: float frame times add up to a hair under T
}  // namespace

// The slash stays with the entity part: "UI/Canvas/Start" looks for "/Canvas/Start" in the scene
// "UI". A path without a slash gives nullptr.
eng::Entity* FindByScenePath(eng::Engine& engine, const std::string& path) {
  const size_t slash = path.find('/');
  if (slash == std::string::npos) return nullptr;
  const std::string sceneName = path.substr(0, slash);
  eng::Scene* scene = engine.LoadedSceneByName(sceneName);
  // Tried only when no loaded scene has the name, so a loaded scene wins over the persistent one.
  if (!scene && sceneName == engine.PersistentScene().Name()) scene = &engine.PersistentScene();
  return scene ? scene->Find(path.substr(slash)) : nullptr;
}

// ---------------------------------------------------------------- running

Driver::Driver(eng::Engine& engine, DriveScript script) : engine_(engine), script_(std::move(script)) {
  for (size_t i = 0; i < script_.calls.size(); ++i) due_.push_back({script_.calls[i].at, Kind::Call, i, std::nullopt});
  for (size_t i = 0; i < script_.taps.size(); ++i) due_.push_back({script_.taps[i].at, Kind::Down, i, std::nullopt});
  // Holds share the Down kind with taps, so their index starts after the taps: with 3 taps, hold 0
  // is stored as 3. Run subtracts the tap count again.
  for (size_t i = 0; i < script_.holds.size(); ++i)
    due_.push_back({script_.holds[i].from, Kind::Down, script_.taps.size() + i, script_.holds[i].to});
  for (size_t i = 0; i < script_.snapshots.size(); ++i)
    due_.push_back({script_.snapshots[i].at, Kind::Snapshot, i, std::nullopt});
  dragPhase_.assign(script_.drags.size(), 0);
  // Equal times are ordered by the enum's values, so Call, Down and Snapshot must keep their order
  // in Kind. The stable sort keeps the order of insertion within a kind, which puts taps before
  // holds.
  std::stable_sort(due_.begin(), due_.end(), [](const Due& a, const Due& b) {
    return a.at < b.at || (a.at == b.at && static_cast<int>(a.kind) < static_cast<int>(b.kind));
  });
}

void Driver::Run() {
  const double now = engine_.Time() + kEarly;
  // Releases first: a release and the next press in the same frame come in that order.
  std::erase_if(ups_, [&](const PendingUp& up) {
    // Both limits must be met, and RunDown sets the one that does not apply to 0. A tap pressed at
    // frame count 10 waits for 11; a hold waits for its time alone.
    if (up.frame > engine_.FrameCount() || up.time > now) return false;
    engine_.Pointer().PushUp(up.at);
    return true;
  });
  RunDrags(now);
  // The cursor moves on even when an action fails, so each entry is tried once. Entries that came
  // due within the same frame all run in this pass.
  for (; next_ < due_.size() && due_[next_].at <= now; ++next_) {
    const Due& d = due_[next_];
    if (d.kind == Kind::Call) {
      RunCall(script_.calls[d.index]);
    } else if (d.kind == Kind::Down) {
      const bool tap = d.index < script_.taps.size();
      const std::string& path = tap ? script_.taps[d.index].path : script_.holds[d.index - script_.taps.size()].path;
      const std::string& text = tap ? script_.taps[d.index].text : script_.holds[d.index - script_.taps.size()].text;
      RunDown(path, text, d.upAt);
    } else {
      const DriveScript::Snapshot& s = script_.snapshots[d.index];
      if (std::string err = WriteSnapshot(engine_, s.file); !err.empty()) {
        eng::Log::Error("--snapshot " + s.text + ": " + err);
        failed_ = true;
      }
    }
  }
}

void Driver::RunDrags(double now) {
  const eng::Vec2 centre = engine_.ScreenSize() * 0.5f;
  for (size_t i = 0; i < script_.drags.size(); ++i) {
    const DriveScript::Drag& d = script_.drags[i];
    int& phase = dragPhase_[i];
    // A drag passes from waiting to down to done. At most one pointer event per drag is sent in a
    // call, so its down and up are at least one call apart even if both times have passed.
    if (phase == 2 || d.from > now) continue;
    if (phase == 0) {
      engine_.Pointer().PushDown(centre);
      phase = 1;
      continue;
    }
    if (d.to <= now) {
      // The release uses the full distance, so the drag ends exactly at dx wherever the last move
      // left it.
      engine_.Pointer().PushUp(centre + eng::Vec2{d.dx, 0});
      phase = 2;
      continue;
    }
    // Here from <= now < to, so the divisor is positive and the part stays below 1. From 1 s to 3
    // s with dx 200, the finger is 50 pixels from the centre at 1.5 s.
    const float part = static_cast<float>((now - d.from) / (d.to - d.from));
    engine_.Pointer().PushMove(centre + eng::Vec2{d.dx * part, 0});
  }
}

void Driver::RunDown(const std::string& path, const std::string& text, std::optional<double> upAt) {
  const std::string option = upAt ? "--hold " : "--tap ";
  eng::Entity* entity = FindByScenePath(engine_, path);
  if (!entity) {
    eng::Log::Error(option + text + ": no entity at " + path);
    return;
  }
  const eng::RectArea* area = entity->Get<eng::RectArea>();
  if (!area) {
    eng::Log::Error(option + text + ": " + path + " has no RectArea to press");
    return;
  }
  // The point is worked out once; the release goes to the same spot even if the area has moved by
  // then.
  const eng::Vec2 at = area->ScreenCenter(engine_.ScreenSize());
  engine_.Pointer().PushDown(at);
  // The down is latched in the next frame; a tap's up in the frame after that.
  if (upAt) ups_.push_back({at, *upAt, 0});
  else ups_.push_back({at, 0, engine_.FrameCount() + 1});
}

void Driver::RunCall(const DriveScript::Call& call) {
  const std::string where = "--call " + call.text + ": ";
  eng::Entity* entity = FindByScenePath(engine_, call.path);
  if (!entity) {
    eng::Log::Error(where + "no entity at " + call.path);
    return;
  }
  // The first registered component of the entity that has the operation.
  eng::Component* target = nullptr;
  const eng::OperationInfo* op = nullptr;
  for (const auto& owned : entity->Components()) {
    const eng::Component& c = *owned;
    // Components whose type is not registered are passed over. op and target are set together on a
    // match, so the target check below also covers op.
    if (const eng::ClassInfo* info = engine_.Types().Find(typeid(c)))
      if ((op = info->FindOperation(call.operation))) {
        target = owned.get();
        break;
      }
  }
  if (!target) {
    eng::Log::Error(where + "no component of " + call.path + " has the operation " + call.operation);
    return;
  }
  eng::OpArg arg;
  // value_or returns a new string, and binding it to a const reference keeps it alive until the
  // method ends.
  const std::string& text = call.argument.value_or("");
  bool fits = true;
  switch (op->arg) {
    // An argument given as empty text still counts as given, and is refused here.
    case eng::ArgKind::None: fits = !call.argument; break;
    case eng::ArgKind::Int: {
      int v = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
      // The number must use up the whole text: for "12x" parsing stops at the x and the argument
      // is refused.
      fits = call.argument && !text.empty() && ec == std::errc() && end == text.data() + text.size();
      arg = v;
      break;
    }
    case eng::ArgKind::Float: {
      double v = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
      // The value is read as a double but passed as a float, so "1e39" is refused: it is finite as
      // a double and infinite as a float.
      fits = call.argument && !text.empty() && ec == std::errc() && end == text.data() + text.size() &&
             std::isfinite(static_cast<float>(v));
      arg = static_cast<float>(v);
      break;
    }
    case eng::ArgKind::Bool:
      fits = call.argument && (text == "true" || text == "false");
      arg = text == "true";
      break;
    case eng::ArgKind::String:
      fits = call.argument.has_value();
      arg = text;
      break;
  }
  if (!fits) {
    eng::Log::Error(where + call.operation + " takes " + std::string(eng::ArgKindName(op->arg)) +
                    (call.argument ? ", not '" + text + "'" : ""));
    return;
  }
  target->CallOperation(call.operation, arg);
}

}  // namespace app
