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
class CollectableBase;
class Gate;
class PlayerMovement;
class Wall;
}  // namespace game

namespace app {

// Win: toward blue gates, then weapon gates, away from red gates and from walls with more hit
// points than the crowd has soldiers. IntoRed: into every red gate and every wall, to show a loss.
// Best: the path through the rows ahead that ends with the most soldiers (PlanBestPath).
enum class AutoplayMode { Win, IntoRed, Best };

// One thing on the track ahead of the crowd, with its x-range on the track.
struct Encounter {
  // Multiply / Divide: a multiplier gate's factor in `value`; Gem: a pickup worth a little.
  enum class Kind { BlueGate, RedGate, WeaponGate, Wall, Multiply, Divide, Gem };
  Kind kind = Kind::BlueGate;
  float xMin = 0, xMax = 0;
  float z = 0;
  int value = 0;  // a gate's count or factor, a wall's hit points
};

// The x inside [laneMin, laneMax] the crowd (at crowdX, `soldiers` strong) should run through to
// meet the nearest row of `ahead` (encounters ahead of the crowd, any order) as `mode` wants. With
// nothing ahead it keeps crowdX (clamped into the lane).
float ChooseTargetX(AutoplayMode mode, float crowdX, float laneMin, float laneMax, int soldiers,
                    const std::vector<Encounter>& ahead);

// What the best-play planner knows: the crowd, its lane, how wide its formation is, how fast it
// can move sideways, and the encounters ahead.
struct PlanInput {
  float crowdX = 0, crowdZ = 0;
  float laneMin = 0, laneMax = 0;  // the bounds of the crowd's root x
  int soldiers = 0;
  // reach[n]: how far the crowd of n soldiers spans either side of its root: its formation out to
  // the edge of its outermost soldier, and at least the root's own box; crowds larger than the
  // table use its last entry. Empty: 0.7.
  std::vector<float> reach;
  float shiftPerZ = 0.5f;  // how far sideways the crowd can get per unit it runs forward
  std::vector<Encounter> ahead;  // any order
};

struct Plan {
  float targetX = 0;     // where to run through the nearest row
  int soldiers = 0;      // soldiers left after the last row planned
  bool survives = true;  // false: every path found ends at a wall the crowd cannot break
  std::vector<float> path;  // the x through each planned row, nearest first
};

// Searches the lane positions through the coming rows (encounters within 1.5 in z are one row;
// at most kPlanRows rows) for the path that ends with the most soldiers: blue gates add, red gates
// take away (down to none: a crowd of none runs on), multiplier gates multiply or divide
// (MultiplierGate::Change), a wall stops a crowd with fewer soldiers than its hit points and
// otherwise costs that many, gems and weapon gates
// add a small bonus, and moving sideways costs a little. The crowd touches whatever any of its
// soldiers overlaps at the formation's reach for its count before the row.
inline constexpr int kPlanRows = 5;
Plan PlanBestPath(const PlanInput& input);

class Autoplay {
 public:
  // `pressControls`: also press the consent, start, next-level and retry controls when they show
  // (one press at most every 3 simulated seconds, looked for every half second from 1 s on).
  Autoplay(eng::Engine& engine, AutoplayMode mode, bool pressControls);
  // Call after each frame: presses controls, reads the track and moves the finger.
  void Run();
  // Best play with one mistake: through row `row` of gates and walls (0: the first; counted as the
  // crowd meets them) it runs to the lane's other side from the planned path. -1: none.
  void SetMistakeRow(int row) { mistakeRow_ = row; }

 private:
  void PressControls();
  void Steer();
  // The best-play planner's target x: reads the rows ahead and the formation from the scene.
  float PlanTarget(const game::PlayerMovement& movement, float laneMin, float laneMax, int soldiers);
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
  int mistakeRow_ = -1;
  int rowIndex_ = -1;  // the row of gates and walls the crowd meets next, counted from 0
  float rowZ_ = -1e9f;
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
  SceneOrderCache<game::CollectableBase> gems_;
  std::vector<Encounter> ahead_;  // the encounters read this frame
};

}  // namespace app
