// Running a script of a headless run (DriveScript.h) between frames: taps, holds and drags through
// the pointer (and so the canvas), calls of registered operations by name, snapshots of the world.
// "Persistent" in a path names the scene of entities kept across loads. Actions due at the same
// time run calls first, then pointer actions, then snapshots, each kind in the order given.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/DriveScript.h"
#include "platform/math/Vec.h"

namespace eng {
class Engine;
class Entity;
}  // namespace eng

namespace app {

// The entity at "Scene/entity/path" among the loaded scenes, or nullptr.
eng::Entity* FindByScenePath(eng::Engine& engine, const std::string& path);

class Driver {
 public:
  Driver(eng::Engine& engine, DriveScript script);
  // Runs every action whose time has come; call it before the first frame and after each one.
  // A missing entity or operation, or an argument that does not fit, is one error line at the
  // action's time; the run goes on.
  void Run();
  // Whether a snapshot could not be written (the run then ends with exit code 1).
  bool Failed() const { return failed_; }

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
  // Moves every drag whose time has come: down, evenly sideways, up.
  void RunDrags(double now);
  void RunDown(const std::string& path, const std::string& text, std::optional<double> upAt);

  eng::Engine& engine_;
  DriveScript script_;
  std::vector<Due> due_;  // in the order they run
  size_t next_ = 0;
  std::vector<PendingUp> ups_;
  std::vector<int> dragPhase_;  // per drag: 0 waiting, 1 finger down, 2 done
  bool failed_ = false;
};

}  // namespace app
