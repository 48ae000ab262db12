// Scripted driving of a headless run: taps and holds on a rectangle through the pointer and the
// canvas, calls of registered operations by name, and snapshots of the world, each at a simulated
// time. The command line's texts are parsed here; the actions run between frames.
//
// Paths name a loaded scene and an entity in it: "UI/Canvas/MainPanel/Start" is the entity
// "/Canvas/MainPanel/Start" of the scene "UI" ("Persistent" names the scene of entities kept
// across loads). Actions due at the same time run calls first, then pointer actions, then
// snapshots, each kind in the order given.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/math/Vec.h"

namespace eng {
class Engine;
class Entity;
}  // namespace eng

namespace app {

struct DriveScript {
  struct Tap {  // down at `at`, up one frame later
    double at;
    std::string path, text;
  };
  struct Hold {  // down at `from`, up at `to`
    double from, to;
    std::string path, text;
  };
  struct Call {
    double at;
    std::string path, operation;
    std::optional<std::string> argument;
    std::string text;
  };
  struct Snapshot {
    double at;
    std::filesystem::path file;
    std::string text;
  };
  std::vector<Tap> taps;
  std::vector<Hold> holds;
  std::vector<Call> calls;
  std::vector<Snapshot> snapshots;

  // The latest time any action needs (a tap's up comes one frame after it).
  double LastTime() const;
};

// Each parser adds one action written as on the command line (without the option name) and
// returns an empty string, or what is wrong with the text.
std::string ParseTap(const std::string& text, DriveScript& script);       // T=PATH
std::string ParseHold(const std::string& text, DriveScript& script);      // T1-T2=PATH
std::string ParseCall(const std::string& text, DriveScript& script);      // T=PATH:Operation[=ARG]
std::string ParseSnapshot(const std::string& text, DriveScript& script);  // T=FILE

// The entity at "Scene/entity/path" among the loaded scenes, or nullptr.
eng::Entity* FindByScenePath(eng::Engine& engine, const std::string& path);

class Driver {
 public:
  Driver(eng::Engine& engine, DriveScript script);
  // Runs every action whose time has come; call it before the first frame and after each one.
  // A missing entity or operation, or an argument that does not fit, is one error line at the
  // action's time; the run goes on.
  void Run();

 private:
  enum class Kind { Call, Down, Snapshot };
  struct Due {
    double at;
    Kind kind;
    size_t index;
    std::optional<double> upAt;  // a hold's release time; a tap's release is a frame later
  };
  struct PendingUp {
    eng::Vec2 at;
    double time;      // release once the clock reaches it ...
    uint64_t frame;   // ... or once this frame has run (taps)
  };
  void RunCall(const DriveScript::Call& call);
  void RunDown(const std::string& path, const std::string& text, std::optional<double> upAt);

  eng::Engine& engine_;
  DriveScript script_;
  std::vector<Due> due_;  // in the order they run
  size_t next_ = 0;
  std::vector<PendingUp> ups_;
};

}  // namespace app
