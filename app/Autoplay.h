// The autoplay bot of a run: looks ahead along the track at the gates and walls in the crowd's
// lane, picks the x to run through, and steers there with the same finger drags a player makes
// (pointer down, moves, up). It can also press the start and end screens' controls itself.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/math/Vec.h"

namespace eng {
class Engine;
}  // namespace eng
namespace game {
class Gate;
class PlayerMovement;
class Wall;
}  // namespace game

namespace app {

// Win: toward blue gates, then weapon gates, away from red gates and from walls with more hit
// points than the crowd has soldiers. IntoRed: into every red gate and every wall, to show a loss.
enum class AutoplayMode { Win, IntoRed };

// One thing on the track ahead of the crowd, with its x-range on the track.
struct Encounter {
  enum class Kind { BlueGate, RedGate, WeaponGate, Wall };
  Kind kind = Kind::BlueGate;
  float xMin = 0, xMax = 0;
  float z = 0;
  int value = 0;  // a gate's count, a wall's hit points
};

// The x inside [laneMin, laneMax] the crowd (at crowdX, `soldiers` strong) should run through to
// meet the nearest row of `ahead` (encounters ahead of the crowd, any order) as `mode` wants. With
// nothing ahead it keeps crowdX (clamped into the lane).
float ChooseTargetX(AutoplayMode mode, float crowdX, float laneMin, float laneMax, int soldiers,
                    const std::vector<Encounter>& ahead);

class Autoplay {
 public:
  // `pressControls`: also press the consent, start, next-level and retry controls when they show
  // (one press at most every 3 simulated seconds, looked for every half second from 1 s on).
  Autoplay(eng::Engine& engine, AutoplayMode mode, bool pressControls);
  // Call after each frame: presses controls, reads the track and moves the finger.
  void Run();

 private:
  void PressControls();
  void Steer();
  void Release();
  // The crowd's movement: the live one, or the last one seen while its entity stays active.
  game::PlayerMovement* Movement();

  eng::Engine& engine_;
  AutoplayMode mode_;
  bool pressControls_;
  std::optional<eng::Vec2> finger_;       // where the steering finger is, while it is down
  std::optional<eng::Vec2> pressedControl_;  // a control press to release in the next frame
  double nextControlPress_ = 1.0;         // simulated time of the next look for a control
  float lastZ_ = 0;
  bool haveZ_ = false;
  eng::Ref<game::PlayerMovement> movement_;
  // The gates and walls in the loaded scenes, in scene order; searched for again only when one of
  // them starts or stops being live.
  template <class T>
  struct SceneOrderCache {
    std::vector<T*> items;
    uint64_t seen = ~uint64_t{0};
    const std::vector<T*>& Get(eng::Engine& engine) {
      const uint64_t changes = engine.Live<T>().Changes();
      if (changes != seen) {
        seen = changes;
        items = engine.FindAllOfType<T>();
      }
      return items;
    }
  };
  SceneOrderCache<game::Gate> gates_;
  SceneOrderCache<game::Wall> walls_;
};

}  // namespace app
